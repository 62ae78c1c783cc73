// The platform layer: every call the program makes to the operating
// system goes through this header. One implementation per system
// (env_posix.cc, env_win32.cc); env.cc holds what is built on the
// interface alone.
//
// Paths are UTF-8 (Windows: converted to UTF-16 at the system) or, on
// POSIX, the native bytes. Files are binary: no line-end translation.
//
// Errors are plain ints: 0 is success; anything else is a system code (the
// errno value on POSIX, the Win32 error code on Windows). Portable code
// never compares codes with system constants: it asks KindOf(code), makes
// a code of its own with CodeOf(kind), and shows one with SystemReason.
//
// Env is a virtual class with a default instance (Env::Default()), after
// LevelDB's Env: tests wrap it to make the k-th call fail or to record the
// calls. Only the entry points (app/, the tests' and benchmarks' mains)
// name Env::Default(); everything else is handed the Env it uses, so that
// a wrapper reaches every call of a run. The free functions below it are
// the parts that need no wrapping.
#ifndef SIMA2MIF_PLATFORM_ENV_H_
#define SIMA2MIF_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sima2mif {

// ---------------------------------------------------------------- errors

enum class ErrorKind {
  kNone,           // code 0
  kNotFound,       // no such file or folder
  kExists,         // the name is taken
  kIsDirectory,    // a folder where a file was wanted
  kNotDirectory,   // a file where a folder was wanted
  kAccessDenied,   // permissions, a protected or foreign-owned file
  kBusy,           // held by another program (Windows sharing violation)
  kNotSupported,   // the file system cannot do it (hard links on FAT)
  kReadOnly,       // a read-only file system
  kNoSpace,        // disk full or quota exceeded
  kTooLarge,       // the file-size limit
  kNameTooLong,
  kInterrupted,    // a signal interrupted a call that does not retry
  kOther,
};

ErrorKind KindOf(int code);
// A code of that kind (for failures the program finds itself, e.g. a
// directory where a file is needed). kNone gives 0.
int CodeOf(ErrorKind kind);

// A Japanese description of `code` with the system's own text, e.g.
// "ファイルまたはフォルダが見つかりません (No such file or directory)".
std::string SystemReason(int code);

// ----------------------------------------------------------------- files

// An open file: a descriptor (POSIX) or a HANDLE (Windows) as an integer.
using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

enum class FileKind { kRegular, kDirectory, kSymlink, kOther };

struct FileInfo {
  FileKind kind = FileKind::kOther;
  uint64_t size = 0;        // bytes of a regular file
  uint32_t mode = 0;        // permission bits (POSIX); 0 on Windows
  bool any_write = false;   // some write permission bit is set (Windows: not read-only)
  // Together they tell whether two names are the same file (POSIX: st_dev
  // and st_ino; Windows: volume serial number and file index).
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;       // number of names of the file
  // The last change of its data: an opaque count that grows with time
  // (POSIX: nanoseconds since 1970; Windows: the 100-nanosecond steps of
  // its write time); equal for the same file until it is written again.
  uint64_t modified = 0;

  bool SameFileAs(const FileInfo& o) const { return device == o.device && inode == o.inode; }
};

class Env {
 public:
  virtual ~Env() = default;

  // The instance that calls the system. Never null; lives for the program.
  static Env* Default();

  // --- reading
  // Opens an existing file read-only. A folder is refused (kIsDirectory).
  // *size is the file's size for a regular file, else 0. An empty path is
  // kNotFound.
  virtual int OpenRead(const std::string& path, FileHandle* file, uint64_t* size) = 0;
  // Opens an existing file for reading and writing in place.
  virtual int OpenReadWrite(const std::string& path, FileHandle* file) = 0;
  // Reads up to `n` bytes at the current position; *got 0 at the end.
  // Retries interrupted calls.
  virtual int Read(FileHandle file, char* buf, size_t n, size_t* got) = 0;
  // The same at `offset`, without moving the position.
  virtual int ReadAt(FileHandle file, char* buf, size_t n, uint64_t offset, size_t* got) = 0;

  // --- writing
  // Creates a new file named `prefix` + six characters that no file had,
  // opened for writing, with permission bits `mode` (POSIX; see
  // DefaultFileMode). *path receives its name.
  virtual int CreateTemp(const std::string& prefix, uint32_t mode, std::string* path,
                         FileHandle* file) = 0;
  // Writes all `n` bytes at the current position.
  virtual int Write(FileHandle file, const char* data, size_t n) = 0;
  // Writes all `n` bytes at `offset`.
  virtual int WriteAt(FileHandle file, const char* data, size_t n, uint64_t offset) = 0;
  virtual int Truncate(FileHandle file, uint64_t size) = 0;
  // Makes the file's data and size durable (fsync / FlushFileBuffers).
  virtual int Sync(FileHandle file) = 0;
  // Starts writing the bytes [offset, offset + length) of the file (to its
  // end when length is 0) to the disk and returns without waiting, so that
  // the disk works while the program goes on and a later Sync finds little
  // left to do. It promises nothing: a write that fails shows in that
  // Sync. Linux: sync_file_range with SYNC_FILE_RANGE_WRITE. Windows has
  // no such call (FlushFileBuffers waits): nothing is done there.
  virtual int StartWriteback(FileHandle file, uint64_t offset, uint64_t length) = 0;
  // Sync on a thread of its own, so that the program goes on while the
  // disk works: StartSync returns at once, FinishSync waits for that sync
  // and returns its code. The file is neither written nor closed in
  // between, and every StartSync is finished. Where no thread can be
  // started, FinishSync does the sync itself.
  virtual void StartSync(FileHandle file) = 0;
  virtual int FinishSync(FileHandle file) = 0;
  // Closes the handle; its code tells of a late write failure.
  virtual int Close(FileHandle file) = 0;
  virtual int StatHandle(FileHandle file, FileInfo* info) = 0;

  // --- names
  // Makes the folder's entries durable (fsync of the directory on POSIX;
  // nothing to do on Windows, where the renames are written through).
  virtual int SyncDir(const std::string& dir) = 0;
  // Gives `from` the name `to`, replacing a file of that name in one step
  // (rename / MoveFileExW with MOVEFILE_REPLACE_EXISTING and
  // MOVEFILE_WRITE_THROUGH).
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // A second name `link` for the existing file `existing`. kNotSupported
  // where the file system has no hard links.
  virtual int Link(const std::string& existing, const std::string& link) = 0;
  // Removes a file (not a folder).
  virtual int Remove(const std::string& path) = 0;
  // Removes the files `paths` in this order, each as Remove does; `codes`
  // receives one code a path. Every name is gone when it returns, but the
  // caller need not wait while the file system frees the data: on Linux
  // with online discard (mount option `discard`) that tells the disk of
  // every freed block and can take longer than writing the data did. So on
  // POSIX the files, held open, go to a process of its own that lets them
  // go once their names are removed and then ends; it may outlive the
  // caller, holds nothing else once this returns (no other file, no lock,
  // no terminal) and ignores the caller's signals. Files that are small together, and
  // a system that cannot start the process, are removed one by one here.
  // Windows removes them one by one.
  virtual void RemoveFiles(const std::vector<std::string>& paths, std::vector<int>* codes) = 0;
  // Facts about `path`; a symbolic link itself when !follow_links.
  virtual int Stat(const std::string& path, bool follow_links, FileInfo* info) = 0;
  // The names in `dir`, without "." and "..", in no particular order.
  virtual int ListDir(const std::string& dir, std::vector<std::string>* names) = 0;
  virtual int MakeDir(const std::string& path) = 0;
  // Makes the creation of the folder `path`, just made by MakeDir,
  // durable: its name in the folder above it (POSIX: an fsync of that
  // folder; Windows, where making a folder is not written through as the
  // renames are: FlushFileBuffers on that folder, where the file system
  // can flush one).
  virtual int SyncNewFolder(const std::string& path) = 0;
  // Removes an empty folder (a folder with entries is refused). A system
  // without its own implementation reports kNotSupported.
  virtual int RemoveDir(const std::string& path) {
    (void)path;
    return CodeOf(ErrorKind::kNotSupported);
  }
  // The path a symbolic link leads to, resolved to the end.
  virtual int ResolvePath(const std::string& path, std::string* resolved) = 0;
  // Whether this process may write `path` (an existing file).
  virtual int CheckWritable(const std::string& path) = 0;
  // Whether an existing file could be replaced now: Windows refuses while
  // another program holds it open (kBusy); always 0 on POSIX.
  virtual int CheckReplaceable(const std::string& path) = 0;

  // --- locks
  // Opens (creating it if needed) the lock file `path`.
  virtual int OpenLockFile(const std::string& path, FileHandle* file) = 0;
  // Takes the exclusive lock of an open lock file; without `wait`, kBusy
  // when another process holds it. A lock is released when its file is
  // closed, also by the system when the process dies.
  virtual int LockFile(FileHandle file, bool wait) = 0;

  // --- the program
  // The full path of the running executable; empty when unknown.
  virtual std::string ExecutablePath() = 0;
  // An environment variable; empty when unset.
  virtual std::string GetEnv(const std::string& name) = 0;

  // --- built on the calls above (not virtual: a wrapper's faults reach them)
  // Replaces *data with the bytes of the file at `path`: the whole file,
  // or its first `max_bytes` when it is longer. Reads to the end of the
  // file, whatever size OpenRead gave. Returns OpenRead's, Read's or
  // Close's code (*data then holds what was read before the failure); the
  // file is closed in every case, also when allocating throws. *opened
  // (when given) tells whether the file was opened, so that a message can
  // say whether it could not be opened or not be read.
  int ReadFileToString(const std::string& path, std::string* data,
                       size_t max_bytes = SIZE_MAX, bool* opened = nullptr);
};

// An open file that closes itself: the owner of a handle that OpenRead,
// OpenReadWrite, CreateTemp or OpenLockFile gave. Close() reports the
// code of closing (a late write failure); the destructor closes a file
// still open and drops that code, which is right for a file only read and
// for one whose failure is already being reported. Movable, not copyable.
class File {
 public:
  File() = default;
  File(Env* env, FileHandle handle) : env_(env), handle_(handle) {}
  ~File() { Close(); }
  File(File&& other) noexcept : env_(other.env_), handle_(other.Release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  FileHandle get() const { return handle_; }
  bool is_open() const { return handle_ != kNoFile; }
  // Closes the file now: Env::Close's code, 0 when it was not open.
  int Close();
  // The handle, no longer owned (the caller closes it).
  FileHandle Release();

 private:
  Env* env_ = nullptr;
  FileHandle handle_ = kNoFile;
};

// Forwards every call to another Env: the base for test wrappers.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  int OpenRead(const std::string& p, FileHandle* f, uint64_t* s) override {
    return target_->OpenRead(p, f, s);
  }
  int OpenReadWrite(const std::string& p, FileHandle* f) override {
    return target_->OpenReadWrite(p, f);
  }
  int Read(FileHandle f, char* b, size_t n, size_t* g) override { return target_->Read(f, b, n, g); }
  int ReadAt(FileHandle f, char* b, size_t n, uint64_t o, size_t* g) override {
    return target_->ReadAt(f, b, n, o, g);
  }
  int CreateTemp(const std::string& pre, uint32_t m, std::string* p, FileHandle* f) override {
    return target_->CreateTemp(pre, m, p, f);
  }
  int Write(FileHandle f, const char* d, size_t n) override { return target_->Write(f, d, n); }
  int WriteAt(FileHandle f, const char* d, size_t n, uint64_t o) override {
    return target_->WriteAt(f, d, n, o);
  }
  int Truncate(FileHandle f, uint64_t s) override { return target_->Truncate(f, s); }
  int Sync(FileHandle f) override { return target_->Sync(f); }
  int StartWriteback(FileHandle f, uint64_t o, uint64_t n) override {
    return target_->StartWriteback(f, o, n);
  }
  void StartSync(FileHandle f) override { target_->StartSync(f); }
  int FinishSync(FileHandle f) override { return target_->FinishSync(f); }
  int Close(FileHandle f) override { return target_->Close(f); }
  int StatHandle(FileHandle f, FileInfo* i) override { return target_->StatHandle(f, i); }
  int SyncDir(const std::string& d) override { return target_->SyncDir(d); }
  int Rename(const std::string& a, const std::string& b) override { return target_->Rename(a, b); }
  int Link(const std::string& a, const std::string& b) override { return target_->Link(a, b); }
  int Remove(const std::string& p) override { return target_->Remove(p); }
  void RemoveFiles(const std::vector<std::string>& p, std::vector<int>* c) override {
    target_->RemoveFiles(p, c);
  }
  int Stat(const std::string& p, bool fl, FileInfo* i) override { return target_->Stat(p, fl, i); }
  int ListDir(const std::string& d, std::vector<std::string>* n) override {
    return target_->ListDir(d, n);
  }
  int MakeDir(const std::string& p) override { return target_->MakeDir(p); }
  int SyncNewFolder(const std::string& p) override { return target_->SyncNewFolder(p); }
  int RemoveDir(const std::string& p) override { return target_->RemoveDir(p); }
  int ResolvePath(const std::string& p, std::string* r) override {
    return target_->ResolvePath(p, r);
  }
  int CheckWritable(const std::string& p) override { return target_->CheckWritable(p); }
  int CheckReplaceable(const std::string& p) override { return target_->CheckReplaceable(p); }
  int OpenLockFile(const std::string& p, FileHandle* f) override {
    return target_->OpenLockFile(p, f);
  }
  int LockFile(FileHandle f, bool w) override { return target_->LockFile(f, w); }
  std::string ExecutablePath() override { return target_->ExecutablePath(); }
  std::string GetEnv(const std::string& n) override { return target_->GetEnv(n); }

 private:
  Env* target_;
};

// Called first thing in main, before any thread starts: under a limit of
// the address space (ulimit -v), keeps the C library's allocator from
// reserving an arena of 64 MB of it for each thread (GNU libc), which is no
// memory used yet would count against the limit, so that the conversions
// side by side of a batch fail for memory when the memory they use is
// short, not their number. Does nothing elsewhere.
void FitAllocatorToAddressLimit();

// The permission bits a plain new file gets (0666 less the umask on
// POSIX); what CreateTemp should be given for a new output file.
uint32_t DefaultFileMode();

// ----------------------------------------------------------------- paths

// True for a byte that separates path components ('/'; Windows: '\\' and
// '/' too). Paths inside the program are UTF-8 there, so no byte of a
// multi-byte character is mistaken for one.
bool IsPathSeparator(char c);

// The directory part of `path`: everything up to and including its last
// separator; on Windows a drive prefix "C:" counts as one too. Empty when
// the path has none ("x.mif").
std::string DirectoryPart(const std::string& path);

// The separator that DirectoryPart keeps at the end of a folder ("/").
char PreferredSeparator();

// The key under which the file system tells file names apart: two names
// with equal keys name the same file in one folder. On POSIX the name
// itself (names differ by case); on Windows the name upper-cased as NTFS
// and FAT compare names ("A.sim" and "a.sim", "Ａ" and "ａ" are one file).
std::string FileNameKey(const std::string& name);

// ------------------------------------------------------------- encodings

// CP932 (Windows-31J) <-> UTF-8 through the system's converter (iconv;
// MultiByteToWideChar with code page 932). Convert as much as possible;
// false at the first byte sequence that is invalid or has no counterpart,
// with *consumed its offset and *out holding what came before it.
bool SystemCp932ToUtf8(std::string_view in, std::string* out, size_t* consumed);
bool SystemUtf8ToCp932(std::string_view in, std::string* out, size_t* consumed);

// ---------------------------------------------------------------- memory

// How a block's pages are used. kDense: filled from its start, as the
// stores are; the system is asked for huge pages, so that tens of
// megabytes fault every 2 MB instead of every 4 KB. kSparse: a table
// indexed by number, of which an input touches a few places; small pages,
// so that a touch costs 4 KB and not 2 MB.
enum class BlockUse { kDense, kSparse };

// A block of zeroed memory of `bytes` (> 0) from the system (mmap /
// VirtualAlloc) for large arrays; null when none is left.
void* MapBlock(size_t bytes, BlockUse use = BlockUse::kDense);
// A block `old_bytes` long grown to `new_bytes`, contents kept and the
// bytes beyond them zeroed, perhaps at another address; null (and the old
// block kept) when none is left.
void* GrowBlock(void* block, size_t old_bytes, size_t new_bytes);
void UnmapBlock(void* block, size_t bytes);

// ---------------------------------------------------------- interruption

// Paths removed when the process is interrupted (SIGINT, SIGTERM, SIGHUP;
// Windows: console close and Ctrl+C) before it dies as it would have: the
// temporaries of unfinished output. RegisterCleanupPath returns a slot
// (-1 when all are taken: the path is then only removed by its owner).
// Safe to call from any point; the handler reads only fixed buffers.
int RegisterCleanupPath(const std::string& path);
void ForgetCleanupPath(int slot);

// Installs the interrupt handling above and ignores SIGXFSZ, so that a
// write past the file-size limit fails with kTooLarge instead of killing
// the process. Signals set to be ignored stay ignored. Idempotent.
void InstallInterruptCleanup();

// While an object lives, interrupts are held back (blocked) and delivered
// when the last one goes: a replacement that has begun finishes first.
class InterruptBlock {
 public:
  InterruptBlock();
  ~InterruptBlock();
  InterruptBlock(const InterruptBlock&) = delete;
  InterruptBlock& operator=(const InterruptBlock&) = delete;

 private:
  unsigned char saved_[256];  // the system's signal mask
};

// -------------------------------------------------------- user settings

// The folder that holds the user's own settings of programs, without a
// separator at its end: on Windows %APPDATA% (the roaming application-data
// folder, e.g. C:\Users\NAME\AppData\Roaming); on POSIX $XDG_CONFIG_HOME when
// it is an absolute path, else $HOME/.config (the XDG rule). Empty when
// the environment names none. The program keeps its settings file in
// <this>/sima2mif/ when the executable's folder cannot be written.
std::string UserConfigDir();

// ----------------------------------------------------------- the console

// True when the standard error stream is a terminal (for progress lines).
bool StderrIsTerminal();

// The code page of the console's output (Windows: GetConsoleOutputCP, 932
// on a Japanese system; the system's ANSI code page when the program has no
// console); 0 on POSIX.
unsigned ConsoleOutputCodePage();

}  // namespace sima2mif

#endif  // SIMA2MIF_PLATFORM_ENV_H_
