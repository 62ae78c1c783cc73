// Env::ReadFileToString and File: whole files and their beginnings, and
// every failure closing what it opened.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/env.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// Counts the open handles; fails the read at call `fail_read` (1-based)
// or throws std::bad_alloc from it, and can make Close report a failure.
class CountingEnv : public EnvWrapper {
 public:
  CountingEnv() : EnvWrapper(Env::Default()) {}

  int open = 0;
  long reads = 0;
  long fail_read = 0;
  bool throw_instead = false;
  int close_code = 0;
  size_t chunk = 0;  // at most this many bytes a Read; 0: as asked

  int OpenRead(const std::string& p, FileHandle* f, uint64_t* s) override {
    const int err = EnvWrapper::OpenRead(p, f, s);
    if (err == 0) ++open;
    return err;
  }
  int Read(FileHandle f, char* b, size_t n, size_t* g) override {
    if (++reads == fail_read) {
      if (throw_instead) throw std::bad_alloc();
      return CodeOf(ErrorKind::kOther);
    }
    return EnvWrapper::Read(f, b, chunk != 0 && n > chunk ? chunk : n, g);
  }
  int Close(FileHandle f) override {
    --open;
    const int err = EnvWrapper::Close(f);
    return close_code != 0 ? close_code : err;
  }
};

class ReadFileTest : public ::testing::Test {
 protected:
  ReadFileTest() {
    for (int i = 0; i < 70000; ++i) text += static_cast<char>('a' + i % 26);
    WriteFileBytes(dir.File("f"), text);
    WriteFileBytes(dir.File("empty"), "");
  }
  TempDir dir;
  std::string text;  // more than one step of 64 KiB
  CountingEnv env;
};

TEST_F(ReadFileTest, ReadsTheWholeFileOrItsBeginning) {
  std::string data = "old";
  ASSERT_EQ(env.ReadFileToString(dir.File("f"), &data), 0);
  EXPECT_EQ(data, text);
  ASSERT_EQ(env.ReadFileToString(dir.File("f"), &data, 10), 0);
  EXPECT_EQ(data, text.substr(0, 10));
  ASSERT_EQ(env.ReadFileToString(dir.File("f"), &data, text.size() + 5), 0);
  EXPECT_EQ(data, text);
  ASSERT_EQ(env.ReadFileToString(dir.File("empty"), &data), 0);
  EXPECT_EQ(data, "");
  // Short reads are read on to the end.
  env.chunk = 1000;
  ASSERT_EQ(env.ReadFileToString(dir.File("f"), &data), 0);
  EXPECT_EQ(data, text);
  EXPECT_EQ(env.open, 0);
}

TEST_F(ReadFileTest, FailuresAreTheSystemsCodesAndCloseTheFile) {
  std::string data = "old";
  bool opened = true;
  EXPECT_EQ(KindOf(env.ReadFileToString(dir.File("missing"), &data, SIZE_MAX, &opened)),
            ErrorKind::kNotFound);
  EXPECT_EQ(data, "");
  EXPECT_FALSE(opened);
  EXPECT_EQ(KindOf(env.ReadFileToString(dir.path(), &data)), ErrorKind::kIsDirectory);
  EXPECT_EQ(KindOf(env.ReadFileToString("", &data)), ErrorKind::kNotFound);

  // A read that fails at either call (the file, then its end), or throws
  // there, or a close that reports a failure: the code, and no handle
  // left open.
  for (long k = 1; k <= 2; ++k) {
    env.reads = 0;
    env.fail_read = k;
    EXPECT_EQ(KindOf(env.ReadFileToString(dir.File("f"), &data, SIZE_MAX, &opened)),
              ErrorKind::kOther) << k;
    EXPECT_TRUE(opened) << k;
    EXPECT_EQ(env.open, 0) << k;
    env.reads = 0;
    env.throw_instead = true;
    EXPECT_THROW(env.ReadFileToString(dir.File("f"), &data), std::bad_alloc) << k;
    EXPECT_EQ(env.open, 0) << k;
    env.throw_instead = false;
  }
  env.fail_read = 0;
  env.close_code = CodeOf(ErrorKind::kNoSpace);
  EXPECT_EQ(KindOf(env.ReadFileToString(dir.File("f"), &data)), ErrorKind::kNoSpace);
  EXPECT_EQ(env.open, 0);
}

TEST_F(ReadFileTest, AFileClosesOnceWhenItGoesOrWhenClosed) {
  FileHandle h = kNoFile;
  uint64_t size = 0;
  ASSERT_EQ(env.OpenRead(dir.File("f"), &h, &size), 0);
  {
    File a(&env, h);
    File b = std::move(a);
    EXPECT_FALSE(a.is_open());
    EXPECT_TRUE(b.is_open());
    EXPECT_EQ(env.open, 1);
  }
  EXPECT_EQ(env.open, 0);

  ASSERT_EQ(env.OpenRead(dir.File("f"), &h, &size), 0);
  File c(&env, h);
  env.close_code = CodeOf(ErrorKind::kNoSpace);
  EXPECT_EQ(KindOf(c.Close()), ErrorKind::kNoSpace);
  EXPECT_EQ(c.Close(), 0);  // closed already
  EXPECT_EQ(env.open, 0);

  ASSERT_EQ(env.OpenRead(dir.File("f"), &h, &size), 0);
  File d(&env, h);
  const FileHandle released = d.Release();
  EXPECT_EQ(env.open, 1);
  env.close_code = 0;
  EXPECT_EQ(env.Close(released), 0);
}

}  // namespace
}  // namespace sima2mif
