/*
 * Follows the cause pointers in a loop; an error without a cause is its own root.
 */
#include "base/error.hpp"

namespace mrv {

const Error& Error::root() const {
    const Error* e = this;
    while (e->cause_) e = e->cause_.get();
    return *e;
}

std::string Error::chain() const {
    std::string out = message_;
    for (const Error* e = cause_.get(); e; e = e->cause_.get()) {
        out += ": ";
        out += e->message_;
    }
    return out;
}

}  // namespace mrv
