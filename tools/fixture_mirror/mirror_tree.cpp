/*
 * Builds synthetic GRIB2 fields for a model and writes them at the paths the model gives for its
 * files. Each field's codes come from a fixed table and its values from a wave that depends on
 * lead and parameter. Models without an inventory get one file a field, compressed where the model
 * asks for it. For the others, the messages of a lead are joined into one file while the inventory
 * is built alongside from the running file size. The faulty variants go through that same path,
 * altering either the first wind message or the names listed, so everything else matches a good
 * mirror.
 */
#include "mirror_tree.hpp"

#include <bzlib.h>

#include <chrono>
#include <fstream>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/ascii_case.hpp"
#include "fetch/file_key.hpp"
#include "fetch/inventory.hpp"

namespace mrv::fixture_mirror {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono;

// The GRIB2 codes that identify a field. An empty level means the recipe is given no level value
// for that surface.
struct Param {
    std::string_view key;
    int discipline, category, number, surface;
    std::optional<long> level;
};

// The first row doubles as the fallback of param_of, so the order matters there. The keys are
// matched against ModelVariable::key without regard to case.
constexpr Param kParams[] = {
    {"ugrd10", 0, 2, 2, 103, 10},
    {"vgrd10", 0, 2, 3, 103, 10},
    {"prmsl", 0, 3, 1, 101, std::nullopt},
    {"gust", 0, 2, 22, 1, std::nullopt},
    {"tmp2", 0, 0, 0, 103, 2},
    {"tcdc", 0, 6, 1, 10, std::nullopt},
    {"prate", 0, 1, 7, 1, std::nullopt},
    {"csnow", 0, 1, 195, 1, std::nullopt},
    {"apcp", 0, 1, 8, 1, std::nullopt},
    {"asnow", 0, 1, 29, 1, std::nullopt},
};

// A key without a row gets the codes of ugrd10, so a variable newly added to a model needs its own
// row to be told apart by its codes.
const Param& param_of(std::string_view key) {
    for (const Param& p : kParams) {
        if (ascii_iequals(p.key, key)) return p;
    }
    return kParams[0];
}

// An error from creating the folders is not returned on its own: the stream then fails to open,
// and the check after the write reports it. An existing file is replaced.
Result<void> write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return fail("writing {}", path.string());
    return {};
}

Result<void> write_text(const fs::path& path, const std::string& text) {
    return write_bytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Lead 0 is an analysis for every field, precipitation included. At lead 6, apcp gives "0-6 hour
// acc fcst", since it accumulates from the start of the run, and the others give "6 hour fcst".
std::string idx_forecast(const fetch::ModelVariable& v, std::uint32_t lead) {
    if (lead == 0) return "anl";
    if (v.key == "apcp") return fmt::format("0-{} hour acc fcst", lead);
    return fmt::format("{} hour fcst", lead);
}

}  // namespace

// Longitudes wrap, so 360 degrees is not repeated, while latitudes include both poles, hence the
// one extra row. A step of 1 gives 360 by 181 points, 0.25 gives 1440 by 721.
MirrorGrid global_grid(double degrees) {
    const long ni = static_cast<long>(360.0 / degrees);
    const long nj = static_cast<long>(180.0 / degrees) + 1;
    return MirrorGrid{ni, nj, degrees, grib_writer::Packing::simple};
}

Result<std::vector<std::uint8_t>> field_message(const fetch::ModelVariable& variable, fetch::Cycle cycle,
                                                std::uint32_t lead, const MirrorGrid& grid) {
    const Param& p = param_of(variable.key);
    // The cycle is split into its calendar day and the whole hours since midnight; minutes and
    // seconds are written as zero.
    const auto day = floor<days>(cycle);
    const year_month_day ymd{day};
    const int hour = static_cast<int>(duration_cast<hours>(cycle - day).count());
    grib_writer::MessageRecipe recipe;
    recipe.discipline = p.discipline;
    recipe.category = p.category;
    recipe.number = p.number;
    recipe.surface = p.surface;
    recipe.level_value = p.level;
    recipe.reference = {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), hour, 0, 0};
    recipe.forecast_time = lead;
    recipe.ni = grid.ni;
    recipe.nj = grid.nj;
    recipe.di = grid.step;
    recipe.dj = grid.step;
    recipe.la1 = 90;
    recipe.lo1 = 0;
    recipe.packing = grid.packing;
    recipe.bits_per_value = 12;
    recipe.decimal_scale = 1;
    // The last argument makes fields and leads differ, so a mixed-up message shows in its values:
    // at lead 6 it is 0.6 + 2 = 2.6 for ugrd10 and 3.6 for vgrd10.
    recipe.values = grib_writer::wavy_values(grid.ni, grid.nj, 10, static_cast<double>(lead) * 0.1 + p.number);
    return grib_writer::write_message(recipe);
}

Result<std::vector<std::uint8_t>> bzip2_compress(const std::vector<std::uint8_t>& bytes) {
    // bzip2 asks for room of the input plus 1% plus 600 bytes; the 601 makes up for the division
    // rounding down. For 150 bytes this is 150 + 1 + 601 = 752, against a bound of 751.5.
    std::vector<char> out(bytes.size() + bytes.size() / 100 + 601);
    // Goes in as the room available and comes back as the compressed size, which is why the result
    // is cut to it.
    auto length = static_cast<unsigned>(out.size());
    std::vector<char> in(bytes.begin(), bytes.end());
    const int code =
        BZ2_bzBuffToBuffCompress(out.data(), &length, in.data(), static_cast<unsigned>(in.size()), 9, 0, 0);
    if (code != BZ_OK) return fail("bzip2 failed with {}", code);
    return std::vector<std::uint8_t>(out.begin(), out.begin() + length);
}

namespace {

// The wind name a faulty inventory gives the message of `name`.
std::string_view listed_name(std::string_view name, std::optional<MirrorFault> fault) {
    if (fault != MirrorFault::swapped_inventory) return name;
    if (name == "UGRD") return "VGRD";
    if (name == "VGRD") return "UGRD";
    return name;
}

Result<std::vector<std::uint8_t>> served_message(const fetch::ModelVariable& v, fetch::Cycle cycle, std::uint32_t lead,
                                                 const MirrorGrid& grid, std::optional<MirrorFault> fault) {
    const bool target = v.key == "ugrd10";
    // Only the message changes: the path and the inventory still carry the requested cycle. For a
    // 00 UTC cycle the reference time falls on the day before, at 18 UTC.
    if (target && fault == MirrorFault::other_cycle) return field_message(v, cycle - hours(6), lead, grid);
    auto message = field_message(v, cycle, lead, grid);
    // Section 0 takes the first 16 bytes and the end marker the last 4, and both stay, so the
    // message still has its right start, total length and end. In a 200-byte message, bytes 16 to
    // 195 are overwritten, with the same pattern on every run.
    if (message && target && fault == MirrorFault::garbage_sections) {
        // Section 1's length and number, then the rest up to the data section's end.
        for (std::size_t i = 16; i + 4 < message->size(); ++i) (*message)[i] = std::uint8_t(0xA5 ^ i);
    }
    return message;
}

// One lead of a model with an inventory: its file of messages and the inventory beside it.
Result<void> write_inventory_lead(const fs::path& dir, const fetch::Model& model, fetch::Cycle cycle,
                                  std::uint32_t lead, const MirrorGrid& grid, std::optional<MirrorFault> fault) {
    const std::string date = fmt::format("{:%Y%m%d%H}", cycle);
    const fetch::FileKey key{&model, std::string(model.products.front()), cycle, lead};
    std::vector<std::uint8_t> file;
    std::string inventory;
    std::uint32_t number = 0;
    for (const fetch::ModelVariable& v : model.variables) {
        // A field that starts later is left out of both file and inventory, and the numbering
        // closes up without a gap.
        if (lead < v.first_lead) continue;
        auto message = served_message(v, cycle, lead, grid, fault);
        if (!message) return fail(std::move(message.error()));
        ++number;
        // The entry must be made before the message is appended, because file.size() is then its
        // offset: messages of 500 and 300 bytes are listed at 0 and 500. An idx line gives only
        // the start, a JSON line the length too.
        if (model.inventory == fetch::InventoryKind::idx) {
            inventory += fmt::format("{}:{}:d={}:{}:{}:{}:\n", number, file.size(), date, listed_name(v.name, fault),
                                     v.level, idx_forecast(v, lead));
        } else {
            nlohmann::ordered_json line{{"domain", "g"},
                                        {"date", date.substr(0, 8)},
                                        {"step", std::to_string(lead)},
                                        {"levtype", "sfc"},
                                        {"param", listed_name(v.name, fault)},
                                        {"_offset", file.size()},
                                        {"_length", message->size()}};
            inventory += line.dump() + "\n";
        }
        file.insert(file.end(), message->begin(), message->end());
    }
    if (auto w = write_bytes(dir / model.file_path(key, ""), file); !w) return w;
    // Dereferenced without a check: both callers come here only for a model whose inventory kind
    // is not none.
    return write_text(dir / *fetch::inventory_url(key), inventory);
}

}  // namespace

// Overwrites the lead's file and inventory together, so the offsets and lengths listed fit the
// messages just written.
Result<void> write_faulty_lead(const fs::path& dir, const fetch::Model& model, fetch::Cycle cycle, std::uint32_t lead,
                               const MirrorGrid& grid, MirrorFault fault) {
    if (model.inventory == fetch::InventoryKind::none) return fail("{} has no inventory to break", model.id);
    return write_inventory_lead(dir, model, cycle, lead, grid, fault);
}

// Stops at the first failure and returns it, leaving the files already written in place.
Result<void> write_mirror_tree(const fs::path& dir, const fetch::Model& model, fetch::Cycle cycle,
                               const std::vector<std::uint32_t>& leads, const MirrorGrid& grid) {
    const std::string product(model.products.front());
    for (const std::uint32_t lead : leads) {
        const fetch::FileKey key{&model, product, cycle, lead};
        if (model.inventory == fetch::InventoryKind::none) {
            for (const fetch::ModelVariable& v : model.variables) {
                if (lead < v.first_lead) continue;
                auto message = field_message(v, cycle, lead, grid);
                if (!message) return fail(std::move(message.error()));
                // Compression comes last, on the finished message, and replaces it, so the write
                // below is the same for both kinds of model.
                if (model.bzip2) {
                    auto packed = bzip2_compress(*message);
                    if (!packed) return fail(std::move(packed.error()));
                    message = std::move(packed);
                }
                if (auto w = write_bytes(dir / model.file_path(key, v.name), *message); !w) return w;
            }
            continue;
        }
        if (auto w = write_inventory_lead(dir, model, cycle, lead, grid, std::nullopt); !w) return w;
    }
    return {};
}

}  // namespace mrv::fixture_mirror
