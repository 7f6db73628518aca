#pragma once
// The maker's update manifest: where it is, how it is read, and the update it announces for
// this platform when that is newer than the running version.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/semantic_version.hpp"
#include "app/update_status.hpp"
#include "base/error.hpp"

namespace mrv::app {

// The manifest's address text: `update_url` without the white space at its ends, else the
// maker's file host with "/app/{channel}/latest.json" (the settings' `filesUrl` never moves it).
std::string manifest_address(std::string_view channel, std::string_view update_url);

// This build's platform: target "linux", the machine `uname` names, and no installer kind.
struct Platform {
    std::string target = "linux";
    std::string arch;
    std::optional<std::string> installer;
};
Platform this_platform();
// The manifest's keys to look up, in order: with the installer kind, then without.
std::vector<std::string> platform_keys(const Platform& platform);

// The address with its placeholders ("{{current_version}}", "{{target}}", "{{arch}}",
// "{{bundle_type}}", also percent-encoded) replaced.
std::string expand_placeholders(std::string_view address, std::string_view current, const Platform& platform);

// An update that a manifest announces for this platform.
struct UpdateRecord {
    SemanticVersion version;
    UpdateSummary summary;
    std::string url;
    std::string signature;
    nlohmann::ordered_json manifest;  // as received
};

// Reads a manifest's body: an error with the text the user sees, none when the announced
// version is not newer than `current`, else the update.
Result<std::optional<UpdateRecord>> read_manifest(std::string_view body, const SemanticVersion& current,
                                                  const std::vector<std::string>& keys);

}  // namespace mrv::app
