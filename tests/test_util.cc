#include "tests/test_util.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/resource.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cp932.h"

namespace sima2mif {

namespace {

// A path of the program (UTF-8 on Windows, bytes on POSIX) for the
// standard library, and back: on Windows a narrow std::filesystem string
// would be in the ANSI code page.
std::filesystem::path FsPath(const std::string& path) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
  return std::filesystem::path(path);
#endif
}

std::string PathText(const std::filesystem::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

std::string Sjis(const std::string& utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, &out)) {
    // ADD_FAILURE marks the test failed without leaving it, so the caller still receives whatever
    // out holds.
    ADD_FAILURE() << "not representable in CP932: " << utf8;
  }
  return out;
}

TempDir::TempDir() {
#ifdef _WIN32
  // The temporary folder's path in UTF-8, as the program takes paths there.
  std::u8string base = std::filesystem::temp_directory_path().u8string();
  // create_directory returns false without an error when the folder already exists, so a name left
  // by an earlier process with this id just moves on to the next n.
  for (unsigned n = 0;; ++n) {
    std::u8string name = base + u8"/sima2mif-test-" +
                         std::filesystem::path(std::to_string(_getpid()) + "-" +
                                               std::to_string(n))
                             .u8string();
    std::error_code ec;
    if (std::filesystem::create_directory(std::filesystem::path(name), ec)) {
      path_.assign(name.begin(), name.end());
      return;
    }
    if (ec || n > 10000) throw std::runtime_error("cannot create a temporary folder");
  }
#else
  // mkdtemp overwrites the six X in place, so it needs this writable buffer.
  std::string tmpl = (std::filesystem::temp_directory_path() / "sima2mif-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // Undo any permission changes a test made so that removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(FsPath(path_), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Done before the iterator advances, so a locked subfolder is open to its owner by the time
    // increment() goes into it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(FsPath(path_), ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

#ifdef _WIN32
// Windows has no file-size limit: ok() stays false and the tests that need
// one skip.
ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long) {}
ScopedFileSizeLimit::~ScopedFileSizeLimit() {}
#else
ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long bytes) {
  rlimit lim{};
  if (getrlimit(RLIMIT_FSIZE, &lim) != 0) return;
  saved_cur_ = lim.rlim_cur;
  saved_handler_ = signal(SIGXFSZ, SIG_IGN);
  // Set before the limit is tried, so the destructor restores the signal handler even when
  // setrlimit is refused.
  armed_ = true;
  // The hard limit stays as it was, which lets the destructor raise the soft one again without
  // privileges.
  lim.rlim_cur = bytes;
  ok_ = setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (!armed_) return;
  rlimit lim{};
  if (getrlimit(RLIMIT_FSIZE, &lim) == 0) {
    lim.rlim_cur = saved_cur_;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  // Comes after the limit is restored, so no write meets the low limit with the old handler back.
  signal(SIGXFSZ, saved_handler_);
}
#endif

const char* const kDefaultTableFiles[6] = {"筆界点.MIF", "筆界点.MID", "図根点.MIF",
                                           "図根点.MID", "調査後.MIF", "調査後.MID"};

namespace {

// The record with its members' times of writing left out: two runs that
// write the same files write the same record but for them.
std::string RecordWithoutTimes(const std::string& record) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (size_t nul; (nul = record.find('\0', at)) != std::string::npos; at = nul + 1) {
    fields.push_back(record.substr(at, nul - at));
  }
  if (fields.empty() || fields.front() != "sima2mif-set 2") return record;
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    const bool time = i > 0 && i + 1 < fields.size() && i % 3 == 0;
    text += time ? "<time>" : fields[i];
    text += '\0';
  }
  return text + record.substr(at);
}

}  // namespace

std::map<std::string, std::string> SnapshotDir(const std::string& dir, bool with_record) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(FsPath(dir))) {
    const bool record = e.path().filename() == ".sima2mif.set";
    if (!with_record && record) continue;
    std::string bytes = e.is_regular_file() ? ReadFileBytes(PathText(e.path())) : "<not a file>";
    files[PathText(e.path().filename())] = record ? RecordWithoutTimes(bytes) : bytes;
  }
  return files;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  std::ostringstream ss;
  // An empty file and one that cannot be opened both end as an empty string.
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace sima2mif
