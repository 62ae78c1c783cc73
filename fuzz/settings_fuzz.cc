// Arbitrary bytes as the settings file, and arbitrary field texts and check
// boxes written into it the way Convert saves the window's five fields and
// two boxes. Reading must give each key's value or its default (a box:
// checked when its value begins with a number other than 0); after the
// write, reading back must give exactly what was written, a second write
// of the same must change nothing but blanks at line ends, and every line
// of the old file must still be there in order but for at most the key
// lines whose values were replaced (five fields, 座標系 emptied when
// present, two boxes); at most two section lines and seven key lines may
// be new, and a box's key only when that box is checked.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "fuzz/fuzz_util.h"
#include "ui/ini_file.h"
#include "ui/main_settings.h"

using namespace sima2mif;

namespace {

// The lines of a profile text, as the INI reading splits them: at CR LF,
// CR or LF, without their line ends.
std::vector<std::string> ProfileLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = p;
    while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
    lines.push_back(text.substr(p, e - p));
    if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
    p = e + 1;
  }
  return lines;
}

std::vector<std::string> WithoutTrailingBlanks(std::vector<std::string> lines) {
  for (std::string& l : lines) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.pop_back();
  }
  return lines;
}

size_t LongestCommonSubsequence(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
  std::vector<size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// A field text as an edit box can hold it: no line ends.
std::string FieldText(FuzzedDataProvider& in) {
  std::string s = in.ConsumeRandomLengthString(80);
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }),
          s.end());
  return s;
}

// Section and key names as the file holds them.
std::string Sjis(const char* utf8) {
  std::string out;
  Require(Utf8ToCp932(utf8, &out), "CP932 conversion");
  return out;
}

bool Same(const MainSettings& a, const MainSettings& b) {
  return a.in_name == b.in_name && a.out_name == b.out_name && a.fude_name == b.fude_name &&
         a.ften_name == b.ften_name && a.zten_name == b.zten_name &&
         a.compute_area == b.compute_area && a.write_elevation == b.write_elevation;
}

// A box as the file holds it: the value begins with a number other than 0.
bool BoxValue(const std::string& text, const char* key) {
  const std::string value = IniGet(text, Sjis("変換後"), Sjis(key), "0");
  return std::strtol(value.c_str(), nullptr, 10) != 0;
}

bool HasKey(const std::string& text, const char* key) {
  return IniGet(text, Sjis("変換後"), Sjis(key), "\n") != "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string old_text = in.ConsumeRandomLengthString(2048);
  MainSettings fields;
  fields.in_name = FieldText(in);
  fields.out_name = FieldText(in);
  fields.fude_name = FieldText(in);
  fields.ften_name = FieldText(in);
  fields.zten_name = FieldText(in);
  fields.compute_area = in.ConsumeBool();
  fields.write_elevation = in.ConsumeBool();

  const std::string path = ScratchDir() + "/sima2mif.ini";
  WriteWholeFile(path, old_text);

  MainSettings read;
  int err = 0;
  Require(ReadMainSettings(Env::Default(), path, &read, &err),
                           "an existing settings file did not read");
  const MainSettings def = DefaultMainSettings();
  Require(read.in_name == IniGet(old_text, Sjis("変換前"), Sjis("ファイル名"), def.in_name) &&
              read.out_name == IniGet(old_text, Sjis("変換後"), Sjis("ファイル名"), def.out_name) &&
              read.fude_name == IniGet(old_text, Sjis("変換後"), Sjis("筆界テーブル名"), def.fude_name) &&
              read.ften_name == IniGet(old_text, Sjis("変換後"), Sjis("筆界点テーブル名"), def.ften_name) &&
              read.zten_name == IniGet(old_text, Sjis("変換後"), Sjis("図根点テーブル名"), def.zten_name),
          "the five fields are not the values of their keys");
  Require(read.compute_area == BoxValue(old_text, "地積を計算する") &&
              read.write_elevation == BoxValue(old_text, "標高を書き込む"),
          "the check boxes are not the values of their keys");

  WriteMainSettings(Env::Default(), path, fields);
  const std::string new_text = ReadWholeFile(path);
  Require(ReadMainSettings(Env::Default(), path, &read, &err),
                           "the written settings file did not read");
  Require(Same(read, fields), "the fields do not read back as written");

  // Writing the same texts again changes nothing but, perhaps, blanks left
  // at the end of a key line whose old value was replaced by an empty one.
  WriteMainSettings(Env::Default(), path, fields);
  Require(WithoutTrailingBlanks(ProfileLines(ReadWholeFile(path))) ==
              WithoutTrailingBlanks(ProfileLines(new_text)),
          "writing the same fields again changed the file");

  const std::vector<std::string> old_lines = ProfileLines(old_text);
  const std::vector<std::string> new_lines = ProfileLines(new_text);
  const size_t kept = LongestCommonSubsequence(old_lines, new_lines);
  Require(old_lines.size() - kept <= 8, "lines of the old file were lost or changed");
  Require(new_lines.size() - kept <= 8 + 2, "more lines were added than the keys need");
  // An unchecked box adds no key of its own.
  Require((fields.compute_area || HasKey(old_text, "地積を計算する")) ==
                  HasKey(new_text, "地積を計算する") &&
              (fields.write_elevation || HasKey(old_text, "標高を書き込む")) ==
                  HasKey(new_text, "標高を書き込む"),
          "a box's key was written though the box is unchecked and the key was absent");
  return 0;
}
