#pragma once
// The process's memory allocator, set for loading forecast runs: each of a run's hundreds of
// messages needs buffers of several megabytes on each decoding thread. By default glibc hands
// blocks that large back to the system when they are freed, and the next message faults them in
// again, page by page; first touches of fresh pages cost more than the decoding itself.
//
// The program's start-up calls `tune_allocator` once, before any thread starts.

#include <cstddef>
#include <span>

namespace mrv {

// Blocks below 32 MiB come from the heap and stay there when freed (up to 256 MiB of free space
// at the top of a heap is kept): a run's lists, hundreds of megabytes, still come straight from
// the system and go back to it whole. Does nothing where the allocator is not glibc's.
void tune_allocator();

// Hands the free memory of every heap back to the system: called once a run's decoding threads
// have ended, so that their buffers do not stay with the process.
void release_free_memory();

// The system's page size; 4 KiB where it does not say.
std::size_t page_size();

// The whole pages inside [data, data + bytes), empty when there are none: the memory around
// them may be another owner's, so advice to the system stays within them.
std::span<std::byte> whole_pages(void* data, std::size_t bytes);

// Asks the system to back the whole pages inside [data, data + bytes) now, for writing, as a
// first touch would one page at a time: callers split a large fresh buffer among threads so
// that its page faults are taken side by side. Contents are unchanged; where the system cannot
// (before Linux 5.14, or elsewhere) it does nothing, and the pages fault in when first written.
void populate_pages(void* data, std::size_t bytes);

// Asks the system to back the whole pages inside [data, data + bytes) with huge pages where it
// can, as they are first written: a fresh block of tens of megabytes (an answer written in one
// go) then faults in some 2 MiB at a time instead of 4 KiB, and on a virtual machine each fault
// costs microseconds. Contents are unchanged; does nothing where the system cannot.
void advise_huge_pages(void* data, std::size_t bytes);

}  // namespace mrv
