#pragma once
#include <string>
#include <string_view>

namespace mrv::fetch {

// The base without its trailing "/", one "/", then the path without its leading "/".
std::string join_url(std::string_view base, std::string_view path);

}  // namespace mrv::fetch
