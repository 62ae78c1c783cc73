#include "mif/out_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

size_t Entries(const std::string& dir) {
  size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

TEST(OutFileTest, WritesThroughTheBufferAndAppearsOnlyWhenMoved) {
  TempDir dir;
  std::string big(OutFile::kBufferSize + 123, 'x');
  {
    OutFile f;
    f.Create(dir.path() + "/", dir.File("a.MIF"));
    f.Put("head\r\n");
    char* p = f.Reserve(3);
    p[0] = 'a';
    p[1] = 'b';
    f.Advance(p + 2);
    f.Put(big);
    f.Close();
    EXPECT_FALSE(fs::exists(dir.File("a.MIF")));
    EXPECT_EQ(Entries(dir.path()), 1u);
    f.MoveIntoPlace();
  }
  EXPECT_EQ(ReadFileBytes(dir.File("a.MIF")), "head\r\nab" + big);
  EXPECT_EQ(Entries(dir.path()), 1u);
  {
    OutFile g;
    g.Create(dir.path() + "/", dir.File("b.MIF"));
    g.Put("never moved");
    g.Close();
  }
  EXPECT_EQ(Entries(dir.path()), 1u);
}

TEST(OutFileTest, ASignalRemovesUnfinishedTemporaries) {
  TempDir dir;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallInterruptCleanup();
    OutFile done;
    done.Create(dir.path() + "/", dir.File("done.MIF"));
    done.Put("complete");
    done.Close();
    done.MoveIntoPlace();
    OutFile a, b;
    a.Create(dir.path() + "/", dir.File("a.MIF"));
    b.Create(dir.path() + "/", dir.File("b.MIF"));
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
