// fuzz-links: mrv_fetch_inputs mrv_base
// libFuzzer target: any bytes through the one-message check and the bzip2 reader (with a small
// output bound). Any input must end as a length or an error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fetch/bzip2_body.hpp"
#include "fetch/grib_check.hpp"

// Well above a fuzzed message, well below the work of decompressing a real field to its end.
constexpr std::size_t kMaxPlain = std::size_t(64) << 10;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto length = mrv::fetch::check_grib_message(bytes); length && *length != size) __builtin_trap();
    if (auto plain = mrv::fetch::bunzip2(bytes, kMaxPlain)) {
        if (plain->size() > kMaxPlain) __builtin_trap();
        (void)mrv::fetch::check_grib_message(*plain);
    }
    return 0;
}
