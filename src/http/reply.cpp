// A reply dropped unanswered sends the error answer, which is built on the request and response
// types: these members sit apart from http.cpp so that the two do not include each other.
#include <utility>

#include "http/api_error.hpp"
#include "http/http.hpp"

namespace mrv::http {

Reply::Reply(Send send) : send_(std::move(send)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (send_) (*this)(error_response(ApiError{"the request's handler gave no answer", 500}));
        send_ = std::move(other.send_);
        other.send_ = nullptr;
    }
    return *this;
}

Reply::~Reply() {
    if (send_) (*this)(error_response(ApiError{"the request's handler gave no answer", 500}));
}

void Reply::operator()(Response response) {
    if (!send_) return;
    Send send = std::move(send_);
    send_ = nullptr;
    send(std::move(response));
}

Handler answer_now(std::function<Response(const Request&)> answer) {
    return [answer = std::move(answer)](const Request& request, Reply reply) { reply(answer(request)); };
}

}  // namespace mrv::http
