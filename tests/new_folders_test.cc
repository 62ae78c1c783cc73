/*
 * Tests NewFolders, which creates a missing chain of folders and removes those it made unless they
 * are kept. Successes and removals run on real folders below a TempDir. FolderLog sits between
 * NewFolders and the real Env to show the order of the calls and to inject errors. Most checks on
 * removal come after an inner block, because leaving the block destroys the NewFolders and so
 * triggers the clean-up.
 */
#include "core/new_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/env.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// Records the calls that make, sync and remove folders; fails the MakeDir
// or SyncNewFolder of one path when asked to.
class FolderLog : public EnvWrapper {
 public:
  FolderLog() : EnvWrapper(Env::Default()) {}
  int MakeDir(const std::string& p) override {
    // Logged before the outcome is chosen, so a refused call shows up too. An injected failure
    // returns without reaching the real Env, which leaves the disk untouched.
    log.push_back("mkdir " + p);
    return p == fail_mkdir ? CodeOf(ErrorKind::kNoSpace) : EnvWrapper::MakeDir(p);
  }
  int SyncNewFolder(const std::string& p) override {
    log.push_back("sync " + p);
    return p == fail_sync ? CodeOf(ErrorKind::kOther) : EnvWrapper::SyncNewFolder(p);
  }
  int RemoveDir(const std::string& p) override {
    log.push_back("rmdir " + p);
    return EnvWrapper::RemoveDir(p);
  }
  std::vector<std::string> log;
  std::string fail_mkdir;
  std::string fail_sync;
};

bool IsFolder(const std::string& path) {
  FileInfo info;
  // The && keeps info from being read when Stat fails.
  return Env::Default()->Stat(path, true, &info) == 0 && info.kind == FileKind::kDirectory;
}

bool Exists(const std::string& path) {
  FileInfo info;
  return Env::Default()->Stat(path, true, &info) == 0;
}

TEST(NewFoldersTest, MakesTheMissingChainTopDownEachDurableAndRemovesItDeepestFirst) {
  TempDir dir;
  const std::string a = dir.File("a"), b = a + "/表", c = b + "/c";
  // Declared outside the block because the NewFolders destructor still calls it, and the log is
  // read after that.
  FolderLog env;
  {
    NewFolders folders(&env);
    std::string failed;
    // The trailing slash must not reach the calls: the log and created() hold c without it.
    ASSERT_EQ(folders.Create(c + "/", &failed), 0) << failed;
    EXPECT_EQ(env.log, (std::vector<std::string>{"mkdir " + a, "sync " + a, "mkdir " + b,
                                                 "sync " + b, "mkdir " + c, "sync " + c}));
    EXPECT_TRUE(IsFolder(c));
    // Again: nothing to make, nothing new to remember.
    env.log.clear();
    ASSERT_EQ(folders.Create(c, &failed), 0);
    EXPECT_EQ(env.log, std::vector<std::string>{});
    EXPECT_EQ(folders.created(), (std::vector<std::string>{a, b, c}));
  }  // not kept
  EXPECT_EQ(env.log, (std::vector<std::string>{"rmdir " + c, "rmdir " + b, "rmdir " + a}));
  EXPECT_FALSE(Exists(a));
  EXPECT_TRUE(IsFolder(dir.path()));
}

TEST(NewFoldersTest, KeptFoldersStayAndRemovalSparesWhatItDidNotMakeOrWhatIsNotEmpty) {
  TempDir dir;
  {
    NewFolders folders(Env::Default());
    std::string failed;
    ASSERT_EQ(folders.Create(dir.File("kept/x"), &failed), 0);
    folders.Keep();
  }
  EXPECT_TRUE(IsFolder(dir.File("kept/x")));
  {
    // "kept" was there; "kept/y" is made, then another run writes into it.
    NewFolders folders(Env::Default());
    std::string failed;
    ASSERT_EQ(folders.Create(dir.File("kept/y/z"), &failed), 0);
    EXPECT_EQ(folders.created(),
              (std::vector<std::string>{dir.File("kept/y"), dir.File("kept/y/z")}));
    // This file makes kept/y non-empty, so at the end of the block z goes while y has to stay.
    WriteFileBytes(dir.File("kept/y/other.txt"), "another run's");
  }
  EXPECT_FALSE(Exists(dir.File("kept/y/z")));
  EXPECT_TRUE(Exists(dir.File("kept/y/other.txt")));
  EXPECT_TRUE(IsFolder(dir.File("kept/x")));
  // A moved set removes nothing twice and nothing of the other's.
  NewFolders first(Env::Default());
  std::string failed;
  ASSERT_EQ(first.Create(dir.File("moved"), &failed), 0);
  NewFolders second(std::move(first));
  // Reading the moved-from object is intended: its list must be empty, or its destructor would try
  // the same folders again.
  EXPECT_EQ(first.created(), std::vector<std::string>{});
  second.Remove();
  EXPECT_FALSE(Exists(dir.File("moved")));
}

TEST(NewFoldersTest, RefusesAPathThatIsNoFolderAndUndoesAFailureHalfWay) {
  TempDir dir;
  WriteFileBytes(dir.File("file"), "x");
  // In the last case n1 is made and synced, then n2 is really made before its sync fails, so the
  // undo has to cover n2 as well as n1. In the case before it n2 never reaches the disk.
  const struct {
    const char* path;  // in dir
    const char* fail_mkdir;
    const char* fail_sync;
    ErrorKind kind;
    const char* failed;  // in dir
  } cases[] = {
      {"file", "", "", ErrorKind::kNotDirectory, "file"},
      {"file/", "", "", ErrorKind::kNotDirectory, "file"},
      {"file/sub/deeper/", "", "", ErrorKind::kNotDirectory, "file"},
      {"n1/n2/n3", "n1/n2", "", ErrorKind::kNoSpace, "n1/n2"},
      {"n1/n2/n3", "", "n1/n2", ErrorKind::kOther, "n1/n2"},
  };
  for (const auto& c : cases) {
    FolderLog env;
    // FolderLog compares whole paths, hence dir.File; an empty entry leaves the field unset.
    if (*c.fail_mkdir) env.fail_mkdir = dir.File(c.fail_mkdir);
    if (*c.fail_sync) env.fail_sync = dir.File(c.fail_sync);
    {
      // The cases share dir, so an n1 left behind by one would change what the next has to make.
      NewFolders folders(&env);
      std::string failed;
      const int err = folders.Create(dir.File(c.path), &failed);
      EXPECT_EQ(KindOf(err), c.kind) << c.path;
      EXPECT_EQ(failed, dir.File(c.failed)) << c.path;
    }
    // Whatever was made on the way is gone again, and the file stays.
    EXPECT_FALSE(Exists(dir.File("n1"))) << c.path;
    EXPECT_TRUE(Exists(dir.File("file"))) << c.path;
  }
  NewFolders folders(Env::Default());
  try {
    CreateOutputFolder(folders, dir.File("file/x/"));
    ADD_FAILURE() << "no error";
  } catch (const ConvError& e) {
    // The error names the component that blocks the way, not the requested file/x/.
    EXPECT_EQ(e.path(), dir.File("file"));
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(e.message().rfind("出力先のフォルダを開けません: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace sima2mif
