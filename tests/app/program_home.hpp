#pragma once
// A test's home for the program: HOME and the XDG folders inside one test folder, and the
// environment of a start there, with every proxy pointed at a closed loopback port (so the
// defaults' outside addresses fail at once).
#include <filesystem>
#include <map>
#include <string>

namespace mrv::app::test {

namespace fs = std::filesystem;

// Where a test's program keeps everything.
struct Home {
    fs::path root;

    [[nodiscard]] fs::path home() const { return root / "home"; }
    [[nodiscard]] fs::path config_home() const { return root / "config"; }
    [[nodiscard]] fs::path data_home() const { return root / "share"; }
    [[nodiscard]] fs::path config_dir() const { return config_home() / "com.marovane.marovane"; }
    [[nodiscard]] fs::path data_dir() const { return data_home() / "com.marovane.marovane"; }
    [[nodiscard]] fs::path log_dir() const { return data_dir() / "logs"; }
    [[nodiscard]] fs::path settings() const { return config_dir() / "settings.json"; }
};

// The environment of a start: the home's folders, the closed proxies, and any extra variables.
inline std::map<std::string, std::string> program_environment(const Home& home,
                                                              const std::map<std::string, std::string>& extra = {}) {
    const std::string closed = "http://127.0.0.1:9";
    std::map<std::string, std::string> env{
        {"HOME", home.home().string()},
        {"XDG_CONFIG_HOME", home.config_home().string()},
        {"XDG_DATA_HOME", home.data_home().string()},
        {"http_proxy", closed},
        {"https_proxy", closed},
        {"all_proxy", closed},
        {"HTTP_PROXY", closed},
        {"HTTPS_PROXY", closed},
        {"ALL_PROXY", closed},
        {"no_proxy", "127.0.0.1,localhost"},
        {"NO_PROXY", "127.0.0.1,localhost"},
    };
    for (const auto& [key, value] : extra) env[key] = value;
    return env;
}

}  // namespace mrv::app::test
