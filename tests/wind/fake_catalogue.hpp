#pragma once
// A message catalogue held in memory, answering as the download engine's does (leads ascending
// with their names ascending, the inventory by cycle, lead and name), so that the wind's tests
// need neither SQLite nor the model table. Safe to read from several loading threads at once.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "wind/message_catalogue.hpp"

namespace mrv::wind::fixture {

// One recorded message.
struct CatalogueRow {
    std::string model;
    std::string product;
    UtcTime cycle{};
    std::uint32_t lead = 0;
    std::string variable;
    std::string level;
    std::string path;
    std::uint64_t bytes = 0;
};

// GFS as the store loads it: its first product, a lead every 3 hours to 384.
inline LeadHours gfs_lead_hours(std::uint32_t) {
    LeadHours leads;
    for (std::uint32_t h = 0; h <= 384; h += 3) leads.push_back(h);
    return leads;
}
inline constexpr WindModel kGfs{"gfs", "0p25", gfs_lead_hours};

// What tells one message from another.
inline auto key(const CatalogueRow& r) {
    return std::tuple(std::string_view(r.model), std::string_view(r.product), r.cycle, r.lead,
                      std::string_view(r.variable), std::string_view(r.level));
}

class FakeCatalogue final : public MessageCatalogue {
public:
    // A row with the same model, product, cycle, lead, name and level replaces the earlier one.
    void insert(CatalogueRow row) {
        const std::lock_guard lock(mutex_);
        auto same = std::ranges::find_if(rows_, [&](const CatalogueRow& r) { return key(r) == key(row); });
        if (same != rows_.end()) {
            *same = std::move(row);
        } else {
            rows_.push_back(std::move(row));
        }
    }

    Result<std::optional<MessageFile>> lookup(std::string_view model, std::string_view product, UtcTime cycle,
                                              std::uint32_t lead, std::string_view variable,
                                              std::string_view level) override {
        const std::lock_guard lock(mutex_);
        for (const CatalogueRow& r : rows_) {
            if (key(r) == std::tuple(model, product, cycle, lead, variable, level)) {
                return MessageFile{r.path, r.bytes};
            }
        }
        return std::nullopt;
    }

    Result<std::vector<CataloguedLead>> leads(std::string_view model, std::string_view product,
                                              UtcTime cycle) override {
        std::vector<CataloguedLead> out;
        for (const CatalogueRow& r : sorted(model, product)) {
            if (r.cycle != cycle) continue;
            if (out.empty() || out.back().lead != r.lead) out.push_back({r.lead, {}});
            out.back().variables.push_back(r.variable);
        }
        return out;
    }

    Result<std::vector<InventoryRow>> inventory(std::string_view model, std::string_view product) override {
        std::vector<InventoryRow> out;
        for (const CatalogueRow& r : sorted(model, product)) out.push_back({r.cycle, r.lead, r.variable, r.level});
        return out;
    }

    // The wind's three fields and one display field; any other name or level is unknown.
    bool known_variable(std::string_view name, std::string_view level) const override {
        constexpr std::pair<std::string_view, std::string_view> kKnown[] = {{"UGRD", "10 m above ground"},
                                                                            {"VGRD", "10 m above ground"},
                                                                            {"PRMSL", "mean sea level"},
                                                                            {"TMP", "2 m above ground"}};
        return std::ranges::find(kKnown, std::pair(name, level)) != std::end(kKnown);
    }

    WindModel gfs() const override { return kGfs; }

private:
    // The rows of a model's product by cycle, lead, name and level.
    std::vector<CatalogueRow> sorted(std::string_view model, std::string_view product) const {
        std::vector<CatalogueRow> out;
        {
            const std::lock_guard lock(mutex_);
            for (const CatalogueRow& r : rows_) {
                if (r.model == model && r.product == product) out.push_back(r);
            }
        }
        std::ranges::sort(out, {},
                          [](const CatalogueRow& r) { return std::tie(r.cycle, r.lead, r.variable, r.level); });
        return out;
    }

    mutable std::mutex mutex_;
    std::vector<CatalogueRow> rows_;
};

}  // namespace mrv::wind::fixture
