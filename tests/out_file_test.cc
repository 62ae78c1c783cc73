#include "mif/out_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mif/output_set.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

// The folder's entries but the output set's record of its members.
size_t Entries(const std::string& dir) {
  size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) {
    if (it->path().filename() != ".sima2mif.set") ++n;
  }
  return n;
}

TEST(OutFileTest, WritesThroughTheBufferAndAppearsOnlyWhenCommitted) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  std::string big(OutFile::kBufferSize + 123, 'x');
  {
    OutputSet set(Env::Default(), folder, nullptr);
    OutFile& f = set.Add("a.MIF");
    f.Put("head\r\n");
    char* p = f.Reserve(3);
    p[0] = 'a';
    p[1] = 'b';
    // Advance takes the end of what was filled, not the end of the room: 2 of the 3 reserved bytes
    // count, giving "ab".
    f.Advance(p + 2);
    f.Put(big);
    f.Close();
    EXPECT_FALSE(fs::exists(dir.File("a.MIF")));
    EXPECT_EQ(Entries(dir.path()), 2u);  // the temporary and the lock
    set.Commit();
  }
  EXPECT_EQ(ReadFileBytes(dir.File("a.MIF")), "head\r\nab" + big);
  EXPECT_EQ(Entries(dir.path()), 1u);
  {
    OutputSet set(Env::Default(), folder, nullptr);
    OutFile& g = set.Add("a.MIF");
    g.Put("never committed");
    g.Close();
  }
  EXPECT_EQ(Entries(dir.path()), 1u);
  EXPECT_EQ(ReadFileBytes(dir.File("a.MIF")), "head\r\nab" + big);
}

// Records, in order, the bytes written, the write-backs started and the
// syncs of the files it creates.
class WritebackEnv : public EnvWrapper {
 public:
  WritebackEnv() : EnvWrapper(Env::Default()) {}
  struct Event {
    char what;  // 'w' write, 'b' write-back started, 'S' sync started, 's' synced
    uint64_t offset;
    uint64_t length;
  };
  std::vector<Event> events;

  int Write(FileHandle f, const char* d, size_t n) override {
    events.push_back({'w', written_, n});
    written_ += n;
    return EnvWrapper::Write(f, d, n);
  }
  int StartWriteback(FileHandle f, uint64_t o, uint64_t n) override {
    events.push_back({'b', o, n});
    return EnvWrapper::StartWriteback(f, o, n);
  }
  int Sync(FileHandle f) override {
    // Logged like FinishSync, so a Close that waited for its sync in either way would be noticed.
    events.push_back({'s', 0, 0});
    return EnvWrapper::Sync(f);
  }
  void StartSync(FileHandle f) override {
    events.push_back({'S', 0, 0});
    EnvWrapper::StartSync(f);
  }
  int FinishSync(FileHandle f) override {
    events.push_back({'s', 0, 0});
    return EnvWrapper::FinishSync(f);
  }

 private:
  uint64_t written_ = 0;  // one file at a time
};

TEST(OutFileTest, TheDataGoesToTheDiskWhileTheFileIsWritten) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  const uint64_t total = 3 * OutFile::kWritebackStep + 12345;
  const std::string chunk(100000, 'x');
  WritebackEnv env;
  {
    OutputSet set(&env, folder, nullptr);
    OutFile& f = set.Add("a.MIF");
    for (uint64_t put = 0; put < total; put += chunk.size()) {
      f.Put(std::string_view(chunk).substr(0, std::min<uint64_t>(chunk.size(), total - put)));
    }
    // Three steps of the file were sent on while it was written, each
    // once the bytes were written, the first long before the end.
    uint64_t sent = 0, written = 0, written_at_first = 0;
    for (const auto& e : env.events) {
      if (e.what == 'w') written += e.length;
      if (e.what != 'b') continue;
      EXPECT_EQ(e.offset, sent);
      EXPECT_LE(e.offset + e.length, written);
      if (sent == 0) written_at_first = written;
      sent += e.length;
    }
    EXPECT_EQ(sent, 3 * OutFile::kWritebackStep);
    EXPECT_LE(written_at_first, OutFile::kWritebackStep + OutFile::kBufferSize);
    // Closing writes the rest and starts the sync without waiting for it;
    // the commit waits for it before anything else.
    env.events.clear();
    f.Close();
    ASSERT_FALSE(env.events.empty());
    EXPECT_EQ(env.events.back().what, 'S');
    for (const auto& e : env.events) EXPECT_NE(e.what, 's');
    // The commit writes the set's record of its members (and starts its
    // sync), then waits for the syncs before anything else.
    env.events.clear();
    set.Commit();
    ASSERT_FALSE(env.events.empty());
    size_t k = 0;
    while (k < env.events.size() && env.events[k].what != 's') {
      EXPECT_TRUE(env.events[k].what == 'w' || env.events[k].what == 'S') << env.events[k].what;
      ++k;
    }
    ASSERT_LT(k + 1, env.events.size());
    EXPECT_EQ(env.events[k + 1].what, 's');
  }
  EXPECT_EQ(ReadFileBytes(dir.File("a.MIF")).size(), total);
}

TEST(OutFileTest, ASignalRemovesUnfinishedTemporariesAndTheLock) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Called in the child only, so the test process keeps its own signal handling.
    InstallInterruptCleanup();
    {
      OutputSet done(Env::Default(), folder, nullptr);
      // No Close before the Commit: the file must still come out whole.
      done.Add("done.MIF").Put("complete");
      done.Commit();
    }
    OutputSet set(Env::Default(), folder, nullptr);
    OutFile& a = set.Add("done.MIF");
    set.Add("b.MIF");
    // The signal ends the child before the destructor of set can run, so the temporaries and the
    // lock are left to the cleanup installed above.
    a.Put("partial");
    ::raise(SIGTERM);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The cleanup must not swallow the signal: the parent has to see death by SIGTERM, not an exit
  // code.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Entries(dir.path()), 1u);
  EXPECT_EQ(ReadFileBytes(dir.File("done.MIF")), "complete");
}

}  // namespace
}  // namespace sima2mif
