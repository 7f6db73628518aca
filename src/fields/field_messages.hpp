#pragma once
// The catalogued messages a display field needs, each found, taken as zeros, not downloaded yet
// or not provided by the model at that lead.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "fetch/catalogue.hpp"
#include "fields/field_source.hpp"
#include "wind/run.hpp"

namespace mrv::fields {

struct FoundMessage {
    std::string path;  // relative to the data directory
    std::uint32_t lead = 0;
    friend bool operator==(const FoundMessage&, const FoundMessage&) = default;
};
struct ZeroMessage {
    friend bool operator==(const ZeroMessage&, const ZeroMessage&) = default;
};
struct MissingMessage {
    std::uint32_t lead = 0;
    friend bool operator==(const MissingMessage&, const MissingMessage&) = default;
};
struct NotProvidedMessage {
    friend bool operator==(const NotProvidedMessage&, const NotProvidedMessage&) = default;
};

using FieldMessage = std::variant<FoundMessage, ZeroMessage, MissingMessage, NotProvidedMessage>;

struct FieldMessages {
    FieldSource source;
    std::vector<FieldMessage> messages;
};

// The message of one variable at the run's lead of index `lead_index`: Zero (when zeros are
// allowed) or NotProvided before the model's first lead of it or when the model lacks it.
Result<FieldMessage> lookup_field_message(fetch::Catalogue& catalogue, const wind::Run& run, const fetch::Model& model,
                                          std::size_t lead_index, const fetch::Variable& variable, bool zeros_allowed);

// The source of the kind and its messages in the order make_field reads them; none when the
// model has no source for the kind. The caller holds "catalogue lock".
Result<std::optional<FieldMessages>> find_field_messages(fetch::Catalogue& catalogue, const wind::Run& run,
                                                         const fetch::Model& model, std::size_t lead_index,
                                                         FieldKind kind);

}  // namespace mrv::fields
