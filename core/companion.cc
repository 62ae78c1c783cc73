#include "core/companion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace sima2mif {

namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\/:";
#else
constexpr const char* kSeparators = "/";
#endif

// Where the file name of `path` begins.
size_t NameStart(const std::string& path) {
  size_t sep = path.find_last_of(kSeparators);
  return sep == std::string::npos ? 0 : sep + 1;
}

bool Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Writable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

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
  size_t name_start = NameStart(exe_path);
  size_t dot = exe_path.rfind('.');
  // A dot in a directory name, or the leading dot of a hidden file's name,
  // starts no extension.
  if (dot == std::string::npos || dot <= name_start) return exe_path + ext;
  return exe_path.substr(0, dot) + ext;
}

std::string ShareDir(const std::string& exe_path) {
  if (exe_path.empty()) return std::string();
  std::string dir = exe_path.substr(0, NameStart(exe_path));
  if (dir.empty()) dir = "./";
  return dir + "../share/sima2mif/";
}

std::string FindCompanion(const std::string& exe_path, const std::string& ext) {
  std::string beside = CompanionPath(exe_path, ext);
  if (beside.empty() || Exists(beside)) return beside;
  std::string shared = ShareDir(exe_path) + beside.substr(NameStart(beside));
  return Exists(shared) ? shared : beside;
}

std::string SettingsPath(const std::string& exe_path, const char* xdg_config_home,
                         const char* home) {
  std::string beside = CompanionPath(exe_path, ".ini");
  if (Exists(beside) && Writable(beside)) return beside;
  std::string config;
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    config = xdg_config_home;
  } else if (home != nullptr && home[0] == '/') {
    config = std::string(home) + "/.config";
  } else {
    return beside;
  }
  std::string dir = exe_path.substr(0, NameStart(exe_path));
  if (dir.empty()) dir = ".";
  if (!IsDirectory(ShareDir(exe_path)) && Writable(dir)) return beside;
  if (config.back() != '/') config += '/';
  return config + "sima2mif/sima2mif.ini";
}

bool CreateParentDirectories(const std::string& path, int* err) {
  size_t end = NameStart(path);
  for (size_t pos = 1; pos < end; ++pos) {
    if (path[pos] != '/' || path[pos - 1] == '/') continue;
    std::string dir = path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
      *err = errno;
      return false;
    }
  }
  if (end > 1 && !IsDirectory(path.substr(0, end))) {
    *err = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace sima2mif
