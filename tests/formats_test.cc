// The output formats beside MIF, read back by GDAL (its C API, a reader
// independent of the writers): each holds the features of the MIF tables
// of the same conversion, the zone's coordinate system is identified, and
// SIMA read back gives the same tables.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <gtest/gtest.h>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/plane_zones.h"
#include "ogr/ogr_output.h"
#include "platform/env.h"
#include "run/conversion.h"
#include "run/output_formats.h"
#include "shp/shp_writer.h"
#include "sima/sima_reader.h"
#include "tab/tab_writer.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

namespace fs = std::filesystem;

using GdalRing = std::vector<std::pair<double, double>>;

struct GdalFeature {
  std::vector<std::string> values;  // as GDAL gives them as strings; null: ""
  std::vector<bool> numeric;
  std::vector<GdalRing> rings;          // a point: one ring of one vertex
};

struct GdalLayer {
  bool found = false;
  std::vector<std::string> fields;  // UTF-8
  std::vector<GdalFeature> features;
  int epsg = 0;          // the EPSG code GDAL identifies, 0 for none
  bool has_srs = false;
  std::string srs_wkt;
};

// A ring from its first vertex on, without the repeat at its end, starting
// at its smallest vertex and turning the way that makes it smallest, so
// that rings written in either direction compare.
GdalRing Normalized(GdalRing r) {
  if (r.size() > 1 && r.front() == r.back()) r.pop_back();
  if (r.size() < 2) return r;
  auto key = [](const std::pair<double, double>& p) {
    return std::make_pair(std::llround(p.first * 1000), std::llround(p.second * 1000));
  };
  size_t k = 0;
  for (size_t i = 1; i < r.size(); ++i) {
    if (key(r[i]) < key(r[k])) k = i;
  }
  GdalRing fwd, back;
  for (size_t i = 0; i < r.size(); ++i) {
    fwd.push_back(r[(k + i) % r.size()]);
    back.push_back(r[(k + r.size() - i) % r.size()]);
  }
  return key(fwd[1]) < key(back[1]) ? fwd : back;
}

void AddRings(OGRGeometryH g, std::vector<GdalRing>* rings) {
  if (g == nullptr) return;
  const OGRwkbGeometryType t = wkbFlatten(OGR_G_GetGeometryType(g));
  if (t == wkbPolygon || t == wkbMultiPolygon || t == wkbGeometryCollection) {
    for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i) AddRings(OGR_G_GetGeometryRef(g, i), rings);
    return;
  }
  GdalRing r;
  for (int i = 0; i < OGR_G_GetPointCount(g); ++i) r.emplace_back(OGR_G_GetX(g, i), OGR_G_GetY(g, i));
  rings->push_back(t == wkbPoint ? r : Normalized(r));
}

int IdentifiedEpsg(OGRSpatialReferenceH srs) {
  if (srs == nullptr) return 0;
  const char* code = OSRGetAuthorityCode(srs, nullptr);
  if (code != nullptr) return std::atoi(code);
  int n = 0;
  int* confidence = nullptr;
  OGRSpatialReferenceH* matches = OSRFindMatches(srs, nullptr, &n, &confidence);
  int found = 0;
  if (n > 0 && confidence[0] >= 70) {
    const char* c = OSRGetAuthorityCode(matches[0], nullptr);
    if (c != nullptr) found = std::atoi(c);
  }
  OSRFreeSRSArray(matches);
  CPLFree(confidence);
  return found;
}

// The system of `wkt` is the Transverse Mercator of EPSG:`code`: its
// origin, scale and ellipsoid (a MapInfo table names no EPSG code).
bool SameZoneAsEpsg(const std::string& wkt, int code) {
  OGRSpatialReferenceH a = OSRNewSpatialReference(wkt.c_str());
  OGRSpatialReferenceH b = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(b, code);
  bool same = a != nullptr && OSRIsProjected(a);
  for (const char* parm : {SRS_PP_CENTRAL_MERIDIAN, SRS_PP_LATITUDE_OF_ORIGIN, SRS_PP_SCALE_FACTOR,
                           SRS_PP_FALSE_EASTING, SRS_PP_FALSE_NORTHING}) {
    same = same && std::fabs(OSRGetProjParm(a, parm, -1, nullptr) - OSRGetProjParm(b, parm, -2, nullptr)) < 1e-9;
  }
  same = same && std::fabs(OSRGetSemiMajor(a, nullptr) - OSRGetSemiMajor(b, nullptr)) < 1e-6 &&
         std::fabs(OSRGetInvFlattening(a, nullptr) - OSRGetInvFlattening(b, nullptr)) < 1e-9;
  OSRDestroySpatialReference(a);
  OSRDestroySpatialReference(b);
  return same;
}

// Layer `layer` (UTF-8; empty: the first) of the dataset at `path`.
GdalLayer ReadLayer(const std::string& path, const std::string& layer = "") {
  static bool registered = (GDALAllRegister(), true);
  (void)registered;
  GdalLayer out;
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (ds == nullptr) return out;
  OGRLayerH l = layer.empty() ? GDALDatasetGetLayer(ds, 0) : GDALDatasetGetLayerByName(ds, layer.c_str());
  if (l != nullptr) {
    out.found = true;
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(l);
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
      out.fields.push_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i)));
    }
    OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(l);
    out.has_srs = srs != nullptr;
    if (srs != nullptr) {
      char* wkt = nullptr;
      OSRExportToWkt(srs, &wkt);
      out.srs_wkt = wkt != nullptr ? wkt : "";
      CPLFree(wkt);
    }
    out.epsg = IdentifiedEpsg(srs);
    OGR_L_ResetReading(l);
    while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
      GdalFeature feat;
      for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        const OGRFieldType t = OGR_Fld_GetType(OGR_FD_GetFieldDefn(defn, i));
        feat.numeric.push_back(t == OFTInteger || t == OFTInteger64 || t == OFTReal);
        feat.values.push_back(OGR_F_IsFieldSetAndNotNull(f, i) ? OGR_F_GetFieldAsString(f, i) : "");
      }
      AddRings(OGR_F_GetGeometryRef(f), &feat.rings);
      out.features.push_back(std::move(feat));
      OGR_F_Destroy(f);
    }
  }
  GDALClose(ds);
  return out;
}

// A value as a number: a MapInfo Logical ("T", "F", as GDAL reads a MIF)
// is 1 or 0, as the formats of booleans hold it; an empty one 0.
double NumberOf(const std::string& v) {
  if (v == "T") return 1;
  if (v.empty() || v == "F") return 0;
  return std::stod(v);
}

// Two values of one column: numbers compare as numbers (an empty one, which
// some formats cannot hold, as 0), texts as texts.
bool SameValue(const std::string& a, const std::string& b, bool numeric) {
  if (!numeric) return a == b;
  const double x = NumberOf(a), y = NumberOf(b);
  return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
}

// `got` holds the features of `want` (the MIF): the same count, geometry
// within 0.1 mm ring by ring, and the values of every column (by position;
// `names` are the column names expected in `got`).
void ExpectSameFeatures(const GdalLayer& want, const GdalLayer& got, const std::vector<std::string>& names,
                        const std::string& label) {
  ASSERT_TRUE(want.found) << label;
  ASSERT_TRUE(got.found) << label;
  EXPECT_EQ(got.fields, names) << label;
  ASSERT_EQ(got.features.size(), want.features.size()) << label;
  for (size_t i = 0; i < want.features.size(); ++i) {
    const GdalFeature& w = want.features[i];
    const GdalFeature& g = got.features[i];
    ASSERT_EQ(g.rings.size(), w.rings.size()) << label << " feature " << i;
    for (size_t r = 0; r < w.rings.size(); ++r) {
      ASSERT_EQ(g.rings[r].size(), w.rings[r].size()) << label << " feature " << i << " ring " << r;
      for (size_t k = 0; k < w.rings[r].size(); ++k) {
        EXPECT_NEAR(g.rings[r][k].first, w.rings[r][k].first, 1e-4) << label << " feature " << i;
        EXPECT_NEAR(g.rings[r][k].second, w.rings[r][k].second, 1e-4) << label << " feature " << i;
      }
    }
    ASSERT_EQ(g.values.size(), w.values.size()) << label;
    for (size_t c = 0; c < w.values.size(); ++c) {
      EXPECT_TRUE(SameValue(w.values[c], g.values[c], w.numeric[c] || g.numeric[c]))
          << label << " feature " << i << " column " << want.fields[c] << ": " << w.values[c]
          << " / " << g.values[c];
    }
  }
}

std::string Utf8(const std::string& cp932) { return Cp932ToUtf8Lossy(cp932); }

class FormatsTest : public ::testing::Test {
 protected:
  // Converts `input` into out/ in every format, in the zone chosen by
  // `params` (CP932; empty: none) on `datum`.
  ConversionSummary Convert(const std::string& input, const std::string& params,
                            std::optional<ZoneDatum> datum = std::nullopt,
                            std::vector<OutputFormat> formats = {
                                OutputFormat::kMif, OutputFormat::kTab, OutputFormat::kGpkg,
                                OutputFormat::kShp, OutputFormat::kDxf, OutputFormat::kSima},
                            Env* env = Env::Default()) {
    fs::create_directories(dir.File("out"));
    SurveyStores stores;
    ConversionContext ctx{stores, ui, env, dir.File("bin/sima2mif"), params};
    ctx.datum = datum;
    ConversionOptions options;
    options.formats = std::move(formats);
    options.areas = true;
    options.elevations = true;
    return ConvertFiles(ctx, {input}, dir.File("out/"), "調査後", "筆界点", "図根点", options);
  }

  std::string Out(const std::string& name) const { return dir.File("out/" + name); }

  // Every table of out/ in every GDAL format against its MIF.
  void ExpectFormatsHoldTheTables(const std::vector<std::string>& tables) {
    for (const std::string& t : tables) {
      const GdalLayer mif = ReadLayer(Out(t + ".MIF"));
      ExpectSameFeatures(mif, ReadLayer(Out(t + ".tab")), mif.fields, t + ".tab");
      ExpectSameFeatures(mif, ReadLayer(Out("調査後.gpkg"), t), mif.fields, t + " in 調査後.gpkg");
      std::vector<TableColumn> columns;
      for (const std::string& f : mif.fields) columns.push_back(TableColumn{Sjis(f)});
      std::vector<std::string> shp_names;
      for (const std::string& n : DbfFieldNames(columns)) shp_names.push_back(Utf8(n));
      ExpectSameFeatures(mif, ReadLayer(Out(t + ".shp")), shp_names, t + ".shp");
    }
  }

  RecordingUi ui;
  TempDir dir;
};

const std::string kZone9 = "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0";

TEST_F(FormatsTest, SimaInputInEveryFormat) {
  const ConversionSummary s = Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9);
  ExpectFormatsHoldTheTables({"筆界点", "図根点", "調査後"});
  // The zone: JGD2011 by its EPSG code where a format names one; the TAB
  // keeps the MIF's CoordSys, datum 152, which GDAL takes for JGD2000.
  EXPECT_EQ(ReadLayer(Out("調査後.gpkg"), "調査後").epsg, 6677);
  EXPECT_EQ(ReadLayer(Out("調査後.shp")).epsg, 6677);
  const GdalLayer tab = ReadLayer(Out("調査後.tab"));
  EXPECT_TRUE(SameZoneAsEpsg(tab.srs_wkt, 2451)) << tab.srs_wkt;
  EXPECT_NE(tab.srs_wkt.find("JGD2000"), std::string::npos) << tab.srs_wkt;
  EXPECT_EQ(ReadFileBytes(Out("調査後.cpg")), "932");
  EXPECT_EQ(static_cast<unsigned char>(ReadFileBytes(Out("調査後.dbf"))[29]), 0x13);
  // What was written, format by format, and nothing else.
  std::vector<std::string> listed = {"点検結果.csv", "筆面積.csv", ".sima2mif.set"};
  ASSERT_EQ(s.outputs.size(), 6u);
  for (const FormatOutput& o : s.outputs) listed.insert(listed.end(), o.files.begin(), o.files.end());
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> present;
  for (const auto& e : fs::directory_iterator(dir.File("out"))) present.push_back(e.path().filename());
  std::sort(present.begin(), present.end());
  EXPECT_EQ(present, listed);
  // The same input gives the same TAB files, byte for byte: nothing of the
  // process's memory in them (the .dat's field descriptors among them).
  std::map<std::string, std::string> first;
  for (const char* ext : {".tab", ".dat", ".map", ".id"}) first[ext] = ReadFileBytes(Out(std::string("筆界点") + ext));
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9);
  for (const auto& [ext, bytes] : first) EXPECT_EQ(ReadFileBytes(Out("筆界点" + ext)), bytes) << ext;
}

TEST_F(FormatsTest, MapXmlWithHolesAndSheetsInEveryFormat) {
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample-map.xml", "");
  ExpectFormatsHoldTheTables({"筆界点", "図根点", "調査後", "図郭"});
  const GdalLayer parcels = ReadLayer(Out("調査後.gpkg"), "調査後");
  bool hole = false;
  for (const GdalFeature& f : parcels.features) hole = hole || f.rings.size() > 1;
  EXPECT_TRUE(hole) << "the sample map has a parcel with a hole";
}

TEST_F(FormatsTest, TemplatesGiveTheirColumnsAndStylesToTheOtherFormats) {
  // A column block of the user's (names, one of them long) for the
  // boundary points, and a pen and brush for the parcels.
  fs::create_directories(dir.File("bin"));
  WriteFileBytes(dir.File("bin/sima2mif.Ft1"),
                 Sjis("Columns 12\r\n  番号 Integer\r\n  点の名前 Char(30)\r\n  東 Decimal(12, 2)\r\n"
                      "  北 Decimal(12, 2)\r\n  高さ Decimal(8, 2)\r\n  区分 SmallInt\r\n"
                      "  標識 Integer\r\n  材質 Integer\r\n  年月 Char(6)\r\n  方式 Integer\r\n"
                      "  取得の方法についての区分 Integer\r\n  兼用 Date\r\n"));
  WriteFileBytes(dir.File("bin/sima2mif.Fu2"), "Pen (2,2,255)\r\nBrush (1,0,16777215)\r\n");
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9, std::nullopt,
          {OutputFormat::kMif, OutputFormat::kTab, OutputFormat::kGpkg, OutputFormat::kShp});
  ExpectFormatsHoldTheTables({"筆界点", "調査後"});
  EXPECT_EQ(ReadLayer(Out("筆界点.tab")).fields[1], "点の名前");
  EXPECT_EQ(ReadLayer(Out("筆界点.shp")).fields[10], "取得の方法");
  // The TAB's regions carry the template's pen and brush.
  GDALDatasetH ds = GDALOpenEx(Out("調査後.tab").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr);
  OGRFeatureH f = OGR_L_GetNextFeature(GDALDatasetGetLayer(ds, 0));
  ASSERT_NE(f, nullptr);
  const std::string style = OGR_F_GetStyleString(f) != nullptr ? OGR_F_GetStyleString(f) : "";
  OGR_F_Destroy(f);
  GDALClose(ds);
  EXPECT_NE(style.find("mapinfo-pen-2"), std::string::npos) << style;
  EXPECT_NE(style.find("c:#0000ff"), std::string::npos) << style;
  EXPECT_NE(style.find("w:2px"), std::string::npos) << style;
  EXPECT_NE(style.find("mapinfo-brush-1"), std::string::npos) << style;
}

// A column template the other formats cannot take fails the run before
// anything is written, naming the template file, its line and the text.
TEST_F(FormatsTest, ATemplateColumnTheOtherFormatsCannotTakeNamesItsFileAndLine) {
  fs::create_directories(dir.File("bin"));
  const struct {
    const char* name;
    std::string template_text;
    std::string error;  // after "bin/sima2mif.Fu1:"
  } cases[] = {
      {"MapInfo's DateTime", "Columns 2\r\n  地番 Char(20)\r\n  調査日 DateTime\r\n",
       "3: この列の型 (Time、DateTime) は MIF/MID のほかの形式には書けません: \"  調査日 DateTime\""},
      {"a column without a type", "Columns 1\r\n  地番\r\n", "2: 列の定義を読めません: \"  地番\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("bin/sima2mif.Fu1"), Sjis(c.template_text));
    try {
      Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9, std::nullopt, {OutputFormat::kGpkg});
      ADD_FAILURE() << "converted";
    } catch (const ConvError& e) {
      EXPECT_EQ(e.what(), dir.File("bin/sima2mif.Fu1") + ":" + c.error);
    }
    EXPECT_FALSE(fs::exists(dir.File("out/調査後.gpkg")));
  }
}

// The .dat's field names (a dBase header: 32 bytes a field from byte 32,
// the name in the first 11, NUL-padded).
std::vector<std::string> DatFieldNames(const std::string& dat) {
  std::vector<std::string> names;
  for (size_t at = 32; at + 32 <= dat.size() && dat[at] != '\r'; at += 32) {
    const std::string slot = dat.substr(at, 11);
    names.push_back(slot.substr(0, slot.find('\0')));
  }
  return names;
}

TEST_F(FormatsTest, TabNamesItsColumnsAsMapInfoTakesThemAndKeepsTheMidBytes) {
  // A template of names MapInfo cannot take (beyond 31 bytes; two alike in
  // their first 31) and a point name column too narrow for 境界杭1.
  fs::create_directories(dir.File("bin"));
  const std::string long_name = "とても長い列の名前でございますけれども";  // 38 bytes
  WriteFileBytes(dir.File("bin/sima2mif.Ft1"),
                 Sjis("Columns 12\r\n  番号 Integer\r\n  点名 Char(5)\r\n  " + long_name + "甲 Decimal(12, 2)\r\n  " +
                      long_name + "乙 Decimal(12, 2)\r\n  高さ Decimal(8, 2)\r\n  区分 Integer\r\n"
                      "  標識 Integer\r\n  材質 Integer\r\n  年月 Char(6)\r\n  方式 Integer\r\n"
                      "  取得の方法についての区分 Integer\r\n  兼用 Date\r\n"));
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9, std::nullopt,
          {OutputFormat::kMif, OutputFormat::kTab});
  const std::string cut = "とても長い列の名前でございます";  // 30 bytes
  const GdalLayer tab = ReadLayer(Out("筆界点.tab"));
  ASSERT_TRUE(tab.found);
  EXPECT_EQ(tab.fields[2], cut);
  EXPECT_EQ(tab.fields[3], cut + "1");
  EXPECT_EQ(tab.fields[10], "取得の方法についての区分");
  const std::string header = Cp932ToUtf8Lossy(ReadFileBytes(Out("筆界点.tab")));
  EXPECT_NE(header.find("Charset \"WindowsJapanese\""), std::string::npos) << header;
  // The .dat's own names are what a dBase reader takes: at most 10 bytes of
  // whole characters.
  EXPECT_EQ(DatFieldNames(ReadFileBytes(Out("筆界点.dat"))),
            (std::vector<std::string>{Sjis("番号"), Sjis("点名"), Sjis("とても長い"), Sjis("とても長1"),
                                      Sjis("高さ"), Sjis("区分"), Sjis("標識"), Sjis("材質"),
                                      Sjis("年月"), Sjis("方式"), Sjis("取得の方法"), Sjis("兼用")}));
  // 境界杭1 cut to its whole characters in Char(5), said in the report.
  ASSERT_FALSE(tab.features.empty());
  EXPECT_EQ(tab.features[0].values[1], "境界");
  const std::string report = Cp932ToUtf8Lossy(ReadFileBytes(Out("点検結果.csv")));
  EXPECT_NE(report.find("列「点名」の値 13 件が列の幅 (5 バイト) を超えるため、文字の境目で切り詰めました"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("を、MapInfo の列名に使える 31 バイトまでの「" + cut + "1」にしました"),
            std::string::npos)
      << report;
  // The parcels' values are the MID's bytes.
  const GdalLayer mif = ReadLayer(Out("調査後.MIF"));
  ExpectSameFeatures(mif, ReadLayer(Out("調査後.tab")), mif.fields, "調査後.tab");
}

TEST_F(FormatsTest, TabIndexesTheColumnsOfTheMifIndexLine) {
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9, std::nullopt, {OutputFormat::kTab});
  const std::string header = Cp932ToUtf8Lossy(ReadFileBytes(Out("調査後.tab")));
  for (const char* line : {"調査前ID Integer Index 1 ;", "調査後ID Integer Index 2 ;",
                           "大字コード Integer Index 3 ;", "小字コード Integer Index 4 ;",
                           "地番 Char (20) Index 5 ;", "ID Integer ;"}) {
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  }
  EXPECT_TRUE(fs::exists(Out("調査後.ind")));
  EXPECT_FALSE(fs::exists(Out("筆界点.ind")));
  // GDAL finds a parcel through the index.
  GDALDatasetH ds = GDALOpenEx(Out("調査後.tab").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr);
  OGRLayerH l = GDALDatasetGetLayer(ds, 0);
  ASSERT_EQ(OGR_L_SetAttributeFilter(l, "\"地番\" = '101-2'"), OGRERR_NONE);
  EXPECT_EQ(OGR_L_GetFeatureCount(l, TRUE), 1);
  GDALClose(ds);

  // A 地番 whose character GDAL's index would change (ノ: its second byte is
  // "m") leaves 地番 without an index, and the report says so.
  EXPECT_TRUE(TabIndexKeepsValue(Sjis("101-1 アイウ表")));
  EXPECT_FALSE(TabIndexKeepsValue(Sjis("イノ1")));
  WriteFileBytes(dir.File("ya.sim"), Sjis("A01,1,p,0,0,\r\nA01,2,q,0,10,\r\nA01,3,r,10,0,\r\n"
                                          "D00,1,1,1,\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\nD99,\r\n"
                                          "D00,2,イノ1,1,\r\nB01,3,\r\nB01,2,\r\nB01,1,\r\nD99,\r\n"));
  Convert(dir.File("ya.sim"), kZone9, std::nullopt, {OutputFormat::kTab});
  const std::string ya = Cp932ToUtf8Lossy(ReadFileBytes(Out("調査後.tab")));
  EXPECT_NE(ya.find("地番 Char (20) ;"), std::string::npos) << ya;
  EXPECT_NE(ya.find("調査前ID Integer Index 1 ;"), std::string::npos) << ya;
  const std::string report = Cp932ToUtf8Lossy(ReadFileBytes(Out("点検結果.csv")));
  EXPECT_NE(report.find("\"イノ1\",\"列「地番」には索引を付けていません"), std::string::npos) << report;
}

TEST_F(FormatsTest, EpsgCodeFollowsTheDatumAndALocalPlaneHasNone) {
  const struct {
    std::string params;
    ZoneDatum datum;
    int epsg;
  } cases[] = {
      {kZone9, ZoneDatum::kJgd2011, 6677},
      {kZone9, ZoneDatum::kJgd2000, 2451},
      {*PlaneZoneParams(9, ZoneDatum::kTokyo), ZoneDatum::kJgd2011, 30169},
      {*PlaneZoneParams(1, ZoneDatum::kJgd2011), ZoneDatum::kJgd2011, 6669},
  };
  for (const auto& c : cases) {
    Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", c.params, c.datum,
            {OutputFormat::kGpkg, OutputFormat::kShp});
    EXPECT_EQ(ReadLayer(Out("調査後.gpkg"), "調査後").epsg, c.epsg) << c.params;
    EXPECT_EQ(ReadLayer(Out("調査後.shp")).epsg, c.epsg) << c.params;
  }
  // No coordinate system: GeoPackage's undefined Cartesian system, a
  // LOCAL_CS in the .prj, NonEarth in the TAB.
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", "", std::nullopt,
          {OutputFormat::kGpkg, OutputFormat::kShp, OutputFormat::kTab});
  const GdalLayer gpkg = ReadLayer(Out("調査後.gpkg"), "調査後");
  EXPECT_NE(gpkg.srs_wkt.find("Undefined Cartesian SRS"), std::string::npos) << gpkg.srs_wkt;
  EXPECT_NE(ReadLayer(Out("調査後.shp")).srs_wkt.find("LOCAL_CS"), std::string::npos);
  EXPECT_NE(ReadLayer(Out("調査後.tab")).srs_wkt.find("LOCAL_CS"), std::string::npos);
}

TEST_F(FormatsTest, DxfHoldsLayersRingsAndJapaneseTexts) {
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample-map.xml", "", ZoneDatum::kJgd2011,
          {OutputFormat::kMif, OutputFormat::kDxf});
  const std::string dxf = ReadFileBytes(Out("調査後.dxf"));
  EXPECT_NE(dxf.find("$DWGCODEPAGE\r\n  3\r\nANSI_932\r\n"), std::string::npos);
  // GDAL reads each entity with its layer; texts by the code page.
  GDALAllRegister();
  GDALDatasetH ds = GDALOpenEx(Out("調査後.dxf").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr);
  OGRLayerH l = GDALDatasetGetLayer(ds, 0);
  std::vector<GdalRing> rings;
  std::vector<std::string> parcel_texts, point_texts;
  while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
    const std::string layer = OGR_F_GetFieldAsString(f, OGR_F_GetFieldIndex(f, "Layer"));
    const std::string text = OGR_F_GetFieldAsString(f, OGR_F_GetFieldIndex(f, "Text"));
    if (layer == "調査後" && !text.empty()) parcel_texts.push_back(text);
    if (layer == "筆界点" && !text.empty()) point_texts.push_back(text);
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    if (layer == "調査後" && g != nullptr && wkbFlatten(OGR_G_GetGeometryType(g)) != wkbPoint) {
      AddRings(g, &rings);
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  // The parcels' rings, holes among them, and their 地番; the points' names.
  const GdalLayer mif = ReadLayer(Out("調査後.MIF"));
  std::vector<GdalRing> want;
  std::vector<std::string> names;
  const size_t name_column =
      std::find(mif.fields.begin(), mif.fields.end(), "地番") - mif.fields.begin();
  for (const GdalFeature& f : mif.features) {
    want.insert(want.end(), f.rings.begin(), f.rings.end());
    names.push_back(f.values[name_column]);
  }
  EXPECT_EQ(rings, want);
  EXPECT_EQ(parcel_texts, names);
  const GdalLayer points = ReadLayer(Out("筆界点.MIF"));
  ASSERT_EQ(point_texts.size(), points.features.size());
  for (size_t i = 0; i < point_texts.size(); ++i) EXPECT_EQ(point_texts[i], points.features[i].values[1]);
}

// A SIMA file of the tricky shapes: two points at one place, a boundary
// point no parcel uses (its B01 in a block of another type), an open ring,
// a vertex after the D99, names and elevations.
const char* const kTrickySima =
    "G00,01,t,\r\n"
    "A01,3,丙,10,0,1.5,\r\n"
    "A01,1,甲,0,0,,\r\n"
    "A01,2,乙,0,10,2.25,\r\n"
    "A01,4,丁,10,10,,\r\n"
    "A01,5,同じ所,10,10,,\r\n"
    "A01,6,外,50,50,,\r\n"
    "A01,9,図根,99,99,3,\r\n"
    "D00,1,1-1,1,\r\nB01,1,\r\nB01,2,\r\nB01,4,\r\nB01,3,\r\nD99,\r\nB01,5,\r\nD99,\r\n"
    "D00,2,2-1,2,\r\nB01,6,\r\nD99,\r\n"
    "D00,3,開いた筆,1,\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\n";

TEST_F(FormatsTest, SimaReadBackGivesTheSameTables) {
  WriteFileBytes(dir.File("tricky.sim"), Sjis(kTrickySima));
  for (const std::string& input : {std::string(SIMA2MIF_SOURCE_DIR "/examples/sample.sim"),
                                  dir.File("tricky.sim")}) {
    fs::remove_all(dir.File("out"));
    Convert(input, kZone9, ZoneDatum::kJgd2011, {OutputFormat::kMif, OutputFormat::kSima});
    const std::string sima = ReadFileBytes(Out("調査後.sim"));
    EXPECT_EQ(sima.find('\n'), sima.find("\r\n") + 1) << "CR LF line ends";
    fs::create_directories(dir.File("again"));
    fs::rename(Out("調査後.sim"), dir.File("again.sim"));
    {
      SurveyStores stores;
      ConversionContext ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), kZone9};
      ConversionOptions options;
      options.areas = true;
      options.elevations = true;
      ConvertFiles(ctx, {dir.File("again.sim")}, dir.File("again/"), "調査後", "筆界点", "図根点",
                   options);
    }
    for (const char* t : kDefaultTableFiles) {
      EXPECT_EQ(ReadFileBytes(dir.File("again/") + t), ReadFileBytes(Out(t))) << input << " " << t;
    }
  }
}

TEST_F(FormatsTest, MapXmlReadBackFromSimaGivesTheSamePointsAndRings) {
  SurveyStores original;
  {
    ConversionContext ctx{original, ui, Env::Default(), dir.File("bin/sima2mif"), std::string()};
    ConversionOptions options;
    options.formats = {OutputFormat::kSima};
    fs::create_directories(dir.File("out"));
    ConvertFiles(ctx, {SIMA2MIF_SOURCE_DIR "/examples/sample-map.xml"}, dir.File("out/"), "調査後",
                 "筆界点", "図根点", options);
  }
  SurveyStores back;
  ASSERT_TRUE(ReadSima(Env::Default(), Out("調査後.sim"), back, ui));
  // The boundary points, then one unnamed point for each corner on none.
  ASSERT_GE(back.ften.FTenCount(), original.ften.FTenCount());
  for (int32_t i = 1; i <= back.ften.FTenCount(); ++i) {
    const TFTenRec& b = back.ften.Records().At(i);
    if (i <= original.ften.FTenCount()) {
      const TFTenRec& o = original.ften.Records().At(i);
      EXPECT_EQ(back.ften.FTenName(b), original.ften.FTenName(o)) << i;
      EXPECT_EQ(std::make_pair(b.X, b.Y), std::make_pair(o.X, o.Y)) << i;
    } else {
      EXPECT_EQ(back.ften.FTenName(b), "") << i;
    }
  }
  ASSERT_EQ(back.zten.ZTenCount(), original.zten.ZTenCount());
  for (int32_t i = 1; i <= back.zten.ZTenCount(); ++i) {
    EXPECT_EQ(back.zten.ZTenName(back.zten.Records().At(i)),
              original.zten.ZTenName(original.zten.Records().At(i)));
  }
  // Each parcel's outer ring, then each of its holes as a parcel of its own.
  auto ring = [](const SurveyStores& s, int32_t first, int32_t n) {
    std::vector<std::pair<int32_t, int32_t>> r;
    for (int32_t k = 0; k < n; ++k) r.emplace_back(s.fude_vtx.Get(first + k).X, s.fude_vtx.Get(first + k).Y);
    return r;
  };
  int32_t p = 0;
  int holes = 0;
  for (int32_t i = 1; i <= original.fude.FudeCount(); ++i) {
    const TFudeRec& o = original.fude.Get(i);
    ASSERT_LE(p + 1, back.fude.FudeCount());
    const TFudeRec& b = back.fude.Get(++p);
    EXPECT_EQ(back.fude.FudeName(b), original.fude.FudeName(o));
    EXPECT_EQ(ring(back, b.FirstVtx, b.VtxCount), ring(original, o.FirstVtx, o.VtxCount));
    for (int32_t h = 0; h < o.HoleCount; ++h) {
      const THoleRec& hole = original.fude_vtx.Hole(o.FirstHole + h);
      const TFudeRec& bh = back.fude.Get(++p);
      EXPECT_EQ(back.fude.FudeName(bh),
                original.fude.FudeName(o) + Sjis("(穴" + std::to_string(h + 1) + ")"));
      EXPECT_EQ(ring(back, bh.FirstVtx, bh.VtxCount), ring(original, hole.FirstVtx, hole.VtxCount));
      ++holes;
    }
  }
  EXPECT_EQ(p, back.fude.FudeCount());
  EXPECT_GT(holes, 0);
  // The file says so in its own way, a Z00 note before the hole's block;
  // the check report says where each hole went.
  const std::string sima = Cp932ToUtf8Lossy(ReadFileBytes(Out("調査後.sim")));
  EXPECT_NE(sima.find("\r\nZ00,203(穴1) は 203 の穴 (SIMA に穴がないため区画として),\r\nD00,4,203(穴1),1,\r\n"),
            std::string::npos)
      << sima;
  const std::string report = Cp932ToUtf8Lossy(ReadFileBytes(Out("点検結果.csv")));
  EXPECT_NE(report.find("SIMA には穴がないため"), std::string::npos) << report;
}

TEST_F(FormatsTest, AnOpenRingIsClosedAsAMapInfoRegionIs) {
  WriteFileBytes(dir.File("tricky.sim"), Sjis(kTrickySima));
  const ConversionSummary s = Convert(dir.File("tricky.sim"), kZone9, std::nullopt,
                                      {OutputFormat::kMif, OutputFormat::kGpkg});
  for (const Finding& f : s.findings) EXPECT_EQ(f.message.find("GDAL"), std::string::npos) << f.message;
  GDALDatasetH ds = GDALOpenEx(Out("調査後.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr);
  OGRLayerH l = GDALDatasetGetLayerByName(ds, "調査後");
  int rings = 0;
  while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
    OGRGeometryH ring = OGR_G_GetGeometryRef(OGR_F_GetGeometryRef(f), 0);
    const int n = OGR_G_GetPointCount(ring);
    EXPECT_EQ(OGR_G_GetX(ring, 0), OGR_G_GetX(ring, n - 1));
    EXPECT_EQ(OGR_G_GetY(ring, 0), OGR_G_GetY(ring, n - 1));
    ++rings;
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  EXPECT_EQ(rings, 2);  // 1-1 and 開いた筆 (2-1 is a block of type 2)
  const GdalLayer mif = ReadLayer(Out("調査後.MIF"));
  ExpectSameFeatures(mif, ReadLayer(Out("調査後.gpkg"), "調査後"), mif.fields, "調査後.gpkg");
}

TEST_F(FormatsTest, AFailingFormatLeavesTheEarlierSet) {
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9);
  const auto before = SnapshotDir(dir.File("out"));
  // 48 KB: the tables, the report and the map fit; the GeoPackage (its
  // pages, its index) does not.
  bool failed = false;
  std::string path, message;
  {
    ScopedFileSizeLimit fsize(48 << 10);
    ASSERT_TRUE(fsize.ok());
    try {
      Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9);
    } catch (const ConvError& e) {
      failed = true;
      path = e.path();
      message = e.message();
    }
  }
  ASSERT_TRUE(failed);
  EXPECT_EQ(path, Out("調査後.gpkg"));
  EXPECT_NE(message.find("ファイルが大きすぎます"), std::string::npos) << message;
  EXPECT_EQ(SnapshotDir(dir.File("out")), before);
}

// Fails the first creation of a file (EACCES: a folder the user may not
// write) or the first write (ENOSPC: a full disk), as the system would.
class FirstFails : public EnvWrapper {
 public:
  explicit FirstFails(ErrorKind kind) : EnvWrapper(Env::Default()), kind_(kind) {}
  int CreateTemp(const std::string& pre, uint32_t m, std::string* p, FileHandle* f) override {
    if (kind_ == ErrorKind::kAccessDenied && !failed_) return Fail();
    return EnvWrapper::CreateTemp(pre, m, p, f);
  }
  int Write(FileHandle f, const char* d, size_t n) override {
    if (kind_ == ErrorKind::kNoSpace && !failed_) return Fail();
    return EnvWrapper::Write(f, d, n);
  }

 private:
  int Fail() {
    failed_ = true;
    return CodeOf(kind_);
  }
  ErrorKind kind_;
  bool failed_ = false;
};

TEST_F(FormatsTest, AnUnwritableFolderOrAFullDiskIsSaidInJapaneseNamingTheFile) {
  Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9);
  const auto before = SnapshotDir(dir.File("out"));
  const struct {
    ErrorKind kind;
    const char* what;
  } cases[] = {
      {ErrorKind::kAccessDenied, "出力ファイルを作成できません: "},
      {ErrorKind::kNoSpace, "書き込みに失敗しました: "},
  };
  // A format through GDAL, and one the program streams to its file.
  for (OutputFormat f : {OutputFormat::kGpkg, OutputFormat::kDxf}) {
    for (const auto& c : cases) {
      FirstFails env(c.kind);
      try {
        Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", kZone9, std::nullopt, {f}, &env);
        ADD_FAILURE() << c.what;
      } catch (const ConvError& e) {
        EXPECT_EQ(e.path(), Out(std::string("調査後.") + InfoOf(f).key));
        EXPECT_EQ(e.message(), c.what + SystemReason(CodeOf(c.kind)));
      }
      EXPECT_EQ(SnapshotDir(dir.File("out")), before) << c.what;
    }
  }
}

TEST_F(FormatsTest, ACoordinateSystemGdalCannotMakeIsNamedWithTheFile) {
  const std::string params = "8, 999, 7, 139.5, 36, 0.9999, 0, 0";
  for (OutputFormat f : {OutputFormat::kTab, OutputFormat::kGpkg, OutputFormat::kShp}) {
    try {
      Convert(SIMA2MIF_SOURCE_DIR "/examples/sample.sim", params, std::nullopt, {f});
      ADD_FAILURE() << InfoOf(f).key;
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), Out(f == OutputFormat::kGpkg ? "調査後.gpkg"
                              : f == OutputFormat::kTab ? "筆界点.tab"
                                                        : "筆界点.shp"));
      EXPECT_EQ(e.message().rfind("座標系 CoordSys Earth Projection " + params + " を GDAL で扱えません (GDAL: ", 0),
                0u)
          << e.message();
    }
  }
}

TEST(OgrOutputTest, GdalFailuresBecomeJapaneseErrorsNamingTheFile) {
  const struct {
    CPLErrorNum number;
    const char* reason;
  } cases[] = {
      {CPLE_OpenFailed, "ファイルを開けません"},
      {CPLE_FileIO, "ファイルの読み書きに失敗しました"},
      {CPLE_NoWriteAccess, "書き込みが許されていません"},
      {CPLE_NotSupported, "この形式では扱えない内容です"},
      {CPLE_IllegalArg, "GDAL に渡した値が正しくありません"},
      {CPLE_AssertionFailed, "GDAL の内部の検査に失敗しました"},
      {CPLE_UserInterrupt, "中断されました"},
      {CPLE_AppDefined, "GDAL の処理に失敗しました"},
      {CPLE_ObjectNull, "GDAL の処理に失敗しました"},
  };
  for (const auto& c : cases) {
    OgrOutput out("/data/out/調査後.gpkg", "GeoPackage");
    out.Check(true, "unused");
    CPLError(CE_Failure, c.number, "first words");
    CPLError(CE_Failure, CPLE_AppDefined, "later words");
    try {
      out.Check(true, "レイヤの作成");
      ADD_FAILURE() << c.reason;
    } catch (const ConvError& e) {
      EXPECT_EQ(e.path(), "/data/out/調査後.gpkg");
      EXPECT_EQ(e.message(), std::string("GeoPackage を書けません: ") + c.reason +
                                 " (レイヤの作成; GDAL: first words)");
    }
    out.Check(true, "the failure was told once");
  }
  OgrOutput out("/data/out/調査後.gpkg", "GeoPackage");
  // GDAL's running out of memory is the program's.
  CPLError(CE_Failure, CPLE_OutOfMemory, "out of memory");
  EXPECT_THROW(out.Check(true, "地物の書き込み"), std::bad_alloc);
  // A call that failed without a word from GDAL.
  try {
    out.Check(false, "索引の作成");
    ADD_FAILURE();
  } catch (const ConvError& e) {
    EXPECT_EQ(e.message(), "GeoPackage を書けません: GDAL が理由を示さずに失敗しました (索引の作成)");
  }
  // Warnings: Japanese findings with GDAL's words as the detail.
  CPLError(CE_Warning, CPLE_AppDefined, "a warning");
  std::vector<Finding> findings;
  out.TakeWarnings(&findings);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].message, "GeoPackage を書くときに GDAL が警告しました (GDAL: a warning)");
  EXPECT_EQ(findings[0].file, "/data/out/調査後.gpkg");
}

TEST(DbfFieldNamesTest, AtMostTenBytesOfWholeCharactersAndUnique) {
  const struct {
    const char* column;
    const char* field;
  } cases[] = {
      {"ID", "ID"},
      {"筆界点名称", "筆界点名称"},          // 10 bytes: as it is
      {"数値取得方法", "数値取得法"},        // the fixed table
      {"所有者コード", "所有者CD"},
      {"図根点の等級又は次数", "等級次数"},
      {"市区町村コード", "市区町村CD"},
      {"あいうえおかき", "あいうえお"},      // not in the table: cut at a character
      {"aあいうえおか", "aあいうえ"},        // 9 bytes: no half character
      {"あいうえおX", "あいうえ1"},          // would repeat あいうえお above: numbered
  };
  std::vector<TableColumn> columns;
  for (const auto& c : cases) columns.push_back(TableColumn{Sjis(c.column)});
  const std::vector<std::string> names = DbfFieldNames(columns);
  ASSERT_EQ(names.size(), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(names[i], Sjis(cases[i].field)) << cases[i].column;
  for (const DbfFieldName& f : std::vector<DbfFieldName>(kDbfFieldNames, kDbfFieldNames + kDbfFieldNameCount)) {
    EXPECT_LE(Sjis(f.field).size(), 10u) << f.field;
    EXPECT_GT(Sjis(f.column).size(), 10u) << f.column;
  }
}

}  // namespace
}  // namespace sima2mif
