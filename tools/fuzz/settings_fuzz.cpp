// fuzz-links: mrv_base
// fuzz-sources: src/app/settings.cpp src/app/settings_json.cpp
// The settings file's reader on any bytes (the file is edited by hand): it must never crash, and
// a file that reads, once normalised and written, must read back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = mrv::app::settings_deserialize(text);
    if (!read) return 0;
    mrv::app::settings_normalise(*read);
    const auto again = mrv::app::settings_deserialize(std::string_view(mrv::app::settings_pretty(*read)));
    if (!again || !(*again == *read)) std::abort();
    mrv::app::Settings twice = *again;
    mrv::app::settings_normalise(twice);
    if (!(twice == *read)) std::abort();
    return 0;
}
