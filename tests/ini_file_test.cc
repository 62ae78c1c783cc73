/*
 * Tests looking up and setting keys in INI text held in memory, then loading and saving such text
 * on disk. IniGet and IniSet work on whole strings, with Japanese names and values passed as
 * Shift_JIS bytes, while IniReadFile and IniWriteFile go through the default Env. The string tests
 * need no files. The file tests each get a fresh temporary folder from the fixture and change
 * modes or links in it to see what a save keeps and when it is refused.
 */
#include "ui/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/errors.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// One lookup: `text` is the whole INI content, and `what` is printed when the result differs from
// `expected`.
struct GetCase {
  const char* what;
  std::string text;
  std::string section;
  std::string key;
  std::string expected;
};

TEST(IniGetTest, FindsValuesTheWayWindowsDoes) {
  const std::string s = Sjis("変換後");
  const std::string k = Sjis("ファイル名");
  const GetCase cases[] = {
      {"plain", "[" + s + "]\r\n" + k + "=a.mif\r\n", s, k, "a.mif"},
      {"blanks around = and value", "[" + s + "]\r\n  " + k + " \t=  a b.mif \t\r\n", s, k,
       "a b.mif"},
      {"blanks inside brackets", "[ " + s + " ]\r\n" + k + "=x\r\n", s, k, "x"},
      {"ascii case differs", "[Paths]\r\nInName=x\r\n", "PATHS", "inname", "x"},
      {"double quotes removed", "[a]\r\nk=\" x \"\r\n", "a", "k", " x "},
      {"single quotes removed", "[a]\r\nk='x'\r\n", "a", "k", "x"},
      {"unmatched quote kept", "[a]\r\nk=\"x\r\n", "a", "k", "\"x"},
      {"empty value is not the default", "[a]\r\nk=\r\n", "a", "k", ""},
      {"missing key", "[a]\r\nj=1\r\n", "a", "k", "DEF"},
      {"missing section", "[b]\r\nk=1\r\n", "a", "k", "DEF"},
      {"key of another section", "[b]\r\nk=1\r\n[a]\r\nj=2\r\n", "a", "k", "DEF"},
      {"key before any section", "k=1\r\n[a]\r\n", "a", "k", "DEF"},
      {"first section and first key win", "[a]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "a", "k", "1"},
      {"first '=' splits", "[a]\r\nk=x=y\r\n", "a", "k", "x=y"},
      {"comment line is no key", "[a]\r\n;k=1\r\n", "a", "k", "DEF"},
      {"LF-only and CR-only line ends", "[a]\nj=1\rk=2\n", "a", "k", "2"},
      {"no line end at the end", "[a]\r\nk=2", "a", "k", "2"},
      // The trail byte of ア (0x83 0x41) is 'A', that of ヂ (0x83 0x61) 'a':
      // folding bytes blindly would make them one name.
      {"trail bytes are not case-folded", "[a]\r\n" + Sjis("ヂ") + "=1\r\n", "a", Sjis("ア"),
       "DEF"},
      // ゾ is 0x83 0x5D: its trail byte is ']', which must not close a header.
      {"']' as a trail byte", "[" + Sjis("ゾ") + "\r\nk=1\r\n[a]\r\nk=2\r\n", "a", "k", "2"},
      {"section whose name ends in ゾ", "[" + Sjis("ゾ") + "]\r\nk=1\r\n", Sjis("ゾ"), "k", "1"},
  };
  for (const GetCase& c : cases) {
    // The fallback "DEF" occurs in none of the texts, so a key that is missing can be told from
    // one whose value is empty.
    EXPECT_EQ(IniGet(c.text, c.section, c.key, "DEF"), c.expected) << c.what;
  }
}

TEST(IniSetTest, ChangesOnlyTheValueOfTheKeyLine) {
  const std::string before =
      "; settings of sima2mif\r\n"
      "[Other]\r\n"
      "FileName=keep me\r\n"
      "\r\n"
      "[PATHS]  \r\n"
      "  FileName\t =  old value   \r\n"
      "x=1\n"
      "; trailing comment\r\n"
      "\r\n"
      "[Last]\r\n"
      "y=2";
  std::string text = before;
  // The lower-case names must match [PATHS] and FileName, yet both keep their spelling. Blanks
  // before the old value stay and those after it go, while the same key under [Other], the lone LF
  // and the missing last line end are left alone.
  IniSet(&text, "paths", "filename", "new");
  EXPECT_EQ(text,
            "; settings of sima2mif\r\n"
            "[Other]\r\n"
            "FileName=keep me\r\n"
            "\r\n"
            "[PATHS]  \r\n"
            "  FileName\t =  new\r\n"
            "x=1\n"
            "; trailing comment\r\n"
            "\r\n"
            "[Last]\r\n"
            "y=2");
}

TEST(IniSetTest, AddsMissingKeysAndSections) {
  std::string text =
      "[a]\r\n"
      "k=1\r\n"
      "; about b\r\n"
      "\r\n"
      "[b]\r\n"
      "j=2";
  // A new key goes right after the last key line of its section, so the comment and blank line
  // leading up to [b] stay next to [b].
  IniSet(&text, "a", "new", "v");
  // The last line, "j=2", has no line end; it must get one first, or the new key would run into
  // its value.
  IniSet(&text, "b", "other", "w");
  IniSet(&text, "c", "z", "");
  EXPECT_EQ(text,
            "[a]\r\n"
            "k=1\r\n"
            "new=v\r\n"
            "; about b\r\n"
            "\r\n"
            "[b]\r\n"
            "j=2\r\n"
            "other=w\r\n"
            "[c]\r\n"
            "z=\r\n");

  std::string empty;
  IniSet(&empty, "s", "k", "v");
  EXPECT_EQ(empty, "[s]\r\nk=v\r\n");

  // A header without a line end is still found as the section, so no second [s] is added.
  std::string header_only = "[s]";
  IniSet(&header_only, "s", "k", "v");
  EXPECT_EQ(header_only, "[s]\r\nk=v\r\n");
}

// IniGet strips outer blanks and one pair of quotes, so a value such as " lead" or 'q' written
// bare would come back changed. Each value is set once over an old one and once in empty text,
// covering both ways of writing the line.
TEST(IniSetTest, EveryValueComesBackUnchanged) {
  const std::string values[] = {"",  "plain", " lead", "trail ", "\"quoted\"", "'q'",
                                "\"", "a=b",   Sjis("表示ソ"), "x\"y\""};
  for (const std::string& v : values) {
    std::string text = "[s]\r\nk=old\r\n";
    IniSet(&text, "s", "k", v);
    EXPECT_EQ(IniGet(text, "s", "k", "DEF"), v) << text;
    std::string fresh;
    IniSet(&fresh, "s", "k", v);
    EXPECT_EQ(IniGet(fresh, "s", "k", "DEF"), v) << fresh;
  }
}

class IniFileTest : public ::testing::Test {
 protected:
  // Runs before `dir` is destroyed. Removing a file needs write permission on its folder, not on
  // the file, so restoring the folder's mode is enough.
  void TearDown() override {
    // Let TempDir remove whatever the test made read-only.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
  TempDir dir;
};

TEST_F(IniFileTest, ReadsMissingFileAsEmptyAndFolderAsError) {
  // Starts non-empty to show that a missing file clears the text as well as counting as success.
  std::string text = "junk";
  int err = 0;
  EXPECT_TRUE(IniReadFile(Env::Default(), dir.File("none.ini"), &text, &err));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(IniReadFile(Env::Default(), dir.path(), &text, &err));
  EXPECT_EQ(err, EISDIR);
}

TEST_F(IniFileTest, CreatesAndReplacesKeepingPermissions) {
  const std::string path = dir.File("a.ini");
  IniWriteFile(Env::Default(), path, "[s]\r\nk=1\r\n");
  EXPECT_EQ(ReadFileBytes(path), "[s]\r\nk=1\r\n");
  // Set after the first save, so the second one has to carry over a mode it did not choose itself.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  IniWriteFile(Env::Default(), path, "[s]\r\nk=2\r\n");
  EXPECT_EQ(ReadFileBytes(path), "[s]\r\nk=2\r\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(IniFileTest, WritesThroughASymbolicLink) {
  const std::string real = dir.File("real.ini");
  const std::string link = dir.File("link.ini");
  WriteFileBytes(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  IniWriteFile(Env::Default(), link, "new");
  EXPECT_EQ(ReadFileBytes(real), "new");
  struct stat st;
  // lstat looks at the link itself. A save that renamed a new file over the link's name would
  // leave a regular file here and "old" in the real one.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(IniFileTest, ReadOnlyFileIsReportedAndKept) {
  const std::string path = dir.File("ro.ini");
  WriteFileBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  try {
    IniWriteFile(Env::Default(), path, "new");
    // FAIL returns from the test, so the check of the kept content below runs only after an error
    // was thrown.
    FAIL() << "no error";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    EXPECT_NE(e.message().find("アクセスが拒否されました"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFileBytes(path), "old");
}

TEST_F(IniFileTest, ReadOnlyFolderRefusesANewFileButNotAWritableOne) {
  const std::string existing = dir.File("old.ini");
  WriteFileBytes(existing, "a longer old text");
  // Without write permission on the folder no entry can be created or renamed in it, but a file
  // already there can still be written in place.
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  EXPECT_THROW(IniWriteFile(Env::Default(), dir.File("new.ini"), "x"), ConvError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.ini")));
  // Shorter than the old text on purpose: overwriting without truncating would leave "shortger old
  // text".
  IniWriteFile(Env::Default(), existing, "short");
  EXPECT_EQ(ReadFileBytes(existing), "short");
}

TEST_F(IniFileTest, FolderInPlaceOfTheFileIsAnError) {
  const std::string path = dir.File("sub");
  std::filesystem::create_directory(path);
  EXPECT_THROW(IniWriteFile(Env::Default(), path, "x"), ConvError);
  // A missing parent folder is an error too; it is not created on the way.
  EXPECT_THROW(IniWriteFile(Env::Default(), dir.File("missing/x.ini"), "x"), ConvError);
}

}  // namespace
}  // namespace sima2mif
