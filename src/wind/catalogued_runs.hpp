#pragma once
// The cycles of a model in the catalogue, and which of their leads make a run: those that
// follow one another from lead 0 on without a gap wider than the model's schedule.
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "wind/message_catalogue.hpp"

namespace mrv::wind {

struct CataloguedRun {
    UtcTime cycle{};
    std::vector<CataloguedLead> leads;  // in lead order

    friend bool operator==(const CataloguedRun&, const CataloguedRun&) = default;
};

struct CompleteRun {
    UtcTime cycle{};
    std::vector<std::uint32_t> leads;

    friend bool operator==(const CompleteRun&, const CompleteRun&) = default;
};

// The model's cycles in its first product, oldest first, from the messages of known variables.
Result<std::vector<CataloguedRun>> catalogued_runs(MessageCatalogue& catalogue, const WindModel& model);

// The cycles that have complete leads, with them, in the same order.
std::vector<CompleteRun> complete_runs(std::span<const CataloguedRun> runs, const WindModel& model);

// The leads, ascending, that hold both wind components (and the pressure, when lead 0 has it),
// from lead 0 on until the first gap wider than the schedule's step; empty without lead 0.
std::vector<std::uint32_t> complete_leads(const WindModel& model, UtcTime cycle, std::span<const CataloguedLead> leads);

// Whether lead 0 holds a "PRMSL" message.
bool has_msl(std::span<const CataloguedLead> leads);

// The complete leads of one cycle as the catalogue holds it now.
Result<std::vector<std::uint32_t>> cycle_complete_leads(MessageCatalogue& catalogue, const WindModel& model,
                                                        UtcTime cycle);

}  // namespace mrv::wind
