#pragma once
// Paths of one model file relative to a mirror base. The field text names the file of a model
// that publishes one field a file; the others are called with an empty one.
#include <string>
#include <string_view>

#include "fetch/file_key.hpp"

namespace mrv::fetch {

std::string gfs_file(const FileKey& key, std::string_view field);
// ECMWF's open data, by stream ("ifs", "aifs-single").
std::string ecmwf_file(std::string_view stream, const FileKey& key);
std::string ecmwf_ifs_file(const FileKey& key, std::string_view field);
std::string ecmwf_aifs_file(const FileKey& key, std::string_view field);
std::string aigfs_file(const FileKey& key, std::string_view field);
std::string gdps_file(const FileKey& key, std::string_view field);
std::string icon_eu_file(const FileKey& key, std::string_view field);

}  // namespace mrv::fetch
