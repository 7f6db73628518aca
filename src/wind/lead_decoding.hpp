#pragma once
// Decoding a run's message files on scoped threads: as many as the processor offers, never
// more than the leads, each thread taking one contiguous chunk of leads in order.
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "wind/lead_fields.hpp"
#include "wind/run.hpp"
#include "wind/run_messages.hpp"

namespace mrv::wind {

// The logical processors available to the program, 4 when the system does not say.
unsigned processor_count();

// min(messages, processors or 4 when 0), at least 1.
std::size_t decoder_threads(std::size_t messages, unsigned processors);

// ceil(messages / threads), at least 1.
std::size_t chunk_size(std::size_t messages, std::size_t threads);

// Receives each decoded lead on its decoding thread, by its place in the list; called at most
// once per place, from several threads at once.
using TakeLead = std::function<Result<void>(std::size_t index, LeadFields fields)>;

// Decodes every lead ("lead N UGRD", "lead N VGRD", "lead N PRMSL" naming a failure) and hands
// it to `take` at once, so that a caller may keep each lead in its final form and drop the
// decoded values. The first decoding failure in lead order is the result; failing that, the
// first failure of `take`. Otherwise the number of threads.
Result<std::size_t> decode_leads(std::span<const LeadMessages> messages, const TakeLead& take);

struct DecodedLeads {
    std::vector<LeadFields> fields;  // in the order of the messages
    std::size_t threads = 0;
};

// Every lead's fields, kept in full.
Result<DecodedLeads> decode_messages(std::span<const LeadMessages> messages);

}  // namespace mrv::wind
