#include "ui/main_settings.h"

#include <cstddef>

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
};
constexpr const KeyDef& kCoordKey = kKeys[5];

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

std::string ReadForWriting(const std::string& path) {
  std::string text;
  int err = 0;
  if (!IniReadFile(path, &text, &err)) {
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

bool ReadMainSettings(const std::string& path, MainSettings* settings, int* err) {
  *settings = DefaultMainSettings();
  std::string text;
  if (!IniReadFile(path, &text, err)) return false;
  for (const KeyDef& k : kKeys) {
    settings->*k.field = IniGet(text, Sjis(k.section), Sjis(k.key), settings->*k.field);
  }
  return true;
}

void WriteMainSettings(const std::string& path, const MainSettings& settings) {
  std::string text = ReadForWriting(path);
  for (const KeyDef& k : kKeys) SetKey(&text, k, settings.*k.field);
  IniWriteFile(path, text);
}

void WriteCoordChoice(const std::string& path, const std::string& coord_entry) {
  std::string text = ReadForWriting(path);
  SetKey(&text, kCoordKey, coord_entry);
  IniWriteFile(path, text);
}

}  // namespace sima2mif
