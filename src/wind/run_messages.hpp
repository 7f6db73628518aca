#pragma once
// The message files of a cycle's complete leads, found in the catalogue.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "wind/message_catalogue.hpp"

namespace mrv::wind {

// The files of one lead, absolute: the data directory joined with the catalogue's paths.
struct LeadMessages {
    std::uint32_t lead = 0;
    std::filesystem::path u_path;
    std::filesystem::path v_path;
    std::optional<std::filesystem::path> msl_path;

    friend bool operator==(const LeadMessages&, const LeadMessages&) = default;
};

struct RunMessages {
    WindModel model;
    UtcTime cycle{};
    std::vector<LeadMessages> leads;  // the complete leads, in lead order
};

// Why a run's messages could not be had: the catalogue lacks them, or the catalogue itself failed.
enum class MessagesFault { absent, catalogue };

struct MessagesError {
    MessagesFault fault = MessagesFault::absent;
    Error error;
};

// The messages of the cycle's complete leads, or why not, told apart by kind: a caller answers an
// absent run differently from a catalogue that cannot be read.
std::expected<RunMessages, MessagesError> find_run_messages(const std::filesystem::path& data_dir,
                                                            MessageCatalogue& catalogue, const WindModel& model,
                                                            UtcTime cycle);

// The same, the kind of the failure dropped.
Result<RunMessages> run_messages(const std::filesystem::path& data_dir, MessageCatalogue& catalogue,
                                 const WindModel& model, UtcTime cycle);

}  // namespace mrv::wind
