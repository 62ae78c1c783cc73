// One output file written under a temporary name; OutputSet (output_set.h)
// gives it its final name.
#ifndef SIMA2MIF_MIF_OUT_FILE_H_
#define SIMA2MIF_MIF_OUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace sima2mif {

// One output file, written through a large buffer to a new temporary file
// in the directory of its final name. The final name is never touched
// here. The destructor closes and removes a temporary that was not
// released, so a failed write leaves nothing behind; an interrupt
// (SIGINT, SIGTERM, SIGHUP) removes it too. Every failure throws
// ConvError naming the final path and the system's reason.
//
// The data goes on to the disk while the program works: every
// kWritebackStep bytes written are handed to the system's write-back
// (Env::StartWriteback), and when the writing ends (Close) the file's sync
// starts on a thread of its own (Env::StartSync); Sync waits for it.
class OutFile {
 public:
  explicit OutFile(Env* env) : env_(env) {}
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Creates the temporary `dir` + ".sima2mif-XXXXXX" with the permission
  // bits a plain new file gets. `dir` ends in a separator and
  // `final_path` lies in it.
  void Create(const std::string& dir, const std::string& final_path);

  // A pointer to at least `n` free bytes of the buffer (n <= kBufferSize);
  // Advance(p) then marks the bytes up to p as written.
  char* Reserve(size_t n) {
    if (static_cast<size_t>(end_ - pos_) < n) Flush();
    return pos_;
  }
  void Advance(char* p) { pos_ = p; }
  void Put(std::string_view bytes);

  // Ends the writing: writes what is buffered and starts the file's sync
  // without waiting for it. The file stays open for Sync. Does nothing
  // when already closed.
  void Close();
  // Makes the file durable (its data and size; Close first if need be):
  // waits for the sync and closes the handle; the temporary stays. Does
  // nothing when already synced.
  void Sync();

  // From now on the temporary is the caller's: neither the destructor nor
  // an interrupt removes it. Returns its path.
  std::string Release();

  const std::string& final_path() const { return final_path_; }
  const std::string& temp_path() const { return temp_path_; }

  static constexpr size_t kBufferSize = size_t{1} << 20;
  static constexpr uint64_t kWritebackStep = uint64_t{4} << 20;

 private:
  void Flush();
  [[noreturn]] void Fail(const char* what, int err) const;

  Env* env_;
  std::string final_path_;
  std::string temp_path_;  // empty once released or removed
  int slot_ = -1;          // where the interrupt handler finds temp_path_
  FileHandle file_ = kNoFile;  // open from Create to Sync
  uint64_t written_ = 0;       // bytes written to the file
  uint64_t sent_ = 0;          // of them, the bytes whose write-back has started
  bool syncing_ = false;       // a sync started by Close, not yet finished
  std::unique_ptr<char[]> buf_;  // null once closed
  char* pos_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_MIF_OUT_FILE_H_
