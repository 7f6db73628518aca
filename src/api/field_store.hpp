#pragma once
// The display fields and pressure centres decoded for the map, beside their lock.
#include "base/named_lock.hpp"
#include "fields/field_cache.hpp"

namespace mrv::api {

struct FieldStore {
    NamedMutex fields_lock{"fields lock"};
    fields::FieldCache cache;
};

}  // namespace mrv::api
