// What platform/env.h builds on the interface alone, the same on every
// system.
#include "platform/env.h"

#include <algorithm>
#include <vector>

namespace sima2mif {

int Env::ReadFileToString(const std::string& path, std::string* data, size_t max_bytes,
                          bool* opened) {
  data->clear();
  if (opened) *opened = false;
  FileHandle handle = kNoFile;
  uint64_t size = 0;
  if (const int err = OpenRead(path, &handle, &size)) return err;
  File file(this, handle);
  if (opened) *opened = true;
  // The size the file had is read in one piece; whatever follows it (a
  // file still growing, one whose size the system does not know) in steps.
  constexpr size_t kStep = size_t{64} << 10;
  size_t done = 0;
  data->resize(static_cast<size_t>(std::min<uint64_t>(size, max_bytes)));
  std::vector<char> step;
  while (done < max_bytes) {
    size_t got = 0;
    int err = 0;
    if (done < data->size()) {
      err = Read(file.get(), data->data() + done, data->size() - done, &got);
    } else {
      // Beyond the size: a step of its own, so that a file that ends where
      // its size said never makes the string grow (which would take twice
      // its memory).
      step.resize(std::min(kStep, max_bytes - done));
      err = Read(file.get(), step.data(), step.size(), &got);
      if (err == 0) data->append(step.data(), got);
    }
    if (err != 0) {
      data->resize(done);
      return err;
    }
    if (got == 0) break;
    done += got;
  }
  data->resize(done);
  return file.Close();
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    env_ = other.env_;
    handle_ = other.Release();
  }
  return *this;
}

int File::Close() {
  if (handle_ == kNoFile) return 0;
  const FileHandle handle = handle_;
  handle_ = kNoFile;
  return env_->Close(handle);
}

FileHandle File::Release() {
  const FileHandle handle = handle_;
  handle_ = kNoFile;
  return handle;
}

}  // namespace sima2mif
