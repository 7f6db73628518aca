// fuzz-links: mrv_base
// fuzz-sources: src/http/query_reader.cpp src/http/url_decode.cpp
// libFuzzer target: any bytes as a query string. The reader must end with a record or a
// refusal, never a crash; a record means its required key came exactly once; pairs written back
// with every byte escaped split into the same pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "http/query_reader.hpp"

namespace {

using namespace mrv;

enum class Why : std::uint8_t { none, quiet };

struct Query {
    double lat = 0;
    std::optional<std::string> time;
    std::optional<std::uint32_t> step;
    std::optional<std::int64_t> shift;
    std::optional<Why> why;
};

const json::Record<Query>& record() {
    static const auto r =
        json::Record<Query>("Query", json::UnknownKeys::ignore)
            .required("lat", &Query::lat, json::number())
            .optional("time", &Query::time, json::text())
            .optional("step", &Query::step, json::integer<std::uint32_t>())
            .optional("shift", &Query::shift, json::integer<std::int64_t>())
            .optional("why", &Query::why, json::word<Why>({{"none", Why::none}, {"quiet", Why::quiet}}));
    return r;
}

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    const auto pairs = http::form_pairs(query);

    std::string rewritten;
    for (const auto& [key, value] : pairs) {
        if (!rewritten.empty()) rewritten += '&';
        rewritten += escaped(key) + '=' + escaped(value);
    }
    if (http::form_pairs(rewritten) != pairs) std::abort();

    const auto read = http::read_query_text(query, record());
    if (read) {
        int lats = 0;
        for (const auto& [key, value] : pairs) lats += key == "lat" ? 1 : 0;
        if (lats != 1) std::abort();
    } else if (read.error().message.empty()) {
        std::abort();
    }
    return 0;
}
