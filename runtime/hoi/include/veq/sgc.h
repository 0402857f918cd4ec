// Arena allocator: hands out blocks by advancing a pointer, never frees a
// single block, runs its clean-up callbacks when it is deleted and then frees
// all its memory at once. For code that builds many small blocks whose lives
// end together (argument marshalling of external calls). Memory comes from
// the module's common-library context (com_mem); the module must have opened
// it.
//
// An arena is one allocation: its head, then the first chunk's space (plus 3
// spare bytes). A further chunk is a link to the previously newest further
// chunk, then growth size + request + 3 spare bytes; the space left in the
// chunk before it is abandoned. Blocks follow each other byte by byte, with no
// alignment: callers copy values in and out. Clean-up records (callback,
// argument, older record) are taken from the arena itself.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct SGC_ARENA;
typedef void (*SGC_CLEANUP)(void *argument);

// A new arena with a first chunk of firstSize bytes; further chunks get
// growthSize bytes beyond the request that causes them. Null without memory.
SGC_ARENA *sgc_new(uint32_t firstSize, uint32_t growthSize);
// A block of size bytes; null without an arena or without memory for a
// further chunk.
void *sgc_mem(SGC_ARENA *arena, size_t size);
// Registers callback(argument) to run when the arena is deleted: 1, or 0
// without an arena or without memory.
int sgc_assign(SGC_ARENA *arena, SGC_CLEANUP callback, void *argument);
// Runs the clean-ups, newest first, while all blocks are still readable; then
// frees the further chunks, newest first, and the arena. Nothing without an
// arena.
void sgc_delete(SGC_ARENA *arena);

}  // extern "C"
