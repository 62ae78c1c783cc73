#include "core/companion.h"

#include <unistd.h>

#include <vector>

namespace sima2mif {

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string CompanionPath(const std::string& exe_path, const std::string& ext) {
  if (exe_path.empty()) return std::string();
#ifdef _WIN32
  size_t name_start = exe_path.find_last_of("\\/:");
#else
  size_t name_start = exe_path.rfind('/');
#endif
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  size_t dot = exe_path.rfind('.');
  // A dot in a directory name, or the leading dot of a hidden file's name,
  // starts no extension.
  if (dot == std::string::npos || dot <= name_start) return exe_path + ext;
  return exe_path.substr(0, dot) + ext;
}

}  // namespace sima2mif
