/*
 * Tests the hand-over of an answer's body from a producer that writes parts to a sink that sends
 * them. The stream passes each part on with a callback, counts it against a window until the
 * callback reports it written, and makes a producer wait while the window is full. The sink here
 * records sends, reports and the finish in one list, so each test compares the order of events as
 * well as their number.
 */
#include "http/body_stream.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::http::test {
namespace {

// A sink that keeps what it is given and reports parts written when the test says so.
class KeptSink final : public BodyStream::Sink {
public:
    void send(std::string part, std::function<void(bool)> written) override {
        {
            const std::lock_guard lock(mutex_);
            events_.push_back("send " + std::to_string(part.size()));
            waiting_.push_back(std::move(written));
        }
        changed_.notify_all();
    }
    void finish() override {
        const std::lock_guard lock(mutex_);
        events_.emplace_back("finish");
    }
    // Reports the oldest waiting part written (or not), after noting it.
    void complete_one(bool ok) {
        // The callback is called after the lock is released, since it can lead the stream back
        // into finish or send on this same thread, and a second lock of the mutex would then
        // deadlock. The event is noted first, so it stands before whatever the callback sets off.
        // At least one part must be waiting.
        std::function<void(bool)> written;
        {
            const std::lock_guard lock(mutex_);
            events_.push_back(ok ? "written" : "failed");
            written = std::move(waiting_.front());
            waiting_.erase(waiting_.begin());
        }
        written(ok);
    }
    // Counts the parts not yet reported, not all those ever sent: after two sends and one report,
    // a wait for 2 returns when the third part arrives.
    void wait_for_sends(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.size() >= count; });
    }
    std::vector<std::string> events() {
        const std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<std::function<void(bool)>> waiting_;
};

constexpr std::size_t kHalf = kStreamWindow / 2;

// Two halves fill the window, so the third write can go on only after the first part is reported.
// The finish comes while two parts are still unreported.
TEST(BodyStream, AFullWindowHoldsTheProducerUntilAPartIsWritten) {
    const auto stream = BodyStream::make(3 * kHalf);
    const auto sink = std::make_shared<KeptSink>();
    stream->attach(sink);
    std::jthread producer([&] {
        const std::string part(kHalf, 'x');
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(stream->write(part)) << i;
        stream->end();
    });
    sink->wait_for_sends(2);
    sink->complete_one(true);
    sink->wait_for_sends(2);
    producer.join();
    const std::string send = "send " + std::to_string(kHalf);
    EXPECT_EQ(sink->events(), (std::vector<std::string>{send, send, "written", send, "finish"}));
}

TEST(BodyStream, WritesRefusedOnceTheAnswerCannotCarryThem) {
    struct Case {
        const char* name;
        std::function<void(BodyStream&, KeptSink&)> before;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"the answer went without its body", [](BodyStream& s, KeptSink&) { s.refuse(); }, {}},
        {"a part failed to reach the client",
         [](BodyStream& s, KeptSink& k) {
             // The sink lives on the test's stack, so the shared pointer gets a deleter that does
             // nothing.
             s.attach(std::shared_ptr<KeptSink>(&k, [](KeptSink*) {}));
             EXPECT_TRUE(s.write("abc"));
             k.complete_one(false);
         },
         {"send 3", "failed", "finish"}},
        {"the part passes the length",
         [](BodyStream& s, KeptSink& k) {
             s.attach(std::shared_ptr<KeptSink>(&k, [](KeptSink*) {}));
             EXPECT_TRUE(s.write("0123456"));
         },
         {"send 7", "finish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptSink sink;
        {
            const auto stream = BodyStream::make(10);
            c.before(*stream, sink);
            // With 7 of the 10 bytes already sent, these 4 would make 11, so the part is refused
            // whole and the sink sees none of it.
            EXPECT_FALSE(stream->write("0123"));
            // The stream is both ended and then dropped, yet the expected events hold at most one
            // finish.
            stream->end();
        }
        EXPECT_EQ(sink.events(), c.events);
    }
}

// The sink still holds the callback of its only part, so the finish must not wait for that report,
// nor for the 8 bytes that never came.
TEST(BodyStream, DroppingAStreamEndsItsAnswer) {
    const auto sink = std::make_shared<KeptSink>();
    {
        const auto stream = BodyStream::make(10);
        stream->attach(sink);
        EXPECT_TRUE(stream->write("01"));
    }
    EXPECT_EQ(sink->events(), (std::vector<std::string>{"send 2", "finish"}));
}

}  // namespace
}  // namespace mrv::http::test
