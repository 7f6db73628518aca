#pragma once
// Catches what is logged while it lives, then gives logging back to standard error.
#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "base/log.hpp"

namespace mrv::testing_support {

class LogCapture {
public:
    LogCapture() { set_log_sinks({std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)}); }
    ~LogCapture() { set_log_sinks({std::make_shared<spdlog::sinks::stderr_color_sink_mt>()}); }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

}  // namespace mrv::testing_support
