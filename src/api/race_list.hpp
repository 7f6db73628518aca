#pragma once
// The game's races. Empty until the race list is read.
namespace mrv::api {

class RaceList {};

}  // namespace mrv::api
