// fuzz-links: mrv_fetch_inputs mrv_base
// libFuzzer target: any text through both inventory readers, and every parsed inventory
// through the message lookup. Any input must end as entries or an error: no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fetch/inventory.hpp"
#include "fetch/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrv::fetch;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const Cycle cycle = *parse_cycle("2026091006");
    if (auto idx = parse_idx(text)) {
        const FileKey key{&gfs_model(), "0p25", cycle, 6};
        const Inventory inventory(std::move(*idx));
        for (const auto& v : gfs_model().variables) {
            if (auto r = locate_message(inventory, key, v.key); r && r->last && *r->last < r->first) __builtin_trap();
        }
    }
    if (auto index = parse_index(text)) {
        const FileKey key{model_by_id("ecmwf-ifs"), "0p25", cycle, 6};
        const Inventory inventory(std::move(*index));
        for (const auto& v : key.model->variables) {
            if (auto r = locate_message(inventory, key, v.key); r && r->last && *r->last < r->first) __builtin_trap();
        }
    }
    return 0;
}
