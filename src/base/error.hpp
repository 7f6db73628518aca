#pragma once
// Errors are values: a message and the error beneath it. Written out whole, the chain
// reads outermost first, each phrase followed by ": " and its cause.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace mrv {

class Error {
public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}
    Error(std::string message, Error cause)
        : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

    template <class... Args>
    static Error format(fmt::format_string<Args...> f, Args&&... args) {
        return Error(fmt::format(f, std::forward<Args>(args)...));
    }

    // This error wrapped by a context phrase, such as "reading /path".
    [[nodiscard]] Error context(std::string phrase) const& { return Error(std::move(phrase), *this); }
    [[nodiscard]] Error context(std::string phrase) && { return Error(std::move(phrase), std::move(*this)); }

    // The outermost phrase alone.
    [[nodiscard]] const std::string& message() const { return message_; }
    // The error beneath, or null.
    [[nodiscard]] const Error* cause() const { return cause_.get(); }
    // The innermost error of the chain.
    [[nodiscard]] const Error& root() const;
    // The whole chain: "outer: inner: innermost".
    [[nodiscard]] std::string chain() const;

    friend bool operator==(const Error& a, const Error& b) { return a.chain() == b.chain(); }

private:
    std::string message_;
    std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;

// Shorthand for returning an error: `return fail("bad thing {}", x);`
template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> f, Args&&... args) {
    return std::unexpected(Error(fmt::format(f, std::forward<Args>(args)...)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// Wraps the error of a result with a context phrase; passes a value through.
template <class T>
Result<T> with_context(Result<T> r, std::string_view phrase) {
    if (r) return r;
    return std::unexpected(std::move(r.error()).context(std::string(phrase)));
}

}  // namespace mrv

template <>
struct fmt::formatter<mrv::Error> : fmt::formatter<std::string_view> {
    auto format(const mrv::Error& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.chain(), ctx);
    }
};
