/*
 * Finds the byte range of one message inside a forecast file from the inventory published beside
 * it. The key's model decides which inventory exists and what its path is; the fetched text then
 * goes through the parser of its format, which stops at the first bad line and refuses a text
 * without entries. Locating a message looks up the variable in the model's records, searches the
 * parsed entries and gives a range that is finally written as a Range header value. The search
 * relies on the order and limits the parsers enforce.
 */
#include "fetch/inventory.hpp"

#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/unicode_trim.hpp"
#include "base/utf8.hpp"
#include "fetch/integer_text.hpp"
#include "fetch/model.hpp"

namespace mrv::fetch {
namespace {

// The text without Unicode white space at its end; bytes that are not UTF-8 count as text.
std::string_view trim_end(std::string_view text) {
    std::size_t end = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const DecodedChar c = decode_utf8_at(text, at);
        // A byte that does not decode advances the scan by one, otherwise the loop would never
        // end.
        const std::size_t length = c.length == 0 ? 1 : c.length;
        // The end moves only past characters that are not white space, so inner spaces stay: "a b
        // " is cut to "a b".
        if (c.length == 0 || !is_unicode_white_space(c.code_point)) end = at + length;
        at += length;
    }
    return text.substr(0, end);
}

// Calls `each(line, number)` for every line, numbered from 1, split at LF.
template <class Each>
std::optional<Error> for_each_line(std::string_view text, Each&& each) {
    std::size_t number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        ++number;
        if (auto e = each(text.substr(start, end - start), number)) return e;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return std::nullopt;
}

// At most `max` fields split at ':', the last taking the rest of the line.
std::vector<std::string_view> split_fields(std::string_view line, std::size_t max) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Stops one short of the limit so that the rest of the line fits as the last field; even an
    // empty line gives one field.
    while (fields.size() + 1 < max) {
        const std::size_t colon = line.find(':', start);
        if (colon == std::string_view::npos) break;
        fields.push_back(line.substr(start, colon - start));
        start = colon + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Negative numbers, fractions and numbers in quotes count as absent, just like a missing member or
// a value that is not an object.
std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
}

// A missing member or one that is not text reads as empty, so it does not make the line an error.
std::string text_member(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace

std::optional<std::string> inventory_url(const FileKey& key) {
    switch (key.model->inventory) {
        case InventoryKind::idx: return key.model->file_path(key, "") + ".idx";
        case InventoryKind::index: {
            std::string path = key.model->file_path(key, "");
            // Drops the six characters of ".grib2", so "x.grib2" becomes "x.index", whereas the
            // other kind appends its ending to the whole name.
            if (path.ends_with(".grib2")) path.resize(path.size() - 6);
            return path + ".index";
        }
        case InventoryKind::none: break;
    }
    return std::nullopt;
}

std::optional<std::string> inventory_file_name(const FileKey& key) {
    auto url = inventory_url(key);
    if (!url) return std::nullopt;
    const std::size_t slash = url->rfind('/');
    if (slash == std::string::npos) return url;
    return url->substr(slash + 1);
}

Result<std::vector<IdxEntry>> parse_idx(std::string_view text) {
    std::vector<IdxEntry> entries;
    auto error = for_each_line(text, [&](std::string_view raw, std::size_t number) -> std::optional<Error> {
        const std::string_view line = trim_end(raw);
        if (line.empty()) return std::nullopt;
        // Seven fields are asked for although six are used: the seventh takes whatever follows the
        // sixth colon, which would otherwise end up in the forecast text and spoil its exact
        // comparison.
        const auto fields = split_fields(line, 7);
        if (fields.size() < 6) return Error::format("idx line {} is malformed: {}", number, line);
        auto msg_num = parse_u32(fields[0]);
        if (!msg_num)
            return msg_num.error().context(fmt::format("idx line {}: bad message number {}", number, fields[0]));
        auto offset = parse_u64(fields[1]);
        if (!offset) return offset.error().context(fmt::format("idx line {}: bad offset {}", number, fields[1]));
        // Equal offsets pass, as several entries may share one message start; only a decrease is
        // refused. The search for a message's end in locate_message depends on this order.
        if (!entries.empty() && *offset < entries.back().offset) {
            return Error::format("idx line {}: offset {} goes backwards", number, *offset);
        }
        std::string_view date = fields[2];
        if (date.starts_with("d=")) date.remove_prefix(2);
        entries.push_back(IdxEntry{*msg_num, *offset, std::string(date), std::string(fields[3]), std::string(fields[4]),
                                   std::string(fields[5])});
        return std::nullopt;
    });
    if (error) return fail(std::move(*error));
    if (entries.empty()) return fail("idx is empty");
    return entries;
}

Result<std::vector<IndexEntry>> parse_index(std::string_view text) {
    std::vector<IndexEntry> entries;
    auto error = for_each_line(text, [&](std::string_view raw, std::size_t number) -> std::optional<Error> {
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        const std::string_view line = trim_unicode(raw);
        if (line.empty()) return std::nullopt;
        nlohmann::json value;
        try {
            value = nlohmann::json::parse(line);
        } catch (const nlohmann::json::exception& e) {
            return Error(e.what()).context(fmt::format("index line {} is not JSON", number));
        }
        const auto offset = unsigned_member(value, "_offset");
        if (!offset) return Error::format("index line {} has no {}", number, "_offset");
        const auto length = unsigned_member(value, "_length");
        // A length that carries the message's end past the last 64-bit offset is no length.
        if (!length || *length > std::numeric_limits<std::uint64_t>::max() - *offset) {
            return Error::format("index line {} has no {}", number, "_length");
        }
        // A length of 0 would put the included last byte before the first one.
        if (*length == 0) return Error::format("index line {}: an empty field", number);
        entries.push_back(IndexEntry{text_member(value, "param"), text_member(value, "levtype"),
                                     text_member(value, "step"), *offset, *length});
        return std::nullopt;
    });
    if (error) return fail(std::move(*error));
    if (entries.empty()) return fail("index is empty");
    return entries;
}

std::optional<std::size_t> find_idx_message(const std::vector<IdxEntry>& entries, std::string_view name,
                                            std::string_view level, std::uint32_t lead) {
    // For lead 9 the wanted text is "9 hour fcst" and the accumulation "0-9 hour acc fcst"; lead 0
    // looks for "anl".
    const std::string wanted = lead == 0 ? std::string("anl") : fmt::format("{} hour fcst", lead);
    const std::string accumulation = fmt::format("0-{} hour acc fcst", lead);
    std::optional<std::size_t> first_candidate;
    std::optional<std::size_t> first_accumulation;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const IdxEntry& e = entries[i];
        if (e.variable != name || e.level != level) continue;
        // An exact match ends the search at once. The weaker matches are only remembered, because
        // an exact one may still follow further down.
        if (e.forecast == wanted) return i;
        if (!first_accumulation && e.forecast == accumulation) first_accumulation = i;
        if (!first_candidate) first_candidate = i;
    }
    // Any other entry of the name and level serves only when no accumulation from 0 was seen; with
    // neither, the result is none.
    return first_accumulation ? first_accumulation : first_candidate;
}

Result<MessageRange> locate_message(const Inventory& inventory, const FileKey& key, std::string_view variable) {
    const ModelVariable* v = model_variable(*key.model, variable);
    if (!v) return fail("{} has no {}", key.model->id, variable);
    if (const auto* idx = std::get_if<std::vector<IdxEntry>>(&inventory)) {
        const auto at = find_idx_message(*idx, v->name, v->level, key.lead);
        if (!at) return fail("{}:{} is not in the idx of {}", v->name, v->level, file_key_text(key));
        // The end starts out open and stays so when no later entry has a greater offset, as for
        // the file's last message.
        MessageRange range{(*idx)[*at].offset, std::nullopt, (*idx)[*at].msg_num};
        // Messages that share an offset end where the next greater offset begins; a range
        // that ended before the shared offset could never be fetched.
        for (std::size_t j = *at + 1; j < idx->size(); ++j) {
            // With offsets 0, 100, 100 and 250, a match on the first 100 skips its twin and ends
            // at 249.
            if ((*idx)[j].offset > range.first) {
                range.last = (*idx)[j].offset - 1;
                break;
            }
        }
        return range;
    }
    const auto& index = std::get<std::vector<IndexEntry>>(inventory);
    for (std::size_t i = 0; i < index.size(); ++i) {
        const IndexEntry& e = index[i];
        // Only surface entries qualify, and the first one in file order wins; the model's level
        // text and the lead are not compared here.
        if (e.param != v->name || e.levtype != "sfc") continue;
        // This format's entries hold no message number, so the position counted from 1 stands in,
        // capped at the 32-bit maximum rather than wrapping.
        const auto msg_num = i + 1 > std::numeric_limits<std::uint32_t>::max()
                                 ? std::numeric_limits<std::uint32_t>::max()
                                 : static_cast<std::uint32_t>(i + 1);
        // The last byte is included, hence the minus one: offset 1000 and length 500 give 1000 to
        // 1499. parse_index has ruled out a zero length and a sum beyond 64 bits, so this cannot
        // wrap.
        return MessageRange{e.offset, e.offset + e.length - 1, msg_num};
    }
    return fail("{} is not in the index of {}", v->name, file_key_text(key));
}

std::string range_header(const MessageRange& range) {
    // Both ends are included, as in HTTP byte ranges, so the last offset is written without
    // adjustment.
    if (range.last) return fmt::format("bytes={}-{}", range.first, *range.last);
    return fmt::format("bytes={}-", range.first);
}

}  // namespace mrv::fetch
