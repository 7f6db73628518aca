// The settings file's reading errors in the words of the person who edits the file: the setting,
// what it takes, and where in the file.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/settings.hpp"
#include "base/json_reader.hpp"

namespace mrv::app {
namespace {

// Pairs a top-level key with the whole sentence shown when its value is refused.
struct Hint {
    std::string_view key;
    std::string_view text;
};

// The keys must match the names in the settings record. One without an entry here falls through to
// the general message at the end of user_message.
constexpr std::array kHints{
    Hint{"port", "port must be a whole number from 1024 to 65535"},
    Hint{"dataDir", "dataDir must be a folder's path in quotes, or null for the program's own folder"},
    Hint{"fetch", "fetch must be true or false"},
    Hint{"models", R"(models must be a list of model names in quotes, such as ["gfs", "ecmwf-ifs"])"},
    Hint{"keepDays", "keepDays must be a whole number of days, 0 or more"},
    Hint{"keepGfs", "keepGfs must be true, false or null"},
    Hint{"forecastDays", "forecastDays must be a whole number of days: 10 or 16"},
    Hint{"displayOnDemand", "displayOnDemand must be true or false"},
    Hint{"filesUrl", "filesUrl must be an address in quotes"},
    Hint{"updateChannel", R"(updateChannel must be "stable" or "beta")"},
    Hint{"updateUrl", R"(updateUrl must be an address in quotes, or "" for the channel's own)"},
    Hint{"telemetry", "telemetry must be true or false"},
    Hint{"welcomed", "welcomed must be true or false"},
};

// Ends the messages that cannot point to a single setting.
constexpr std::string_view kMend = "mend the file, or delete it to start with the default settings";

// The setting a key path begins with ("models[1]" → "models").
std::string_view top_key(std::string_view path) { return path.substr(0, path.find_first_of(".[")); }

std::string place(const json::ReadError& e) {
    return e.line == 0 ? std::string() : fmt::format(" (at line {} column {})", e.line, e.column);
}

// Goes from the broadest fault to the narrowest: text that is no JSON, a key given twice, a
// refused value of a known setting, then whatever remains. Duplicates come before the hints
// because they need other advice than a wrong value does.
std::string user_message(const json::ReadError& e) {
    if (e.kind == json::ErrorKind::syntax) {
        return fmt::format("the file is not valid JSON: {}; {}", e.placed_message(), kMend);
    }
    // This matches the reader's wording as text, so the two must change together. A message
    // starting "duplicate field `port`" becomes "port is written twice in the file: keep one",
    // with the position when there is one.
    constexpr std::string_view kDuplicate = "duplicate field `";
    if (e.message.starts_with(kDuplicate)) {
        const std::string_view rest = std::string_view(e.message).substr(kDuplicate.size());
        return fmt::format("{} is written twice in the file: keep one{}", rest.substr(0, rest.find('`')), place(e));
    }
    // A fault deep in a list is answered for the whole setting, so "models[1]" gets the hint for
    // models. An empty path gives an empty key, which matches no hint.
    const std::string_view key = top_key(e.path);
    for (const Hint& hint : kHints) {
        if (hint.key == key) return fmt::format("{}{}", hint.text, place(e));
    }
    return fmt::format("{}; the file holds one JSON object of settings: {}", e.placed_message(), kMend);
}

}  // namespace

Result<Settings> settings_read_file(std::string_view text) {
    auto read = settings_deserialize_detailed(text);
    if (!read) return fail(Error(user_message(read.error())));
    // The sites are read in a second pass, after the record is accepted, because
    // settings_game_origins counts on text that parses and repeats no key. Its errors are passed
    // on as they are, without going through user_message.
    if (auto origins = settings_game_origins(text, *read); !origins) return fail(std::move(origins.error()));
    return std::move(*read);
}

}  // namespace mrv::app
