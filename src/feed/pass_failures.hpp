#pragma once
// What a fetch pass could not download: each refused message, failed message or unit is written
// into the model's last error as it fails, so that the fetch status names it while the pass goes
// on, and it stays there after the pass until a pass downloads without a failure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "feed/fetch_status.hpp"
#include "fetch/file_key.hpp"

namespace mrv::feed {

class PassFailures {
public:
    PassFailures(FetchStatus& status, std::string_view model) : status_(&status), model_(model) {}

    // Records the failure of one message (`variable` its GRIB name) or of a whole unit (an empty
    // name) and writes the summary as the model's last error.
    void add(const fetch::FileKey& key, std::string_view variable, const Error& error);

    [[nodiscard]] bool empty() const { return count_ == 0; }
    // The one failure; or "{n} downloads failed: {first}; {second}; ..." with " and {k} more"
    // beyond the first five.
    [[nodiscard]] std::string summary() const;

private:
    FetchStatus* status_;
    std::string_view model_;
    std::vector<std::string> first_;  // the first few, in the order they failed
    std::uint64_t count_ = 0;
};

}  // namespace mrv::feed
