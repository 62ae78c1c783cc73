/*
 * Collects bytes in a 1 MiB buffer and writes them to a temporary file, which the caller renames
 * afterwards. Create comes first; Put fills the buffer and Flush empties it. Close flushes the
 * rest and starts the sync, Sync waits for that and closes the handle, and Release hands over the
 * temporary's path.
 */
#include "mif/out_file.h"

#include <cstring>

#include "core/errors.h"

namespace sima2mif {

OutFile::~OutFile() {
  // The sync may still be using the handle, so it is waited for before the close.
  if (syncing_) env_->FinishSync(file_);
  if (file_ != kNoFile) env_->Close(file_);
  if (!temp_path_.empty()) env_->Remove(temp_path_);
  ForgetCleanupPath(slot_);
}

void OutFile::Fail(const char* what, int err) const {
  throw ConvError(final_path_, 0, std::string(what) + ": " + SystemReason(err));
}

void OutFile::Create(const std::string& dir, const std::string& final_path) {
  final_path_ = final_path;
  std::string temp;
  FileHandle file = kNoFile;
  if (int err = env_->CreateTemp(dir + ".sima2mif-", DefaultFileMode(), &temp, &file)) {
    Fail("出力ファイルを作成できません", err);
  }
  // Set only after success, so a failed Create leaves the destructor nothing to close or remove.
  file_ = file;
  temp_path_ = temp;
  slot_ = RegisterCleanupPath(temp_path_);
  buf_.reset(new char[kBufferSize]);
  pos_ = buf_.get();
  end_ = pos_ + kBufferSize;
}

void OutFile::Flush() {
  const size_t n = static_cast<size_t>(pos_ - buf_.get());
  if (n > 0) {
    if (int err = env_->Write(file_, buf_.get(), n)) Fail("書き込みに失敗しました", err);
    written_ += n;
  }
  pos_ = buf_.get();
  // Four full 1 MiB buffers reach the 4 MiB step.
  if (written_ - sent_ >= kWritebackStep) {
    // Only a request: a write that fails shows in Sync.
    env_->StartWriteback(file_, sent_, written_ - sent_);
    sent_ = written_;
  }
}

void OutFile::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t room = static_cast<size_t>(end_ - pos_);
    if (room == 0) {
      Flush();
      room = kBufferSize;
    }
    size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(pos_, bytes.data(), n);
    pos_ += n;
    bytes.remove_prefix(n);
  }
}

void OutFile::Close() {
  if (buf_ == nullptr) return;
  Flush();
  buf_.reset();
  pos_ = end_ = nullptr;
  env_->StartSync(file_);
  syncing_ = true;
}

void OutFile::Sync() {
  if (file_ == kNoFile) return;
  Close();
  // The data reaches the disk before the name can replace an old file's.
  int err = env_->FinishSync(file_);
  syncing_ = false;
  // Cleared before Fail can throw, so the destructor does not close the handle again.
  FileHandle file = file_;
  file_ = kNoFile;
  if (int close_err = env_->Close(file); err == 0) err = close_err;
  if (err != 0) Fail("書き込みに失敗しました", err);
}

std::string OutFile::Release() {
  ForgetCleanupPath(slot_);
  slot_ = -1;
  std::string path;
  path.swap(temp_path_);
  return path;
}

}  // namespace sima2mif
