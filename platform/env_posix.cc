// The platform layer on POSIX systems (Linux with glibc).
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform/background_syncs.h"
#include "platform/env.h"

namespace sima2mif {

// ---------------------------------------------------------------- errors

ErrorKind KindOf(int code) {
  switch (code) {
    case 0: return ErrorKind::kNone;
    case ENOENT: return ErrorKind::kNotFound;
    case EEXIST: return ErrorKind::kExists;
    case EISDIR: return ErrorKind::kIsDirectory;
    case ENOTDIR: return ErrorKind::kNotDirectory;
    case EACCES:
    case EPERM: return ErrorKind::kAccessDenied;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: return ErrorKind::kBusy;
    case EXDEV:
    case ENOSYS:
    case EOPNOTSUPP: return ErrorKind::kNotSupported;
    case EROFS: return ErrorKind::kReadOnly;
    case ENOSPC:
    case EDQUOT: return ErrorKind::kNoSpace;
    case EFBIG: return ErrorKind::kTooLarge;
    case ENAMETOOLONG: return ErrorKind::kNameTooLong;
    case EINTR: return ErrorKind::kInterrupted;
    default: return ErrorKind::kOther;
  }
}

int CodeOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone: return 0;
    case ErrorKind::kNotFound: return ENOENT;
    case ErrorKind::kExists: return EEXIST;
    case ErrorKind::kIsDirectory: return EISDIR;
    case ErrorKind::kNotDirectory: return ENOTDIR;
    case ErrorKind::kAccessDenied: return EACCES;
    case ErrorKind::kBusy: return EBUSY;
    case ErrorKind::kNotSupported: return EOPNOTSUPP;
    case ErrorKind::kReadOnly: return EROFS;
    case ErrorKind::kNoSpace: return ENOSPC;
    case ErrorKind::kTooLarge: return EFBIG;
    case ErrorKind::kNameTooLong: return ENAMETOOLONG;
    case ErrorKind::kInterrupted: return EINTR;
    case ErrorKind::kOther: return EIO;
  }
  return EIO;
}

std::string SystemReason(int code) {
  const char* ja = nullptr;
  switch (code) {
    case ENOENT: ja = "ファイルまたはフォルダが見つかりません"; break;
    case EACCES:
    case EPERM: ja = "アクセスが拒否されました"; break;
    case EISDIR: ja = "フォルダです"; break;
    case ENOTDIR: ja = "パスの途中がフォルダではありません"; break;
    case ENOSPC: ja = "ディスクの空き領域が不足しています"; break;
    case EFBIG: ja = "ファイルが大きすぎます"; break;
    case EROFS: ja = "読み取り専用のファイルシステムです"; break;
    case ENAMETOOLONG: ja = "名前が長すぎます"; break;
    case EIO: ja = "入出力エラーが発生しました"; break;
    case EMFILE:
    case ENFILE: ja = "開いているファイルが多すぎます"; break;
    case EDQUOT: ja = "ディスク割り当てを超えました"; break;
    case EBUSY:
    case ETXTBSY: ja = "ほかのプログラムが使用中です"; break;
    default: break;
  }
  std::string sys = std::strerror(code);
  if (ja == nullptr) return sys;
  return std::string(ja) + " (" + sys + ")";
}

// ----------------------------------------------------------------- files

namespace {

int Fd(FileHandle f) { return static_cast<int>(f); }

void FillInfo(const struct stat& st, FileInfo* info) {
  if (S_ISREG(st.st_mode)) {
    info->kind = FileKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    info->kind = FileKind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    info->kind = FileKind::kSymlink;
  } else {
    info->kind = FileKind::kOther;
  }
  info->size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  info->mode = static_cast<uint32_t>(st.st_mode & 07777);
  info->any_write = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  info->device = static_cast<uint64_t>(st.st_dev);
  info->inode = static_cast<uint64_t>(st.st_ino);
  info->links = static_cast<uint64_t>(st.st_nlink);
  info->modified = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                   static_cast<uint64_t>(st.st_mtim.tv_nsec);
}

// Six characters for a temporary name; mkostemp picks them.
int MakeTemp(std::string* name) { return ::mkostemp(name->data(), O_CLOEXEC); }

// Files removed together that hold less data than this are removed by the
// caller itself: starting the holder (a fork and a thread) costs about as
// much as freeing a few megabytes with online discard.
constexpr uint64_t kHandOverBytes = uint64_t{4} << 20;

// The holder of removed files (see RemoveFiles): keeps `keep` (sorted; the
// read end of the release pipe among them) open and closes everything else
// it inherited (the end of the ready pipe too, which tells the caller so),
// ignores every signal, reads the release pipe until its other end is
// closed and ends, letting the files go. Only calls that are safe after
// fork in a process with threads.
[[noreturn]] void HoldUntilReleased(const std::vector<int>& keep, int release_in) {
  ::setsid();  // no terminal: its hang-up and Ctrl+C do not reach here
  unsigned from = 0;
  for (int fd : keep) {
    const auto k = static_cast<unsigned>(fd);
    if (k > from) ::close_range(from, k - 1, 0);
    from = k + 1;
  }
  ::close_range(from, ~0u, 0);
  for (;;) {
    char c;
    const ssize_t r = ::read(release_in, &c, 1);
    if (r == 0 || (r < 0 && errno != EINTR)) break;
  }
  ::_exit(0);
}

// Reads `fd` until its end.
void WaitForEnd(int fd) {
  for (;;) {
    char c;
    const ssize_t r = ::read(fd, &c, 1);
    if (r == 0 || (r < 0 && errno != EINTR)) return;
  }
}

// A started holder: closing `release` lets it end; `ready` comes to its
// end once the holder has closed what it does not hold.
struct Holder {
  int release = -1;
  int ready = -1;
};

// Starts the holder of `held`; false when it could not be started. No one
// waits for it: a thread of this process reaps it when it ends, and the
// system does if this process ends first.
bool StartHolder(const std::vector<int>& held, Holder* holder) {
  int release[2], ready[2];
  if (::pipe2(release, O_CLOEXEC) != 0) return false;
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    ::close(release[0]);
    ::close(release[1]);
    return false;
  }
  std::vector<int> keep(held);
  keep.push_back(release[0]);
  std::sort(keep.begin(), keep.end());
  // The holder starts with every signal held back and keeps them so; this
  // process gets its own mask back.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::fork();
  if (pid == 0) HoldUntilReleased(keep, release[0]);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(release[0]);
  ::close(ready[1]);
  if (pid < 0) {
    ::close(release[1]);
    ::close(ready[0]);
    return false;
  }
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the holder stays a zombie until this process ends.
  }
  holder->release = release[1];
  holder->ready = ready[0];
  return true;
}

class PosixEnv : public Env {
 public:
  int OpenRead(const std::string& path, FileHandle* file, uint64_t* size) override {
    *file = kNoFile;
    *size = 0;
    if (path.empty()) return ENOENT;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      return err;
    }
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      return EISDIR;
    }
    if (S_ISREG(st.st_mode)) *size = static_cast<uint64_t>(st.st_size);
    *file = fd;
    return 0;
  }

  int OpenReadWrite(const std::string& path, FileHandle* file) override {
    *file = kNoFile;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    *file = fd;
    return 0;
  }

  int Read(FileHandle file, char* buf, size_t n, size_t* got) override {
    *got = 0;
    for (;;) {
      ssize_t r = ::read(Fd(file), buf, n);
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      *got = static_cast<size_t>(r);
      return 0;
    }
  }

  int ReadAt(FileHandle file, char* buf, size_t n, uint64_t offset, size_t* got) override {
    *got = 0;
    for (;;) {
      ssize_t r = ::pread(Fd(file), buf, n, static_cast<off_t>(offset));
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      *got = static_cast<size_t>(r);
      return 0;
    }
  }

  int CreateTemp(const std::string& prefix, uint32_t mode, std::string* path,
                 FileHandle* file) override {
    *file = kNoFile;
    std::string name = prefix + "XXXXXX";
    int fd = MakeTemp(&name);
    if (fd < 0) return errno;
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(name.c_str());
      return err;
    }
    *path = name;
    *file = fd;
    return 0;
  }

  int Write(FileHandle file, const char* data, size_t n) override {
    while (n > 0) {
      ssize_t r = ::write(Fd(file), data, n);
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += r;
      n -= static_cast<size_t>(r);
    }
    return 0;
  }

  int WriteAt(FileHandle file, const char* data, size_t n, uint64_t offset) override {
    while (n > 0) {
      ssize_t r = ::pwrite(Fd(file), data, n, static_cast<off_t>(offset));
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += r;
      n -= static_cast<size_t>(r);
      offset += static_cast<uint64_t>(r);
    }
    return 0;
  }

  int Truncate(FileHandle file, uint64_t size) override {
    return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0 ? 0 : errno;
  }

  int Sync(FileHandle file) override {
    for (;;) {
      if (::fsync(Fd(file)) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }

  int StartWriteback(FileHandle file, uint64_t offset, uint64_t length) override {
    for (;;) {
      if (::sync_file_range(Fd(file), static_cast<off_t>(offset), static_cast<off_t>(length),
                            SYNC_FILE_RANGE_WRITE) == 0) {
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

  void StartSync(FileHandle file) override {
    syncs_.Start(file, [this, file] { return Sync(file); });
  }

  int FinishSync(FileHandle file) override {
    return syncs_.Finish(file, [this, file] { return Sync(file); });
  }

  int Close(FileHandle file) override {
    // After EINTR the descriptor is closed on Linux; nothing was lost.
    if (::close(Fd(file)) != 0 && errno != EINTR) return errno;
    return 0;
  }

  int StatHandle(FileHandle file, FileInfo* info) override {
    struct stat st;
    if (::fstat(Fd(file), &st) != 0) return errno;
    FillInfo(st, info);
    return 0;
  }

  int SyncDir(const std::string& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = Sync(fd);
    ::close(fd);
    // Some file systems cannot sync a directory; their renames are as
    // durable as they get.
    if (err == EINVAL || err == EOPNOTSUPP) err = 0;
    return err;
  }

  int Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int Link(const std::string& existing, const std::string& link) override {
    if (::link(existing.c_str(), link.c_str()) == 0) return 0;
    return errno;
  }

  int Remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  // The file system frees a file's data when its last name is gone and no
  // one holds it open any more, in the call that lets it go: the holder
  // (HoldUntilReleased) keeps each regular file of one name open by an
  // O_PATH descriptor (which opens neither a device nor a FIFO) while the
  // names are removed here, then lets them go as it ends.
  void RemoveFiles(const std::vector<std::string>& paths, std::vector<int>* codes) override {
    std::vector<int> held;
    uint64_t bytes = 0;
    for (const std::string& path : paths) {
      int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;  // its removal says why
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        held.push_back(fd);
        bytes += static_cast<uint64_t>(st.st_size);
      } else {
        ::close(fd);
      }
    }
    Holder holder;
    const bool handed = bytes >= kHandOverBytes && StartHolder(held, &holder);
    codes->clear();
    for (const std::string& path : paths) codes->push_back(Remove(path));
    // Without a holder the last of these closes frees the data here.
    for (int fd : held) ::close(fd);
    if (handed) {
      ::close(holder.release);
      // Nothing else of this process's (a lock, a pipe that someone reads
      // to its end) stays open in the holder once this returns.
      WaitForEnd(holder.ready);
      ::close(holder.ready);
    }
  }

  int Stat(const std::string& path, bool follow_links, FileInfo* info) override {
    struct stat st;
    int r = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r != 0) return errno;
    FillInfo(st, info);
    return 0;
  }

  int ListDir(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return errno;
    for (;;) {
      errno = 0;
      struct dirent* e = ::readdir(d);
      if (e == nullptr) break;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names->emplace_back(e->d_name);
    }
    int err = errno;
    ::closedir(d);
    return err;
  }

  int MakeDir(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
  }

  int SyncNewFolder(const std::string& path) override {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return SyncDir(DirectoryPart(folder));
  }

  int RemoveDir(const std::string& path) override {
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
  }

  int ResolvePath(const std::string& path, std::string* resolved) override {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) == nullptr) return errno;
    *resolved = buf;
    return 0;
  }

  int CheckWritable(const std::string& path) override {
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }

  int CheckReplaceable(const std::string&) override { return 0; }

  int OpenLockFile(const std::string& path, FileHandle* file) override {
    *file = kNoFile;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    *file = fd;
    return 0;
  }

  int LockFile(FileHandle file, bool wait) override {
    for (;;) {
      if (::flock(Fd(file), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
      if (errno == EINTR) continue;
      return errno == EWOULDBLOCK ? EBUSY : errno;
    }
  }

  std::string ExecutablePath() override {
    std::vector<char> buf(4096);
    for (;;) {
      ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
      if (n < 0) return std::string();
      if (static_cast<size_t>(n) < buf.size()) {
        return std::string(buf.data(), static_cast<size_t>(n));
      }
      buf.resize(buf.size() * 2);
    }
  }

  std::string GetEnv(const std::string& name) override {
    const char* v = ::getenv(name.c_str());
    return v == nullptr ? std::string() : std::string(v);
  }

 private:
  BackgroundSyncs syncs_;
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;  // never destroyed: used up to exit
  return env;
}

void FitAllocatorToAddressLimit() {
#if defined(__GLIBC__)
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // Two arenas: the main thread's and one all others share.
    ::mallopt(M_ARENA_MAX, 2);
  }
#endif
}

uint32_t DefaultFileMode() {
  static const uint32_t mode = [] {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<uint32_t>(0666 & ~mask);
  }();
  return mode;
}

// ----------------------------------------------------------------- paths

bool IsPathSeparator(char c) { return c == '/'; }

char PreferredSeparator() { return '/'; }

std::string FileNameKey(const std::string& name) { return name; }

std::string DirectoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ------------------------------------------------------------- encodings

namespace {

// One conversion through iconv: as much as possible, stopping at the first
// invalid or unconvertible sequence. Each call opens its own descriptor
// (iconv_t is not thread-safe; names are short and conversions rare).
bool RunIconv(const char* to, const char* from, std::string_view in, std::string* out,
              size_t* consumed) {
  *consumed = 0;
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* inp = const_cast<char*>(in.data());
  size_t inleft = in.size();
  char buf[4096];
  bool ok = true;
  while (inleft > 0) {
    char* outp = buf;
    size_t outleft = sizeof buf;
    size_t r = ::iconv(cd, &inp, &inleft, &outp, &outleft);
    out->append(buf, static_cast<size_t>(outp - buf));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  *consumed = in.size() - inleft;
  ::iconv_close(cd);
  return ok;
}

}  // namespace

bool SystemCp932ToUtf8(std::string_view in, std::string* out, size_t* consumed) {
  return RunIconv("UTF-8", "CP932", in, out, consumed);
}

bool SystemUtf8ToCp932(std::string_view in, std::string* out, size_t* consumed) {
  return RunIconv("CP932", "UTF-8", in, out, consumed);
}

// ---------------------------------------------------------------- memory

namespace {

// Mappings are whole huge pages long, so that the system places them on
// huge-page boundaries and can back them with huge pages: a store of tens
// of megabytes then costs a page fault every 2 MB instead of every 4 KB
// (each fault is dear in a virtual machine). At most 2 MB more of address
// space a block; pages never touched take no memory.
constexpr size_t kHugePage = size_t{2} << 20;

size_t MappedLength(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* MapBlock(size_t bytes, BlockUse use) {
  const size_t length = MappedLength(bytes);
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // Only a request; it stays with the mapping as mremap grows it.
  if (use == BlockUse::kDense) ::madvise(p, length, MADV_HUGEPAGE);
  return p;
}

void* GrowBlock(void* block, size_t old_bytes, size_t new_bytes) {
  const size_t old_length = MappedLength(old_bytes);
  const size_t new_length = MappedLength(new_bytes);
  if (new_length == old_length) return block;
  // Moves page tables, never copies the bytes.
  void* p = ::mremap(block, old_length, new_length, MREMAP_MAYMOVE);
  return p == MAP_FAILED ? nullptr : p;
}

void UnmapBlock(void* block, size_t bytes) { ::munmap(block, MappedLength(bytes)); }

// ---------------------------------------------------------- interruption

namespace {

// The paths to remove, for a signal handler: plain bytes that it can read
// at any moment.
// Conversions on several threads (a batch) register their paths at the
// same time, so a slot is claimed atomically (kFilling), then filled, then
// marked kUsed; the handler reads only slots marked kUsed. Lock-free
// atomics are safe in a signal handler.
enum : int { kFree = 0, kFilling = 1, kUsed = 2 };
struct CleanupSlot {
  std::atomic<int> state;
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
// Six temporaries per conversion, several conversions at once in a batch.
CleanupSlot g_cleanup[128];

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemovePathsAndDie(int sig) {
  for (CleanupSlot& s : g_cleanup) {
    if (s.state.load() == kUsed) ::unlink(s.path);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

int RegisterCleanupPath(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(g_cleanup)); ++i) {
    int expected = kFree;
    if (g_cleanup[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(g_cleanup[i].path, path.c_str(), path.size() + 1);
      g_cleanup[i].state.store(kUsed);
      return i;
    }
  }
  return -1;
}

void ForgetCleanupPath(int slot) {
  if (slot >= 0 && slot < static_cast<int>(std::size(g_cleanup))) g_cleanup[slot].state.store(kFree);
}

void InstallInterruptCleanup() {
  for (int sig : kInterrupts) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = RemovePathsAndDie;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

static_assert(sizeof(sigset_t) <= 256, "InterruptBlock::saved_ holds a sigset_t");

InterruptBlock::InterruptBlock() {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : kInterrupts) sigaddset(&block, sig);
  sigset_t old;
  ::pthread_sigmask(SIG_BLOCK, &block, &old);
  std::memcpy(saved_, &old, sizeof old);
}

InterruptBlock::~InterruptBlock() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// -------------------------------------------------------- user settings

std::string UserConfigDir() {
  const char* xdg = ::getenv("XDG_CONFIG_HOME");
  std::string dir;
  if (xdg != nullptr && xdg[0] == '/') {
    dir = xdg;
  } else if (const char* home = ::getenv("HOME"); home != nullptr && home[0] == '/') {
    dir = std::string(home) + "/.config";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// ----------------------------------------------------------- the console

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

unsigned ConsoleOutputCodePage() { return 0; }

}  // namespace sima2mif
