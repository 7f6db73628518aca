/*
 * Moves a handler's work onto the blocking pool and answers from there, turning both a returned
 * error and a thrown exception into an error answer.
 */
#include "http/pool_answer.hpp"

#include <exception>
#include <memory>
#include <utility>

#include "http/blocking_pool.hpp"

namespace mrv::http {
namespace {

template <class T>
ApiResult<T> guarded(const std::string& context, const std::function<ApiResult<T>()>& work) {
    // Exceptions become error results here, so one thrown by `work` does not escape into the
    // pool's thread.
    try {
        return work();
    } catch (const std::exception& e) {
        return std::unexpected(internal_error(Error(e.what()).context(context)));
    } catch (...) {
        return std::unexpected(internal_error(Error("the task ended without a result").context(context)));
    }
}

}  // namespace

void answer_from_pool(Reply reply, std::string context, std::function<ApiResult<nlohmann::ordered_json>()> work) {
    // A `Reply` can only be moved, and calling it changes it; holding it by shared pointer keeps
    // the lambda copyable and lets its const body call it.
    auto shared = std::make_shared<Reply>(std::move(reply));
    blocking_pool().post([shared, context = std::move(context), work = std::move(work)] {
        (*shared)(json_answer(guarded(context, work)));
    });
}

void respond_from_pool(Reply reply, std::string context, std::function<ApiResult<Response>()> work) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    blocking_pool().post([shared, context = std::move(context), work = std::move(work)] {
        // Kept in a variable so that the response can be moved out on success or the error read on
        // failure.
        auto result = guarded(context, work);
        (*shared)(result ? std::move(*result) : error_response(result.error()));
    });
}

}  // namespace mrv::http
