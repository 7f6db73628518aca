/*
 * Loads the boat index in stages: the file's text, then the JSON matched against two record
 * descriptions that tie each key to a struct field. The index's record contains the entry's, so
 * one read fills the whole tree. A failure at either stage returns at once with the path in its
 * context.
 */
#include "boat/boat_index.hpp"

#include "base/json_reader.hpp"
#include "boat/rules_text.hpp"

namespace mrv::boat {
namespace {

using json::Record;
using json::RepeatedKeys;
using json::UnknownKeys;

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and later calls cost nothing. C++ makes this first initialization safe across threads.
const Record<BoatEntry>& entry_record() {
    static const auto r = Record<BoatEntry>("BoatEntry", UnknownKeys::ignore, RepeatedKeys::refuse)
                              .required("id", &BoatEntry::id, json::text())
                              .required("name", &BoatEntry::name, json::text())
                              .required("class", &BoatEntry::class_name, json::text())
                              .required("hull", &BoatEntry::hull, json::text())
                              .required("polarId", &BoatEntry::polar_id, json::integer<std::uint32_t>())
                              .required("format", &BoatEntry::format, json::text())
                              .required("status", &BoatEntry::status, json::text())
                              .optional("staminaCoefficient", &BoatEntry::stamina_coefficient, json::number())
                              .optional("weight", &BoatEntry::weight, json::number())
                              .optional("captured", &BoatEntry::captured, json::text())
                              .required("file", &BoatEntry::file, json::text())
                              .optional("note", &BoatEntry::note, json::text());
    return r;
}

// Building this record calls entry_record(), so the entry's description exists before the list
// form that needs it.
const Record<BoatIndex>& index_record() {
    static const auto r = Record<BoatIndex>("BoatIndex", UnknownKeys::ignore, RepeatedKeys::refuse)
                              .required("version", &BoatIndex::version, json::integer<std::uint32_t>())
                              .optional("description", &BoatIndex::description, json::text())
                              .required("gameRules", &BoatIndex::game_rules, json::text())
                              .required("boats", &BoatIndex::boats, json::list_of<BoatEntry>(entry_record()));
    return r;
}

}  // namespace

// Adds no checks of its own on the values: whatever the two records accept is returned as read,
// with the boats in file order.
Result<BoatIndex> read_boat_index(const std::filesystem::path& rules_dir) {
    const std::filesystem::path path = rules_dir / kBoatIndexFile;
    auto text = read_rules_text(path);
    if (!text) return fail(std::move(text.error()).context("reading " + path.string()));
    auto index = json::read_json(*text, index_record());
    // The JSON reader has its own error type, so it is converted before the path can be added.
    if (!index) return fail(index.error().to_error().context("parsing " + path.string()));
    // Dereferencing the result gives an lvalue; without the move the whole boat list would be
    // copied.
    return std::move(*index);
}

}  // namespace mrv::boat
