#pragma once

#include <cstddef>

// Large blocks straight from the kernel, backed by 2 MB pages where the kernel grants
// them. A large run touches hundreds of megabytes of fresh memory; page by page that
// costs one fault per 4 KB, which on virtual machines outweighs the work done in the
// memory. A large block is a private anonymous mapping on a 2 MB boundary whose length
// is a multiple of 2 MB, with transparent huge pages requested, so a first touch maps
// 2 MB at once. A released block's mapping is kept (joined with kept neighbours in the
// address space) and serves later requests of up to its size, each from its start,
// the rest staying kept, or, grown in place where the address space allows, a request
// of up to twice its size (only the grown part is then fresh); reused memory is
// cleared when the request asks for zeroed memory. Before a fresh mapping or a growth
// the other kept mappings are unmapped, so the memory held never exceeds what was live
// before. The back-ends of the untracked and the traced heap route requests of
// large_block_threshold bytes and more here. Thread-safe.

// The smallest request served by a large block.
constexpr size_t large_block_threshold = size_t(2) << 20;

// A zeroed block of at least bytes bytes (any size above 0), aligned to 64 bytes; null
// when the kernel refuses the mapping or the table of live blocks is full.
void* large_block_allocate(size_t bytes);
// True when block is a live large block.
bool is_large_block(const void* block);
// The bytes usable in a live large block (at least what was requested).
size_t large_block_capacity(const void* block);
// Resizes a live large block to at least bytes bytes (above 0), keeping its contents up
// to the lesser size; bytes past the old contents are unspecified. Shrinking stays in
// place and returns the tail to the kernel; growing moves the contents when the
// mapping cannot be extended. Null when the kernel refuses (the block is then kept).
void* large_block_reallocate(void* block, size_t bytes);
// Releases block when it is a live large block and returns true; false (and nothing
// done) for any other pointer.
bool large_block_release(void* block);
// Maps in now, writable, the pages of a live large block that are not mapped yet
// (contents unchanged: fresh pages read zero), so that the block's first writes cost
// no page faults. Nothing for any other pointer, or where the kernel cannot do it.
void large_block_populate(void* block);

// The run-time heap with large blocks, as malloc, calloc, realloc and free: requests
// of large_block_threshold bytes and more are served by large blocks (by the run-time
// heap when the kernel refuses them), smaller ones by the run-time heap. Each function
// takes blocks of either kind.
// Null for 0 bytes or a refused request.
void* heap_allocate(size_t bytes);
// As calloc.
void* heap_allocate_zeroed(size_t count, size_t size);
// Null for 0 bytes (the block is then released) or a refused request (the block is
// then kept); a null block allocates.
void* heap_reallocate(void* block, size_t bytes);
void heap_release(void* block);
