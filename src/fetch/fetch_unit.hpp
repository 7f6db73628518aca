#pragma once
// Fetching one download unit: the inventory and byte ranges (or whole files, bzip2 where the
// model compresses), each body checked to be one GRIB2 message and written into the archive.
#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/plan.hpp"
#include "fetch/task.hpp"

namespace mrv::fetch {

// Writes the bytes into the archive on the running loop's worker thread.
Task<Result<void>> write_archive_file_async(std::filesystem::path path, std::vector<std::uint8_t> bytes);

// Files the message as {alias}.grb2 in the key's lead folder and makes its catalogue row.
Task<Result<MessageRow>> store_message(std::filesystem::path data_dir, FileKey key, Variable variable,
                                       std::vector<std::uint8_t> bytes, Mirror mirror, std::uint64_t offset,
                                       std::uint32_t msg_num);

// A unit's outcome, or the whole unit absent (what is missing), or the unit failed.
using UnitResult = std::variant<UnitOutcome, Absent, Error>;

Task<UnitResult> fetch_unit(const FetchClient& client, std::filesystem::path data_dir, Unit unit);

}  // namespace mrv::fetch
