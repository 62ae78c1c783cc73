// The platform layer on Windows (built with MinGW-w64; tested under Wine).
//
// Paths are UTF-8 inside the program and UTF-16 at the system (the wide
// API everywhere, never the ANSI code page). Files are opened in binary
// mode: no CR LF translation, no end at Ctrl-Z. Error codes are Win32
// error codes (GetLastError).
//
// Where Windows differs from the POSIX implementation:
//  - Replacing a file: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
//    MOVEFILE_WRITE_THROUGH; the rename is durable when it returns, so
//    SyncDir has nothing to do. Making a folder is not written through:
//    SyncNewFolder flushes the folder above the new one.
//  - A file that another program holds open (MapInfo holds its open
//    tables so) cannot be replaced or removed: CheckReplaceable opens it for
//    deletion to find out (a sharing violation is kBusy) before the run
//    replaces anything.
//  - Locks: LockFileEx on the lock file; the system releases them when the
//    holder dies, as flock does.
//  - StartWriteback does nothing (no call starts a write-back without
//    waiting for it) and RemoveFiles removes the files itself, one by one.
//  - Permission bits do not exist: the mode of CreateTemp is ignored and
//    FileInfo::mode is 0; "any_write" is the absence of the read-only
//    attribute.
//  - Interrupts: Ctrl+C, Ctrl+Break and closing the console window reach a
//    handler installed by SetConsoleCtrlHandler, which runs on a thread of
//    its own: it waits while an InterruptBlock lives, removes the
//    registered temporaries and lets the process end as it would have.
//  - The directory part of a path ends at the last backslash, slash or
//    colon; a drive alone gets a backslash ("C:result.mif" -> "C:\").
//  - Long paths: every path reaches the file APIs through WidePath, which
//    gives a path of 248 or more UTF-16 units the "\\?\" form (full, then
//    prefixed; see platform/win32/long_path.h), so that deep folders on
//    file shares work without the system's long-path setting.
//  - CP932: see the notes at SystemCp932ToUtf8 below.
#include <windows.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>

#include "platform/background_syncs.h"
#include "platform/env.h"
#include "platform/win32/long_path.h"
#include "platform/win32/utf16.h"

namespace sima2mif {

using win32::Narrow;
using win32::Widen;

// ---------------------------------------------------------------- errors

// Codes that MinGW's headers lack.
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

ErrorKind KindOf(int code) {
  switch (static_cast<DWORD>(code)) {
    case 0: return ErrorKind::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ErrorKind::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return ErrorKind::kExists;
    case ERROR_DIRECTORY_NOT_SUPPORTED: return ErrorKind::kIsDirectory;
    case ERROR_DIRECTORY: return ErrorKind::kNotDirectory;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return ErrorKind::kAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return ErrorKind::kBusy;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SAME_DEVICE: return ErrorKind::kNotSupported;
    case ERROR_WRITE_PROTECT: return ErrorKind::kReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED: return ErrorKind::kNoSpace;
    case ERROR_FILE_TOO_LARGE: return ErrorKind::kTooLarge;
    case ERROR_FILENAME_EXCED_RANGE: return ErrorKind::kNameTooLong;
    case ERROR_OPERATION_ABORTED: return ErrorKind::kInterrupted;
    default: return ErrorKind::kOther;
  }
}

int CodeOf(ErrorKind kind) {
  DWORD code = ERROR_GEN_FAILURE;
  switch (kind) {
    case ErrorKind::kNone: code = 0; break;
    case ErrorKind::kNotFound: code = ERROR_FILE_NOT_FOUND; break;
    case ErrorKind::kExists: code = ERROR_FILE_EXISTS; break;
    case ErrorKind::kIsDirectory: code = ERROR_DIRECTORY_NOT_SUPPORTED; break;
    case ErrorKind::kNotDirectory: code = ERROR_DIRECTORY; break;
    case ErrorKind::kAccessDenied: code = ERROR_ACCESS_DENIED; break;
    case ErrorKind::kBusy: code = ERROR_SHARING_VIOLATION; break;
    case ErrorKind::kNotSupported: code = ERROR_NOT_SUPPORTED; break;
    case ErrorKind::kReadOnly: code = ERROR_WRITE_PROTECT; break;
    case ErrorKind::kNoSpace: code = ERROR_DISK_FULL; break;
    case ErrorKind::kTooLarge: code = ERROR_FILE_TOO_LARGE; break;
    case ErrorKind::kNameTooLong: code = ERROR_FILENAME_EXCED_RANGE; break;
    case ErrorKind::kInterrupted: code = ERROR_OPERATION_ABORTED; break;
    case ErrorKind::kOther: code = ERROR_GEN_FAILURE; break;
  }
  return static_cast<int>(code);
}

std::string SystemReason(int code) {
  const char* ja = nullptr;
  switch (KindOf(code)) {
    case ErrorKind::kNotFound: ja = "ファイルまたはフォルダが見つかりません"; break;
    case ErrorKind::kAccessDenied: ja = "アクセスが拒否されました"; break;
    case ErrorKind::kIsDirectory: ja = "フォルダです"; break;
    case ErrorKind::kNotDirectory: ja = "パスの途中がフォルダではありません"; break;
    case ErrorKind::kNoSpace: ja = "ディスクの空き領域が不足しています"; break;
    case ErrorKind::kTooLarge: ja = "ファイルが大きすぎます"; break;
    case ErrorKind::kReadOnly: ja = "読み取り専用のファイルシステムです"; break;
    case ErrorKind::kNameTooLong: ja = "名前が長すぎます"; break;
    case ErrorKind::kBusy: ja = "ほかのプログラムが使用中です"; break;
    default: break;
  }
  // The system's own text (in the system's language), without its line end.
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string sys;
  if (n > 0 && text != nullptr) {
    std::wstring w(text, n);
    while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' ||
                          w.back() == L'.' || w.back() == L'\x3002')) {
      w.pop_back();
    }
    sys = Narrow(w);
  }
  if (text != nullptr) ::LocalFree(text);
  if (sys.empty()) sys = "Windows error " + std::to_string(code);
  if (ja == nullptr) return sys;
  return std::string(ja) + " (" + sys + ")";
}

// ----------------------------------------------------------------- files

namespace {

HANDLE H(FileHandle f) { return reinterpret_cast<HANDLE>(f); }
FileHandle F(HANDLE h) { return reinterpret_cast<FileHandle>(h); }
int LastError() { return static_cast<int>(::GetLastError()); }

// The current directory that a relative `path` is taken in: for "D:name"
// the current directory of drive D (GetFullPathNameW of "D:" gives it).
std::wstring CurrentDirFor(const std::wstring& path) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = win32::IsDriveRelative(path)
                  ? ::GetFullPathNameW(path.substr(0, 2).c_str(), static_cast<DWORD>(buf.size()),
                                       buf.data(), nullptr)
                  : ::GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) return std::wstring();
    if (n < buf.size()) {
      buf.resize(n);
      // "C:\" and "C:\work" alike, without a separator at the end.
      while (buf.size() > 2 && buf.back() == L'\\') buf.pop_back();
      return buf;
    }
    buf.resize(n);
  }
}

// The path given to the wide file APIs for the program's UTF-8 `path`: the
// one place where a path meets the system (long paths get the "\\?\"
// form). False for bytes that are no UTF-8.
bool WidePath(const std::string& path, std::wstring* wide) {
  std::wstring utf16;
  if (!win32::Widen(path, &utf16)) return false;
  *wide = win32::SystemPath(utf16, CurrentDirFor(utf16));
  return true;
}
constexpr int kBadName = ERROR_INVALID_NAME;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void FillInfo(const BY_HANDLE_FILE_INFORMATION& bh, bool symlink, FileInfo* info) {
  if (symlink) {
    info->kind = FileKind::kSymlink;
  } else if (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    info->kind = FileKind::kDirectory;
  } else if (bh.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
    info->kind = FileKind::kOther;
  } else {
    info->kind = FileKind::kRegular;
  }
  info->size = info->kind == FileKind::kRegular
                   ? (static_cast<uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow
                   : 0;
  info->mode = 0;
  info->any_write = (bh.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  info->device = bh.dwVolumeSerialNumber;
  info->inode = (static_cast<uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow;
  info->links = bh.nNumberOfLinks;
  info->modified = (static_cast<uint64_t>(bh.ftLastWriteTime.dwHighDateTime) << 32) |
                   bh.ftLastWriteTime.dwLowDateTime;
}

// Opens `path` for `access` with every sharing allowed (a folder too).
int OpenExisting(const std::string& path, DWORD access, DWORD extra_flags, HANDLE* h) {
  *h = INVALID_HANDLE_VALUE;
  std::wstring wide;
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  if (!WidePath(path, &wide)) return kBadName;
  *h = ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | extra_flags, nullptr);
  return *h == INVALID_HANDLE_VALUE ? LastError() : 0;
}

// Runs `io` at `offset` and puts the file position back where it was.
template <typename Io>
int AtOffset(HANDLE h, uint64_t offset, Io io) {
  LARGE_INTEGER zero{}, here{}, at{};
  if (!::SetFilePointerEx(h, zero, &here, FILE_CURRENT)) return LastError();
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) return LastError();
  int err = io();
  ::SetFilePointerEx(h, here, nullptr, FILE_BEGIN);
  return err;
}

std::atomic<unsigned> g_temp_counter{0};

class Win32Env : public Env {
 public:
  int OpenRead(const std::string& path, FileHandle* file, uint64_t* size) override {
    *file = kNoFile;
    *size = 0;
    HANDLE h;
    int err = OpenExisting(path, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN, &h);
    if (err != 0) return err;
    BY_HANDLE_FILE_INFORMATION bh;
    if (!::GetFileInformationByHandle(h, &bh)) {
      err = LastError();
      ::CloseHandle(h);
      return err;
    }
    if (bh.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ::CloseHandle(h);
      return CodeOf(ErrorKind::kIsDirectory);
    }
    if (::GetFileType(h) == FILE_TYPE_DISK) {
      *size = (static_cast<uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
    }
    *file = F(h);
    return 0;
  }

  int OpenReadWrite(const std::string& path, FileHandle* file) override {
    *file = kNoFile;
    HANDLE h;
    int err = OpenExisting(path, GENERIC_READ | GENERIC_WRITE, 0, &h);
    if (err != 0) return err;
    *file = F(h);
    return 0;
  }

  int Read(FileHandle file, char* buf, size_t n, size_t* got) override {
    *got = 0;
    DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!::ReadFile(H(file), buf, chunk, &done, nullptr)) {
      int err = LastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;  // the end
      return err;
    }
    *got = done;
    return 0;
  }

  int ReadAt(FileHandle file, char* buf, size_t n, uint64_t offset, size_t* got) override {
    return AtOffset(H(file), offset, [&] { return Read(file, buf, n, got); });
  }

  int CreateTemp(const std::string& prefix, uint32_t, std::string* path,
                 FileHandle* file) override {
    *file = kNoFile;
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t seed = (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64();
    for (int attempt = 0; attempt < 1000; ++attempt) {
      uint64_t x = seed + 0x9E3779B97F4A7C15ull * (g_temp_counter.fetch_add(1) + 1);
      std::string name = prefix;
      for (int i = 0; i < 6; ++i) {
        name += kChars[x % 36];
        x /= 36;
      }
      std::wstring wide;
      if (!WidePath(name, &wide)) return kBadName;
      HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        int err = LastError();
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
        return err;
      }
      *path = name;
      *file = F(h);
      return 0;
    }
    return ERROR_FILE_EXISTS;
  }

  int Write(FileHandle file, const char* data, size_t n) override {
    while (n > 0) {
      DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
      DWORD done = 0;
      if (!::WriteFile(H(file), data, chunk, &done, nullptr)) return LastError();
      data += done;
      n -= done;
    }
    return 0;
  }

  int WriteAt(FileHandle file, const char* data, size_t n, uint64_t offset) override {
    return AtOffset(H(file), offset, [&] { return Write(file, data, n); });
  }

  int Truncate(FileHandle file, uint64_t size) override {
    return AtOffset(H(file), size,
                    [&] { return ::SetEndOfFile(H(file)) ? 0 : LastError(); });
  }

  int Sync(FileHandle file) override {
    return ::FlushFileBuffers(H(file)) ? 0 : LastError();
  }

  // No call starts the cache manager's write-back without waiting for it
  // (FlushFileBuffers waits): the Sync that follows does it all.
  int StartWriteback(FileHandle, uint64_t, uint64_t) override { return 0; }

  // FlushFileBuffers on a thread of its own.
  void StartSync(FileHandle file) override {
    syncs_.Start(file, [this, file] { return Sync(file); });
  }

  int FinishSync(FileHandle file) override {
    return syncs_.Finish(file, [this, file] { return Sync(file); });
  }

  int Close(FileHandle file) override { return ::CloseHandle(H(file)) ? 0 : LastError(); }

  int StatHandle(FileHandle file, FileInfo* info) override {
    BY_HANDLE_FILE_INFORMATION bh;
    if (!::GetFileInformationByHandle(H(file), &bh)) return LastError();
    FillInfo(bh, false, info);
    return 0;
  }

  // MOVEFILE_WRITE_THROUGH makes every rename durable when it returns.
  int SyncDir(const std::string&) override { return 0; }

  int Rename(const std::string& from, const std::string& to) override {
    std::wstring wf, wt;
    if (!WidePath(from, &wf) || !WidePath(to, &wt)) return kBadName;
    if (::MoveFileExW(wf.c_str(), wt.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    return LastError();
  }

  int Link(const std::string& existing, const std::string& link) override {
    std::wstring we, wl;
    if (!WidePath(existing, &we) || !WidePath(link, &wl)) return kBadName;
    return ::CreateHardLinkW(wl.c_str(), we.c_str(), nullptr) ? 0 : LastError();
  }

  int Remove(const std::string& path) override {
    std::wstring wide;
    if (!WidePath(path, &wide)) return kBadName;
    return ::DeleteFileW(wide.c_str()) ? 0 : LastError();
  }

  // No process of its own to hand the files to (there is no fork): one by
  // one, here.
  void RemoveFiles(const std::vector<std::string>& paths, std::vector<int>* codes) override {
    codes->clear();
    for (const std::string& path : paths) codes->push_back(Remove(path));
  }

  int Stat(const std::string& path, bool follow_links, FileInfo* info) override {
    std::wstring wide;
    if (path.empty()) return ERROR_FILE_NOT_FOUND;
    if (!WidePath(path, &wide)) return kBadName;
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Reading attributes needs no sharing: a file held open without any
    // is still seen.
    HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      int err = LastError();
      WIN32_FILE_ATTRIBUTE_DATA ad;
      if (err != ERROR_SHARING_VIOLATION ||
          !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &ad)) {
        return err;
      }
      BY_HANDLE_FILE_INFORMATION bh{};
      bh.dwFileAttributes = ad.dwFileAttributes;
      bh.nFileSizeHigh = ad.nFileSizeHigh;
      bh.nFileSizeLow = ad.nFileSizeLow;
      bh.nNumberOfLinks = 1;
      FillInfo(bh, false, info);
      return 0;
    }
    BY_HANDLE_FILE_INFORMATION bh;
    int err = ::GetFileInformationByHandle(h, &bh) ? 0 : LastError();
    ::CloseHandle(h);
    if (err != 0) return err;
    FillInfo(bh, !follow_links && (bh.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT), info);
    return 0;
  }

  int ListDir(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    // The pattern is made before the path's system form: "\*" may take a
    // path past the limit.
    std::string pattern = dir.empty() ? std::string(".") : dir;
    if (!IsPathSeparator(pattern.back())) pattern += '\\';
    pattern += '*';
    std::wstring wide;
    if (!WidePath(pattern, &wide)) return kBadName;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW(wide.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
      int err = LastError();
      return err == ERROR_FILE_NOT_FOUND ? 0 : err;  // an empty drive
    }
    do {
      if (std::wcscmp(fd.cFileName, L".") == 0 || std::wcscmp(fd.cFileName, L"..") == 0) continue;
      names->push_back(Narrow(fd.cFileName));
    } while (::FindNextFileW(h, &fd));
    int err = LastError();
    ::FindClose(h);
    return err == ERROR_NO_MORE_FILES ? 0 : err;
  }

  int MakeDir(const std::string& path) override {
    std::wstring wide;
    if (!WidePath(path, &wide)) return kBadName;
    return ::CreateDirectoryW(wide.c_str(), nullptr) ? 0 : LastError();
  }

  int SyncNewFolder(const std::string& path) override {
    std::string folder = path;
    while (folder.size() > 1 && IsPathSeparator(folder.back()) && folder[folder.size() - 2] != ':') {
      folder.pop_back();
    }
    std::string parent = DirectoryPart(folder);
    if (parent.empty()) parent = ".";
    // FILE_ADD_SUBDIRECTORY is a write right (FILE_APPEND_DATA), which a
    // flush asks for; the maker of a folder in `parent` has it.
    HANDLE h;
    int err = OpenExisting(parent, FILE_ADD_SUBDIRECTORY, 0, &h);
    if (err == 0) {
      err = ::FlushFileBuffers(h) ? 0 : LastError();
      ::CloseHandle(h);
    }
    // File systems that cannot flush a folder (FAT, some shares) refuse:
    // their folders are as durable as they get.
    if (err == ERROR_ACCESS_DENIED || err == ERROR_INVALID_FUNCTION ||
        err == ERROR_INVALID_PARAMETER || err == ERROR_NOT_SUPPORTED) {
      err = 0;
    }
    return err;
  }

  int RemoveDir(const std::string& path) override {
    std::wstring wide;
    if (!WidePath(path, &wide)) return kBadName;
    return ::RemoveDirectoryW(wide.c_str()) ? 0 : LastError();
  }

  int ResolvePath(const std::string& path, std::string* resolved) override {
    HANDLE h;
    int err = OpenExisting(path, FILE_READ_ATTRIBUTES, 0, &h);
    if (err != 0) return err;
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
      DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                            FILE_NAME_NORMALIZED);
      if (n == 0) {
        err = LastError();
        break;
      }
      if (n < buf.size()) {
        buf.resize(n);
        if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) {
          buf = L"\\" + buf.substr(7);
        } else if (buf.rfind(L"\\\\?\\", 0) == 0) {
          buf = buf.substr(4);
        }
        *resolved = Narrow(buf);
        break;
      }
      buf.resize(n);
    }
    ::CloseHandle(h);
    return err;
  }

  int CheckWritable(const std::string& path) override {
    HANDLE h;
    int err = OpenExisting(path, GENERIC_WRITE, 0, &h);
    if (err == 0) ::CloseHandle(h);
    return err;
  }

  // Opening for deletion fails with a sharing violation exactly when
  // another program holds the file open without allowing that; the
  // replacement would then fail too.
  int CheckReplaceable(const std::string& path) override {
    HANDLE h;
    int err = OpenExisting(path, DELETE, 0, &h);
    if (err == 0) {
      ::CloseHandle(h);
      return 0;
    }
    return KindOf(err) == ErrorKind::kNotFound ? 0 : err;
  }

  int OpenLockFile(const std::string& path, FileHandle* file) override {
    *file = kNoFile;
    std::wstring wide;
    if (!WidePath(path, &wide)) return kBadName;
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    *file = F(h);
    return 0;
  }

  int LockFile(FileHandle file, bool wait) override {
    OVERLAPPED ov{};
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (::LockFileEx(H(file), flags, 0, MAXDWORD, MAXDWORD, &ov)) return 0;
    int err = LastError();
    return err == ERROR_IO_PENDING ? CodeOf(ErrorKind::kBusy) : err;
  }

  std::string ExecutablePath() override {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
      DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return std::string();
      if (n < buf.size()) {
        buf.resize(n);
        return Narrow(buf);
      }
      buf.resize(buf.size() * 2);
    }
  }

  std::string GetEnv(const std::string& name) override {
    std::wstring wname = Widen(name);
    DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return std::string();
    std::wstring value(n, L'\0');
    n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    return Narrow(value);
  }

 private:
  BackgroundSyncs syncs_;
};

}  // namespace

Env* Env::Default() {
  static Win32Env* env = new Win32Env;  // never destroyed: used up to exit
  return env;
}

void FitAllocatorToAddressLimit() {}

uint32_t DefaultFileMode() { return 0666; }

// ----------------------------------------------------------------- paths

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

char PreferredSeparator() { return '\\'; }

std::string DirectoryPart(const std::string& path) {
  size_t end = path.find_last_of("\\/:");
  if (end == std::string::npos) return std::string();
  std::string dir = path.substr(0, end + 1);
  if (dir.back() == ':') dir += '\\';
  return dir;
}

// ------------------------------------------------------------- encodings
//
// Windows' code page 932 and glibc's CP932 (the Linux build) agree on every
// double-byte character but differ at the edges. These conversions make the
// Windows build behave like the Linux one, so that a file, a name or a
// setting converts the same on both:
//  - bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF standing alone: Windows decodes
//    them (to U+0080 and U+F8F0..U+F8F3), glibc refuses them. Both builds
//    refuse them (messages show them as \xNN).
//  - U+00A2, U+00A3, U+00A5, U+00AC, U+2014, U+2016, U+203E, U+2212 and
//    U+301C: glibc encodes them (as ¢ £ \ ¬ ― ∥ ~ － ～), Windows refuses
//    them without a best-fit mapping. Both builds encode them as glibc does:
//    text typed on Linux, whose input methods give U+301C and U+2212, reaches
//    a table as the same bytes as text typed on Windows.
//  - U+0080 and U+F8F0..U+F8F3: Windows encodes them, glibc refuses them.
//    Both builds refuse them.
// A CP932 file's characters decode to the same code points on both, and the
// tables copy the SIMA file's bytes, so the tables are byte-identical.

namespace {

constexpr UINT kCp932 = 932;

bool IsRefusedSingleByte(unsigned char c) { return c == 0x80 || c == 0xA0 || c >= 0xFD; }

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The CP932 bytes of the characters that glibc encodes and Windows does
// not; 0 for every other character.
unsigned ExtraEncoding(unsigned c) {
  switch (c) {
    case 0x00A2: return 0x8191;
    case 0x00A3: return 0x8192;
    case 0x00A5: return 0x5C;
    case 0x00AC: return 0x81CA;
    case 0x2014: return 0x815C;
    case 0x2016: return 0x8161;
    case 0x203E: return 0x7E;
    case 0x2212: return 0x817C;
    case 0x301C: return 0x8160;
    default: return 0;
  }
}

bool IsRefusedCodePoint(unsigned c) { return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3); }

// The length of the valid UTF-8 sequence at s[i] and its code point, or 0.
size_t Utf8Char(std::string_view s, size_t i, unsigned* cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len;
  unsigned v;
  unsigned min;
  if (c < 0x80) {
    *cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2, v = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, v = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    v = (v << 6) | (t & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return len;
}

}  // namespace

bool SystemCp932ToUtf8(std::string_view in, std::string* out, size_t* consumed) {
  std::wstring wide;
  size_t i = 0;
  bool ok = true;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      wide += static_cast<wchar_t>(c);
      ++i;
      continue;
    }
    size_t len = IsLeadByte(c) ? 2 : 1;
    if ((len == 1 && IsRefusedSingleByte(c)) || i + len > in.size()) {
      ok = false;
      break;
    }
    wchar_t w[2];
    int n = ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, in.data() + i,
                                  static_cast<int>(len), w, 2);
    if (n != 1) {
      ok = false;
      break;
    }
    wide += w[0];
    i += len;
  }
  *out += Narrow(wide);
  *consumed = i;
  return ok;
}

bool SystemUtf8ToCp932(std::string_view in, std::string* out, size_t* consumed) {
  size_t i = 0;
  bool ok = true;
  while (i < in.size()) {
    unsigned cp;
    size_t len = Utf8Char(in, i, &cp);
    if (len == 0 || IsRefusedCodePoint(cp)) {
      ok = false;
      break;
    }
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (unsigned extra = ExtraEncoding(cp); extra != 0) {
      if (extra > 0xFF) out->push_back(static_cast<char>(extra >> 8));
      out->push_back(static_cast<char>(extra & 0xFF));
    } else {
      if (cp > 0xFFFF) {  // no CP932 character lies outside the BMP
        ok = false;
        break;
      }
      wchar_t w = static_cast<wchar_t>(cp);
      char bytes[4];
      BOOL lost = FALSE;
      int n = ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, &w, 1, bytes, sizeof bytes,
                                    nullptr, &lost);
      if (n <= 0 || lost) {
        ok = false;
        break;
      }
      out->append(bytes, static_cast<size_t>(n));
    }
    i += len;
  }
  *consumed = i;
  return ok;
}

// ---------------------------------------------------------------- memory

void* MapBlock(size_t bytes, BlockUse) {
  return ::VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void* GrowBlock(void* block, size_t old_bytes, size_t new_bytes) {
  void* grown = MapBlock(new_bytes);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, old_bytes < new_bytes ? old_bytes : new_bytes);
  ::VirtualFree(block, 0, MEM_RELEASE);
  return grown;
}

void UnmapBlock(void* block, size_t) { ::VirtualFree(block, 0, MEM_RELEASE); }

// ---------------------------------------------------------- interruption

namespace {

// The paths to remove, for the console handler (which runs on a thread of
// its own). A slot is filled before `used` is set and cleared only after
// `used` is reset.
struct CleanupSlot {
  std::atomic<int> used;
  wchar_t path[32768];
};
CleanupSlot g_cleanup[32];
std::atomic<int> g_blocks{0};

BOOL WINAPI RemovePathsOnInterrupt(DWORD) {
  // A replacement that has begun finishes first.
  while (g_blocks.load() > 0) ::Sleep(10);
  for (CleanupSlot& s : g_cleanup) {
    if (s.used.load()) ::DeleteFileW(s.path);
  }
  return FALSE;  // the default handling ends the process
}

}  // namespace

int RegisterCleanupPath(const std::string& path) {
  std::wstring wide;
  if (!WidePath(path, &wide) || wide.size() >= std::size(g_cleanup[0].path)) return -1;
  for (int i = 0; i < static_cast<int>(std::size(g_cleanup)); ++i) {
    int expected = 0;
    if (g_cleanup[i].used.load() == 0) {
      std::memcpy(g_cleanup[i].path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
      if (g_cleanup[i].used.compare_exchange_strong(expected, 1)) return i;
    }
  }
  return -1;
}

void ForgetCleanupPath(int slot) {
  if (slot >= 0 && slot < static_cast<int>(std::size(g_cleanup))) g_cleanup[slot].used = 0;
}

void InstallInterruptCleanup() {
  static std::atomic<bool> installed{false};
  if (!installed.exchange(true)) ::SetConsoleCtrlHandler(RemovePathsOnInterrupt, TRUE);
}

InterruptBlock::InterruptBlock() : saved_{} { g_blocks.fetch_add(1); }

InterruptBlock::~InterruptBlock() { g_blocks.fetch_sub(1); }

// -------------------------------------------------------- user settings

std::string FileNameKey(const std::string& name) {
  std::wstring wide = win32::Widen(name);
  if (wide.empty()) return name;
  // The invariant upper-casing, as the file systems' case tables do it.
  const int length = static_cast<int>(wide.size());
  std::wstring upper(wide.size(), L'\0');
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), length, upper.data(),
                      length, nullptr, nullptr, 0) != length) {
    return name;
  }
  return win32::Narrow(upper);
}

std::string UserConfigDir() {
  std::string dir = Env::Default()->GetEnv("APPDATA");
  // Only a full path: a drive and its root, or a network share.
  bool full = (dir.size() >= 3 && dir[1] == ':' && IsPathSeparator(dir[2])) ||
              (dir.size() >= 2 && IsPathSeparator(dir[0]) && IsPathSeparator(dir[1]));
  if (!full) return std::string();
  while (dir.size() > 3 && IsPathSeparator(dir.back())) dir.pop_back();
  return dir;
}

// ----------------------------------------------------------- the console

bool StderrIsTerminal() {
  DWORD mode;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned ConsoleOutputCodePage() {
  // Without a console (output into a pipe from a program that has none)
  // the system's code page stands for it.
  const UINT console = ::GetConsoleOutputCP();
  return console != 0 ? console : ::GetACP();
}

}  // namespace sima2mif
