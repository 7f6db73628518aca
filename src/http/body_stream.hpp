#pragma once
// A body of known length handed over in parts after the answer's head: a producer thread writes
// the parts as it gets them and the server sends them on. At most kStreamWindow bytes wait unsent,
// so a slow client slows the producer instead of growing memory. The connection closes after the
// answer, so a body that ends short of its length shows the client it was cut.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace mrv::http {

inline constexpr std::uint64_t kStreamWindow = 1u << 20;
// A stream whose parts have not moved for this long is given up: its client, or the server, is gone.
inline constexpr std::chrono::seconds kStreamStall{60};

class BodyStream : public std::enable_shared_from_this<BodyStream> {
public:
    // What the server sends a stream's parts through.
    class Sink {
    public:
        virtual ~Sink() = default;
        // Queues a part; `written` runs once, true when the part was written, false when it cannot be.
        virtual void send(std::string part, std::function<void(bool written)> written) = 0;
        // Ends the answer after the parts queued.
        virtual void finish() = 0;
    };

    static std::shared_ptr<BodyStream> make(std::uint64_t length);
    ~BodyStream();
    BodyStream(const BodyStream&) = delete;
    BodyStream& operator=(const BodyStream&) = delete;

    [[nodiscard]] std::uint64_t length() const { return length_; }

    // The producer's side. `write` sends a part, waiting while the window is full; false once the
    // answer will not carry it (the client is gone, the answer went without a body, the stream
    // stalled, or the part would pass the length): stop producing then.
    bool write(std::string_view part);
    // The body is over, whole or not. Dropping the stream ends it too.
    void end();

    // The server's side: the answer's head is out and the parts go to `sink` from now on ...
    void attach(std::shared_ptr<Sink> sink);
    // ... or the answer goes without this body (a HEAD request, a stopped server).
    void refuse();

private:
    explicit BodyStream(std::uint64_t length) : length_(length) {}
    void on_written(std::uint64_t size, bool ok);
    // Waits, under `lock`, until the sink is attached or refused and, when `room`, the window has room.
    bool wait_ready(std::unique_lock<std::mutex>& lock, bool room);

    const std::uint64_t length_;
    std::mutex mutex_;
    std::condition_variable moved_;
    std::shared_ptr<Sink> sink_;
    bool refused_ = false;
    bool gone_ = false;
    bool ended_ = false;
    std::uint64_t given_ = 0;  // bytes written by the producer
    std::uint64_t unsent_ = 0;  // of those, bytes not yet written to the client
};

}  // namespace mrv::http
