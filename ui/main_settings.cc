#include "ui/main_settings.h"

#include <cstddef>
#include <cstdlib>

#include "core/cp932.h"
#include "core/errors.h"
#include "mif/mif_writer.h"
#include "ui/ini_file.h"

namespace sima2mif {

namespace {

struct KeyDef {
  const char* section;  // UTF-8
  const char* key;      // UTF-8
  std::string MainSettings::*field;
  const char* def;      // UTF-8
  bool only_when_set;   // written only with a value or when in the file
};

constexpr KeyDef kKeys[] = {
    {"変換前", "ファイル名", &MainSettings::in_name, "", false},
    {"変換後", "ファイル名", &MainSettings::out_name, "", false},
    {"変換後", "筆界テーブル名", &MainSettings::fude_name, kDefaultParcelTable, false},
    {"変換後", "筆界点テーブル名", &MainSettings::ften_name, kDefaultBoundaryTable, false},
    {"変換後", "図根点テーブル名", &MainSettings::zten_name, kDefaultControlTable, false},
    {"変換後", "座標系", &MainSettings::coord_entry, "", true},
    {"変換後", "基準点ファイル", &MainSettings::control_file, "", true},
    {"変換後", "出力形式", &MainSettings::formats, "", true},
};
constexpr const KeyDef& kCoordKey = kKeys[5];

// The check boxes, after the keys above; each written only when checked or
// already in the file.
struct BoxDef {
  const char* key;  // UTF-8, in [変換後]
  bool MainSettings::*field;
};

constexpr BoxDef kBoxes[] = {
    {"地積を計算する", &MainSettings::compute_area},
    {"標高を書き込む", &MainSettings::write_elevation},
    {"アフィン変換", &MainSettings::affine_fit},
    {"地区外・別図の筆も含める", &MainSettings::include_outside},
};
constexpr const char* kBoxSection = "変換後";

// The constants above are plain Japanese and always convert.
std::string Sjis(const char* utf8) {
  std::string out;
  Utf8ToCp932(utf8, &out);
  return out;
}

void SetKey(std::string* text, const KeyDef& k, const std::string& value) {
  if (k.only_when_set && value.empty()) {
    // A value never holds a line end: "\n" means the key is absent.
    if (IniGet(*text, Sjis(k.section), Sjis(k.key), "\n") == "\n") return;
  }
  IniSet(text, Sjis(k.section), Sjis(k.key), value);
}

// A box's value: checked when it begins with a number other than 0.
bool BoxChecked(const std::string& value) {
  return std::strtol(value.c_str(), nullptr, 10) != 0;
}

void SetBox(std::string* text, const BoxDef& b, bool checked) {
  const std::string section = Sjis(kBoxSection);
  const std::string key = Sjis(b.key);
  // A value never holds a line end: "\n" means the key is absent.
  if (!checked && IniGet(*text, section, key, "\n") == "\n") return;
  IniSet(text, section, key, checked ? "1" : "0");
}

std::string ReadForWriting(Env* env, const std::string& path) {
  std::string text;
  int err = 0;
  if (!IniReadFile(env, path, &text, &err)) {
    throw ConvError(path, 0, "設定ファイルを読み込めません: " + SystemReason(err));
  }
  return text;
}

}  // namespace

MainSettings DefaultMainSettings() {
  MainSettings s;
  for (const KeyDef& k : kKeys) s.*k.field = Sjis(k.def);
  return s;
}

bool ReadMainSettings(Env* env, const std::string& path, MainSettings* settings, int* err) {
  *settings = DefaultMainSettings();
  std::string text;
  if (!IniReadFile(env, path, &text, err)) return false;
  for (const KeyDef& k : kKeys) {
    settings->*k.field = IniGet(text, Sjis(k.section), Sjis(k.key), settings->*k.field);
  }
  for (const BoxDef& b : kBoxes) {
    settings->*b.field = BoxChecked(IniGet(text, Sjis(kBoxSection), Sjis(b.key), "0"));
  }
  return true;
}

void WriteMainSettings(Env* env, const std::string& path, const MainSettings& settings) {
  std::string text = ReadForWriting(env, path);
  for (const KeyDef& k : kKeys) SetKey(&text, k, settings.*k.field);
  for (const BoxDef& b : kBoxes) SetBox(&text, b, settings.*b.field);
  IniWriteFile(env, path, text);
}

void WriteCoordChoice(Env* env, const std::string& path, const std::string& coord_entry) {
  std::string text = ReadForWriting(env, path);
  SetKey(&text, kCoordKey, coord_entry);
  IniWriteFile(env, path, text);
}

}  // namespace sima2mif
