// The KEX1 layer at native resolution: the command table walked on the CPU, its lists and the video RAM
// uploaded, the frame buffer cleared to the erase/write colour, the chunks drawn by the marking pass ("kex1 cs")
// and the resolve pass ("kex1 vs", "kex1 ps"), then the 512 x 256 words read back.
#include <algorithm>
#include <cstring>

#include "gfx/kex1_layer_tiles.h"
#include "gfx/kex1_lists.h"
#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

constexpr uint64_t kVramBytes = 0x80000;
constexpr uint32_t kVerticesPerChunk = 6;  // the two triangles of the rectangle its pixels lie in
// Keeps vertex numbers within a draw below 6 * 2^24, which fits in 32 bits.
constexpr uint32_t kChunksPerBlock = 1u << 24;  // the shader's block of chunks, one instance index
constexpr uint32_t kChunksPerMarkGroup = 8;      // a group of 64 threads, one a step
constexpr uint32_t kMarkGroupsX = 4096;          // groups are numbered x + 4096 y

// Writes to the start of the mapped upload buffer without checking its size, so the pair must be
// grown for the list first.
template <typename T>
void copy_list(const std::vector<T>& list, BufferPair& pair) {
  if (!list.empty()) std::memcpy(pair.upload->mapped(), list.data(), list.size() * sizeof(T));
}

}  // namespace

// Must be recorded before the chunks are drawn, since the draws bind these buffers. The video RAM
// goes up even when there are no chunks; the three lists are then left alone, so their buffers may
// hold an earlier frame's data. The span must hold at least 512 KB, as the copy takes that much
// unconditionally.
void VulkanRenderer::upload_kex1(rhi::CommandList& list, const Kex1Lists& lists, std::span<const uint8_t> vram) {
  const bool chunks = !lists.chunks.empty();
  if (chunks) {
    grow(*device_, kex1_prims_, lists.primitives.size() * sizeof(Prim), "KEX1 primitives");
    grow(*device_, kex1_lines_, lists.lines.size() * sizeof(Line), "KEX1 lines");
    grow(*device_, kex1_chunks_, lists.chunks.size() * sizeof(Chunk), "KEX1 chunks");
    copy_list(lists.primitives, kex1_prims_);
    copy_list(lists.lines, kex1_lines_);
    copy_list(lists.chunks, kex1_chunks_);
  }
  std::memcpy(kex1_vram_upload_->mapped(), vram.data(), kVramBytes);
  upload_copy(list, *kex1_vram_, *kex1_vram_upload_, kVramBytes);
  if (chunks) {
    upload_copy(list, *kex1_prims_.gpu, *kex1_prims_.upload, lists.primitives.size() * sizeof(Prim));
    upload_copy(list, *kex1_lines_.gpu, *kex1_lines_.upload, lists.lines.size() * sizeof(Line));
    upload_copy(list, *kex1_chunks_.gpu, *kex1_chunks_.upload, lists.chunks.size() * sizeof(Chunk));
  }
}

void VulkanRenderer::draw_chunks(rhi::CommandList& list, uint32_t first, uint32_t count) {
  list.setBuffer(0, kex1_vram_.get(), 0, false);
  list.setBuffer(1, kex1_prims_.gpu.get(), 0, false);
  list.setBuffer(2, kex1_lines_.gpu.get(), 0, false);
  list.setBuffer(3, kex1_chunks_.gpu.get(), 0, false);
  // One draw for each block of 2^24 chunks the range touches, the block as its instance.
  while (count > 0) {
    // A range that crosses a block is split there. With first 0xFFFFFE and count 5, the first draw
    // takes 2 chunks at the end of block 0 and the second takes 3 from the start of block 1.
    const uint32_t block = first / kChunksPerBlock, within = first % kChunksPerBlock;
    const uint32_t n = std::min(count, kChunksPerBlock - within);
    list.draw(kVerticesPerChunk * n, kVerticesPerChunk * within, 1, block);
    first += n;
    count -= n;
  }
}

// Draws the uploaded lists in two steps: a compute pass writes marks for the chunks, then a render
// pass over the touched tiles turns the marks into pixels of the target. The lists must be the
// ones last given to upload_kex1. The target keeps its contents outside what the resolve writes,
// so the caller clears it beforehand.
void VulkanRenderer::draw_marked_chunks(rhi::CommandList& list, rhi::Texture& target, int32_t width, int32_t height,
                                        const Kex1Lists& lists, bool scaled) {
  // Native and scaled drawing hold separate marks, so alternating between them does not rebuild
  // the buffers.
  Kex1Marks& m = scaled ? scaled_marks_ : native_marks_;
  // The marks take 4 bytes a pixel, so 512 x 256 needs 524288 bytes. They are zeroed only here,
  // which is why a change of either dimension has to make them anew.
  if (!m.marks || m.width != width || m.height != height) {
    // Made zero for the size; every resolve leaves the marks it read zero again.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    m.marks = device_->createBuffer(
        {bytes, rhi::Memory::MemoryDevice, rhi::UseStorage | rhi::UseCopyDest, 0, rhi::UseCopyDest, "KEX1 marks"},
        nullptr, 0);
    m.zeros = device_->createBuffer({bytes, rhi::Memory::MemoryUpload, rhi::UseCopySource, 0, 0, "KEX1 marks zeros"},
                                    nullptr, 0);
    std::memset(m.zeros->mapped(), 0, bytes);
    list.use(*m.marks, rhi::UseCopyDest);
    list.copyBuffer(*m.marks, 0, *m.zeros, 0, bytes);
    m.width = width;
    m.height = height;
  }
  kex1_chunk_tiles(lists, width, height, tiles_);
  // Returning before the dispatch matters: marks written without a resolve would stay in the
  // buffer for the next frame.
  if (tiles_.empty()) return;
  grow(*device_, kex1_tiles_, tiles_.size() * sizeof(uint32_t), "KEX1 tiles");
  copy_list(tiles_, kex1_tiles_);
  upload_copy(list, *kex1_tiles_.gpu, *kex1_tiles_.upload, tiles_.size() * sizeof(uint32_t));
  const auto count = uint32_t(lists.chunks.size());
  const uint32_t constants[4] = {uint32_t(width), uint32_t(height), count, 0};
  // Both passes take the same constants and buffers, so this runs once for each pipeline. The
  // marks are bound as writable in both, because the resolve also clears them.
  auto bind = [&](rhi::Pipeline& pipeline) {
    list.setPipeline(pipeline);
    list.setConstants(0, constants, 4, 0);
    list.setBuffer(0, kex1_vram_.get(), 0, false);
    list.setBuffer(1, kex1_prims_.gpu.get(), 0, false);
    list.setBuffer(2, kex1_lines_.gpu.get(), 0, false);
    list.setBuffer(3, kex1_chunks_.gpu.get(), 0, false);
    list.setBuffer(4, kex1_tiles_.gpu.get(), 0, false);
    list.setBuffer(0, m.marks.get(), 0, true);
  };
  // Moves the marks to storage use, from the copy that zeroed them when they were just made.
  list.use(*m.marks, rhi::UseStorage);
  bind(scaled ? *kex1x_mark_ : *kex1_mark_);
  // Rounds up so that a last, partly filled group still runs: 20 chunks need 3 groups.
  const uint32_t groups = (count + kChunksPerMarkGroup - 1) / kChunksPerMarkGroup;
  // Rows of 4096 groups, the last one rounded up to a full row: 40000 chunks make 5000 groups,
  // dispatched as 4096 x 2. The chunk count is in the constants beside the size.
  list.dispatch(std::min(groups, kMarkGroupsX), (groups + kMarkGroupsX - 1) / kMarkGroupsX, 1);
  // The resolve must see the finished marks, so the dispatch's writes are completed before the
  // pass begins.
  list.uavBarrier(m.marks.get());
  rhi::Attachment colours[4] = {};
  colours[0].texture = &target;
  list.beginPass(colours, {});
  list.setViewport({0, 0, float(width), float(height), 0, 1});
  list.setScissor({0, 0, width, height});
  bind(scaled ? *kex1x_resolve_ : *kex1_);
  // Six vertices a tile, so only tiles that chunks touch are shaded.
  list.draw(6 * uint32_t(tiles_.size()), 0, 1, 0);
  list.endPass();
}

// Renders one frame from start to finish and blocks until the GPU is done. It returns false with a
// message for a wrong image size or a graphics error; exceptions of other types pass through. The
// primitive count, when asked for, is written before any GPU work, so it may be set even if the
// call then fails.
bool VulkanRenderer::draw_kex1_frame(const Kex1Frame& frame, std::vector<uint8_t>& out, std::string& error,
                                     int32_t* primitives) {
  // Guards the fixed-size copy in upload_kex1.
  if (frame.vram.size() != kVramBytes) {
    error = "draw_kex1_frame: the KEX1 video RAM image is not 512 KB";
    return false;
  }
  try {
    const Kex1Lists lists = parse_kex1_commands(frame.vram, kKex1CommandLimit);
    if (primitives != nullptr) *primitives = int32_t(lists.primitives.size());
    prologue();
    const bool chunks = !lists.chunks.empty();
    rhi::CommandList& list = device_->beginCommandList();
    upload_kex1(list, lists, frame.vram);
    list.use(*kex1_framebuffer_, rhi::UseRenderTarget, -1);
    const float erase = float(frame.erase_colour);
    const float clear[4] = {erase, erase, erase, erase};
    list.clearColor(*kex1_framebuffer_, clear);
    // Without chunks the picture is the erase colour alone.
    if (chunks) draw_marked_chunks(list, *kex1_framebuffer_, 512, 256, lists, false);
    list.use(*kex1_framebuffer_, rhi::UseCopySource, -1);
    list.copyTextureToBuffer(*kex1_framebuffer_readback_, kex1_framebuffer_layout_, *kex1_framebuffer_, 0);
    last_fence_ = device_->submit(list);
    // The readback memory holds this frame only after the fence has passed.
    device_->wait(last_fence_);
    // 256 rows of 512 host-order words.
    out.resize(0x40000);
    const auto* rows = static_cast<const uint8_t*>(kex1_framebuffer_readback_->mapped()) + kex1_framebuffer_layout_.offset;
    // Rows are copied one at a time because the readback's row pitch can exceed the 1024 bytes of
    // a row; the output is packed, with row 3 at byte 3072.
    for (uint32_t row = 0; row < 256; ++row)
      std::memcpy(out.data() + row * 1024, rows + uint64_t(row) * kex1_framebuffer_layout_.rowPitch, 1024);
    return true;
  } catch (const rhi::Error& e) {
    error = e.what();
    return false;
  }
}

}  // namespace kelvarn::gfx
