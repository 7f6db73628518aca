#pragma once
// A throwaway CA and a certificate for 127.0.0.1 that it signed, made by openssl for a test's
// HTTPS file host; clients trust the CA through CURL_CA_BUNDLE.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

namespace mrv::test_support {

struct TlsFixture {
    std::filesystem::path ca, certificate, key;
};

inline TlsFixture make_tls(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string commands = fmt::format(
        "cd '{0}' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=mrv-test-ca "
        ">/dev/null 2>&1 && "
        "openssl req -newkey rsa:2048 -nodes -keyout host.key -out host.csr -subj /CN=127.0.0.1 >/dev/null 2>&1 && "
        "printf 'subjectAltName=IP:127.0.0.1\\n' > host.ext && "
        "openssl x509 -req -in host.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out host.pem -days 2 "
        "-extfile host.ext >/dev/null 2>&1",
        folder.string());
    if (std::system(commands.c_str()) != 0) std::abort();
    return {folder / "ca.pem", folder / "host.pem", folder / "host.key"};
}

}  // namespace mrv::test_support
