/*
 * Parses a boat's polar text into a document and writes it back through JsonOut, value by value.
 * The document is the ordered kind because the plain nlohmann type would sort the object keys.
 */
#include "api/boats/polar_text.hpp"

#include <nlohmann/json.hpp>

#include "api/boats/json_out.hpp"

namespace mrv::api {
namespace {

void write_value(JsonOut& out, const nlohmann::ordered_json& value) {
    using Kind = nlohmann::ordered_json::value_t;
    switch (value.type()) {
        case Kind::object:
            out.begin_object();
            for (const auto& [key, item] : value.items()) {
                out.key(key);
                write_value(out, item);
            }
            out.end_object();
            return;
        case Kind::array:
            out.begin_array();
            for (const auto& item : value) write_value(out, item);
            out.end_array();
            return;
        case Kind::string: out.string(value.get_ref<const std::string&>()); return;
        case Kind::boolean: out.boolean(value.get<bool>()); return;
        // The parser gives negative whole numbers this kind and the rest the unsigned kind: -5
        // comes here, 5 goes to the next case, which also holds values above the signed range.
        case Kind::number_integer: out.integer(value.get<std::int64_t>()); return;
        case Kind::number_unsigned: out.unsigned_integer(value.get<std::uint64_t>()); return;
        case Kind::number_float: out.number(value.get<double>()); return;
        default: out.null(); return;
    }
}

}  // namespace

std::string_view polar_file_text(const boat::Boat& boat) {
    // A boat without polar text reads as an empty object, which still parses.
    return boat.polar_text ? std::string_view(boat.polar_text->text) : std::string_view("{}");
}

http::ApiResult<std::string> compact_polar_json(std::string_view text) {
    // The false turns parse exceptions off, so bad text comes back as a discarded value to test
    // for.
    const auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
    if (doc.is_discarded()) return std::unexpected(http::ApiError{"the polar file read at load is not JSON", 500});
    JsonOut out;
    out.reserve(text.size());
    write_value(out, doc);
    return out.take();
}

}  // namespace mrv::api
