/*
 * Builds the address an update manifest is fetched from, and turns the body that comes back into
 * the update to offer, if there is one. manifest_address picks the address text and
 * expand_placeholders fills in the version, target, architecture and bundle type. platform_keys
 * makes the lookup keys from a Platform, and read_manifest takes those keys together with the body
 * and the running version. Nothing here touches the network.
 */
#include "app/update_manifest.hpp"

#include <sys/utsname.h>

#include <utility>

#include <fmt/format.h>

#include "app/settings.hpp"
#include "base/ascii_trim.hpp"
#include "base/json_reader.hpp"

namespace mrv::app {
namespace {

// Both fields are optional so that an entry lacking one of them still reads, and read_manifest can
// pass on to the next key instead of failing the whole body.
struct PlatformEntry {
    std::optional<std::string> url;
    std::optional<std::string> signature;
};

// A manifest has one of two shapes: entries by platform under `platforms`, or a single `url` and
// `signature` at the top. No field is required at this level; read_manifest decides which ones
// must be there.
struct ManifestFile {
    std::optional<std::string> version;
    std::optional<std::string> name;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::optional<json::StringMap<PlatformEntry>> platforms;
    std::optional<std::string> url;
    std::optional<std::string> signature;
};

// Both descriptions are built once, on the first call, and `entry` must come first because
// `record` uses it for the values of `platforms`.
const json::Record<ManifestFile>& manifest_record() {
    static const auto entry = json::Record<PlatformEntry>("RemoteReleaseData", json::UnknownKeys::ignore)
                                  .optional("url", &PlatformEntry::url, json::text())
                                  .optional("signature", &PlatformEntry::signature, json::text());
    static const auto record = json::Record<ManifestFile>("RemoteRelease", json::UnknownKeys::ignore)
                                   .optional("version", &ManifestFile::version, json::text())
                                   .optional("name", &ManifestFile::name, json::text())
                                   .optional("notes", &ManifestFile::notes, json::text())
                                   .optional("pub_date", &ManifestFile::pub_date, json::text())
                                   .optional("platforms", &ManifestFile::platforms, json::map_of<PlatformEntry>(entry))
                                   .optional("url", &ManifestFile::url, json::text())
                                   .optional("signature", &ManifestFile::signature, json::text());
    return record;
}

// The current version as an address may carry it: control characters and "+" percent-encoded.
std::string encoded_version(std::string_view version) {
    std::string out;
    for (const char c : version) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass the test for control characters. "1.2.0+5" becomes "1.2.0%2B5".
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '+') {
            out += fmt::format("%{:02X}", u);
        } else {
            out += c;
        }
    }
    return out;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // The search goes on after the inserted text, so a value that itself contains `from` is not
    // expanded again and the loop ends.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

std::string key_list(const std::vector<std::string>& keys) {
    std::vector<std::string> quoted;
    quoted.reserve(keys.size());
    for (const auto& k : keys) quoted.push_back(fmt::format("\"{}\"", k));
    return fmt::format("[{}]", fmt::join(quoted, ", "));
}

}  // namespace

std::string manifest_address(std::string_view channel, std::string_view update_url) {
    std::string given(trim_ascii_space(update_url));
    if (!given.empty()) return given;
    // The maker's host is that of the file host's default address.
    std::string_view host = kDefaultFilesUrl;
    host.remove_prefix(host.find("://") + 3);
    host = host.substr(0, host.find('/'));
    return fmt::format("https://{}/app/{}/latest.json", host, channel);
}

Platform this_platform() {
    Platform platform;
    utsname names{};
    // If uname fails, the keys and the address still get a word in this place.
    platform.arch = uname(&names) == 0 ? std::string(names.machine) : std::string("unknown");
    return platform;
}

std::vector<std::string> platform_keys(const Platform& platform) {
    std::vector<std::string> keys;
    const std::string base = fmt::format("{}-{}", platform.target, platform.arch);
    // For target "linux", machine "x86_64" and installer "deb" the keys are "linux-x86_64-deb" and
    // then "linux-x86_64". The more exact key must come first, since read_manifest takes the first
    // usable one.
    if (platform.installer) keys.push_back(fmt::format("{}-{}", base, *platform.installer));
    keys.push_back(base);
    return keys;
}

std::string expand_placeholders(std::string_view address, std::string_view current, const Platform& platform) {
    std::string out(address);
    const std::pair<std::string_view, std::string> names[] = {
        {"current_version", encoded_version(current)},
        {"target", platform.target},
        {"arch", platform.arch},
        {"bundle_type", platform.installer.value_or("unknown")},
    };
    for (const auto& [name, value] : names) {
        // In a format string each doubled brace prints one brace, so for "target" this looks for
        // "{{target}}"; the next line looks for the same name with its braces percent-encoded.
        replace_all(out, fmt::format("{{{{{}}}}}", name), value);
        replace_all(out, fmt::format("%7B%7B{}%7D%7D", name), value);
    }
    return out;
}

Result<std::optional<UpdateRecord>> read_manifest(std::string_view body, const SemanticVersion& current,
                                                  const std::vector<std::string>& keys) {
    auto read = json::read_json(body, manifest_record());
    if (!read) return fail(Error(read.error().placed_message()));
    // The body is parsed a second time because the typed record drops unknown keys, while the
    // update carries the whole manifest as received.
    auto document = json::parse_json(body);
    if (!document) return fail(Error(document.error().placed_message()));
    const ManifestFile& file = *read;
    // `name` is accepted as another spelling of `version`, so a manifest with both counts as
    // giving the field twice.
    if (file.version && file.name) return fail("duplicate field `version`");
    const auto& version_text = file.version ? file.version : file.name;
    if (!version_text) return fail("missing field `version`");
    auto version = parse_semantic_version(*version_text);
    if (!version) return fail(std::move(version.error()));
    // The date is parsed only to refuse a malformed one; the parsed value is dropped and the text
    // is kept below.
    if (const auto& pub_date = file.pub_date) {
        if (auto date = parse_rfc3339(*pub_date); !date) {
            return fail("invalid value for `pub_date`: {}", date.error().chain());
        }
    }

    std::string url;
    std::string signature;
    if (const auto& platforms = file.platforms) {
        bool found = false;
        // The first key whose entry has both a url and a signature wins. Once `platforms` is
        // present, the top-level `url` and `signature` are not consulted, even if no key matches.
        for (const auto& key : keys) {
            auto at = platforms->find(key);
            if (at == platforms->end()) continue;
            const PlatformEntry& entry = at->second;
            if (entry.url && entry.signature) {
                url = *entry.url;
                signature = *entry.signature;
                found = true;
                break;
            }
        }
        if (!found) {
            return fail("None of the fallback platforms `{}` were found in the response `platforms` object",
                        key_list(keys));
        }
    } else {
        if (!file.url) return fail("the `url` field was not set on the updater response");
        if (!file.signature) return fail("the `signature` field was not set on the updater response");
        url = *file.url;
        signature = *file.signature;
    }

    // This comes after the lookup, so a manifest without a usable entry for this platform is an
    // error even when its version is not newer. An equal version gives no update.
    if (*version <= current) return std::optional<UpdateRecord>();
    UpdateRecord record;
    // The summary is filled before `version` and `document` are moved into the record below, as it
    // reads from both.
    record.summary.version = version->text();
    record.summary.notes = file.notes;
    // The date exactly as the manifest writes it.
    if (auto at = document->find("pub_date"); at != document->end() && at->is_string()) {
        record.summary.date = at->get<std::string>();
    }
    record.version = std::move(*version);
    record.url = std::move(url);
    record.signature = std::move(signature);
    record.manifest = std::move(*document);
    return std::optional<UpdateRecord>(std::move(record));
}

}  // namespace mrv::app
