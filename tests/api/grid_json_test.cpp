// The JSON grid body, written by hand for its two million numbers: each number in the one form
// the answer has always had, and every number reading back to its value wherever the table of
// recent texts puts it.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/weather/grid_json.hpp"
#include "support/non_finite.hpp"

namespace mrv::api {
namespace {

using mrv::test_support::kInfF;

TEST(GridJson, NumberForms) {
    struct Case {
        const char* name;
        float value;
        std::string text;
    };
    const std::vector<Case> cases{
        {"zero", 0.0f, "0.0"},
        {"negative zero", -0.0f, "-0.0"},
        {"a half", 1.5f, "1.5"},
        {"temperature", 26.850006103515625f, "26.850006103515625"},
        {"a tenth widened", 0.1f, "0.10000000149011612"},
        {"small, in exponent form", 1e-5f, "9.999999747378752e-06"},
        {"shorter in exponent form", 100000.0f, "1e+05"},
        {"large integral", 1e20f, "100000002004087734272.0"},
        {"integral beyond 2^24", 123456789.0f, "123456792.0"},
        {"lowest", -3.4028235e38f, "-3.4028234663852886e+38"},
        {"least subnormal", 1e-45f, "1.401298464324817e-45"},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), "null"},
        {"infinity", kInfF, "null"},
        {"minus infinity", -kInfF, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twice, so that the second comes from the table of recent texts.
        const std::vector<GridLayer> layers{{"u", {c.value, c.value}}};
        EXPECT_EQ(json_grid_body(R"({"nx":2})", layers),
                  R"({"header":{"nx":2},"data":{"u":[)" + c.text + "," + c.text + "]}}");
    }
}

TEST(GridJson, LayersAndNames) {
    const std::vector<GridLayer> layers{{"u", {1.0f}}, {"v", {}}, {"te\"mp", {2.5f, -1.0f}}};
    EXPECT_EQ(json_grid_body("{}", layers), R"({"header":{},"data":{"u":[1.0],"v":[],"te\"mp":[2.5,-1.0]}})");
    EXPECT_EQ(json_grid_body("{}", {}), R"({"header":{},"data":{}})");
}

// Many more distinct values than the table holds, each met several times in no order: texts
// that share a place in the table must never be mixed up.
TEST(GridJson, EveryNumberReadsBack) {
    std::mt19937 random(7);
    std::vector<float> distinct;
    for (int i = 0; i < 40000; ++i) {
        float x = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (i % 97 == 0) x = std::numeric_limits<float>::quiet_NaN();
        distinct.push_back(x);
    }
    std::vector<float> values;
    for (std::size_t round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < distinct.size(); ++k)
            values.push_back(distinct[(k * 7919 + round) % distinct.size()]);
    }
    const std::vector<GridLayer> layers{{"u", values}, {"v", distinct}};
    const auto body = nlohmann::json::parse(json_grid_body("{}", layers));
    for (const auto& [name, layer] :
         std::vector<std::pair<std::string, const std::vector<float>*>>{{"u", &values}, {"v", &distinct}}) {
        SCOPED_TRACE(name);
        const auto& read = body["data"][name];
        ASSERT_EQ(read.size(), layer->size());
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < layer->size(); ++k) {
            const float x = (*layer)[k];
            if (std::isfinite(x) ? !read[k].is_number_float() || read[k].get<double>() != double(x)
                                 : !read[k].is_null()) {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
}  // namespace mrv::api
