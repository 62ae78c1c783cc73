// The main window's five fields as the settings file keeps them, the
// coordinate system last chosen, the two check boxes, and the control-point
// file with the kind of fit.
//
//   [変換前]  ファイル名        input file path       default empty
//   [変換後]  ファイル名        output file path      default empty
//             筆界テーブル名    parcel table name     default 調査後
//             筆界点テーブル名  boundary-point table  default 筆界点
//             図根点テーブル名  control-point table   default 図根点
//             座標系            the coordinate-system list entry last
//                               chosen, whole           default empty
//             地積を計算する    the check box, 1 or 0   default 0
//             標高を書き込む    the check box, 1 or 0   default 0
//             基準点ファイル    the control-point file  default empty
//             アフィン変換      the fit's choice: 1 affine, 0 Helmert
//                                                       default 0
//             地区外・別図の筆も含める  the check box (map XML's
//                               placeholder parcels kept), 1 or 0
//                                                       default 0
//             出力形式          the output formats, their keys joined
//                               by commas ("mif,gpkg")  default empty:
//                               MIF/MID alone
//
// Read and written in this order (基準点ファイル with the texts, before the
// boxes; 出力形式 after 基準点ファイル). 座標系, 基準点ファイル and 出力形式 are
// written only when they have a value
// or are in the file already, and each check box's key (アフィン変換 being
// one) only when the box is checked or the key is in the file already, so
// that a file of the five keys stays as it was until a coordinate system or
// a control-point file is chosen or a box checked. A check box's value counts as checked when it begins with a
// number other than 0 (as the Windows profile functions read numbers);
// anything else, an empty value included, is unchecked. No Qt here.
#ifndef SIMA2MIF_UI_MAIN_SETTINGS_H_
#define SIMA2MIF_UI_MAIN_SETTINGS_H_

#include <string>

#include "platform/env.h"

namespace sima2mif {

// All texts are CP932 bytes, as in the file.
struct MainSettings {
  std::string in_name;
  std::string out_name;
  std::string fude_name;
  std::string ften_name;
  std::string zten_name;
  std::string coord_entry;  // a whole line of the list file, or empty
  bool compute_area = false;     // 地積を計算する
  bool write_elevation = false;  // 標高を書き込む
  std::string control_file;      // 基準点ファイル, or empty
  bool affine_fit = false;       // アフィン変換 (else Helmert)
  bool include_outside = false;  // 地区外・別図の筆も含める (map XML)
  // 出力形式: the formats' keys ("mif,tab,gpkg"); empty: MIF/MID alone.
  std::string formats;
};

// The defaults: empty paths, table names 調査後, 筆界点, 図根点, no
// coordinate system, both boxes unchecked.
MainSettings DefaultMainSettings();

// Each reads and writes the file through `env`.

// Reads the keys from the settings file at `path`; an absent file or
// key gives the default. Returns false with *err set (and the defaults in
// *settings) when the file exists but cannot be read.
bool ReadMainSettings(Env* env, const std::string& path, MainSettings* settings, int* err);

// Writes the keys into the settings file at `path`, leaving every
// other line of it as it was, creating it when absent. Throws ConvError
// naming `path` and the system's reason when the file cannot be read back
// or written; the file is then unchanged.
void WriteMainSettings(Env* env, const std::string& path, const MainSettings& settings);

// Writes only the 座標系 key (CP932 bytes without CR or LF), as
// WriteMainSettings does, leaving the rest of the file as it was. Throws
// ConvError like WriteMainSettings.
void WriteCoordChoice(Env* env, const std::string& path, const std::string& coord_entry);

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_MAIN_SETTINGS_H_
