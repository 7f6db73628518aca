#pragma once
// A catalogue connection shared by several threads: each use holds "catalogue lock" for the
// length of one call and no longer.
#include <utility>

#include "base/named_lock.hpp"
#include "fetch/catalogue.hpp"

namespace mrv::fetch {

class SharedCatalogue {
public:
    explicit SharedCatalogue(Catalogue catalogue) : catalogue_(std::move(catalogue)) {}

    // Runs `use` with the connection while holding the lock; gives back what `use` gives.
    template <class Use>
    decltype(auto) with(Use&& use) {
        auto held = lock_.lock();
        return std::forward<Use>(use)(catalogue_);
    }

private:
    NamedMutex lock_{"catalogue lock"};
    Catalogue catalogue_;
};

}  // namespace mrv::fetch
