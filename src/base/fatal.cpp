#include "base/fatal.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/log.hpp"

namespace mrv {

void fatal(std::string_view message) {
    // Log first, then say it on stderr too: the log may not reach a console.
    if (auto l = logger("mrv::fatal")) {
        l->error("{}", message);
        l->flush();
    }
    std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace mrv
