#pragma once
// The strong tags of the grid answers: made from the parameters, matched against If-None-Match
// byte for byte, and written with Cache-Control no-cache so that clients always ask again.
#include <string>
#include <string_view>

#include "http/api_error.hpp"
#include "http/http.hpp"

namespace mrv::api {

// The text in double quotes; 400 "bad characters in the parameters" for a control byte.
http::ApiResult<std::string> make_etag(std::string_view text);

// Whether the first If-None-Match lists the tag, the list split at commas outside quoted tags.
bool etag_matches(const http::Headers& headers, std::string_view tag);

// Sets ETag and then Cache-Control "no-cache", replacing earlier values.
void cache_headers(http::Response& response, std::string_view tag);

// 304 with no body and the tag's headers.
http::Response not_modified(std::string_view tag);

}  // namespace mrv::api
