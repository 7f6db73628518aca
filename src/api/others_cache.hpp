#pragma once
// Runs of the models other than GFS, decoded on request and kept for the next ones. Empty until
// the run lookup decodes one.
namespace mrv::api {

struct OthersCache {};

}  // namespace mrv::api
