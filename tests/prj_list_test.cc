// The shipped coordinate-system list: every entry, written into a table
// header, must give GDAL the plane rectangular zone that its display text
// names, with the same origin, scale and ellipsoid as the EPSG definition
// of that zone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/coordsys_list.h"
#include "core/cp932.h"
#include "core/plane_zones.h"
#include "core/stores.h"
#include "mif/mif_templates.h"
#include "mif/mif_writer.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

const std::string kList = std::string(SIMA2MIF_SOURCE_DIR) + "/data/sima2mif.PRJ";

// Standard error is merged into the returned text, so a tool's error message can be searched like
// its normal output. The exit status is dropped, and a pipe that can't be opened gives an empty
// string.
std::string RunCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
  return out;
}

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The numbers of a projected CRS as GDAL prints it in WKT2.
struct Crs {
  // The ellipsoid's two numbers keep -1 when ParseCrs finds no ELLIPSOID; the five others are
  // overwritten in any case, with -999 for a missing parameter.
  double lat0 = -1, lon0 = -1, scale = -1, false_e = -1, false_n = -1;
  double semi_major = -1, inv_flattening = -1;
};

// `name` goes into the pattern unescaped, so it must hold no regex metacharacters.
double Param(const std::string& wkt, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(wkt, m, std::regex("PARAMETER\\[\"" + name + "\",([-0-9.eE]+)"))) {
    return -999;
  }
  return std::stod(m[1]);
}

Crs ParseCrs(const std::string& wkt) {
  Crs c;
  c.lat0 = Param(wkt, "Latitude of natural origin");
  c.lon0 = Param(wkt, "Longitude of natural origin");
  c.scale = Param(wkt, "Scale factor at natural origin");
  c.false_e = Param(wkt, "False easting");
  c.false_n = Param(wkt, "False northing");
  std::smatch m;
  if (std::regex_search(wkt, m, std::regex("ELLIPSOID\\[\"[^\"]*\",([0-9.]+),([0-9.]+)"))) {
    c.semi_major = std::stod(m[1]);
    c.inv_flattening = std::stod(m[2]);
  }
  return c;
}

// A digit smaller than its right neighbour is subtracted: XIX is 10 - 1 + 10 = 19. Letters other
// than I, V and X make at() throw; the caller's pattern lets none through.
int Roman(const std::string& s) {
  const std::map<char, int> value{{'I', 1}, {'V', 5}, {'X', 10}};
  int total = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int v = value.at(s[i]);
    if (i + 1 < s.size() && value.at(s[i + 1]) > v) v = -v;
    total += v;
  }
  return total;
}

TEST(PrjListTest, IsCp932WithCrLfAndNineteenZonesForEachDatum) {
  const std::string bytes = ReadFileBytes(kList);
  ASSERT_FALSE(bytes.empty());
  std::string utf8;
  ASSERT_TRUE(Cp932ToUtf8(bytes, &utf8));
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  size_t lines = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++lines;
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at byte " << i;
    } else if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR alone at byte " << i;
    }
  }
  EXPECT_EQ(lines, 57u);
}

TEST(PrjListTest, EveryEntryGivesGdalTheZoneItNames) {
  if (!HaveTool("ogrinfo") || !HaveTool("gdalsrsinfo")) GTEST_SKIP() << "GDAL tools missing";
  std::vector<std::string> entries;
  int err = 0;
  ASSERT_TRUE(ReadCoordSysList(Env::Default(), kList, &entries, &err));
  ASSERT_EQ(entries.size(), 57u);

  // JGD2011 first, Tokyo, then JGD2000, each zone I..XIX in order: the
  // entries of 1..38 kept their numbers when the JGD2000 ones were added.
  const std::regex display("^平面直角座標系 第([IVX]+)系 \\((JGD2011|JGD2000|旧日本測地系 Tokyo)\\)$");
  std::map<int, int> seen;  // EPSG code -> entries
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    std::string text;
    ASSERT_TRUE(Cp932ToUtf8(entry.substr(0, entry.find(',')), &text));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, display)) << text;
    const int zone = Roman(m[1]);
    ASSERT_EQ(zone, static_cast<int>(i % 19) + 1) << text;
    const ZoneDatum datum = m[2] == "JGD2011" ? ZoneDatum::kJgd2011
                            : m[2] == "JGD2000" ? ZoneDatum::kJgd2000
                                                : ZoneDatum::kTokyo;
    EXPECT_EQ(static_cast<int>(datum), i < 19 ? 0 : i < 38 ? 2 : 1) << text;
    const bool jgd = datum != ZoneDatum::kTokyo;
    // The one mapping of a system to its code, and the names messages use.
    const int epsg = EpsgCode(ZoneSystem{zone, datum});
    EXPECT_EQ(epsg, (datum == ZoneDatum::kJgd2011 ? 6668 : datum == ZoneDatum::kJgd2000 ? 2442 : 30160) + zone);
    EXPECT_NE(text.find(ZoneName(zone)), std::string::npos) << text;
    EXPECT_EQ(DatumNamedIn(text), datum) << text;
    ++seen[epsg];
    // JGD2000's entries have JGD2011's parameters: GDAL has seen them.
    const std::string params(CoordSysParamsOf(entry));
    if (datum == ZoneDatum::kJgd2000) {
      EXPECT_EQ(params, std::string(CoordSysParamsOf(entries[i - 38]))) << text;
      continue;
    }

    TempDir dir;
    NullUi ui;
    SurveyStores stores;
    TZTenRec p;
    p.X = -12345678;
    p.Y = 4567890;
    ASSERT_TRUE(stores.zten.AddZTen(p, "P1"));
    WriteMif(Env::Default(), stores, dir.File("out.mif"), "fude", "ften", "zten",
             LoadMifTemplates(Env::Default(), dir.File("sima2mif")),
             [&] { return params; });

    const std::string mif_wkt = RunCommand("ogrinfo -ro -so -al " + dir.File("zten.MIF"));
    const std::string epsg_wkt = RunCommand("gdalsrsinfo -o wkt2 EPSG:" + std::to_string(epsg));
    EXPECT_EQ(mif_wkt.find("Failed"), std::string::npos) << mif_wkt;
    const Crs got = ParseCrs(mif_wkt);
    const Crs want = ParseCrs(epsg_wkt);
    SCOPED_TRACE(text + " / EPSG:" + std::to_string(epsg));
    EXPECT_NEAR(got.lat0, want.lat0, 1e-9);
    EXPECT_NEAR(got.lon0, want.lon0, 1e-9);
    EXPECT_DOUBLE_EQ(got.scale, want.scale);
    EXPECT_DOUBLE_EQ(got.false_e, 0);
    EXPECT_DOUBLE_EQ(got.false_n, 0);
    EXPECT_DOUBLE_EQ(want.false_e, 0);
    EXPECT_NEAR(got.semi_major, want.semi_major, 1e-3);
    EXPECT_NEAR(got.inv_flattening, want.inv_flattening, 1e-6);
    // MapInfo has no datum of its own for JGD2011: its entries say 152,
    // which GDAL reads as JGD2000.
    EXPECT_NE(mif_wkt.find(jgd ? "DATUM[\"JGD2000\"" : "DATUM[\"Tokyo\""), std::string::npos)
        << mif_wkt;
    EXPECT_NE(mif_wkt.find("LENGTHUNIT[\"metre\""), std::string::npos);
  }
  EXPECT_EQ(seen.size(), 57u);  // each zone once for each datum
  // The entries of earlier lists named both JGD datums: they name none.
  EXPECT_EQ(DatumNamedIn("平面直角座標系 第IX系 (JGD2011/JGD2000)"), std::nullopt);
}

}  // namespace
}  // namespace sima2mif
