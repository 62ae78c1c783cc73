// Paths past MAX_PATH on Windows: the form the wide file APIs are given
// (pure, so checked on every system), and a whole conversion into a folder
// whose path is over 300 characters long, through the platform layer.
#include "platform/win32/long_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/env.h"
#include "run/conversion.h"
#include "tests/test_util.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sima2mif {
namespace {

using win32::FullPath;
using win32::kLongPathFrom;
using win32::SystemPath;

struct PathCase {
  std::wstring path;
  std::wstring cwd;
  std::wstring expected;
};

// How a full path reads to a person looking at a failure.
std::string Show(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

const std::wstring kD(100, L'd');  // a folder name; three make a long path

std::vector<PathCase> FullPathCases() {
  return {
      {L"C:\\a\\b.sim", L"D:\\w", L"C:\\a\\b.sim"},
      {L"C:/a//b/", L"D:\\w", L"C:\\a\\b\\"},
      {L"b\\c.sim", L"C:\\w", L"C:\\w\\b\\c.sim"},
      {L".\\b\\..\\..\\c", L"C:\\w\\sub", L"C:\\w\\c"},
      {L"..\\..\\..\\c", L"C:\\w", L"C:\\c"},  // never above the root
      {L"\\c", L"C:\\w", L"C:\\c"},
      {L"/c/", L"\\\\srv\\share\\w", L"\\\\srv\\share\\c\\"},
      {L"C:c", L"c:\\w", L"c:\\w\\c"},  // the drive's current directory
      {L"D:c", L"C:\\w", L"D:\\c"},     // another drive: its root
      {L"\\\\srv\\share\\a\\..\\..\\b", L"C:\\w", L"\\\\srv\\share\\b"},  // never above the share
      {L"//srv/share/a", L"C:\\w", L"\\\\srv\\share\\a"},
      {L"x", L"\\\\srv\\share\\w", L"\\\\srv\\share\\w\\x"},
      {L"a.\\b..\\c. .", L"C:\\w", L"C:\\w\\a\\b.\\c"},
      {L"d \\", L"C:\\w", L"C:\\w\\d \\"},
      {L"\\\\?\\C:\\a/./b", L"C:\\w", L"\\\\?\\C:\\a/./b"},
      {L"\\\\.\\COM1", L"C:\\w", L"\\\\.\\COM1"},
  };
}

TEST(LongPathTest, FullPathAsTheSystemMakesIt) {
  for (const PathCase& c : FullPathCases()) {
    EXPECT_EQ(Show(FullPath(c.path, c.cwd)), Show(c.expected))
        << Show(c.path) << " in " << Show(c.cwd);
  }
}

TEST(LongPathTest, SystemPathPrefixesLongPathsOnly) {
  const std::wstring at_limit = L"C:\\" + std::wstring(kLongPathFrom - 3, L'x');
  const std::wstring below = at_limit.substr(0, kLongPathFrom - 1);
  const std::wstring deep = L"C:\\" + kD + L"\\" + kD + L"\\" + kD;
  const std::vector<PathCase> cases = {
      // Short paths stay as they were given.
      {L"", L"C:\\w", L""},
      {L"C:\\a\\..\\b.MIF", L"C:\\w", L"C:\\a\\..\\b.MIF"},
      {L"out/b.MIF", L"C:\\w", L"out/b.MIF"},
      {below, L"C:\\w", below},
      // From kLongPathFrom units on: full, then prefixed.
      {at_limit, L"C:\\w", L"\\\\?\\" + at_limit},
      {L"C:/" + kD + L"/./" + kD + L"//x/../" + kD + L"/t.MIF", L"C:\\w",
       L"\\\\?\\C:\\" + kD + L"\\" + kD + L"\\" + kD + L"\\t.MIF"},
      // A short relative path in a deep current directory.
      {L"out\\t.MIF", deep, L"\\\\?\\" + deep + L"\\out\\t.MIF"},
      {L"\\\\srv\\share\\" + kD + L"\\" + kD + L"\\" + kD, L"C:\\w",
       L"\\\\?\\UNC\\srv\\share\\" + kD + L"\\" + kD + L"\\" + kD},
      {L"//srv/share/" + kD + L"/" + kD + L"/" + kD + L"/", L"C:\\w",
       L"\\\\?\\UNC\\srv\\share\\" + kD + L"\\" + kD + L"\\" + kD + L"\\"},
      // A long relative path that comes to a short one is prefixed too.
      {kD + L"\\..\\" + kD + L"\\..\\" + kD + L"\\..\\t.MIF", L"C:\\w", L"\\\\?\\C:\\w\\t.MIF"},
      // Device paths, long or short, as they are.
      {L"\\\\?\\" + deep, L"C:\\w", L"\\\\?\\" + deep},
      {L"\\\\.\\" + deep.substr(0, 2), L"C:\\w", L"\\\\.\\C:"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(Show(SystemPath(c.path, c.cwd)), Show(c.expected))
        << Show(c.path) << " in " << Show(c.cwd);
  }
}

#ifdef _WIN32
// The system's own GetFullPathNameW agrees with FullPath on the cases it
// can be asked (those in the current directory of the process and on its
// drive).
TEST(LongPathTest, FullPathAgreesWithTheSystem) {
  wchar_t cwd[MAX_PATH];
  DWORD n = ::GetCurrentDirectoryW(MAX_PATH, cwd);
  ASSERT_GT(n, 0u);
  const std::wstring here(cwd, n);
  const std::vector<std::wstring> paths = {
      L"b\\c.sim", L".\\b\\..\\..\\c", L"\\c", L"a.\\b..\\c. .", L"d \\", L"x//y/",
      here.substr(0, 2) + L"c", L"C:/a//b/", kD + L"\\" + kD + L"\\" + kD + L"\\..\\t.MIF"};
  for (const std::wstring& p : paths) {
    std::wstring buf(32768, L'\0');
    DWORD got = ::GetFullPathNameW(p.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    ASSERT_GT(got, 0u) << Show(p);
    buf.resize(got);
    EXPECT_EQ(Show(FullPath(p, here)), Show(buf)) << Show(p);
  }
}
#endif

// --- a conversion into a folder whose path is over 300 characters

// The UTF-16 units of a UTF-8 path.
size_t Utf16Length(const std::string& utf8) {
  size_t n = 0;
  for (char ch : utf8) {
    unsigned char b = static_cast<unsigned char>(ch);
    if ((b & 0xC0) != 0x80) ++n;
    if (b >= 0xF0) ++n;  // a surrogate pair
  }
  return n;
}

const char* const kTables[] = {"調査後.MIF", "調査後.MID", "筆界点.MIF",
                               "筆界点.MID", "図根点.MIF", "図根点.MID"};

// The whole file at `path`, read through the platform layer.
std::string EnvRead(const std::string& path) {
  Env* env = Env::Default();
  FileHandle f;
  uint64_t size = 0;
  int err = env->OpenRead(path, &f, &size);
  EXPECT_EQ(err, 0) << path << ": " << SystemReason(err);
  if (err != 0) return "<unreadable>";
  std::string bytes;
  char buf[4096];
  size_t got = 0;
  while (env->Read(f, buf, sizeof buf, &got) == 0 && got > 0) bytes.append(buf, got);
  env->Close(f);
  return bytes;
}

// Writes `bytes` to `path` through the platform layer (a temporary beside
// it, renamed).
void EnvWrite(const std::string& path, const std::string& bytes) {
  Env* env = Env::Default();
  std::string temp;
  FileHandle f;
  int err = env->CreateTemp(path + ".tmp", DefaultFileMode(), &temp, &f);
  ASSERT_EQ(err, 0) << SystemReason(err);
  EXPECT_EQ(env->Write(f, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(env->Close(f), 0);
  err = env->Rename(temp, path);
  ASSERT_EQ(err, 0) << SystemReason(err);
}

std::vector<std::string> SortedNames(const std::string& dir) {
  std::vector<std::string> names;
  int err = Env::Default()->ListDir(dir, &names);
  EXPECT_EQ(err, 0) << dir << ": " << SystemReason(err);
  std::sort(names.begin(), names.end());
  return names;
}

// Removes `dir` and all in it through the platform layer.
void EnvRemoveTree(const std::string& dir) {
  Env* env = Env::Default();
  std::vector<std::string> names;
  ASSERT_EQ(env->ListDir(dir, &names), 0) << dir;
  for (const std::string& name : names) {
    std::string path = dir + PreferredSeparator() + name;
    FileInfo info;
    ASSERT_EQ(env->Stat(path, false, &info), 0) << path;
    if (info.kind == FileKind::kDirectory) {
      EnvRemoveTree(path);
    } else {
      ASSERT_EQ(env->Remove(path), 0) << path;
    }
  }
  int err = env->RemoveDir(dir);
  ASSERT_EQ(err, 0) << dir << ": " << SystemReason(err);
}

// The six tables, the report and the input of a conversion of the sample
// file, read back from `dir`.
std::vector<std::string> ConvertSample(const std::string& dir, RecordingUi* ui) {
  SurveyStores stores;
  ConversionContext ctx{stores, *ui, Env::Default(), dir + "/bin/sima2mif",
                        "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0"};
  const std::string input = dir + PreferredSeparator() + "地番.sim";
  EnvWrite(input, ReadFileBytes(SIMA2MIF_SOURCE_DIR "/examples/sample.sim"));
  RunConversion(ctx, input, dir + PreferredSeparator() + "result.mif", "調査後", "筆界点",
                "図根点");
  std::vector<std::string> tables;
  for (const char* table : kTables) tables.push_back(EnvRead(dir + PreferredSeparator() + table));
  return tables;
}

TEST(LongPathTest, ConvertsIntoAFolderPastMaxPath) {
  TempDir tmp;
  // The folders, made one by one: 表 and ソ end in byte 0x5C in Shift_JIS.
  std::string deep = tmp.File("深い");
  const std::string top = deep;
  ASSERT_EQ(Env::Default()->MakeDir(deep), 0);
  for (int i = 0; Utf16Length(deep) <= 300; ++i) {
    deep += PreferredSeparator() + std::string("測量成果表ソ_") + std::to_string(i) + "_" +
            std::string(40, 'f');
    int err = Env::Default()->MakeDir(deep);
    ASSERT_EQ(err, 0) << deep << ": " << SystemReason(err);
  }
  ASSERT_GT(Utf16Length(deep), 300u);

  RecordingUi short_ui, long_ui;
  const std::vector<std::string> expected = ConvertSample(tmp.path(), &short_ui);
  const std::vector<std::string> got = ConvertSample(deep, &long_ui);
  EXPECT_EQ(long_ui.errors, std::vector<std::string>{});
  EXPECT_EQ(long_ui.messages, std::vector<std::string>{"変換終了"});
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FALSE(expected[i].empty()) << kTables[i];
    EXPECT_EQ(got[i], expected[i]) << kTables[i];
  }
  // The same files beside them, nothing left over.
  std::vector<std::string> short_names = SortedNames(tmp.path());
  short_names.erase(std::find(short_names.begin(), short_names.end(), "深い"));
  EXPECT_EQ(SortedNames(deep), short_names);

  EnvRemoveTree(top);
  FileInfo info;
  EXPECT_EQ(KindOf(Env::Default()->Stat(top, false, &info)), ErrorKind::kNotFound);
}

}  // namespace
}  // namespace sima2mif
