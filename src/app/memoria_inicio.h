#pragma once

#include <cstddef>

// Memory for the program's start. Where a first write to a page of memory
// is dear (on a virtual machine a page fault may cost tens of
// microseconds), the memory a thread of the start is about to fill is
// asked of the system in one call rather than a page at a time as the
// thread first writes it.

namespace app {

// Called by main() before any thread starts: blocks of up to 4 MiB come
// from the allocator's own heaps, which keep up to 8 MiB free rather than
// hand it back at once.
void ajustaMemoriaDoPrograma();

// In a thread about to fill about `bytes` of new memory: its heap is
// grown to hold them and its pages mapped in one call. Nothing unless
// ajustaMemoriaDoPrograma() was called.
void reservaMemoriaDaLinha(std::size_t bytes);

} // namespace app
