#pragma once
// Writes a mirror tree in a model's own layout, as its servers publish it: GFS and AIGFS files
// of many messages with a NOAA ".idx", ECMWF files with a JSON-lines ".index", GDPS one file a
// field, ICON-EU one bzip2 file a field. The messages are real GRIB2 written through ecCodes.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"
#include "grib_writer.hpp"

namespace mrv::fixture_mirror {

struct MirrorGrid {
    long ni = 4;
    long nj = 3;
    double step = 1;
    grib_writer::Packing packing = grib_writer::Packing::simple;
};

// The global grid of a resolution in degrees (1 or 0.25).
MirrorGrid global_grid(double degrees);

// The GRIB2 message of one of the model's fields at a lead.
Result<std::vector<std::uint8_t>> field_message(const fetch::ModelVariable& variable, fetch::Cycle cycle,
                                                std::uint32_t lead, const MirrorGrid& grid);

// Every field of the model at each lead, under `dir` as a mirror base.
Result<void> write_mirror_tree(const std::filesystem::path& dir, const fetch::Model& model, fetch::Cycle cycle,
                               const std::vector<std::uint32_t>& leads, const MirrorGrid& grid);

// A mirror serving one lead's file wrong.
enum class MirrorFault {
    swapped_inventory,  // the inventory names the UGRD message VGRD and the VGRD message UGRD
    garbage_sections,  // the UGRD message's section headers overwritten; its start, length and end kept
    other_cycle,  // the UGRD message is the same field of the cycle 6 h before
};

// Writes the lead's file (and inventory) of a model with an inventory again, with the fault.
Result<void> write_faulty_lead(const std::filesystem::path& dir, const fetch::Model& model, fetch::Cycle cycle,
                               std::uint32_t lead, const MirrorGrid& grid, MirrorFault fault);

// bzip2 of the bytes (level 9).
Result<std::vector<std::uint8_t>> bzip2_compress(const std::vector<std::uint8_t>& bytes);

}  // namespace mrv::fixture_mirror
