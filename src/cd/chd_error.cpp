/*
 * Turns each outcome of the CHD reader into a fixed English text through a single switch; the
 * results are string literals, so callers may keep the pointer and must not free it.
 */
#include "cd/chd_error.h"

namespace kelvarn::cd {

const char* chd_error_string(ChdError error) {
  // There is no default case, so a compiler that warns about unhandled enumerators points out a
  // new outcome that has no text yet.
  switch (error) {
    case ChdError::kNone: return "no error";
    case ChdError::kFileNotFound: return "file not found or not readable";
    case ChdError::kReadError: return "read error";
    case ChdError::kNotAChd: return "not a CHD file";
    case ChdError::kUnsupportedVersion: return "unsupported CHD version (only version 5 is read)";
    case ChdError::kInvalidHeader: return "invalid CHD header";
    case ChdError::kTruncated: return "file is truncated";
    case ChdError::kNotACdImage: return "not a CD image";
    case ChdError::kTooLarge: return "image is larger than any CD";
    case ChdError::kUnknownCodec: return "unsupported compression codec";
    case ChdError::kRequiresParent: return "image requires a parent image";
    case ChdError::kCorruptMap: return "corrupt hunk map";
    case ChdError::kDecompressionError: return "decompression error";
    case ChdError::kHunkCrcMismatch: return "hunk CRC mismatch";
    case ChdError::kBadSelfReference: return "hunk refers to a hunk that is not an earlier one";
    case ChdError::kHunkOutOfRange: return "hunk number out of range";
    case ChdError::kCorruptMetadata: return "corrupt metadata chain";
    case ChdError::kMetadataNotFound: return "metadata not found";
  }
  // Reached only by a value that is no enumerator, such as one made by a cast.
  return "unknown error";
}

}  // namespace kelvarn::cd
