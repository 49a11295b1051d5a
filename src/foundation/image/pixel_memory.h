#pragma once

#include <cstddef>

// Where picture-sized blocks live. The C library raises its mapping threshold to the largest block freed so far,
// so after the first screenshot every screen-sized buffer comes from the arena of the thread that asked for it,
// and each worker's arena keeps its high-water mark long after the pictures are gone.
namespace pictavo::PixelMemory {

// Blocks of this size and more (a quarter of a 720p screen) are mapped for themselves and unmapped when freed.
inline constexpr std::size_t largeBlock = std::size_t(1) << 20;

// Once, at the start of the process, before its threads: fixes the threshold at `largeBlock`. False where the
// allocator takes no such setting (a sanitizer's).
bool returnLargeBlocksToSystem();

}  // namespace pictavo::PixelMemory
