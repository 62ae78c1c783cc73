// The folders a run creates for its output: made durable as they are
// created, and removed again when the run fails, so that a failed run
// leaves no folder behind that it made.
#ifndef SIMA2MIF_CORE_NEW_FOLDERS_H_
#define SIMA2MIF_CORE_NEW_FOLDERS_H_

#include <string>
#include <vector>

#include "platform/env.h"

namespace sima2mif {

class NewFolders {
 public:
  explicit NewFolders(Env* env) : env_(env) {}
  // Unless Keep() was called: Remove().
  ~NewFolders();
  NewFolders(NewFolders&& other) noexcept;
  NewFolders& operator=(NewFolders&&) = delete;
  NewFolders(const NewFolders&) = delete;
  NewFolders& operator=(const NewFolders&) = delete;

  // Makes `dir` (a folder's path, with or without a separator at its end)
  // a folder: the folders missing on its way are created top down, each
  // made durable (Env::SyncNewFolder) before the next, like mkdir -p. An
  // existing folder is left as it is. Returns 0, or the system's code with
  // *failed naming the path concerned: kNotDirectory when a path on the
  // way exists and is not a folder, else what the creation or the sync
  // reported. The folders created before a failure are remembered too.
  int Create(const std::string& dir, std::string* failed);

  // The run succeeded: the folders stay.
  void Keep();
  // Removes the folders this object created, the deepest first, each only
  // when it is empty (another run may have put files into it), and
  // forgets them.
  void Remove();

  // The folders created, top down.
  const std::vector<std::string>& created() const { return created_; }

 private:
  Env* env_;
  std::vector<std::string> created_;
};

// folders.Create(dir) for an output folder; throws ConvError naming the
// path concerned and the system's reason: 「出力先のフォルダを開けません」
// when it or a path on its way exists and is not a folder, else
// 「出力先のフォルダを作成できません」.
void CreateOutputFolder(NewFolders& folders, const std::string& dir);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_NEW_FOLDERS_H_
