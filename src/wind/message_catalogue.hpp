#pragma once
// What the wind store reads of the download engine's message catalogue and model records.
// The download engine implements it; the store never sees SQLite or the model table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "wind/utc_time.hpp"

namespace mrv::wind {

// Lead hours after a cycle, ascending.
using LeadHours = std::vector<std::uint32_t>;

// The few facts of a weather model that loading its runs needs.
struct WindModel {
    std::string_view id;  // "gfs"
    std::string_view product;  // the model's first product: "0p25"
    LeadHours (*lead_hours)(std::uint32_t cycle_hour) = nullptr;  // the schedule by cycle hour, 0 to 23
};

// One lead of a cycle in the catalogue with the GRIB names of its messages, in the
// catalogue's order.
struct CataloguedLead {
    std::uint32_t lead = 0;
    std::vector<std::string> variables;

    friend bool operator==(const CataloguedLead&, const CataloguedLead&) = default;
};

// One message of a model's product.
struct InventoryRow {
    UtcTime cycle{};
    std::uint32_t lead = 0;
    std::string variable;
    std::string level;

    friend bool operator==(const InventoryRow&, const InventoryRow&) = default;
};

// A message's file: its path relative to the data directory, and its size.
struct MessageFile {
    std::string path;
    std::uint64_t bytes = 0;

    friend bool operator==(const MessageFile&, const MessageFile&) = default;
};

class MessageCatalogue {
public:
    virtual ~MessageCatalogue() = default;

    // The file of one message, or none when the catalogue has no such row.
    virtual Result<std::optional<MessageFile>> lookup(std::string_view model, std::string_view product, UtcTime cycle,
                                                      std::uint32_t lead, std::string_view variable,
                                                      std::string_view level) = 0;

    // The leads of one cycle, ascending, each with its GRIB names ascending.
    virtual Result<std::vector<CataloguedLead>> leads(std::string_view model, std::string_view product,
                                                      UtcTime cycle) = 0;

    // Every message of a model's product, by cycle, then lead, then name.
    virtual Result<std::vector<InventoryRow>> inventory(std::string_view model, std::string_view product) = 0;

    // Whether a GRIB name at a level is one of the variables the system knows.
    virtual bool known_variable(std::string_view name, std::string_view level) const = 0;

    // The GFS record, whose runs the store loads at start.
    virtual WindModel gfs() const = 0;
};

}  // namespace mrv::wind
