/*
 * Implements the lookups of the HTTP model: method names both ways through one table, header
 * fields by caseless name, path parameters by exact name, and the length of whichever body a
 * response carries.
 */
#include "http/http.hpp"

#include <algorithm>
#include <array>

#include "base/ascii_case.hpp"
#include "http/body_stream.hpp"

namespace mrv::http {

namespace {
constexpr std::array<std::pair<Method, std::string_view>, 7> kMethodNames{{
    {Method::get, "GET"},
    {Method::head, "HEAD"},
    {Method::post, "POST"},
    {Method::put, "PUT"},
    {Method::del, "DELETE"},
    {Method::options, "OPTIONS"},
    {Method::patch, "PATCH"},
}};
}  // namespace

// The order sets precedence: a stream outranks a file, and a file outranks `body`.
std::uint64_t Response::body_length() const {
    if (stream) return stream->length();
    return file ? file->length : body.size();
}

std::string_view method_name(Method method) {
    for (const auto& [m, name] : kMethodNames) {
        if (m == method) return name;
    }
    return "OTHER";
}

Method method_from_name(std::string_view name) {
    for (const auto& [m, text] : kMethodNames) {
        if (text == name) return m;
    }
    // The comparison is exact, so "get" ends here as well as unknown words.
    return Method::other;
}

// The view points into the stored field, so it must not be used after the fields are changed.
std::optional<std::string_view> Headers::find(std::string_view name) const {
    for (const auto& [n, v] : fields_) {
        if (ascii_iequals(n, name)) return std::string_view(v);
    }
    return std::nullopt;
}

// The field goes to the end of the list, even when it replaces an earlier one.
void Headers::set(std::string_view name, std::string value) {
    remove(name);
    fields_.emplace_back(std::string(name), std::move(value));
}

void Headers::add(std::string_view name, std::string value) {
    fields_.emplace_back(std::string(name), std::move(value));
}

void Headers::remove(std::string_view name) {
    std::erase_if(fields_, [name](const auto& field) { return ascii_iequals(field.first, name); });
}

std::optional<std::string_view> Request::param(std::string_view name) const {
    for (const PathParam& p : params) {
        if (p.name == name) return std::string_view(p.value);
    }
    return std::nullopt;
}

}  // namespace mrv::http
