/*
 * Collects the failures of one pass and rewrites the model's last error after each, keeping the
 * texts of the first few and counting the rest.
 */
#include "feed/pass_failures.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace mrv::feed {
namespace {

constexpr std::size_t kNamed = 5;

}  // namespace

void PassFailures::add(const fetch::FileKey& key, std::string_view variable, const Error& error) {
    ++count_;
    if (first_.size() < kNamed) {
        const std::string where = fetch::file_key_text(key);
        std::string text = error.chain();
        // The message checks already name the file and the variable.
        if (!text.starts_with(where)) {
            text =
                variable.empty() ? fmt::format("{}: {}", where, text) : fmt::format("{} {}: {}", where, variable, text);
        }
        first_.push_back(std::move(text));
    }
    // The summary is built before the status update begins, and the callback carries its own copy
    // of the text.
    update_model_status(*status_, model_, [text = summary()](ModelStatus& s) { s.last_error = text; });
}

std::string PassFailures::summary() const {
    if (count_ == 0) return {};
    if (count_ == 1) return first_.front();
    std::string out = fmt::format("{} downloads failed: {}", count_, fmt::join(first_, "; "));
    // With 7 failures the text starts "7 downloads failed:", lists five and ends " and 2 more".
    if (count_ > first_.size()) out += fmt::format(" and {} more", count_ - first_.size());
    return out;
}

}  // namespace mrv::feed
