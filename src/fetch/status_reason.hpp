#pragma once
// The standard reason phrases of HTTP status codes.
#include <string_view>

namespace mrv::fetch {

// "Not Found" for 404; empty for a code without a registered phrase.
std::string_view status_reason(long status);

}  // namespace mrv::fetch
