// Env::RemoveFiles on POSIX: the names go at once, the old data is freed by
// a process of its own that keeps nothing else of the caller's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// A file of `bytes` whose blocks are allocated (without writing them), so
// that removing it frees them.
void MakeAllocatedFile(const std::string& path, off_t bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0) << path;
  ::close(fd);
}

// Whether some process holds a descriptor of `path` after its removal.
bool SomeoneHoldsRemoved(const std::string& path) {
  std::error_code ec;
  for (const auto& proc : fs::directory_iterator("/proc", ec)) {
    const std::string pid = proc.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fd_ec;
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fd_ec)) {
      std::error_code link_ec;
      if (fs::read_symlink(fd.path(), link_ec).string() == path + " (deleted)") return true;
    }
  }
  return false;
}

TEST(RemoveFilesTest, EveryNameGoesAndEachCodeSaysWhy) {
  for (const off_t large : {off_t{0}, off_t{16} << 20}) {
    SCOPED_TRACE(large ? "a large set (a holder frees the data)" : "a small set (removed here)");
    TempDir dir;
    WriteFileBytes(dir.File("small"), std::string(1000, 's'));
    if (large) MakeAllocatedFile(dir.File("large"), large);
    WriteFileBytes(dir.File("target"), "kept");
    ASSERT_EQ(::symlink(dir.File("target").c_str(), dir.File("link").c_str()), 0);
    WriteFileBytes(dir.File("twice"), "two names");
    ASSERT_EQ(::link(dir.File("twice").c_str(), dir.File("twice2").c_str()), 0);
    fs::create_directory(dir.File("folder"));
    const struct {
      std::string name;
      ErrorKind kind;
    } cases[] = {
        {"small", ErrorKind::kNone},
        {"large", large ? ErrorKind::kNone : ErrorKind::kNotFound},
        {"missing", ErrorKind::kNotFound},
        {"folder", ErrorKind::kIsDirectory},
        {"link", ErrorKind::kNone},
        {"twice", ErrorKind::kNone},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(dir.File(c.name));
    std::vector<int> codes{123};
    Env::Default()->RemoveFiles(paths, &codes);
    ASSERT_EQ(codes.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(KindOf(codes[i]), cases[i].kind) << paths[i];
    // The folder stays; a link's target and a second name keep the data.
    EXPECT_EQ(SnapshotDir(dir.path()), (std::map<std::string, std::string>{
                                           {"folder", "<not a file>"},
                                           {"target", "kept"},
                                           {"twice2", "two names"}}));
  }
}

TEST(RemoveFilesTest, TheHolderKeepsNothingOfTheCallerAndEnds) {
  TempDir dir;
  const std::string big = dir.File("big");
  MakeAllocatedFile(big, off_t{256} << 20);
  WriteFileBytes(dir.File("lock"), "");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    // The caller's output is a pipe, and it holds a lock.
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    int lock = ::open(dir.File("lock").c_str(), O_RDWR | O_CLOEXEC);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) ::_exit(2);
    std::vector<int> codes;
    Env::Default()->RemoveFiles({big}, &codes);
    ::_exit(codes.size() == 1 && codes[0] == 0 ? 0 : 1);
  }
  ::close(out[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(caller, &status, 0), caller);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Once the caller has ended, its output is at its end and its lock free
  // at once, whatever the holder still does.
  pollfd p{out[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 0), 1);
  char c;
  EXPECT_EQ(::read(out[0], &c, 1), 0);
  ::close(out[0]);
  int lock = ::open(dir.File("lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  ::close(lock);
  EXPECT_FALSE(fs::exists(big));
  // And the holder lets the data go.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (SomeoneHoldsRemoved(big) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(SomeoneHoldsRemoved(big));
}

}  // namespace
}  // namespace sima2mif
