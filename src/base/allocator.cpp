#include "base/allocator.hpp"

#include <cstdlib>  // defines __GLIBC__ with glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace mrv {

void tune_allocator() {
#if defined(__GLIBC__)
    // Fixed values also stop glibc from moving its thresholds by itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::size_t page_size() {
#if defined(__linux__)
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) return std::size_t(page);
#endif
    return 4096;
}

std::span<std::byte> whole_pages(void* data, std::size_t bytes) {
    const std::uintptr_t page = page_size();
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (at + page - 1) / page * page;
    const std::uintptr_t end = (at + bytes) / page * page;
    if (end <= begin) return {};
    // Offsets from the block itself: no pointer is made back from an integer.
    return {static_cast<std::byte*>(data) + (begin - at), std::size_t(end - begin)};
}

void populate_pages(void* data, std::size_t bytes) {
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14's value; older headers lack it
#endif
    const std::span<std::byte> pages = whole_pages(data, bytes);
    if (!pages.empty()) (void)madvise(pages.data(), pages.size(), MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void advise_huge_pages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::span<std::byte> pages = whole_pages(data, bytes);
    if (!pages.empty()) (void)madvise(pages.data(), pages.size(), MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace mrv
