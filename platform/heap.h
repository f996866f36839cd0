// Where a program's heap lives. A program of this system runs for a few
// milliseconds at a time between hand-overs, and what it pays most for
// memory is the kernel's first touch of each fresh 4 KiB page (a fault,
// a zeroed page, its accounting): a few hundred of them per program.
#pragma once

namespace kes {

// Called first thing in main: when the kernel offers transparent huge pages
// on request and has a free 2 MiB block at hand, the heap is laid out to go
// on from a 2 MiB boundary in one huge page, so that the first 2 MiB the
// program allocates cost one fault instead of hundreds. Otherwise (or when
// anything does not go as planned) nothing changes. Never fails.
void place_heap_on_huge_page();

}  // namespace kes
