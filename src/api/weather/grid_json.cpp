#include "api/weather/grid_json.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/allocator.hpp"

namespace mrv::api {
namespace {

// The longest number written ("-1.1754943508222875e-38" and its like) with room to spare, and a
// comma before it.
constexpr std::size_t kNumberRoom = 31;
constexpr std::size_t kMostPerValue = kNumberRoom + 1;
// From this size on, glibc's allocator maps a block by itself (see base/allocator.hpp).
constexpr std::size_t kOwnMapping = std::size_t(32) << 20;

// The text of the numbers met last, by their bits: a field holds few distinct values (the wind
// comes from 16-bit integers, decoded fields from packed ones), and writing a number in its
// shortest form costs far more than copying its text.
class NumberTexts {
public:
    // The text of `value`, written once for its bits.
    std::string_view text(float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        Slot& slot = slots_[(bits * 2654435761u) >> (32 - kSlotBits)];
        if (slot.length == 0 || slot.bits != bits) {
            slot.bits = bits;
            slot.length = static_cast<std::uint8_t>(write(value, slot.text.data()));
        }
        return {slot.text.data(), slot.length};
    }

private:
    static constexpr unsigned kSlotBits = 13;
    struct Slot {
        std::uint32_t bits = 0;
        std::uint8_t length = 0;  // 0 for a slot never written
        std::array<char, kNumberRoom> text{};
    };

    static std::size_t write(float value, char* out) {
        if (!std::isfinite(value)) {
            std::memcpy(out, "null", 4);
            return 4;
        }
        const auto [end, ec] = std::to_chars(out, out + kNumberRoom - 2, static_cast<double>(value));
        std::size_t length = std::size_t(end - out);
        if (std::string_view(out, length).find_first_of(".e") == std::string_view::npos) {
            out[length++] = '.';
            out[length++] = '0';
        }
        return length;
    }

    std::vector<Slot> slots_ = std::vector<Slot>(std::size_t(1) << kSlotBits);
};

// Appends the values, comma-separated; `out` has room for kMostPerValue bytes a value.
char* write_values(char* out, std::span<const float> values, NumberTexts& texts) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k) *out++ = ',';
        const std::string_view text = texts.text(values[k]);
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    return out;
}

}  // namespace

std::string json_grid_body(std::string_view header_text, std::span<const GridLayer> layers) {
    std::string head = "{\"header\":";
    head += header_text;
    head += ",\"data\":{";
    std::size_t most = head.size() + 2;
    std::vector<std::string> names;
    for (const GridLayer& layer : layers) {
        names.push_back(nlohmann::ordered_json(layer.name).dump());
        most += names.back().size() + 4 + layer.values.size() * kMostPerValue;
    }
    std::string out;
    out.reserve(most);
    // Only a block the allocator maps on its own: advice on part of a shared heap would split it.
    if (most >= kOwnMapping) advise_huge_pages(out.data(), most);
    NumberTexts texts;
    out.resize_and_overwrite(most, [&](char* p, std::size_t) {
        char* at = p;
        std::memcpy(at, head.data(), head.size());
        at += head.size();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            if (i) *at++ = ',';
            std::memcpy(at, names[i].data(), names[i].size());
            at += names[i].size();
            *at++ = ':';
            *at++ = '[';
            at = write_values(at, layers[i].values, texts);
            *at++ = ']';
        }
        *at++ = '}';
        *at++ = '}';
        return std::size_t(at - p);
    });
    return out;
}

}  // namespace mrv::api
