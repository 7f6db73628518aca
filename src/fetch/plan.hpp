#pragma once
// Download plans: what is wanted of one model (cycles, leads, variables, one product), and the
// per-file units still to fetch once the catalogue and the disk have been consulted.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/file_key.hpp"
#include "fetch/model.hpp"
#include "fetch/variable.hpp"

namespace mrv::fetch {

struct Plan {
    std::vector<Cycle> cycles;
    std::vector<std::uint32_t> leads;
    std::vector<Variable> variables;
    const Model* model = nullptr;
    std::string product;
};

// The messages of one file still to fetch, in the plan's order; never empty.
struct Unit {
    std::vector<Variable> variables;
    FileKey key;
};

struct UnitSelection {
    std::vector<Unit> units;
    std::uint64_t present = 0;  // planned messages catalogued and on disk at their size
};

struct FailedVariable {
    Variable variable;
    Error error;
};

struct UnitOutcome {
    std::vector<MessageRow> fetched;
    std::vector<FailedVariable> failed;
    std::vector<Variable> not_published;
};

// Comma-separated keys, trimmed, de-duplicated in order of first appearance; none at all gives
// ugrd10, vgrd10, prmsl.
Result<std::vector<Variable>> parse_variables(std::span<const std::string> texts);

// Checks the product and the variables against the model; keeps the lists as given.
Result<Plan> new_plan(const Model& model, std::string product, std::vector<Cycle> cycles,
                      std::vector<std::uint32_t> leads, std::vector<Variable> variables);

// Cycle by cycle, lead by lead, the units of messages not catalogued or whose file is gone or
// of another size. Reads the catalogue and file sizes; writes nothing.
Result<UnitSelection> units_to_fetch(const Plan& plan, const std::filesystem::path& data_dir, Catalogue& catalogue);

// What became of one message of a unit.
struct MessageStored {
    MessageRow row;
};
struct MessageAbsent {
    std::string what;
};
using MessageResult = std::variant<MessageStored, MessageAbsent, Error>;

// Files the message's result into one of the outcome's three lists.
void record_outcome(MessageResult result, const Variable& variable, UnitOutcome& outcome);

}  // namespace mrv::fetch
