/*
 * Checks that an override, matched to its model's id regardless of case, replaces that model's
 * mirrors with one local mirror whose base gains a closing slash, while a model without an
 * override keeps its own list.
 */
#include "fetch/mirror_overrides.hpp"

#include <gtest/gtest.h>

namespace mrv::fetch {
namespace {

TEST(ModelMirrors, AnOverrideReplacesOnlyItsModel) {
    const MirrorOverrides overrides{{"ICON-EU", "http://127.0.0.1:9000"}};
    EXPECT_EQ(model_mirrors(*model_by_id("icon-eu"), overrides),
              std::vector<Mirror>{(Mirror{"local", "http://127.0.0.1:9000/"})});
    const Model& gfs = gfs_model();
    EXPECT_EQ(model_mirrors(gfs, overrides), std::vector<Mirror>(gfs.mirrors.begin(), gfs.mirrors.end()));
    EXPECT_EQ(model_mirrors(gfs, {}), std::vector<Mirror>(gfs.mirrors.begin(), gfs.mirrors.end()));
}

}  // namespace
}  // namespace mrv::fetch
