#pragma once
// Writes a real GRIB2 message with ecCodes, takes it apart into its sections and puts it back
// together, so that tests can shorten, drop, repeat or patch one section of it.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "grib_writer.hpp"

namespace mrv::grib::fixture {

using ByteList = std::vector<std::uint8_t>;

// A global 5.625-degree grid of 64 x 33 points of a smooth field over 50 m/s: large enough for
// every packing.
inline grib_writer::MessageRecipe global_recipe(grib_writer::Packing packing, long bits_per_value = 16) {
    grib_writer::MessageRecipe r;
    r.ni = 64, r.nj = 33, r.di = r.dj = 5.625, r.la1 = 90, r.lo1 = 0;
    r.packing = packing;
    r.bits_per_value = bits_per_value;
    r.values = grib_writer::wavy_values(r.ni, r.nj, 25);
    return r;
}

// The message ecCodes writes for a recipe; a recipe it refuses ends the test.
inline ByteList write(const grib_writer::MessageRecipe& recipe) {
    auto m = grib_writer::write_message(recipe);
    if (!m) throw std::runtime_error(m.error().chain());
    return *m;
}

inline std::uint32_t get32(const ByteList& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

inline void put32(ByteList& b, std::size_t at, std::uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

inline void put64(ByteList& b, std::size_t at, std::uint64_t v) {
    for (unsigned i = 0; i < 8; ++i) b[at + i] = std::uint8_t(v >> (56 - 8 * i));
}

struct MessageParts {
    ByteList indicator;  // section 0, 16 octets
    std::vector<ByteList> sections;  // 1 to 7, in order, each with its own length field
    bool end = true;  // "7777"

    static MessageParts split(const ByteList& m) {
        MessageParts parts;
        parts.indicator.assign(m.begin(), m.begin() + 16);
        std::size_t p = 16;
        while (p + 4 <= m.size() && std::memcmp(m.data() + p, "7777", 4) != 0) {
            std::uint32_t length = get32(m, p);
            parts.sections.emplace_back(m.data() + p, m.data() + p + length);
            p += length;
        }
        return parts;
    }

    // The index of the first section numbered `number`.
    std::size_t find(int number) const {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (sections[i][4] == number) return i;
        }
        return sections.size();
    }
    ByteList& section(int number) { return sections.at(find(number)); }

    // Cuts a section to `length` octets and writes that length into it.
    void shorten(int number, std::size_t length) {
        ByteList& s = section(number);
        s.resize(length);
        put32(s, 0, std::uint32_t(length));
    }
    void drop(int number) { sections.erase(sections.begin() + std::ptrdiff_t(find(number))); }

    ByteList join() const {
        ByteList m = indicator;
        for (const ByteList& s : sections) m.insert(m.end(), s.begin(), s.end());
        if (end) m.insert(m.end(), {'7', '7', '7', '7'});
        put64(m, 8, m.size());
        return m;
    }
};

// A small valid message (4 x 3 grid, simple packing) with the given changes to the writer's recipe.
template <class Change>
ByteList small_message(Change change) {
    grib_writer::MessageRecipe recipe;
    recipe.values = grib_writer::wavy_values(recipe.ni, recipe.nj, 10);
    change(recipe);
    auto m = grib_writer::write_message(recipe);
    if (!m) throw std::runtime_error(m.error().chain());
    return *m;
}
inline ByteList small_message() {
    return small_message([](grib_writer::MessageRecipe&) {});
}

}  // namespace mrv::grib::fixture
