#include "mif/out_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cerrno>
#include <cstring>

#include "core/errors.h"

namespace sima2mif {

namespace {

// The permission bits a file created with mode 0666 would get.
mode_t DefaultFileMode() {
  static const mode_t mode = [] {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// The temporaries that exist now, for a signal handler: plain bytes that
// it can read at any moment. Conversions on several threads (a batch)
// register theirs at once, so a slot is claimed atomically (kFilling), then
// filled, then marked kUsed; the handler only reads slots marked kUsed.
// Lock-free atomics are safe in a signal handler.
enum : int { kFree = 0, kFilling = 1, kUsed = 2 };
struct TempSlot {
  std::atomic<int> state;
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
// Six files per conversion, a batch running several conversions at once.
TempSlot g_temps[128];

int RegisterTemp(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(g_temps)); ++i) {
    int expected = kFree;
    if (g_temps[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(g_temps[i].path, path.c_str(), path.size() + 1);
      g_temps[i].state.store(kUsed);
      return i;
    }
  }
  return -1;  // not removed on a signal, but still by the destructor
}

void ForgetTemp(int* slot) {
  if (*slot >= 0) g_temps[*slot].state.store(kFree);
  *slot = -1;
}

extern "C" void RemoveTempsAndDie(int sig) {
  for (TempSlot& t : g_temps) {
    if (t.state.load() == kUsed) ::unlink(t.path);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void RemoveTemporariesOnSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = RemoveTempsAndDie;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  ForgetTemp(&slot_);
}

void OutFile::Fail(const char* what, int err) const {
  throw ConvError(final_path_, 0, std::string(what) + ": " + SystemReason(err));
}

void OutFile::Create(const std::string& dir, const std::string& final_path) {
  final_path_ = final_path;
  std::string tmpl = dir + ".sima2mif-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) Fail("出力ファイルを作成できません", errno);
  fd_ = fd;
  temp_path_ = tmpl;
  slot_ = RegisterTemp(temp_path_);
  if (::fchmod(fd_, DefaultFileMode()) != 0) Fail("出力ファイルを作成できません", errno);
  buf_.reset(new char[kBufferSize]);
  pos_ = buf_.get();
  end_ = pos_ + kBufferSize;
}

void OutFile::Flush() {
  const char* p = buf_.get();
  while (p < pos_) {
    ssize_t n = ::write(fd_, p, static_cast<size_t>(pos_ - p));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("書き込みに失敗しました", errno);
    }
    p += n;
  }
  pos_ = buf_.get();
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
  Flush();
  buf_.reset();
  pos_ = end_ = nullptr;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail("書き込みに失敗しました", errno);
}

void OutFile::MoveIntoPlace() {
  // Renaming over an existing file makes ext4 write the new file out at
  // once (auto_da_alloc), which costs about a third of a whole conversion.
  // Moving the old file aside first avoids that and still restores it when
  // the rename fails.
  ForgetTemp(&slot_);
  std::string aside = temp_path_ + ".old";
  bool moved_aside = ::renameat2(AT_FDCWD, final_path_.c_str(), AT_FDCWD, aside.c_str(),
                                 RENAME_NOREPLACE) == 0;
  if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    int err = errno;
    if (moved_aside) ::rename(aside.c_str(), final_path_.c_str());
    Fail("出力ファイルを置き換えられません", err);
  }
  if (moved_aside) ::unlink(aside.c_str());
  temp_path_.clear();
}

}  // namespace sima2mif
