/*
 * Derives the paths of the settings, list and template files from the executable's path by string
 * work alone, then asks the Env which of them exist or can be written. The lookups only choose a
 * path and create nothing. SettingsPath may name a file in a folder that does not exist yet, which
 * CreateParentDirectories can make before writing.
 */
#include "core/companion.h"

#include "core/new_folders.h"
#include "platform/env.h"

namespace sima2mif {

namespace {

bool Exists(Env* env, const std::string& path) {
  FileInfo info;
  return !path.empty() && env->Stat(path, true, &info) == 0;
}

bool IsDirectory(Env* env, const std::string& path) {
  FileInfo info;
  return !path.empty() && env->Stat(path, true, &info) == 0 &&
         info.kind == FileKind::kDirectory;
}

bool Writable(Env* env, const std::string& path) {
  return !path.empty() && env->CheckWritable(path) == 0;
}

}  // namespace

std::string CompanionPath(const std::string& exe_path, const std::string& ext) {
  if (exe_path.empty()) return std::string();
  // "/opt/a.b/tool" has name_start 9 and its last dot at 6, so ext is appended.
  const size_t name_start = DirectoryPart(exe_path).size();
  size_t dot = exe_path.rfind('.');
  // A dot in a directory name, or the leading dot of a hidden file's name,
  // starts no extension.
  if (dot == std::string::npos || dot <= name_start) return exe_path + ext;
  return exe_path.substr(0, dot) + ext;
}

std::string ShareDir(const std::string& exe_path) {
  if (exe_path.empty()) return std::string();
  std::string dir = DirectoryPart(exe_path);
  if (dir.empty()) dir = std::string(".") + PreferredSeparator();
  return dir + ".." + PreferredSeparator() + "share" + PreferredSeparator() + "sima2mif" +
         PreferredSeparator();
}

std::string FindCompanion(Env* env, const std::string& exe_path, const std::string& ext) {
  std::string beside = CompanionPath(exe_path, ext);
  if (beside.empty() || Exists(env, beside)) return beside;
  // Only the directory changes: "/usr/bin/sima2mif.PRJ" becomes
  // "/usr/bin/../share/sima2mif/sima2mif.PRJ".
  std::string shared = ShareDir(exe_path) + beside.substr(DirectoryPart(beside).size());
  return Exists(env, shared) ? shared : beside;
}

std::string SettingsPath(Env* env, const std::string& exe_path, const std::string& config_dir) {
  std::string beside = CompanionPath(exe_path, ".ini");
  // A settings file that exists but is read-only falls through to the tests below, so it does not
  // by itself decide the place.
  if (Exists(env, beside) && Writable(env, beside)) return beside;
  if (config_dir.empty()) return beside;
  std::string dir = DirectoryPart(exe_path);
  // Writable takes an empty path as not writable, so a bare program name must ask about "."
  // instead.
  if (dir.empty()) dir = ".";
  if (!IsDirectory(env, ShareDir(exe_path)) && Writable(env, dir)) return beside;
  std::string config = config_dir;
  if (!IsPathSeparator(config.back())) config += PreferredSeparator();
  return config + "sima2mif" + PreferredSeparator() + "sima2mif.ini";
}

bool CreateParentDirectories(Env* env, const std::string& path, int* err) {
  const std::string dir = DirectoryPart(path);
  if (dir.empty()) return true;
  NewFolders folders(env);
  std::string failed;
  const int code = folders.Create(dir, &failed);
  // Called whatever the code, so the directories made before a failure stay.
  folders.Keep();
  if (code != 0) *err = code;
  return code == 0;
}

}  // namespace sima2mif
