// Map XML converted by the program and read back by GDAL: the parcels
// with their holes and attributes, the points, the sheets and the
// coordinate system; the same tables from a bare file, a ZIP and a ZIP
// within a ZIP; documents of different systems refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/plane_zones.h"
#include "run/conversion.h"
#include "run/output_formats.h"
#include "tests/gdal_util.h"
#include "tests/map_xml_fixture.h"
#include "tests/test_util.h"
#include "tests/zip_maker.h"

namespace sima2mif {
namespace {

using F = MapXmlFixture;

// Two parcels (one with a hole), a placeholder outside the area, four
// boundary points, a control point and a sheet, in the map `name`.
std::string SampleMap(const std::string& crs = "公共座標9系", const std::string& name = "テスト図") {
  F f(crs);
  // The order of the calls fixes the order of the rows the tests index: A, B, C, A2, or A, B, A2
  // once C is left out. A2 reuses the four curves of A for its outer ring and adds a triangular
  // hole made of one curve that returns to h0. The sheet refers to A, B and C but not to A2, which
  // is how a parcel without a scale comes about.
  f.MapName(name)
      .SquareParcel("A", "101", -1000, 2000, -980, 2020)
      .SquareParcel("B", "102", -1000, 2020, -980, 2030)
      .SquareParcel("C", "地区外3", -1000, 2030, -980, 2040)
      .Point("h0", "-995", "2005").Point("h1", "-995", "2010").Point("h2", "-990", "2010")
      .Curve("hole", {F::Ref("h0"), F::Ref("h1"), F::Ref("h2"), F::Ref("h0")})
      .Surface("A-S2", {"A-C0", "A-C1", "A-C2", "A-C3"}, {{"hole"}})
      .Fude("A2", {{"大字コード", "012"}, {"大字名", "中島"}, {"小字名", "東"}, {"地番", "103"},
                   {"精度区分", "甲二"}},
            "A-S2")
      .BoundaryPoint("1001", "A-P0")
      .BoundaryPoint("1002", "A-P1")
      .BoundaryPoint("1003", "B-P1")
      .BoundaryPoint("1004", "B-P2")
      .ControlPoint("K1", "A-P2", "街区多角点", "金属標")
      .Sheet("ア-1", "500", {{"-1010", "1990"}, {"-1010", "2050"}, {"-970", "2050"}, {"-970", "1990"}},
             {"A", "B", "C"});
  return f.Xml();
}

// Runs the built program as a separate process and reads its files back. Each test gets a fixture
// object of its own, hence its own temporary folder, and `output` holds the text of the latest
// Convert() call only.
class MapXmlTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() keeps the test body from running, so a missing tool is reported
    // once with this hint and not as a row of failed reads.
    ASSERT_EQ(RunCommand("command -v ogrinfo >/dev/null").status, 0)
        << "ogrinfo not found: install gdal-bin (scripts/setup.sh)";
  }
  // Runs the program; its status, and what it printed in `output`.
  int Convert(const std::string& args) {
    // Made here so that the usual target exists; a test that writes elsewhere has to create its
    // own folder.
    std::filesystem::create_directories(dir.File("out"));
    // Standard error is joined to the output because the tests look for the refusal messages in
    // it. `args` goes to the shell as it is, so paths in it must be quoted already.
    const Command c = RunCommand(ShellQuote(SIMA2MIF_EXE) + " -q " + args + " 2>&1");
    output = c.out;
    return c.status;
  }
  // For paths in a command line only. Code that opens a file itself uses dir.File(), since the
  // quotes would become part of the name.
  std::string Out(const std::string& sub) const { return ShellQuote(dir.File(sub)); }

  TempDir dir;
  std::string output;
};

TEST_F(MapXmlTablesTest, TablesGdalReadsWithHolesAttributesPointsAndSheets) {
  WriteFileBytes(dir.File("map.xml"), SampleMap());
  ASSERT_EQ(Convert("-o " + Out("out") + " " + Out("map.xml")), 0) << output;

  std::vector<Feature> parcels = ReadWithOgr(dir.File("out/調査後.MIF"));
  ASSERT_EQ(parcels.size(), 3u);  // 地区外3 left out
  EXPECT_EQ(parcels[0]["地番"], "101");
  EXPECT_EQ(parcels[0]["大字名"], "中島");
  // The scale comes from the sheet that lists the parcel: denominator 500 gives 1/500.
  EXPECT_EQ(parcels[0]["縮尺"], "1/500");
  EXPECT_EQ(parcels[0]["地図名"], "テスト図");
  EXPECT_EQ(parcels[0]["筆ID"], "A");
  // The empty key holds the geometry. Its pairs are easting first, the reverse of the XML, so
  // corner X -1000, Y 2000 reads as "2000 -1000".
  EXPECT_EQ(parcels[0][""], "POLYGON ((2000 -1000,2020 -1000,2020 -980,2000 -980,2000 -1000))");
  EXPECT_EQ(parcels[2]["地番"], "103");
  // The leading zero shows that the code went through as text and not as a number.
  EXPECT_EQ(parcels[2]["大字コード"], "012");
  EXPECT_EQ(parcels[2]["小字名"], "東");
  EXPECT_EQ(parcels[2]["精度区分"], "甲二");
  EXPECT_EQ(parcels[2]["縮尺"], "");  // no sheet refers to it
  EXPECT_EQ(parcels[2][""],
            "POLYGON ((2000 -1000,2020 -1000,2020 -980,2000 -980,2000 -1000),"
            "(2005 -995,2010 -995,2010 -990,2005 -995))");

  std::vector<Feature> points = ReadWithOgr(dir.File("out/筆界点.MIF"));
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[1]["筆界点名称"], "1002");
  // 1002 refers to A-P1, which is (x0, y1), or X -1000 and Y 2020.
  EXPECT_EQ(points[1][""], "POINT (2020 -1000)");
  std::vector<Feature> controls = ReadWithOgr(dir.File("out/図根点.MIF"));
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0]["図根点名称"], "K1");
  EXPECT_EQ(controls[0]["基準点種別"], "街区多角点");
  EXPECT_EQ(controls[0]["埋標区分"], "金属標");
  EXPECT_EQ(controls[0][""], "POINT (2020 -980)");

  std::vector<Feature> sheets = ReadWithOgr(dir.File("out/図郭.MIF"));
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]["地図番号"], "ア-1");
  EXPECT_EQ(sheets[0]["縮尺分母"], "500");
  // Year 1985 and month 3 give six digits, with the month padded and the day dropped.
  EXPECT_EQ(sheets[0]["作成年月"], "198503");
  // Counts the references on the sheet, so C is included although the parcel table leaves it out.
  EXPECT_EQ(sheets[0]["筆数"], "3");
  EXPECT_EQ(sheets[0][""], "POLYGON ((1990 -1010,2050 -1010,2050 -970,1990 -970,1990 -1010))");

  // Each table has a header with its own coordinate system, so all four are checked. No datum was
  // chosen here, and the code expected for zone 9 is then 2451.
  for (const char* table : {"調査後.MIF", "筆界点.MIF", "図根点.MIF", "図郭.MIF"}) {
    const Command id = RunCommand("gdalsrsinfo -e -o epsg " + Out(std::string("out/") + table) + " 2>&1");
    EXPECT_NE(id.out.find("\nEPSG:2451\n"), std::string::npos) << table << "\n" << id.out;
  }
}

TEST_F(MapXmlTablesTest, BareZippedAndDoublyZippedGiveTheSameTables) {
  const std::string xml = SampleMap();
  WriteFileBytes(dir.File("12103-0400-76.xml"), xml);
  WriteFileBytes(dir.File("one.zip"), MakeZip({{"12103-0400-76.xml", xml}}));
  // The inner archive has the document's name with .zip, one level deeper than in one.zip.
  WriteFileBytes(dir.File("two.zip"),
                 MakeZip({{"12103-0400-76.zip", MakeZip({{"12103-0400-76.xml", xml}})}}));
  const char* const tables[] = {"調査後", "筆界点", "図根点", "図郭"};
  std::vector<std::string> first;
  for (const char* input : {"12103-0400-76.xml", "one.zip", "two.zip"}) {
    // Every input writes to a folder of its own, so that no run can pass on files left by the one
    // before.
    std::filesystem::create_directories(dir.File(input + std::string(".out")));
    ASSERT_EQ(Convert("-o " + Out(input + std::string(".out")) + " " + Out(input)), 0)
        << input << "\n" << output;
    std::vector<std::string> files;
    for (const char* t : tables) {
      for (const char* ext : {".MIF", ".MID"}) {
        // Whole files are compared byte by byte, so neither the input's name nor its depth in an
        // archive may show in a table.
        files.push_back(ReadFileBytes(dir.File(input + std::string(".out/") + t + ext)));
      }
    }
    // The first input fills the reference of eight files, a MIF and a MID for each of four tables;
    // the other two are held against it.
    if (first.empty()) {
      first = files;
    } else {
      EXPECT_EQ(files, first) << input;
    }
  }
}

TEST_F(MapXmlTablesTest, AnArbitraryMapIsALocalPlane) {
  WriteFileBytes(dir.File("map.xml"), SampleMap("任意座標系"));
  ASSERT_EQ(Convert("-o " + Out("out") + " " + Out("map.xml")), 0) << output;
  for (const char* table : {"調査後.MIF", "図郭.MIF"}) {
    const std::string summary = Summary(dir.File(std::string("out/") + table));
    // The coordinates stay plain plane metres, which GDAL shows as an engineering system and not
    // as a projected one.
    EXPECT_NE(summary.find("ENGCRS[\"Nonearth\""), std::string::npos) << table << "\n" << summary;
  }
  const std::string report = ReadFileBytes(dir.File("out/点検結果.csv"));
  // The report is in CP932, so the text looked for has to be converted before the search.
  EXPECT_NE(report.find(Sjis("地球上の位置を持たない")), std::string::npos);
}

TEST_F(MapXmlTablesTest, MixedSystemsAndAContradictingChoiceAreRefusedWithNothingWritten) {
  const std::string zone9 = SampleMap(), zone10 = SampleMap("公共座標10系"), local = SampleMap("任意座標系");
  const struct {
    const char* name;
    std::vector<ZipEntry> members;
    const char* options;
    const char* message;
  } cases[] = {
      {"two zones", {{"a.xml", zone9}, {"b.xml", zone10}}, "",
       "town.zip/b.xml は公共座標10系 (平面直角座標系 第X系)です。--each"},
      {"two arbitrary maps", {{"a.xml", local}, {"b.xml", local}}, "", "どちらも任意座標系"},
      {"a zone and an arbitrary map", {{"a.xml", local}, {"b.xml", zone9}}, "", "--each"},
      {"another zone chosen", {{"a.xml", zone9}}, "--zone 10",
       "地図XMLの座標系は公共座標9系 (平面直角座標系 第IX系、JGD2000 か JGD2011) ですが、"
       "指定された座標系「平面直角座標系 第X系 (JGD2011)」と違います"},
      {"the Tokyo datum chosen", {{"a.xml", zone9}}, "--zone 9 --datum tokyo",
       "座標系「平面直角座標系 第IX系 (旧日本測地系 Tokyo)」と違います"},
      {"the Tokyo datum alone", {{"a.xml", zone9}}, "--datum tokyo", "測地系「旧日本測地系 Tokyo」と違います"},
      {"a zone for an arbitrary map", {{"a.xml", local}}, "--zone 9", "任意座標系の地図ですが"},
  };
  // Each case has its own folder, as a file written by one wrongly accepted case would upset the
  // count in the next.
  for (const auto& c : cases) {
    TempDir run;
    WriteFileBytes(run.File("town.zip"), MakeZip(c.members));
    std::filesystem::create_directories(run.File("out"));
    // A file from before the run makes the output folder non-empty, as a user's may be.
    WriteFileBytes(run.File("out/keep.txt"), "earlier");
    // Status 1 is for input that is refused; a bad choice of table name gives 2 in a later test.
    EXPECT_EQ(Convert(std::string(c.options) + " -o " + ShellQuote(run.File("out")) + " " +
                      ShellQuote(run.File("town.zip"))),
              1)
        << c.name;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.name << "\n" << output;
    // One entry is the earlier file alone. A table, a report or a temporary file left behind would
    // raise the count.
    EXPECT_EQ(SnapshotDir(run.File("out")).size(), 1u) << c.name;
  }
  // The same zone as the file's is no contradiction.
  WriteFileBytes(dir.File("a.zip"), MakeZip({{"a.xml", zone9}}));
  // 6677 is zone IX on JGD2011. The map names only the zone, so stating the datum adds to it and
  // does not contradict it.
  EXPECT_EQ(Convert("--epsg 6677 -o " + Out("out") + " " + Out("a.zip")), 0) << output;
}

TEST_F(MapXmlTablesTest, SheetTableNameAndParcelsOutsideTheArea) {
  WriteFileBytes(dir.File("map.xml"), SampleMap());
  ASSERT_EQ(Convert("--include-outside --sheet-table 地図枠 -o " + Out("out") + " " + Out("map.xml")), 0)
      << output;
  // All four parcels of the sample: A, B, C and A2.
  EXPECT_EQ(ReadWithOgr(dir.File("out/調査後.MIF")).size(), 4u);  // 地区外3 kept
  EXPECT_EQ(ReadWithOgr(dir.File("out/地図枠.MIF")).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/図郭.MIF")));
  // The map's title names the system the file fixed, not "座標系なし".
  const std::string html = ReadFileBytes(dir.File("out/調査後.html"));
  EXPECT_NE(html.find("\"zone\":\"平面直角座標系 第IX系 (JGD2000、地図XMLの公共座標9系による)"), std::string::npos);
  // A sheet table named as another table is refused.
  EXPECT_EQ(Convert("--sheet-table 調査後 -o " + Out("out") + " " + Out("map.xml")), 2) << output;
}

// The codes as the file writes them, the 方位不明 flag, and the area
// list's keys, read back by GDAL; a column template's header still stands.
TEST(MapXmlColumnsTest, CodesAsWrittenNoNorthFlagAndAreaListKeys) {
  // Each row holds the fields written and what GDAL should read back, in the order 大字, 小字, 丁目, 予備.
  // A missing code is expected as an empty string in the built-in columns, and zeros such as
  // "0000" stay apart from it.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> fields;  // besides 地番
    const char* oaza;   // as GDAL reads the columns back
    const char* koaza;
    const char* chome;
    const char* yobi;
    const char* oaza_integer;  // in a template's Integer column (empty reads as 0)
  } parcels[] = {
      {"zeros kept", {{"大字コード", "015"}, {"丁目コード", "000"}, {"小字コード", "0000"}, {"予備コード", "00"}},
       "015", "0000", "000", "00", "15"},
      {"no codes", {}, "", "", "", "", "0"},
      {"not only digits", {{"大字コード", "01A"}, {"小字コード", "１２"}}, "01A", "１２", "", "", "0"},
      {"long code", {{"大字コード", "0123456789012"}}, "0123456789012", "", "", "", "0"},
  };
  // Only "true" and "1" count as set. No element at all and an unknown word such as "yes" both
  // read as F.
  const struct {
    const char* flag;  // 方位不明フラグ; empty: none
    const char* logical;
  } sheets[] = {{"true", "T"}, {"false", "F"}, {"1", "T"}, {"0", "F"}, {"", "F"}, {"yes", "F"}};

  F f;
  std::vector<std::string> ids;
  for (size_t i = 0; i < std::size(parcels); ++i) {
    const std::string id = "F" + std::to_string(i);
    // The squares lie side by side, 20 m each: the first spans Y 2000 to 2020 and the fourth 2060
    // to 2080, all within the sheets drawn below.
    const double y = 2000 + 20.0 * static_cast<double>(i);
    f.SquareParcel(id + "sq", "x", -1000, y, -980, y + 20);  // its rings, and a parcel left out below
    std::vector<std::pair<std::string, std::string>> fields = parcels[i].fields;
    fields.emplace_back("地番", "7");  // the same 地番 in every 大字
    // Shares the surface of the square just added, so the parcel gets an area of 400 m2 without
    // rings of its own.
    f.Fude(id, fields, id + "sq-S");
    ids.push_back(id);
  }
  for (size_t k = 0; k < std::size(sheets); ++k) {
    // The flag is copied into the sheet's text when Sheet() runs, so it has to be set first in
    // every round.
    f.NoNorthFlag(sheets[k].flag).Sheet("S" + std::to_string(k), "500",
                                        {{"-1010", "1990"}, {"-1010", "2090"}, {"-970", "2090"}, {"-970", "1990"}},
                                        {});
  }
  std::string xml = f.Xml();
  // Only the parcels of the table: the squares' own parcels go.
  for (size_t i = 0; i < std::size(parcels); ++i) {
    const std::string own = "<筆 id=\"F" + std::to_string(i) + "sq\">";
    const size_t at = xml.find(own);
    ASSERT_NE(at, std::string::npos);
    xml.erase(at, xml.find("</筆>", at) + 5 - at);
  }

  for (const bool with_template : {false, true}) {
    SCOPED_TRACE(with_template ? "with a column template" : "built-in columns");
    TempDir dir;
    WriteFileBytes(dir.File("m.xml"), xml);
    std::filesystem::create_directories(dir.File("out"));
    // The count in the first line must match the columns listed. 丁目コード and 予備コード are not among
    // them, so the template run has no such columns to check.
    const std::string columns = "Columns 18\r\n  ID Integer\r\n  調査前ID Integer\r\n  調査後ID Integer\r\n"
                                "  大字コード Integer\r\n  大字名 Char(20)\r\n  小字コード Integer\r\n"
                                "  小字名 Char(20)\r\n  地番 Char(20)\r\n  地目コード Integer\r\n"
                                "  地目名 Char(20)\r\n  縮尺 Char(20)\r\n  属性フラグ Integer\r\n"
                                "  備考 Char(50)\r\n  作業フラグ Integer\r\n  地積 Float\r\n"
                                "  所有者コード Char(15)\r\n  所有者氏名 Char(52)\r\n  所有者住所 Char(100)\r\n";
    std::filesystem::create_directories(dir.File("bin"));
    // The template lies beside the program path handed to the context below, under the program's
    // name with .Fu1. The folder exists in both rounds, so the file is the only difference between
    // them.
    if (with_template) WriteFileBytes(dir.File("bin/sima2mif.Fu1"), Sjis(columns));
    NullUi ui;
    SurveyStores stores;
    ConversionContext ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), std::string()};
    ConversionOptions options;
    options.areas = true;
    // Calls the conversion directly and not through the executable, since the program path has to
    // point into the temporary folder.
    ConvertFiles(ctx, {dir.File("m.xml")}, dir.File("out/"), "調査後", "筆界点", "図根点", options);

    const std::string header = ReadFileBytes(dir.File("out/調査後.MIF"));
    // The Integer type appears only when the template asks for it. The built-in columns need
    // another type, or 015 would lose its zero.
    EXPECT_EQ(header.find(Sjis("大字コード Integer")) != std::string::npos, with_template);
    EXPECT_EQ(header.find(Sjis("小字コード Integer")) != std::string::npos, with_template);
    if (with_template) {
      EXPECT_NE(header.find(Sjis(columns)), std::string::npos);
    }
    std::vector<Feature> read = ReadWithOgr(dir.File("out/調査後.MIF"));
    ASSERT_EQ(read.size(), std::size(parcels));
    for (size_t i = 0; i < std::size(parcels); ++i) {
      const auto& c = parcels[i];
      SCOPED_TRACE(c.name);
      if (with_template) {
        // As an integer 015 becomes 15. A missing code, 01A and the 13-digit code are all expected
        // as 0; the last, 123456789012, is too large for 32 bits.
        EXPECT_EQ(read[i]["大字コード"], c.oaza_integer);
        continue;
      }
      EXPECT_EQ(read[i]["大字コード"], c.oaza);
      EXPECT_EQ(read[i]["小字コード"], c.koaza);
      EXPECT_EQ(read[i]["丁目コード"], c.chome);
      EXPECT_EQ(read[i]["予備コード"], c.yobi);
      EXPECT_EQ(read[i]["市区町村コード"], "12103");
    }
    // The sheets and the area list are checked in the round with built-in columns only.
    if (with_template) continue;

    std::vector<Feature> read_sheets = ReadWithOgr(dir.File("out/図郭.MIF"));
    ASSERT_EQ(read_sheets.size(), std::size(sheets));
    EXPECT_NE(ReadFileBytes(dir.File("out/図郭.MIF")).find(Sjis("  方位不明 Logical\r\n")), std::string::npos);
    for (size_t k = 0; k < std::size(sheets); ++k) {
      EXPECT_EQ(read_sheets[k]["方位不明"], sheets[k].logical) << "flag \"" << sheets[k].flag << "\"";
    }

    // The area list: today's columns, then the keys, one row a parcel,
    // unique although every 地番 is 7.
    std::string areas;
    // The list is written in CP932 and converted here, so that it can be compared with the
    // literals of this file.
    ASSERT_TRUE(Cp932ToUtf8(ReadFileBytes(dir.File("out/筆面積.csv")), &areas));
    std::vector<std::string> rows;
    // Steps over the two bytes of each line end. Text after the last CRLF would not become a row,
    // so the count below also shows that the final row is ended properly.
    for (size_t at = 0, end; (end = areas.find("\r\n", at)) != std::string::npos; at = end + 2) {
      rows.push_back(areas.substr(at, end - at));
    }
    ASSERT_EQ(rows.size(), 1 + std::size(parcels));
    // 地番 stands twice: first among the leading columns, then again as part of the key.
    EXPECT_EQ(rows[0], "地番,地積(m2),頂点数,ファイル,行,市区町村コード,大字コード,丁目コード,小字コード,"
                       "予備コード,地番,筆ID,地図名");
    for (size_t i = 0; i < std::size(parcels); ++i) {
      const auto& c = parcels[i];
      // The key puts 丁目 before 小字, unlike the table of cases. Row 0 ends in
      // "12103","015","000","0000","00","7","F0","テスト図".
      const std::string keys = std::string(",\"12103\",\"") + c.oaza + "\",\"" + c.chome + "\",\"" + c.koaza +
                               "\",\"" + c.yobi + "\",\"7\",\"F" + std::to_string(i) + "\",\"テスト図\"";
      // rfind from position 0 tests the start of the row: 20 m by 20 m is 400.00, with four
      // vertices as the closing one is not counted. The line number that follows is not compared.
      EXPECT_EQ(rows[1 + i].rfind("\"7\",400.00,4,\"" + dir.File("m.xml") + "\",", 0), 0u) << rows[1 + i];
      EXPECT_EQ(rows[1 + i].substr(rows[1 + i].size() - keys.size()), keys) << c.name;
    }
  }
}

// The datum is the user's to state: it decides the EPSG code the other
// formats get (ExtraFileInputs::system), while the MIF header stays 152 for
// both JGD datums (MapInfo has no number of its own for JGD2011), which
// GDAL reads as JGD2000.
TEST(MapXmlDatumTest, TheStatedDatumDecidesTheCodeTheHeaderStaysMapInfos) {
  const std::string zone9 = *PlaneZoneParams(9, ZoneDatum::kJgd2011);
  // `crs` matters for map XML only, and `params` is the zone the user chose. The same zone9 string
  // without a datum gives 6677 for SIMA but 2451 for a map, so a datum contained in the parameters
  // does not count as stated for a map.
  const struct {
    const char* name;
    bool map_xml;
    const char* crs;  // of the map XML
    std::string params;
    std::optional<ZoneDatum> datum;
    int epsg;
  } cases[] = {
      {"map XML, no datum stated", true, "公共座標9系", "", std::nullopt, 2451},
      {"map XML, JGD2011", true, "公共座標9系", "", ZoneDatum::kJgd2011, 6677},
      {"map XML, JGD2000", true, "公共座標9系", "", ZoneDatum::kJgd2000, 2451},
      {"map XML, its zone and JGD2011 chosen", true, "公共座標9系", zone9, ZoneDatum::kJgd2011, 6677},
      {"map XML, its zone and no datum", true, "公共座標9系", zone9, std::nullopt, 2451},
      {"map XML of 任意座標系", true, "任意座標系", "", ZoneDatum::kJgd2011, 0},
      {"SIMA, zone IX", false, "", zone9, std::nullopt, 6677},
      {"SIMA, zone IX on JGD2000", false, "", zone9, ZoneDatum::kJgd2000, 2451},
      {"SIMA, zone IX on Tokyo", false, "", *PlaneZoneParams(9, ZoneDatum::kTokyo), std::nullopt, 30169},
      {"SIMA, no zone", false, "", "", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string input = dir.File(c.map_xml ? "m.xml" : "s.sim");
    // The SIMA input is a single point at X -1000, Y 2000, enough for the point table whose header
    // is read below.
    WriteFileBytes(input, c.map_xml ? SampleMap(c.crs) : std::string("A01,1,P1,-1000.000,2000.000,\r\n"));
    std::filesystem::create_directories(dir.File("out"));
    NullUi ui;
    SurveyStores stores;
    ConversionContext ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), c.params};
    // Passed apart from the parameters, so that "not stated" can be told from a stated datum.
    ctx.datum = c.datum;
    ZoneSystem given;
    // Stands in for the writers of the other formats: it notes the system they would be given and
    // returns no files. It holds `given` by reference, so that variable has to outlive the
    // conversion.
    ctx.extra_files = [&given](const ExtraFileInputs& in) {
      given = in.system;
      return std::vector<ExtraFile>{};
    };
    ConversionOptions options;
    options.formats = {OutputFormat::kMif, OutputFormat::kGpkg};
    const ConversionSummary summary =
        ConvertFiles(ctx, {input}, dir.File("out/"), "調査後", "筆界点", "図根点", options);
    // Code 0 stands for no system on the earth, as with a local map or SIMA without a zone.
    EXPECT_EQ(EpsgCode(summary.system), c.epsg);
    EXPECT_EQ(given, summary.system);
    const std::string header = ReadFileBytes(dir.File("out/筆界点.MIF"));
    // Without a code there is no projection line to compare and nothing for GDAL to identify.
    if (c.epsg == 0) continue;
    // Both JGD datums share number 152 and Tokyo has 97. The origin is the same in each, as
    // 139.8333 degrees is the meridian of zone IX.
    EXPECT_NE(header.find(c.epsg == 30169 ? "Projection 8, 97, 7, 139.833333333333"
                                          : "Projection 8, 152, 7, 139.833333333333"),
              std::string::npos)
        << header;
    // GDAL reads the code back from the GeoPackage; from the MIF, datum
    // 152 is JGD2000 whatever the datum stated.
    const auto identified = [&](const std::string& file) {
      return RunCommand("gdalsrsinfo -e -o epsg " + ShellQuote(dir.File("out/" + file)) + " 2>&1").out;
    };
    EXPECT_NE(identified("調査後.gpkg").find("\nEPSG:" + std::to_string(c.epsg) + "\n"), std::string::npos)
        << identified("調査後.gpkg");
    // Covers the map with JGD2011 stated as well: its GeoPackage reads as 6677 while its MIF still
    // reads as 2451.
    if (c.map_xml && c.params.empty()) {
      EXPECT_NE(identified("筆界点.MIF").find("\nEPSG:2451\n"), std::string::npos) << identified("筆界点.MIF");
    }
  }
  // A datum alone names no zone for SIMA.
  TempDir dir;
  WriteFileBytes(dir.File("s.sim"), "A01,1,P1,-1000.000,2000.000,\r\n");
  std::filesystem::create_directories(dir.File("out"));
  NullUi ui;
  SurveyStores stores;
  ConversionContext ctx{stores, ui, Env::Default(), dir.File("bin/sima2mif"), std::string()};
  ctx.datum = ZoneDatum::kJgd2011;
  // Reaching the line after the call means that nothing was thrown, which is the failure. The
  // message must name the datum and say that it does not settle the system.
  try {
    ConvertFiles(ctx, {dir.File("s.sim")}, dir.File("out/"), "調査後", "筆界点", "図根点");
    ADD_FAILURE() << "a datum without a zone converted SIMA";
  } catch (const ConvError& e) {
    EXPECT_NE(std::string(e.what()).find("測地系 (JGD2011) だけでは座標系が決まりません"), std::string::npos)
        << e.what();
  }
  // The output folder was there, so the missing table shows that the refusal came before it was
  // written.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/筆界点.MIF")));
}

// A map of 任意座標系 named `name`.
std::string LocalMap(const std::string& name) { return SampleMap("任意座標系", name); }

TEST_F(MapXmlTablesTest, EachSplitsARegionsArchiveBySystem) {
  const std::string zone9 = SampleMap();
  std::filesystem::create_directories(dir.File("in"));
  // Zone maps are gathered by system across the nested archive, while each arbitrary map is kept
  // alone under its own name, since two such maps share no common origin.
  WriteFileBytes(dir.File("in/town.zip"),
                 MakeZip({{"a.xml", zone9},
                          {"b.xml", SampleMap("公共座標10系")},
                          {"c.xml", LocalMap("甲図")},
                          {"d.zip", MakeZip({{"e.xml", LocalMap("乙/図")}, {"f.xml", zone9}})},
                          // Names no folder can have as they are: a device's
                          // on Windows, one that ends in a dot, one too long.
                          {"g.xml", LocalMap("con.図")},
                          {"h.xml", LocalMap("丙図.")},
                          {"i.xml", LocalMap(std::string(300, 'x') + "図")}}));
  WriteFileBytes(dir.File("in/one.xml"), zone9);
  ASSERT_EQ(Convert("--each -o " + Out("out") + " " + Out("in")), 0) << output;
  // Characters a folder name cannot hold become an underscore: 乙/図 gives 乙_図, and the dot that
  // ends 丙図. is replaced too. For con.図 an underscore goes in before the dot, and the name of 300
  // letters is cut short.
  const struct {
    const char* folder;
    size_t parcels;
    const char* title;
  } sets[] = {
      {"out/town/公共座標9系/", 6, "第IX系 (JGD2000、地図XMLの公共座標9系による)"},  // a.xml and d.zip/f.xml
      {"out/town/公共座標10系/", 3, "第X系 (JGD2000、地図XMLの公共座標10系による)"},
      {"out/town/任意座標系/甲図/", 3, "任意座標系 (地図XMLによる)"},
      {"out/town/任意座標系/乙_図/", 3, "任意座標系 (地図XMLによる)"},
      {"out/town/任意座標系/con_.図/", 3, "任意座標系 (地図XMLによる)"},
      {"out/town/任意座標系/丙図_/", 3, "任意座標系 (地図XMLによる)"},
      {"out/town/任意座標系/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/", 3,
       "任意座標系 (地図XMLによる)"},
      {"out/one/", 3, "第IX系 (JGD2000、地図XMLの公共座標9系による)"},
  };
  for (const auto& set : sets) {
    // Each document contributes three parcels, its 地区外3 being left out, so the folder that joins
    // two documents holds six.
    EXPECT_EQ(ReadWithOgr(dir.File(std::string(set.folder) + "調査後.MIF")).size(), set.parcels)
        << set.folder;
    const std::string html = ReadFileBytes(dir.File(std::string(set.folder) + "調査後.html"));
    EXPECT_NE(html.find(set.title), std::string::npos) << set.folder;
    // Four tables of two files each make eight, and the report and the map bring it to ten.
    EXPECT_EQ(SnapshotDir(dir.File(set.folder)).size(), 10u) << set.folder;  // 4 tables, report, map
  }
  // Two zone folders and one that holds all the arbitrary maps; nothing else may lie beside them.
  EXPECT_EQ(SnapshotDir(dir.File("out/town")).size(), 3u) << output;
}

}  // namespace
}  // namespace sima2mif
