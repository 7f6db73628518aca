/*
 * Finds the messages that keep a run from loading and takes them out of the catalogue. Each listed
 * file is read, checked and decoded in full; the grids of those that pass are then counted, and a
 * message on another grid than the most common one is at fault too. Rows and files are removed
 * only after all messages have been judged, and the returned list says which were dropped and why.
 * An empty list means that these checks found nothing to blame.
 */
#include "feed/run_repair.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/bounded_read.hpp"
#include "base/log.hpp"
#include "fetch/grib_check.hpp"
#include "fetch/message_check.hpp"
#include "grib/decode.hpp"

namespace mrv::feed {
namespace {

namespace fs = std::filesystem;

struct Grid {
    std::uint32_t ni = 0, nj = 0;
    double la1 = 0, lo1 = 0, di = 0, dj = 0;
    // Compares all six values exactly, with no tolerance, so the slightest difference in origin or
    // step makes another grid.
    friend bool operator==(const Grid&, const Grid&) = default;
};

// An empty `grid` is the mark for dropping, left by a failed read or set by the grid comparison;
// `reason` then says which.
struct Checked {
    std::uint32_t lead = 0;
    fetch::Variable variable;
    fs::path path;
    std::optional<Grid> grid;  // none: the message does not read
    std::string reason;
};

// The message in the file, read and decoded whole: its grid, or why it cannot be part of a run.
Result<Grid> read_message(const fs::path& path, const fetch::Variable& variable, fetch::Cycle cycle,
                          std::uint32_t lead) {
    auto read = read_at_most(path, grib::kMaxMessageBytes);
    if (!read) return fail(std::move(read.error()));
    // Only a view into `read`, which has to stay alive until the decode is done.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(read->bytes.data()),
                                              read->bytes.size());
    if (auto checked = fetch::check_grib_message(bytes); !checked) return fail(std::move(checked.error()));
    // A message can be sound and still be the wrong one: its header must also match the variable,
    // cycle and lead it is catalogued under.
    if (auto header = fetch::check_message_header(bytes, variable, cycle, lead); !header) {
        return fail(std::move(header.error()));
    }
    auto field = grib::decode_message(bytes);
    if (!field) return fail(std::move(field.error()));
    return Grid{field->ni, field->nj, field->la1, field->lo1, field->di, field->dj};
}

// The grid most of the readable messages share.
std::optional<Grid> common_grid(const std::vector<Checked>& checked) {
    // Grid can be tested for equality but not ordered, so the counts sit in a vector that is
    // searched from the front.
    std::vector<std::pair<Grid, std::size_t>> counts;
    for (const Checked& c : checked) {
        if (!c.grid) continue;
        auto it = std::ranges::find(counts, *c.grid, &std::pair<Grid, std::size_t>::first);
        if (it == counts.end()) {
            counts.emplace_back(*c.grid, 1);
        } else {
            ++it->second;
        }
    }
    if (counts.empty()) return std::nullopt;
    // On a tie the first maximum wins, which is the grid met first: one message each on grids A
    // and B, in that order, gives A.
    return std::ranges::max_element(counts, {}, &std::pair<Grid, std::size_t>::second)->first;
}

}  // namespace

Result<std::vector<DroppedMessage>> drop_unloadable_messages(fetch::Catalogue& catalogue, const fetch::Model& model,
                                                             fetch::Cycle cycle, const wind::RunMessages& messages) {
    const auto u = *fetch::variable_by_key("ugrd10");
    const auto v = *fetch::variable_by_key("vgrd10");
    const auto p = *fetch::variable_by_key("prmsl");
    std::vector<Checked> checked;
    for (const wind::LeadMessages& lead : messages.leads) {
        checked.push_back({lead.lead, u, lead.u_path, {}, {}});
        checked.push_back({lead.lead, v, lead.v_path, {}, {}});
        // Pressure is optional for a lead, so a lead contributes two or three messages to the
        // check.
        if (lead.msl_path) checked.push_back({lead.lead, p, *lead.msl_path, {}, {}});
    }
    for (Checked& c : checked) {
        auto grid = read_message(c.path, c.variable, cycle, c.lead);
        if (grid) {
            c.grid = *grid;
        } else {
            c.reason = grid.error().chain();
        }
    }
    // When no message reads there is no common grid, and each one already carries its reason from
    // the read.
    if (const auto grid = common_grid(checked)) {
        for (Checked& c : checked) {
            if (c.grid && *c.grid != *grid) {
                c.reason = fmt::format("its grid {} x {} from {}, {} is not the run's {} x {} from {}, {}", c.grid->ni,
                                       c.grid->nj, c.grid->la1, c.grid->lo1, grid->ni, grid->nj, grid->la1, grid->lo1);
                // Cleared only after the reason is written, since that text still uses the
                // message's own grid.
                c.grid.reset();
            }
        }
    }

    const auto log = logger("mrv_api::fetch");
    const std::string product(model.products.front());
    std::vector<DroppedMessage> dropped;
    for (const Checked& c : checked) {
        if (c.grid) continue;
        // The row has to name the message by the same model, product, cycle, lead, variable and
        // level it was catalogued under, or the removal would not meet it.
        fetch::MessageRow row;
        row.model = std::string(model.id);
        row.product = product;
        row.cycle = cycle;
        row.lead_h = c.lead;
        row.variable = std::string(c.variable.grib_name);
        row.level = std::string(c.variable.level);
        // The row goes before the file. If its removal fails, the work stops with this file still
        // in place, while messages dropped earlier in the loop stay dropped.
        if (auto removed = catalogue.remove(row); !removed) return fail(std::move(removed.error()));
        std::error_code ec;
        // A file that cannot be deleted does not stop the repair: with its row gone, the catalogue
        // no longer lists it.
        fs::remove(c.path, ec);
        log->warn(
            "a catalogued message does not load: dropped, to be fetched again model={} cycle={} lead={} var={} "
            "path={} error={}",
            model.id, fetch::cycle_text(cycle), c.lead, c.variable.grib_name, c.path.string(), c.reason);
        dropped.push_back({c.lead, std::string(c.variable.grib_name), c.reason});
    }
    return dropped;
}

// Two drops read as "UGRD at 3 h: reason; PRMSL at 6 h: reason"; an empty list gives an empty
// text.
std::string dropped_text(const std::vector<DroppedMessage>& dropped) {
    std::vector<std::string> parts;
    for (const DroppedMessage& d : dropped)
        parts.push_back(fmt::format("{} at {} h: {}", d.variable, d.lead, d.reason));
    return fmt::format("{}", fmt::join(parts, "; "));
}

}  // namespace mrv::feed
