#pragma once
// The outcomes of the CHD reader's operations, each with a fixed English text.
#include <cstdint>

namespace kelvarn::cd {

enum class ChdError : uint8_t {
  kNone,
  kFileNotFound,        // the file cannot be opened
  kReadError,           // the host read failed
  kNotAChd,             // no CHD signature
  kUnsupportedVersion,  // a version other than 5
  kInvalidHeader,       // header values that contradict each other or the file
  kTruncated,           // a range the header or map names lies past the end of the file
  kNotACdImage,         // unit or hunk size that is not whole CD frames
  kTooLarge,            // more frames than any CD holds
  kUnknownCodec,        // a compressor the reader does not have
  kRequiresParent,      // the image stores only differences to a parent image
  kCorruptMap,          // the hunk map does not decode or fails its CRC
  kDecompressionError,  // a hunk does not decode to its exact size
  kHunkCrcMismatch,     // a decoded hunk fails its CRC
  kBadSelfReference,    // a hunk copies a hunk that is not an earlier one
  kHunkOutOfRange,      // a hunk number past the image
  kCorruptMetadata,     // the metadata chain leaves the file or loops
  kMetadataNotFound,    // no entry with that tag and index
};

const char* chd_error_string(ChdError error);

}  // namespace kelvarn::cd
