/*
 * Keeps the process's version text in one function-local static, written at most once, and falls
 * back to the built version until then.
 */
#include "app/app_identity.hpp"

#include <mutex>

namespace mrv::app {
namespace {

struct VersionText {
    std::once_flag once;
    std::string text;
    // Separate from the text, so that an empty version still counts as set.
    bool set = false;
};

VersionText& version_text() {
    static VersionText v;
    return v;
}

}  // namespace

std::string_view built_version() { return MRV_APP_VERSION; }

void set_app_version(std::string_view version) {
    VersionText& v = version_text();
    std::call_once(v.once, [&] {
        v.text = std::string(version);
        v.set = true;
    });
}

std::string app_version() {
    VersionText& v = version_text();
    // Written once before any reader runs (the set-up's first step).
    return v.set ? v.text : std::string(built_version());
}

}  // namespace mrv::app
