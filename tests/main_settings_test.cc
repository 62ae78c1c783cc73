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
  s.in_name = "junk";
  int err = 0;
  ASSERT_TRUE(ReadMainSettings(dir.File("sima2mif.ini"), &s, &err));
  EXPECT_EQ(s.in_name, "");
  EXPECT_EQ(s.out_name, "");
  EXPECT_EQ(s.fude_name, Sjis("調査後"));
  EXPECT_EQ(s.ften_name, Sjis("筆界点"));
  EXPECT_EQ(s.zten_name, Sjis("図根点"));
}

TEST(MainSettingsTest, FreshFileHoldsTheFiveKeysInOrder) {
  TempDir dir;
  const std::string path = dir.File("sima2mif.ini");
  MainSettings s{Sjis("/data/入力.sim"), Sjis("/data/out/x.mif"), Sjis("筆"), "B", "", ""};
  WriteMainSettings(path, s);
  EXPECT_EQ(ReadFileBytes(path), Sjis("[変換前]\r\n"
                                      "ファイル名=/data/入力.sim\r\n"
                                      "[変換後]\r\n"
                                      "ファイル名=/data/out/x.mif\r\n"
                                      "筆界テーブル名=筆\r\n"
                                      "筆界点テーブル名=B\r\n"
                                      "図根点テーブル名=\r\n"));
  MainSettings back;
  int err = 0;
  ASSERT_TRUE(ReadMainSettings(path, &back, &err));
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
  WriteMainSettings(path, s);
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
  WriteCoordChoice(path, "");  // absent and empty: nothing to write
  EXPECT_EQ(ReadFileBytes(path), five);
  WriteCoordChoice(path, Sjis("第IX系,8, 152"));
  EXPECT_EQ(ReadFileBytes(path), five + Sjis("座標系=第IX系,8, 152\r\n"));
  MainSettings s;
  int err = 0;
  ASSERT_TRUE(ReadMainSettings(path, &s, &err));
  EXPECT_EQ(s.coord_entry, Sjis("第IX系,8, 152"));
  EXPECT_EQ(s.fude_name, Sjis("調査後"));
  s.coord_entry.clear();  // present: emptied, not left behind
  WriteMainSettings(path, s);
  EXPECT_NE(ReadFileBytes(path).find(Sjis("\r\n座標系=\r\n")), std::string::npos);
}

TEST(MainSettingsTest, UnreadableFileGivesDefaultsAndRefusesToWrite) {
  TempDir dir;
  MainSettings s;
  int err = 0;
  EXPECT_FALSE(ReadMainSettings(dir.path(), &s, &err));
  EXPECT_EQ(s.fude_name, Sjis("調査後"));
  try {
    WriteMainSettings(dir.path(), s);
    FAIL() << "no error";
  } catch (const ConvError& e) {
    EXPECT_EQ(e.path(), dir.path());
  }
}

}  // namespace
}  // namespace sima2mif
