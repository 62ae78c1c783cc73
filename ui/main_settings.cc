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
};

constexpr KeyDef kKeys[] = {
    {"変換前", "ファイル名", &MainSettings::in_name, ""},
    {"変換後", "ファイル名", &MainSettings::out_name, ""},
    {"変換後", "筆界テーブル名", &MainSettings::fude_name, kDefaultParcelTable},
    {"変換後", "筆界点テーブル名", &MainSettings::ften_name, kDefaultBoundaryTable},
    {"変換後", "図根点テーブル名", &MainSettings::zten_name, kDefaultControlTable},
};

// The constants above are plain Japanese and always convert.
std::string Sjis(const char* utf8) {
  std::string out;
  Utf8ToCp932(utf8, &out);
  return out;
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
  std::string text;
  int err = 0;
  if (!IniReadFile(path, &text, &err)) {
    throw ConvError(path, 0, "設定ファイルを読み込めません: " + SystemReason(err));
  }
  for (const KeyDef& k : kKeys) {
    IniSet(&text, Sjis(k.section), Sjis(k.key), settings.*k.field);
  }
  IniWriteFile(path, text);
}

}  // namespace sima2mif
