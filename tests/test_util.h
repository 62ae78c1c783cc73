// Helpers shared by the tests.
#ifndef SIMA2MIF_TESTS_TEST_UTIL_H_
#define SIMA2MIF_TESTS_TEST_UTIL_H_

#include <map>
#include <string>
#include <vector>

#include "core/ui_port.h"

namespace sima2mif {

// Records every message instead of showing it.
class RecordingUi : public UiPort {
 public:
  void ShowMessage(const std::string& text, const std::string& detail) override {
    messages.push_back(text);
    details.push_back(detail);
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ProcessEvents() override { ++yields; }

  std::vector<std::string> messages;
  std::vector<std::string> details;
  std::vector<std::string> errors;
  long yields = 0;
};

// UTF-8 text to CP932 bytes; aborts the test on failure.
std::string Sjis(const std::string& utf8);

// A fresh empty directory under the system's temporary folder, removed with
// its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Lowers this process's file-size limit (RLIMIT_FSIZE) while it lives and
// ignores SIGXFSZ, so that a write past the limit fails with EFBIG, as on a
// full disk, whoever runs the test (root included).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(unsigned long bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  unsigned long saved_cur_ = 0;
  void (*saved_handler_)(int) = nullptr;
  bool armed_ = false;
  bool ok_ = false;
};

// The six files written with the default table names.
extern const char* const kDefaultTableFiles[6];

// Every entry of `dir` with its contents ("<not a file>" for others); the
// output set's record of its members (.sima2mif.set) only `with_record`,
// and without the times of writing it records.
std::map<std::string, std::string> SnapshotDir(const std::string& dir, bool with_record = false);

// Whole-file helpers (binary).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace sima2mif

#endif  // SIMA2MIF_TESTS_TEST_UTIL_H_
