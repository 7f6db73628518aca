#pragma once
// A rules file's JSON text exactly as it was read: what an endpoint sends back unchanged, with
// its keys in their order and its numbers as written (1.0 stays 1.0). The domain objects built
// from the file keep it beside them without parsing it again.
#include <string>

namespace mrv::boat {

struct JsonText {
    std::string text;

    friend bool operator==(const JsonText&, const JsonText&) = default;
};

}  // namespace mrv::boat
