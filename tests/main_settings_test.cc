/*
 * Exercises the reading and writing of the settings file on real files in a temporary directory,
 * comparing the exact bytes written and then the fields read back. A key can be written even when
 * empty, written only once it has a value, or overwritten in place, and the tests tell these apart
 * by starting from a missing file, a hand-written one or one holding five keys. The table-driven
 * tests share a read, change, write, read again cycle, so each row checks both the text left on
 * disk and the settings it yields.
 */
#include "ui/main_settings.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "tests/test_util.h"
#include "ui/ini_file.h"

namespace sima2mif {
namespace {

TEST(MainSettingsTest, DefaultsWithoutAFile) {
  TempDir dir;
  MainSettings s;
  // Filled in beforehand so the test can tell a field reset by the read from one merely left
  // alone. A missing file still counts as a successful read.
  s.in_name = "junk";
  s.compute_area = s.write_elevation = true;
  int err = 0;
  ASSERT_TRUE(ReadMainSettings(Env::Default(), dir.File("sima2mif.ini"), &s, &err));
  EXPECT_EQ(s.in_name, "");
  EXPECT_EQ(s.out_name, "");
  EXPECT_EQ(s.fude_name, Sjis("調査後"));
  EXPECT_EQ(s.ften_name, Sjis("筆界点"));
  EXPECT_EQ(s.zten_name, Sjis("図根点"));
  EXPECT_FALSE(s.compute_area);
  EXPECT_FALSE(s.write_elevation);
}

TEST(MainSettingsTest, FreshFileHoldsTheFiveKeysInOrder) {
  TempDir dir;
  const std::string path = dir.File("sima2mif.ini");
  MainSettings s = DefaultMainSettings();
  // The coordinate system and the check boxes keep their defaults here, which is why no line for
  // them appears in the expected text.
  s.in_name = Sjis("/data/入力.sim");
  s.out_name = Sjis("/data/out/x.mif");
  s.fude_name = Sjis("筆");
  s.ften_name = "B";
  s.zten_name = "";
  WriteMainSettings(Env::Default(), path, s);
  // ファイル名 occurs in both sections, so the section alone decides whether it is the input or the
  // output name. Lines end in CRLF and the text is CP932.
  EXPECT_EQ(ReadFileBytes(path), Sjis("[変換前]\r\n"
                                      "ファイル名=/data/入力.sim\r\n"
                                      "[変換後]\r\n"
                                      "ファイル名=/data/out/x.mif\r\n"
                                      "筆界テーブル名=筆\r\n"
                                      "筆界点テーブル名=B\r\n"
                                      "図根点テーブル名=\r\n"));
  MainSettings back;
  int err = 0;
  ASSERT_TRUE(ReadMainSettings(Env::Default(), path, &back, &err));
  EXPECT_EQ(back.in_name, s.in_name);
  EXPECT_EQ(back.out_name, s.out_name);
  EXPECT_EQ(back.fude_name, s.fude_name);
  EXPECT_EQ(back.ften_name, s.ften_name);
  EXPECT_EQ(back.zten_name, "");  // written empty: not the default
}

TEST(MainSettingsTest, HandWrittenFileKeepsItsOtherLines) {
  TempDir dir;
  const std::string path = dir.File("sima2mif.ini");
  const std::string before = Sjis(
      "; 手で書いた設定\r\n"
      "[変換後]\r\n"
      "  ファイル名 = C:\\old\\out.mif  \r\n"
      "独自キー=そのまま\r\n"
      "\r\n"
      "[Window]\r\n"
      "Left=196\r\n");
  WriteFileBytes(path, before);
  MainSettings s = DefaultMainSettings();
  s.in_name = "/in.sim";
  s.out_name = "/out/";
  WriteMainSettings(Env::Default(), path, s);
  // A key already present keeps its line, indentation and the blanks around its equals sign; only
  // the value changes, and the blanks after the old value go. Missing keys join the end of their
  // section, ahead of the blank line that closes it, and a missing section goes to the end of the
  // file.
  EXPECT_EQ(ReadFileBytes(path), Sjis("; 手で書いた設定\r\n"
                                      "[変換後]\r\n"
                                      "  ファイル名 = /out/\r\n"
                                      "独自キー=そのまま\r\n"
                                      "筆界テーブル名=調査後\r\n"
                                      "筆界点テーブル名=筆界点\r\n"
                                      "図根点テーブル名=図根点\r\n"
                                      "\r\n"
                                      "[Window]\r\n"
                                      "Left=196\r\n"
                                      "[変換前]\r\n"
                                      "ファイル名=/in.sim\r\n"));
}

TEST(MainSettingsTest, TheCoordinateSystemKeyIsWrittenOnceItHasAValue) {
  TempDir dir;
  const std::string path = dir.File("sima2mif.ini");
  const std::string five = Sjis("[変換後]\r\n筆界テーブル名=調査後\r\n");
  WriteFileBytes(path, five);
  WriteCoordChoice(Env::Default(), path, "");  // absent and empty: nothing to write
  EXPECT_EQ(ReadFileBytes(path), five);
  // Adds its own key and nothing else: the other keys missing from this file stay missing. The
  // value holds commas and a blank, which must survive the round trip.
  WriteCoordChoice(Env::Default(), path, Sjis("第IX系,8, 152"));
  EXPECT_EQ(ReadFileBytes(path), five + Sjis("座標系=第IX系,8, 152\r\n"));
  MainSettings s;
  int err = 0;
  ASSERT_TRUE(ReadMainSettings(Env::Default(), path, &s, &err));
  EXPECT_EQ(s.coord_entry, Sjis("第IX系,8, 152"));
  EXPECT_EQ(s.fude_name, Sjis("調査後"));
  s.coord_entry.clear();  // present: emptied, not left behind
  WriteMainSettings(Env::Default(), path, s);
  // Searched for rather than compared whole, because the full write also adds the keys this file
  // lacked. The line breaks on both sides prove that nothing follows the equals sign.
  EXPECT_NE(ReadFileBytes(path).find(Sjis("\r\n座標系=\r\n")), std::string::npos);
}

// A settings file holding the five keys a first run writes.
std::string FiveKeys() {
  // The text ends inside [変換後] with no blank line after it, so a key added to that section lands
  // at the very end and callers can expect this text plus the new line.
  return Sjis(
      "[変換前]\r\n"
      "ファイル名=/in.sim\r\n"
      "[変換後]\r\n"
      "ファイル名=/out/\r\n"
      "筆界テーブル名=調査後\r\n"
      "筆界点テーブル名=筆界点\r\n"
      "図根点テーブル名=図根点\r\n");
}

// Reads a settings file of the text `before`, lets `change` set fields,
// writes it back; *after is then the file's text and *back what reading
// it again gives.
template <typename Change>
void Rewrite(const std::string& before, Change change, std::string* after, MainSettings* back) {
  TempDir dir;
  const std::string path = dir.File("sima2mif.ini");
  WriteFileBytes(path, before);
  MainSettings s;
  int err = 0;
  ASSERT_TRUE(ReadMainSettings(Env::Default(), path, &s, &err));
  // Applied to the settings just read, so fields it doesn't touch are written back as they were
  // found.
  change(s);
  WriteMainSettings(Env::Default(), path, s);
  *after = ReadFileBytes(path);
  ASSERT_TRUE(ReadMainSettings(Env::Default(), path, back, &err));
}

TEST(MainSettingsTest, TheCheckBoxKeysAreWrittenOnceABoxIsChecked) {
  const std::string five = FiveKeys();
  // False is written only over a key that exists. Leaving an old 1 in place would check the box
  // again at the next read, while adding a 0 to a file without the key would change it for no
  // reason.
  const struct {
    const char* name;
    std::string before;  // the file's text
    bool area, elev;     // the boxes as written
    std::string after;   // the file's text afterwards
  } cases[] = {
      {"five keys, both unchecked: unchanged", five, false, false, five},
      {"area checked", five, true, false, five + Sjis("地積を計算する=1\r\n")},
      {"elevation checked", five, false, true, five + Sjis("標高を書き込む=1\r\n")},
      {"both checked, in order", five, true, true,
       five + Sjis("地積を計算する=1\r\n標高を書き込む=1\r\n")},
      {"present, now unchecked: 0, not left behind",
       five + Sjis("地積を計算する=1\r\n標高を書き込む=1\r\n"), false, false,
       five + Sjis("地積を計算する=0\r\n標高を書き込む=0\r\n")},
      {"one present unchecked, the other absent", five + Sjis("標高を書き込む=1\r\n"), false,
       false, five + Sjis("標高を書き込む=0\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string after;
    MainSettings back;
    // A failed ASSERT inside the helper returns from the helper only; this wrapper ends the test
    // too, before empty results are compared.
    ASSERT_NO_FATAL_FAILURE(Rewrite(
        c.before,
        [&](MainSettings& s) {
          s.compute_area = c.area;
          s.write_elevation = c.elev;
        },
        &after, &back));
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(back.compute_area, c.area);
    EXPECT_EQ(back.write_elevation, c.elev);
    // The last key before the added lines, still read whole.
    EXPECT_EQ(back.zten_name, Sjis("図根点"));
  }
}

TEST(MainSettingsTest, TheControlFileAndTheFitAreWrittenOnceChosen) {
  const std::string five = FiveKeys();
  // Same rule for a text value and a flag: when absent they are added only if set, when present
  // they become empty and 0.
  const struct {
    const char* name;
    std::string before;
    std::string file;  // CP932
    bool affine;
    std::string after;
  } cases[] = {
      {"none chosen: unchanged", five, "", false, five},
      {"a file", five, Sjis("/k/基準点.csv"), false, five + Sjis("基準点ファイル=/k/基準点.csv\r\n")},
      {"affine", five, "", true, five + Sjis("アフィン変換=1\r\n")},
      {"both, in order", five, "/k.csv", true,
       five + Sjis("基準点ファイル=/k.csv\r\nアフィン変換=1\r\n")},
      {"present, now none: emptied, not left behind",
       five + Sjis("基準点ファイル=/k.csv\r\nアフィン変換=1\r\n"), "", false,
       five + Sjis("基準点ファイル=\r\nアフィン変換=0\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string after;
    MainSettings back;
    ASSERT_NO_FATAL_FAILURE(Rewrite(
        c.before,
        [&](MainSettings& s) {
          s.control_file = c.file;
          s.affine_fit = c.affine;
        },
        &after, &back));
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(back.control_file, c.file);
    EXPECT_EQ(back.affine_fit, c.affine);
  }
}

TEST(MainSettingsTest, ACheckBoxIsCheckedByANumberOtherThanZero) {
  // The value is judged as a number, not as text: blanks around it are ignored, -1 checks the box,
  // and 00, an empty value and a word don't.
  const struct {
    const char* line;  // in [変換後]; empty: no such key
    bool checked;
  } cases[] = {
      {"", false},         {"地積を計算する=1", true},   {"地積を計算する=0", false},
      {"地積を計算する=", false}, {"地積を計算する= 2 ", true}, {"地積を計算する=-1", true},
      {"地積を計算する=yes", false}, {"地積を計算する=00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    const std::string path = dir.File("sima2mif.ini");
    // The row without a key leaves a blank line here, and the key after it must still belong to
    // the section.
    WriteFileBytes(path, Sjis(std::string("[変換後]\r\n") + c.line + "\r\n標高を書き込む=1\r\n"));
    MainSettings s;
    int err = 0;
    ASSERT_TRUE(ReadMainSettings(Env::Default(), path, &s, &err));
    EXPECT_EQ(s.compute_area, c.checked);
    EXPECT_TRUE(s.write_elevation);  // the keys are read apart
  }
}

TEST(MainSettingsTest, UnreadableFileGivesDefaultsAndRefusesToWrite) {
  TempDir dir;
  MainSettings s;
  int err = 0;
  // A directory stands in for a file that exists but can't be read, unlike a missing one. The read
  // reports failure yet still fills in the defaults, so the caller has usable settings.
  EXPECT_FALSE(ReadMainSettings(Env::Default(), dir.path(), &s, &err));
  EXPECT_EQ(s.fude_name, Sjis("調査後"));
  try {
    // Must throw, with the path in the error; returning normally reaches FAIL.
    WriteMainSettings(Env::Default(), dir.path(), s);
    FAIL() << "no error";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), dir.path());
  }
}

}  // namespace
}  // namespace sima2mif
