#include "core/new_folders.h"

#include "core/errors.h"

namespace sima2mif {

namespace {

// `path` without separators at its end; a root ("/", "C:\\") keeps one.
std::string WithoutEndSeparators(std::string path) {
  while (path.size() > 1 && IsPathSeparator(path.back()) && path[path.size() - 2] != ':') {
    path.pop_back();
  }
  return path;
}

// The folder that holds `path` (one without end separators); empty when
// the path has no directory part (the current folder holds it) or is a root.
std::string Parent(const std::string& path) {
  std::string parent = WithoutEndSeparators(DirectoryPart(path));
  return parent.size() < path.size() ? parent : std::string();
}

}  // namespace

NewFolders::~NewFolders() { Remove(); }

NewFolders::NewFolders(NewFolders&& other) noexcept
    : env_(other.env_), created_(std::move(other.created_)) {
  other.created_.clear();
}

int NewFolders::Create(const std::string& dir, std::string* failed) {
  // Up from `dir` to the first folder that exists: the ones to create.
  std::vector<std::string> missing;
  for (std::string path = WithoutEndSeparators(dir); !path.empty(); path = Parent(path)) {
    FileInfo info;
    const int err = env_->Stat(path, true, &info);
    if (err == 0 && info.kind == FileKind::kDirectory) break;
    const ErrorKind kind = KindOf(err);
    if (err == 0 || (kind != ErrorKind::kNotFound && kind != ErrorKind::kNotDirectory)) {
      *failed = path;
      return err == 0 ? CodeOf(ErrorKind::kNotDirectory) : err;
    }
    missing.push_back(path);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    int err = env_->MakeDir(*it);
    if (err == 0) {
      created_.push_back(*it);
      err = env_->SyncNewFolder(*it);
    } else if (KindOf(err) == ErrorKind::kExists) {
      // Made meanwhile by someone else, or a file: the next step tells.
      FileInfo info;
      err = env_->Stat(*it, true, &info);
      if (err == 0 && info.kind != FileKind::kDirectory) err = CodeOf(ErrorKind::kNotDirectory);
    }
    if (err != 0) {
      *failed = *it;
      return err;
    }
  }
  return 0;
}

void NewFolders::Keep() { created_.clear(); }

void NewFolders::Remove() {
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    env_->RemoveDir(*it);  // refused while not empty
  }
  created_.clear();
}

void CreateOutputFolder(NewFolders& folders, const std::string& dir) {
  std::string failed;
  const int err = folders.Create(dir, &failed);
  if (err == 0) return;
  const char* what = KindOf(err) == ErrorKind::kNotDirectory ? "出力先のフォルダを開けません: "
                                                             : "出力先のフォルダを作成できません: ";
  throw ConvError(failed, 0, what + SystemReason(err));
}

}  // namespace sima2mif
