#include "core/companion.h"

#include "platform/env.h"

namespace sima2mif {

std::string CompanionPath(const std::string& exe_path, const std::string& ext) {
  if (exe_path.empty()) return std::string();
  const size_t name_start = DirectoryPart(exe_path).size();
  size_t dot = exe_path.rfind('.');
  // A dot in a directory name, or the leading dot of a hidden file's name,
  // starts no extension.
  if (dot == std::string::npos || dot <= name_start) return exe_path + ext;
  return exe_path.substr(0, dot) + ext;
}

}  // namespace sima2mif
