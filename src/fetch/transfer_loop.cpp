/*
 * Drives HTTP transfers, timers and blocking jobs for coroutines on one thread, with libcurl's
 * multi handle as both the transfer engine and the place where that thread sleeps. Finished
 * transfers and expired timers enter ready_, and step resumes the coroutines waiting on them.
 * Blocking jobs go through jobs_ to worker threads and return through done_jobs_, after which the
 * worker wakes the poll. The mutex guards those two job queues and the stopping flag; the
 * remaining state has no lock and belongs to the loop's thread.
 */
#include "fetch/transfer_loop.hpp"

#include <algorithm>
#include <cstring>

#include <curl/curl.h>

#include "fetch/http_client.hpp"

namespace mrv::fetch {
namespace {

// Set for each thread by Scope, so that code running under the loop can find it through current().
// It is null outside a Scope.
thread_local TransferLoop* current_loop = nullptr;

constexpr int kBlockingWorkers = 4;

// libcurl hands body bytes here and ends the transfer with a write error when the return value
// differs from `length`. Both deliberate stops use that and record their cause in result.stopped,
// so they can be told from a real failure.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* op = static_cast<TransferLoop::TransferOp*>(user);
    const std::size_t length = size * count;
    // The choice is made once, at the first body bytes, when the headers have arrived and the
    // status is known.
    if (!op->body_decided) {
        op->body_decided = true;
        long status = 0;
        curl_easy_getinfo(op->easy, CURLINFO_RESPONSE_CODE, &status);
        op->keep = !op->order.keep_body || op->order.keep_body(status);
        if (!op->keep) {
            op->result.stopped = TransferResult::Stop::by_status;
            return 0;
        }
        // One allocation for an announced body, within the caller's bound.
        curl_off_t announced = -1;
        curl_easy_getinfo(op->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0) {
            op->result.body.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(announced), op->order.max_body)));
        }
    }
    auto& body = op->result.body;
    // The inner min keeps the unsigned subtraction from wrapping. With a cap of 10 and 8 bytes
    // held, room is 2: a piece of 5 bytes adds 2 and stops the transfer, while a piece of exactly
    // 2 is accepted.
    const std::uint64_t room = op->order.max_body - std::min<std::uint64_t>(op->order.max_body, body.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    if (length > room) {
        body.insert(body.end(), bytes, bytes + room);
        op->result.stopped = TransferResult::Stop::over_cap;
        return 0;
    }
    body.insert(body.end(), bytes, bytes + length);
    return length;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* op = static_cast<TransferLoop::TransferOp*>(user);
    const std::size_t length = size * count;
    std::string_view line(data, length);
    // One transfer can bring several status lines, for example an interim 100 before the 200. Each
    // replaces the one before, so the last remains.
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        op->status_line.assign(line);
    }
    return length;
}

// The reason phrase of a status line "HTTP/1.1 503 Service Unavailable"; empty when it has
// none (HTTP/2 sends none).
std::string reason_of(std::string_view status_line) {
    // In "HTTP/1.1 503 Service Unavailable" the spaces found are at 8 and 12, so the phrase starts
    // at 13 and keeps its own spaces.
    const std::size_t first = status_line.find(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t second = status_line.find(' ', first + 1);
    if (second == std::string_view::npos) return {};
    return std::string(status_line.substr(second + 1));
}

}  // namespace

// Scopes nest: each remembers the loop it replaced and puts it back, so they must end in reverse
// order of creation.
TransferLoop::Scope::Scope(TransferLoop* loop) : previous(current_loop) { current_loop = loop; }
TransferLoop::Scope::~Scope() { current_loop = previous; }

TransferLoop::TransferLoop() : multi_(curl_multi_init()) {
    if (!multi_) fatal("could not create a libcurl multi handle");
    // Workers start only once the multi handle exists, because they call curl_multi_wakeup on it.
    for (int i = 0; i < kBlockingWorkers; ++i) workers_.emplace_back([this] { worker_main(); });
}

// Workers are joined before the multi handle is cleaned up, since a running job still wakes it
// when it ends. Jobs not yet started are dropped.
TransferLoop::~TransferLoop() {
    {
        std::lock_guard held(queue_mutex_);
        stopping_ = true;
    }
    queue_cv_.notify_all();
    for (std::thread& t : workers_) t.join();
    for (auto& [easy, op] : transfers_) {
        curl_multi_remove_handle(multi_, easy);
        release_easy(easy);
        op->easy = nullptr;
        op->loop = nullptr;
    }
    curl_multi_cleanup(multi_);
}

TransferLoop& TransferLoop::current() {
    if (!current_loop) fatal("a download task ran outside its transfer loop");
    return *current_loop;
}

void TransferLoop::add_transfer(TransferOp* op) {
    curl_easy_setopt(op->easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(op->easy, CURLOPT_WRITEDATA, op);
    curl_easy_setopt(op->easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(op->easy, CURLOPT_HEADERDATA, op);
    // libcurl keeps these raw pointers into the op, so the op must stay at its address until its
    // easy handle is released.
    curl_easy_setopt(op->easy, CURLOPT_ERRORBUFFER, op->error_buffer);
    transfers_[op->easy] = op;
    curl_multi_add_handle(multi_, op->easy);
}

void TransferLoop::cancel_transfer(TransferOp* op) {
    if (!op->easy) return;
    const auto it = transfers_.find(op->easy);
    if (it != transfers_.end() && it->second == op) {
        // An easy handle must leave the multi handle before it is released.
        curl_multi_remove_handle(multi_, op->easy);
        transfers_.erase(it);
    }
    release_easy(op->easy);
    op->easy = nullptr;
    drop_ready(op);
}

void TransferLoop::add_timer(TimerOp* op, std::chrono::milliseconds duration) {
    op->at = timers_.emplace(std::chrono::steady_clock::now() + duration, op);
    op->armed = true;
}

void TransferLoop::cancel_timer(TimerOp* op) {
    // A fired timer has already left timers_, so its iterator is no longer valid; `armed` guards
    // against erasing through it. Such a timer may still be queued in ready_, which is why
    // drop_ready runs in both cases.
    if (op->armed) {
        timers_.erase(op->at);
        op->armed = false;
    }
    drop_ready(op);
}

void TransferLoop::add_blocking(std::shared_ptr<BlockingOp> op) {
    {
        std::lock_guard held(queue_mutex_);
        jobs_.push_back(std::move(op));
    }
    queue_cv_.notify_one();
}

void TransferLoop::drop_ready(const void* op) {
    std::erase_if(ready_, [op](const Ready& r) { return r.op == op; });
}

void TransferLoop::worker_main() {
    while (true) {
        std::shared_ptr<BlockingOp> job;
        {
            std::unique_lock held(queue_mutex_);
            queue_cv_.wait(held, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping is tested before the queue, so a worker leaves even when jobs are waiting.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so a slow job holds up neither the other workers nor the loop.
        job->work();
        {
            std::lock_guard held(queue_mutex_);
            done_jobs_.push_back(std::move(job));
        }
        curl_multi_wakeup(multi_);
    }
}

// One turn of the loop: advance the transfers, collect what has finished, resume the waiting
// coroutines, and sleep only if none was resumed. Callers repeat it until their own work is done.
void TransferLoop::step() {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Handle and code are copied out first, because removing the easy handle from the multi
        // handle invalidates `msg`.
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        const auto it = transfers_.find(easy);
        if (it == transfers_.end()) continue;
        TransferOp* op = it->second;
        transfers_.erase(it);
        curl_multi_remove_handle(multi_, easy);
        TransferResult& r = op->result;
        r.code = static_cast<int>(code);
        if (code != CURLE_OK) r.error = op->error_buffer[0] ? op->error_buffer : curl_easy_strerror(code);
        // The status must be read before release_easy gives the handle up.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        r.reason = reason_of(op->status_line);
        release_easy(easy);
        op->easy = nullptr;
        ready_.push_back(Ready{op, op->waiting});
    }
    const auto now = std::chrono::steady_clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
        TimerOp* op = timers_.begin()->second;
        timers_.erase(timers_.begin());
        op->armed = false;
        ready_.push_back(Ready{op, op->waiting});
    }
    bool resumed = false;
    while (!ready_.empty()) {
        // The entry is copied and popped before the resume, because the resumed coroutine may
        // itself change ready_, for instance by cancelling a timer.
        const Ready r = ready_.front();
        ready_.pop_front();
        r.waiting.resume();
        resumed = true;
    }
    while (true) {
        std::shared_ptr<BlockingOp> job;
        {
            std::lock_guard held(queue_mutex_);
            if (done_jobs_.empty()) break;
            job = std::move(done_jobs_.front());
            done_jobs_.pop_front();
        }
        // An abandoned job has nobody left to resume; its result is simply dropped with the last
        // shared pointer.
        if (!job->abandoned) {
            job->waiting.resume();
            resumed = true;
        }
    }
    // A resumed task may have finished the work the caller waits for: let it look first.
    if (resumed) return;

    long curl_wait = -1;
    curl_multi_timeout(multi_, &curl_wait);
    long wait_ms = 1000;
    // libcurl reports -1 when it has no deadline of its own; the one-second ceiling then stands.
    if (curl_wait >= 0) wait_ms = std::min(wait_ms, curl_wait);
    if (!timers_.empty()) {
        const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(timers_.begin()->first -
                                                                                 std::chrono::steady_clock::now());
        // The cast cuts off part milliseconds, so one is added to avoid waking early and spinning:
        // 2.7 ms left becomes 2 and then 3. An overdue timer is held at 0 before the addition.
        wait_ms = std::min<long>(wait_ms, std::max<long>(0, static_cast<long>(until.count()) + 1));
    }
    {
        std::lock_guard held(queue_mutex_);
        // A job that finished after the loop above drained the queue must not wait for the poll to
        // time out.
        if (!done_jobs_.empty()) wait_ms = 0;
    }
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait_ms), nullptr);
}

}  // namespace mrv::fetch
