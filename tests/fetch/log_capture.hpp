/*
 * A LogCapture puts its own sink in place of the log's sinks while it lives, and the test reads
 * the collected lines through sink(). Its destructor sets an empty sink list and the info level,
 * not whatever was set before.
 */
#pragma once
// Captures the log lines of every target at debug level for the length of a test.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "base/log.hpp"

namespace mrv::fetch::testing_support {

class CapturingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Returns a copy taken under the base class's mutex, the one spdlog holds while it calls
    // sink_it_, so other threads may go on logging.
    std::vector<std::string> lines() {
        std::lock_guard held(mutex_);
        return lines_;
    }
    bool contains(std::string_view text) {
        for (const auto& l : lines()) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::size_t count(std::string_view text) {
        // Counts lines that contain the text, not occurrences within a line.
        std::size_t n = 0;
        for (const auto& l : lines()) n += l.find(text) != std::string::npos;
        return n;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Stores the bare message without time or level. The copy is needed because the payload is
        // a view that does not outlive the call.
        lines_.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<CapturingSink>()) {
        set_log_level(spdlog::level::debug);
        set_log_sinks({sink_});
        for (const char* target : {"mrv_fetch::fetch", "mrv_fetch::client"})
            logger(target)->set_level(spdlog::level::debug);
    }
    ~LogCapture() {
        set_log_sinks({});
        set_log_level(spdlog::level::info);
    }
    CapturingSink& sink() { return *sink_; }

private:
    std::shared_ptr<CapturingSink> sink_;
};

}  // namespace mrv::fetch::testing_support
