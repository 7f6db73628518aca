#include "base/allocator.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mrv {
namespace {

#if defined(__GLIBC__)
// Bytes that the allocator holds as blocks mapped one by one from the system.
std::size_t mapped_bytes() { return mallinfo2().hblkhd; }

// A decoding buffer of 16 MiB comes from the heap and stays there once freed; a block of 40 MiB
// still has a mapping of its own.
TEST(Allocator, DecodingBuffersStayInTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer has an allocator of its own";
#endif
    tune_allocator();
    for (std::size_t mib : {std::size_t{16}, std::size_t{40}}) {
        const std::size_t before = mapped_bytes();
        void* block = std::malloc(mib << 20);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, mib << 20);
        const std::size_t during = mapped_bytes();
        if (mib < 32) {
            EXPECT_EQ(during, before) << mib << " MiB";
        } else {
            EXPECT_GE(during, before + (mib << 20)) << mib << " MiB";
        }
        std::free(block);
        EXPECT_GE(mallinfo2().fordblks + mallinfo2().keepcost, mib < 32 ? (mib << 20) : 0) << mib << " MiB";
        EXPECT_EQ(mapped_bytes(), before) << mib << " MiB";
    }
    release_free_memory();
    EXPECT_LT(mallinfo2().fordblks, std::size_t(16) << 20);  // handed back
}
#endif

// Only whole pages inside a range, none when it holds none; populating them keeps the contents.
TEST(Allocator, WholePagesInsideARange) {
    const std::size_t page = page_size();
    ASSERT_GE(page, 4096u);
    std::vector<unsigned char> buffer(5 * page, 7);
    std::byte* base = reinterpret_cast<std::byte*>(buffer.data());
    const auto first = (reinterpret_cast<std::uintptr_t>(base) + page - 1) / page * page;
    const std::span<std::byte> inner = whole_pages(base + 1, 5 * page - 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(inner.data()),
              first == reinterpret_cast<std::uintptr_t>(base) ? first + page : first);
    EXPECT_EQ(inner.size() % page, 0u);
    EXPECT_GE(inner.size(), 3 * page);
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(inner.data() + inner.size()),
              reinterpret_cast<std::uintptr_t>(base + 5 * page - 1));
    EXPECT_TRUE(whole_pages(base + 1, page - 2).empty());
    populate_pages(buffer.data(), buffer.size());
    for (unsigned char c : buffer) ASSERT_EQ(c, 7);
    advise_huge_pages(buffer.data(), buffer.size());
    advise_huge_pages(base + 1, page - 2);
    for (unsigned char c : buffer) ASSERT_EQ(c, 7);
}

}  // namespace
}  // namespace mrv
