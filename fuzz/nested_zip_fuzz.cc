// Archives of archives, made from the fuzzer's bytes as a description
// rather than taken as bytes: a tree of ZIPs (deeper than the reader
// allows, at times) whose members are map XML documents (a small valid
// map, cut short, with bytes put in, in UTF-16, padded), inner ZIPs,
// damaged or empty ZIPs and other files, under names that repeat, change
// case, hold control characters or CP932 bytes, stored or deflated, some
// with directory sizes that lie. Listed for a batch (ListMapDocuments) and
// read (ReadInputFile) into stores holding an earlier run's records: each
// call ends in a Japanese message naming the input or succeeds, the two
// agree on the documents when both succeed, and a failed read leaves the
// stores as they were.
#include <fuzzer/FuzzedDataProvider.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/ui_port.h"
#include "fuzz/fuzz_util.h"
#include "run/input_files.h"

using namespace sima2mif;

namespace {

// A small map XML document of one square parcel.
std::string MapText(int zone) {
  const std::string crs = zone == 0 ? "任意座標系" : "公共座標" + std::to_string(zone) + "系";
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\" "
      "xmlns:zmn=\"http://www.moj.go.jp/MINJI/tizuzumen\">\n<地図名>図</地図名>\n<座標系>" +
      crs + "</座標系>\n<空間属性>\n";
  const char* xy[4][2] = {{"0", "0"}, {"0", "1"}, {"1", "1"}, {"1", "0"}};
  for (int k = 0; k < 4; ++k) {
    s += "<zmn:GM_Point id=\"P" + std::to_string(k) +
         "\"><zmn:GM_Point.position><zmn:DirectPosition><zmn:X>" + xy[k][0] + "</zmn:X><zmn:Y>" + xy[k][1] +
         "</zmn:Y></zmn:DirectPosition></zmn:GM_Point.position></zmn:GM_Point>\n";
  }
  for (int k = 0; k < 4; ++k) {
    s += "<zmn:GM_Curve id=\"C" + std::to_string(k) +
         "\"><zmn:GM_Curve.segment><zmn:GM_LineString><zmn:GM_LineString.controlPoint>";
    for (int e : {k, (k + 1) % 4}) {
      s += "<zmn:GM_PointArray.column><zmn:GM_Position.indirect><zmn:GM_PointRef.point idref=\"P" +
           std::to_string(e) + "\"/></zmn:GM_Position.indirect></zmn:GM_PointArray.column>";
    }
    s += "</zmn:GM_LineString.controlPoint></zmn:GM_LineString></zmn:GM_Curve.segment></zmn:GM_Curve>\n";
  }
  s += "<zmn:GM_Surface id=\"S\"><zmn:GM_Surface.patch><zmn:GM_Polygon><zmn:GM_Polygon.boundary>"
       "<zmn:GM_SurfaceBoundary><zmn:GM_SurfaceBoundary.exterior><zmn:GM_Ring>";
  for (int k = 0; k < 4; ++k) s += "<zmn:GM_CompositeCurve.generator idref=\"C" + std::to_string(k) + "\"/>";
  s += "</zmn:GM_Ring></zmn:GM_SurfaceBoundary.exterior></zmn:GM_SurfaceBoundary></zmn:GM_Polygon.boundary>"
       "</zmn:GM_Polygon></zmn:GM_Surface.patch></zmn:GM_Surface>\n</空間属性>\n<主題属性>\n"
       "<筆 id=\"F\"><地番>1</地番><形状 idref=\"S\"/></筆>\n</主題属性>\n</地図>\n";
  return s;
}

// A document, changed as the fuzzer says.
std::string Document(FuzzedDataProvider& in) {
  std::string s = MapText(in.ConsumeIntegralInRange(0, 20));
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      break;
    case 1:  // cut short
      s.resize(in.ConsumeIntegralInRange<size_t>(0, s.size()));
      break;
    case 2: {  // bytes put in
      const size_t at = in.ConsumeIntegralInRange<size_t>(0, s.size());
      s.insert(at, in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 16)));
      break;
    }
    case 3: {  // as UTF-16
      std::string wide = "\xFF\xFE";
      for (char c : s.substr(0, 200)) {
        wide += c;
        wide += '\0';
      }
      s = wide;
      break;
    }
    case 4:  // padded: compresses far more than any map
      s.insert(s.find("<空間属性>"), std::string(in.ConsumeIntegralInRange<size_t>(1, 3) << 20, ' '));
      break;
    default:  // a second root
      s += "<地図/>";
      break;
  }
  return s;
}

std::string Name(FuzzedDataProvider& in, bool zip) {
  static const char* const kStems[] = {"12103-0400", "a", "A", "図", "\x1b[31m", "\x93\x8c", "dir/b", "x\n", ""};
  std::string name = kStems[in.ConsumeIntegralInRange<size_t>(0, std::size(kStems) - 1)];
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return name + (zip ? ".zip" : ".xml");
    case 1: return name + (zip ? ".ZIP" : ".XML");
    case 2: return name + ".txt";
    default: return name + "/";  // a folder
  }
}

// Sets the member's uncompressed size in its local and central headers.
void LieAboutSize(std::string* zip, uint32_t size) {
  for (const auto& [sig, at] : {std::pair<const char*, size_t>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}}) {
    const size_t h = zip->find(sig);
    if (h == std::string::npos || h + at + 4 > zip->size()) continue;
    for (int i = 0; i < 4; ++i) (*zip)[h + at + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
  }
}

// An archive of members described by the fuzzer; `depth` 1 is the input.
std::string Archive(FuzzedDataProvider& in, int depth) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  const int members = in.ConsumeIntegralInRange(0, depth == 1 ? 4 : 3);
  for (int i = 0; i < members && in.remaining_bytes() > 0; ++i) {
    std::string bytes;
    const int kind = in.ConsumeIntegralInRange(0, 4);
    bool zip = false;
    if (kind <= 1) {
      bytes = Document(in);
    } else if (kind == 2 && depth < 6) {
      bytes = Archive(in, depth + 1);
      zip = true;
    } else if (kind == 3) {
      bytes = in.ConsumeBool() ? std::string() : in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 64));
      zip = true;  // empty or damaged
    } else {
      bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 32));
    }
    const std::string name = Name(in, zip);
    if (name.back() == '/') {
      zip_dir_add(za, name.c_str(), ZIP_FL_ENC_GUESS);
      continue;
    }
    // libzip frees the copy once the archive is written (an empty member
    // has none).
    void* copy = bytes.empty() ? nullptr : std::malloc(bytes.size());
    if (copy != nullptr) std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* data = zip_source_buffer(za, copy, bytes.size(), copy != nullptr ? 1 : 0);
    const zip_int64_t index = zip_file_add(za, name.c_str(), data, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      zip_source_free(data);  // a name given twice
      continue;
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                             in.ConsumeBool() ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  zip_close(za);
  zip_source_open(buffer);
  zip_stat_t st;
  zip_source_stat(buffer, &st);
  std::string out(static_cast<size_t>(st.size), '\0');
  zip_source_read(buffer, out.data(), st.size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  if (in.ConsumeIntegralInRange(0, 7) == 0) LieAboutSize(&out, in.ConsumeIntegral<uint32_t>());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string path = ScratchDir() + "/town.zip";
  WriteWholeFile(path, Archive(in, 1));
  NullUi ui;
  std::vector<std::string> listed;
  bool listed_ok = false;
  try {
    for (const MapDocument& m : ListMapDocuments(Env::Default(), path)) {
      Require(m.name.rfind(path + "/", 0) == 0, "a document not named after its archive");
      Require(m.zone >= 0 && m.zone <= 19, "a zone outside 0..19");
      CheckMessageText(m.name);
      listed.push_back(m.name);
    }
    listed_ok = true;
  } catch (const ConvError& e) {
    CheckMessageText(e.what());
    Require(e.path().rfind(path, 0) == 0, "an error not naming the archive: " + e.path());
  }
  SurveyStores stores;
  AddEarlierRun(stores);
  const std::string before = DumpStores(stores);
  try {
    const InputResult result = ReadInputFile(Env::Default(), path, stores, ui, nullptr, InputOptions());
    CheckStoreInvariants(stores);
    if (listed_ok) {
      Require(result.maps.size() == listed.size(), "the list and the read disagree on the documents");
      for (size_t i = 0; i < listed.size(); ++i) {
        Require(result.maps[i].name == listed[i], "the list and the read name a document differently");
      }
    }
  } catch (const ConvError& e) {
    CheckMessageText(e.what());
    Require(e.path().rfind(path, 0) == 0, "an error not naming the archive: " + e.path());
    Require(DumpStores(stores) == before, "a failed read changed the stores");
  }
  return 0;
}
