/*
 * Turns the text of a lead plan into a sorted list without duplicates. parse_leads cuts the text
 * at commas and hands each trimmed piece to add_item, which appends to one shared list in the
 * order written; sorting and removing duplicates wait until the end. The cap therefore counts
 * leads before duplicates are dropped. The first bad item ends the parse with an error that quotes
 * it, and no partial list is returned.
 */
#include "fetch/lead_list.hpp"

#include <algorithm>

#include "base/unicode_trim.hpp"
#include "fetch/integer_text.hpp"

namespace mrv::fetch {
namespace {

// The error `cause` under the phrase `phrase`.
std::unexpected<Error> under(const Error& cause, std::string phrase) {
    return std::unexpected(cause.context(std::move(phrase)));
}

// Adds the leads of one trimmed item to `leads`.
Result<void> add_item(std::string_view item, LeadList& leads) {
    std::string_view range = item;
    std::uint32_t step = 1;
    if (const auto slash = item.find('/'); slash != std::string_view::npos) {
        range = item.substr(0, slash);
        auto parsed = parse_u32(trim_unicode(item.substr(slash + 1)));
        if (!parsed) return under(parsed.error(), fmt::format("bad step in {}", item));
        // A zero step would divide by zero in the count below and keep the loop from advancing.
        if (*parsed == 0) return fail("step must be positive in {}", item);
        step = *parsed;
    }
    const auto room = [&] { return kMaxPlannedLeads - std::min(kMaxPlannedLeads, leads.size()); };
    const auto dash = range.find('-');
    // A single lead has its step checked but not used: "6/3" adds just 6.
    if (dash == std::string_view::npos) {
        auto lead = parse_u32(trim_unicode(range));
        if (!lead) return under(lead.error(), fmt::format("bad lead {}", item));
        if (room() == 0) return fail("too many leads in {} (at most {} in all)", item, kMaxPlannedLeads);
        leads.push_back(*lead);
        return {};
    }
    auto first = parse_u32(trim_unicode(range.substr(0, dash)));
    if (!first) return under(first.error(), fmt::format("bad lead in {}", item));
    auto last = parse_u32(trim_unicode(range.substr(dash + 1)));
    if (!last) return under(last.error(), fmt::format("bad lead in {}", item));
    if (*last < *first) return fail("empty lead range {}", item);
    // Counted in 64 bits: the step after the last lead may pass the 32-bit range.
    const std::uint64_t count = (std::uint64_t{*last} - *first) / step + 1;
    // For "0-10/4" the count is 10 / 4 + 1 = 3 (0, 4, 8). Refusing before the loop means an
    // oversized range adds nothing to the list.
    if (count > room()) return fail("too many leads in {} (at most {} in all)", item, kMaxPlannedLeads);
    for (std::uint64_t lead = *first; lead <= *last; lead += step) {
        leads.push_back(static_cast<std::uint32_t>(lead));
    }
    return {};
}

}  // namespace

Result<LeadList> parse_leads(std::string_view text) {
    LeadList leads;
    std::size_t start = 0;
    // With start equal to the size, after a trailing comma or for an empty text, one more pass
    // sees an empty item; the next start is past the end and stops the loop.
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const auto end = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view item = trim_unicode(text.substr(start, end - start));
        // Empty items are skipped, so "0-6,,12," reads like "0-6,12".
        if (!item.empty()) {
            if (auto added = add_item(item, leads); !added) return std::unexpected(added.error());
        }
        start = end + 1;
    }
    if (leads.empty()) return fail("no leads given");
    // std::unique drops only neighbours that are equal, so the sort must come first: "0-6/3,3"
    // gives 0, 3, 6, 3, then 0, 3, 3, 6, then 0, 3, 6.
    std::sort(leads.begin(), leads.end());
    leads.erase(std::unique(leads.begin(), leads.end()), leads.end());
    return leads;
}

}  // namespace mrv::fetch
