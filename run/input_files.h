// The inputs of a conversion, told apart by their content, not their
// names: SIMA files, map XML files (the registry's 地図XML), and ZIP
// archives of map XML, also ZIPs within ZIPs as the registry distributes
// them. Each map XML document is read as a file of its own, named
// "archive.zip/inner.zip/map.xml" in messages and findings.
#ifndef SIMA2MIF_RUN_INPUT_FILES_H_
#define SIMA2MIF_RUN_INPUT_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "core/stores.h"
#include "core/ui_port.h"
#include "mapxml/map_xml.h"
#include "platform/env.h"

namespace sima2mif {

// One map XML document of an input.
struct MapDocument {
  std::string name;      // the path, or "archive.zip/…/member.xml"
  int zone = 0;          // 1..19: 公共座標N系; 0: 任意座標系
  std::string map_name;  // 地図名, UTF-8
  // ListMapDocuments: a point of the map (its first position), if known.
  bool has_point = false;
  int32_t point_x = 0, point_y = 0;  // store orientation, thousandths
};

// What reading an input gave besides the stores' records.
struct InputResult {
  std::vector<MapDocument> maps;  // none for a SIMA file
  int32_t outside = 0;            // parcels left out (地区外, 別図)
  int32_t sheets = 0;
};

struct InputOptions {
  MapXmlOptions map_xml;
  // When not empty, only the map documents of these names are read (the
  // others of an archive are passed over): one coordinate system's maps
  // of a batch's archive.
  std::vector<std::string> only_maps;
};

// Reads the input at `path` into `stores`, telling `checker` (may be
// null) about each file or document. An XML file is read as map XML
// when its root is 地図 in the map XML's namespace, and refused with
// "地図XMLではありません" otherwise; a ZIP archive's members are read in
// name order, .xml members as map XML and .zip members as archives;
// anything else is read as SIMA. Throws ConvError on any failure (a file
// that cannot be opened: 入力ファイルを開けません, naming the system's
// reason); the stores then hold what they held before the call.
InputResult ReadInputFile(Env* env, const std::string& path, SurveyStores& stores, UiPort& ui,
                          Checker* checker, const InputOptions& options);

// The map XML documents of the input at `path` with their coordinate
// systems, from the beginning of each document, without reading the
// rest: none for a SIMA file. Throws ConvError as ReadInputFile does.
std::vector<MapDocument> ListMapDocuments(Env* env, const std::string& path);

// True when `name` ends in `ext` (lower case, ".zip"), the name's ASCII
// letters in any case.
bool EndsWithIgnoringCase(std::string_view name, std::string_view ext);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_INPUT_FILES_H_
