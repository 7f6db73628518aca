#pragma once
// A window for the shell's tests: it runs posted calls at once, keeps every script it is given,
// and answers each either as a page that took it or, built with a refusal, as one that did not.
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.hpp"
#include "base/error.hpp"

namespace mrv::app::test_window {

class ScriptWindow final : public MainWindow {
public:
    ScriptWindow() = default;
    explicit ScriptWindow(std::string refusal) : refusal_(std::move(refusal)) {}

    void post(std::move_only_function<void(MainWindow&)> call) override { call(*this); }
    bool is_maximised() override { return false; }
    Result<void> maximise() override { return {}; }
    Result<void> restore() override { return {}; }
    Result<void> begin_drag() override { return {}; }
    bool is_active() override { return false; }
    Result<void> set_urgent(bool) override { return {}; }
    void evaluate(const std::string& script, std::move_only_function<void(Result<std::string>)> done) override {
        {
            std::lock_guard held(mutex_);
            scripts_.push_back(script);
        }
        if (refusal_) {
            done(fail("{}", *refusal_));
        } else {
            done(std::string("undefined"));
        }
    }
    [[nodiscard]] bool is_fullscreen() const override { return false; }

    std::vector<std::string> scripts() const {
        std::lock_guard held(mutex_);
        return scripts_;
    }

private:
    std::optional<std::string> refusal_;
    mutable std::mutex mutex_;
    std::vector<std::string> scripts_;
};

}  // namespace mrv::app::test_window
