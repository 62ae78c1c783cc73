#include "mif/out_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "mif/output_set.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

size_t Entries(const std::string& dir) {
  size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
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

TEST(OutFileTest, ASignalRemovesUnfinishedTemporariesAndTheLock) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallInterruptCleanup();
    {
      OutputSet done(Env::Default(), folder, nullptr);
      done.Add("done.MIF").Put("complete");
      done.Commit();
    }
    OutputSet set(Env::Default(), folder, nullptr);
    OutFile& a = set.Add("done.MIF");
    set.Add("b.MIF");
    a.Put("partial");
    ::raise(SIGTERM);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Entries(dir.path()), 1u);
  EXPECT_EQ(ReadFileBytes(dir.File("done.MIF")), "complete");
}

}  // namespace
}  // namespace sima2mif
