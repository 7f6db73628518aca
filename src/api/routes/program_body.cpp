/*
 * Ties the programme body's JSON keys to its fields in a record built on the first call and shared
 * afterwards; a body with an unknown key is refused.
 */
#include "api/routes/program_body.hpp"

namespace mrv::api {

const json::Record<ProgramBody>& program_body_record() {
    static const auto record = json::Record<ProgramBody>("ProgramBody", json::UnknownKeys::refuse)
                                   .optional("points", &ProgramBody::points, json::integer<std::uint64_t>())
                                   .optional("hours", &ProgramBody::hours, json::number())
                                   .optional("from", &ProgramBody::from, json::date_time());
    return record;
}

}  // namespace mrv::api
