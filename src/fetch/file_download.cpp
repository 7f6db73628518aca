#include "fetch/file_download.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "base/unicode_trim.hpp"
#include "base/utf8.hpp"
#include "fetch/sha256.hpp"
#include "fetch/status_reason.hpp"

namespace mrv::fetch {
namespace {

bool is_success(long status) { return status >= 200 && status <= 299; }

std::string errno_text(int code) { return std::generic_category().message(code); }

// The text before the first Unicode white space, after any leading white space; bytes that are
// not UTF-8 count as part of a word.
std::string_view first_word(std::string_view text) {
    std::size_t at = 0;
    std::size_t start = std::string_view::npos;
    while (at < text.size()) {
        const DecodedChar c = decode_utf8_at(text, at);
        const std::size_t length = c.length == 0 ? 1 : c.length;
        const bool space = c.length != 0 && is_unicode_white_space(c.code_point);
        if (space && start != std::string_view::npos) return text.substr(start, at - start);
        if (!space && start == std::string_view::npos) start = at;
        at += length;
    }
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// Frees the easy handle at the end of a scope.
struct EasyHandle {
    CURL* easy;
    ~EasyHandle() { release_easy(easy); }
};

struct TextSink {
    std::string body;
    bool too_long = false;
};

std::size_t keep_text(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<TextSink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > kMaxDigestBody) {
        sink->too_long = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

// The part file and the digest of what went into it, made when the first byte of a good
// answer arrives.
struct FileSink {
    CURL* easy = nullptr;
    const std::filesystem::path* path = nullptr;
    std::filesystem::path part;
    const DownloadProgress* progress = nullptr;

    bool decided = false;
    bool refused = false;  // the status was not a success: nothing was written
    std::optional<std::uint64_t> announced;
    std::FILE* file = nullptr;
    Sha256 digest;
    std::uint64_t bytes = 0;
    std::optional<Error> error;  // of creating or writing

    ~FileSink() {
        if (file) std::fclose(file);
    }

    // Reads the status and the length, then makes the folder and the part file.
    bool begin() {
        decided = true;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (!is_success(status)) {
            refused = true;
            return false;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) announced = static_cast<std::uint64_t>(length);
        if (path->has_parent_path()) {
            std::error_code ec;
            std::filesystem::create_directories(path->parent_path(), ec);
            if (ec) {
                error = Error(ec.message()).context("creating " + path->parent_path().string());
                return false;
            }
        }
        file = std::fopen(part.c_str(), "wb");
        if (!file) {
            error = Error(errno_text(errno)).context("creating " + part.string());
            return false;
        }
        return true;
    }

    bool write(const char* data, std::size_t n) {
        digest.update(std::string_view(data, n));
        if (std::fwrite(data, 1, n, file) != n) {
            error = Error(errno_text(errno)).context("writing " + part.string());
            return false;
        }
        bytes += n;
        if (*progress) (*progress)(bytes, announced);
        return true;
    }

    // Closes the part file, flushing it; the file system's error when that fails.
    Result<void> close() {
        std::FILE* f = std::exchange(file, nullptr);
        if (!f) return {};
        const bool flushed = std::fflush(f) == 0;
        const int flush_error = errno;
        const bool closed = std::fclose(f) == 0;
        if (!flushed) return fail(Error(errno_text(flush_error)));
        if (!closed) return fail(Error(errno_text(errno)));
        return {};
    }

    void discard() {
        if (file) std::fclose(std::exchange(file, nullptr));
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
    }
};

std::size_t write_file(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const std::size_t n = size * count;
    if (!sink->decided && !sink->begin()) return 0;
    if (!sink->write(data, n)) return 0;
    return n;
}

std::string curl_text(CURLcode code, const char* buffer) { return buffer[0] ? buffer : curl_easy_strerror(code); }

// A transfer that got an answer: curl's code, the answer's status and curl's account of the code.
struct Transfer {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string curl_error;

    Error reading(const std::string& address) const { return Error(curl_error).context("reading " + address); }
};

// Performs the transfer on `easy`, handing the body to `write` with `sink`. No answer at all
// (status 0) fails as "asking" the address.
Result<Transfer> perform_into(CURL* easy, const std::string& address, curl_write_callback write, void* sink) {
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    Transfer done;
    done.code = curl_easy_perform(easy);
    // The buffer ends with this call; the handle lives on in the caller.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &done.status);
    done.curl_error = curl_text(done.code, error_buffer);
    if (done.status == 0) return fail(Error(std::move(done.curl_error)).context("asking " + address));
    return done;
}

}  // namespace

std::string answered_text(std::string_view address, long status) {
    const std::string_view reason = status_reason(status);
    return fmt::format("{} answered {} {}", address, status, reason.empty() ? "<unknown status code>" : reason);
}

std::filesystem::path part_path(const std::filesystem::path& path) {
    std::filesystem::path part = path;
    part += ".part";
    return part;
}

Result<std::optional<std::string>> fetch_sha256(const HttpClient& client, const std::string& address) {
    auto easy = client.easy_get(address, "");
    if (!easy) return fail(std::move(easy.error()).context("asking " + address));
    const EasyHandle held{*easy};
    TextSink sink;
    auto done = perform_into(held.easy, address, &keep_text, &sink);
    if (!done) return fail(std::move(done.error()));
    if (done->status == 404) return std::optional<std::string>{};
    if (!is_success(done->status)) return fail(Error(answered_text(address, done->status)));
    if (sink.too_long) {
        return fail(Error::format("the answer is over {} bytes", kMaxDigestBody).context("reading " + address));
    }
    if (done->code != CURLE_OK) return fail(done->reading(address));
    const std::string word = ascii_lower(first_word(sink.body));
    if (!is_sha256_hex(word)) return fail("{} holds no SHA-256", address);
    return std::optional<std::string>(word);
}

Result<std::uint64_t> download_file(const HttpClient& client, const std::string& address,
                                    const std::filesystem::path& path, const std::optional<std::string>& digest,
                                    const DownloadProgress& progress) {
    auto easy = client.easy_get(address, "");
    if (!easy) return fail(std::move(easy.error()).context("asking " + address));
    const EasyHandle held{*easy};
    FileSink sink;
    sink.easy = held.easy;
    sink.path = &path;
    sink.part = part_path(path);
    sink.progress = &progress;
    auto done = perform_into(held.easy, address, &write_file, &sink);
    if (!done) return fail(std::move(done.error()));
    const long status = done->status;
    if (sink.refused || !is_success(status)) return fail(Error(answered_text(address, status)));
    if (sink.error) {
        sink.discard();
        return fail(std::move(*sink.error));
    }
    // An answer cut short before its first byte still had a good status: the body failed.
    const bool short_body = done->code == CURLE_PARTIAL_FILE;
    if (done->code != CURLE_OK && !short_body) {
        sink.discard();
        return fail(done->reading(address));
    }
    // An empty body calls no writer: the part file is made here.
    if (!sink.decided && !sink.begin()) {
        if (sink.refused) return fail(Error(answered_text(address, status)));
        sink.discard();
        return fail(std::move(*sink.error));
    }
    if (auto closed = sink.close(); !closed) {
        sink.discard();
        return fail(std::move(closed.error()));
    }
    if (sink.announced && sink.bytes != *sink.announced) {
        sink.discard();
        return fail("{}: {} bytes of {}", address, sink.bytes, *sink.announced);
    }
    if (short_body) {
        // Cut short with no length announced: what came cannot be trusted.
        sink.discard();
        return fail(done->reading(address));
    }
    if (digest) {
        const std::string computed = sink.digest.hex();
        if (computed != *digest) {
            sink.discard();
            return fail("{}: its SHA-256 is {}, the storage says {}", address, computed, *digest);
        }
    }
    std::error_code ec;
    std::filesystem::rename(sink.part, path, ec);
    if (ec) {
        return fail(Error(ec.message()).context(fmt::format("renaming {} to {}", sink.part.string(), path.string())));
    }
    return sink.bytes;
}

}  // namespace mrv::fetch
