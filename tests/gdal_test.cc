// GDAL's ogrinfo, a reader independent of this program, must open every
// table that sima2mif writes and read back its objects and values.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/stores.h"
#include "geometry/fit.h"
#include "mif/mif_templates.h"
#include "mif/mif_writer.h"
#include "tests/gdal_util.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// Each test makes tables or a fit with this program and holds the result against what GDAL's
// command-line tools print. The fixture gives a test its own temporary folder; Convert runs the
// built executable into it, and Summary or ReadWithOgr then read the tables back. The quoting test
// skips the executable and fills the stores for WriteMif itself, to reach names the sample lacks.
// The fit test stands outside the fixture and compares FitPlane with gdaltransform.
class GdalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // scripts/setup.sh installs gdal-bin; without it these tests cannot pass.
    ASSERT_EQ(RunCommand("command -v ogrinfo >/dev/null").status, 0)
        << "ogrinfo not found: install gdal-bin (scripts/setup.sh)";
  }
  // The arguments go into the shell line as they are, so callers quote each path themselves. The
  // output is dropped; a failed run shows only as a non-zero status.
  int Convert(const std::string& args) {
    return RunCommand(ShellQuote(SIMA2MIF_EXE) + " -q " + args + " 2>&1").status;
  }
  // Already quoted for the shell: append it to Convert's arguments without quoting it again.
  std::string Sample() const { return ShellQuote(std::string(SIMA2MIF_SOURCE_DIR) + "/examples/sample.sim"); }

  TempDir dir;
};

TEST_F(GdalTest, ExampleConvertsIntoTablesGdalReads) {
  // The single quotes keep the -c value, with its commas and spaces, one argument; its meridian
  // and scale factor are looked for in the summary below.
  ASSERT_EQ(Convert("-o " + ShellQuote(dir.path()) +
                    " -c '8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0' " + Sample()),
            0);
  std::string ften = Summary(dir.File("筆界点.MIF"));
  // The newline in the pattern ends the number, so that a count of 150 would not pass for 15.
  EXPECT_NE(ften.find("Feature Count: 15\n"), std::string::npos) << ften;
  EXPECT_NE(ften.find("DATUM[\"JGD2000\""), std::string::npos) << ften;
  EXPECT_NE(ften.find("PARAMETER[\"Longitude of natural origin\",139.833333333333"),
            std::string::npos);
  EXPECT_NE(ften.find("PARAMETER[\"Scale factor at natural origin\",0.9999"), std::string::npos);
  EXPECT_NE(Summary(dir.File("図根点.MIF")).find("Feature Count: 3\n"), std::string::npos);
  EXPECT_NE(Summary(dir.File("調査後.MIF")).find("Feature Count: 4\n"), std::string::npos);

  std::vector<Feature> points = ReadWithOgr(dir.File("筆界点.MIF"));
  // Fatal on a wrong count, because the lines below index up to points[14].
  ASSERT_EQ(points.size(), 15u);
  EXPECT_EQ(points[0]["ID"], "1");
  EXPECT_EQ(points[0]["筆界点名称"], "境界杭1");
  // Fields are compared as text with their three decimals, while the WKT drops trailing zeros:
  // -8920.000 here is -8920 in the point. X座標 is the point's first coordinate, Y座標 its second.
  EXPECT_EQ(points[0]["X座標"], "-8920.000");
  EXPECT_EQ(points[0]["Y座標"], "-34050.000");
  EXPECT_EQ(points[0][""], "POINT (-8920 -34050)");
  EXPECT_EQ(points[14]["ID"], "15");
  EXPECT_EQ(points[14]["数値取得方法"], "0");

  std::vector<Feature> controls = ReadWithOgr(dir.File("図根点.MIF"));
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[0]["図根点名称"], "T.1");
  EXPECT_EQ(controls[0][""], "POINT (-8928.5 -34062.345)");
  EXPECT_EQ(controls[1]["正規化名称"], "ＩＰ１");
  EXPECT_EQ(controls[2]["図根点名称"], "図根3");
  EXPECT_EQ(controls[2]["測定方式"], "0");

  std::vector<Feature> parcels = ReadWithOgr(dir.File("調査後.MIF"));
  ASSERT_EQ(parcels.size(), 4u);
  EXPECT_EQ(parcels[2]["地番"], "102");
  // An L-shaped parcel: six corners and seven positions, since the ring repeats its first vertex
  // at the end.
  EXPECT_EQ(parcels[2][""],
            "POLYGON ((-8920 -34035,-8900 -34035,-8900 -34020,-8910 -34020,"
            "-8910 -34030,-8920 -34030,-8920 -34035))");
  EXPECT_EQ(parcels[3]["地番"], "103-ｲ");
  // A U-shaped parcel, eight corners with a notch 8 wide and 10 deep, so vertices out of order or
  // left out would show.
  EXPECT_EQ(parcels[3][""],
            "POLYGON ((-8900 -34035,-8880 -34035,-8880 -34020,-8886 -34020,-8886 -34030,"
            "-8894 -34030,-8894 -34020,-8900 -34020,-8900 -34035))");
  EXPECT_EQ(parcels[3]["所有者住所"], "");
}

TEST_F(GdalTest, MergedInputsWithoutAZoneOpenAsALocalPlaneWithoutAWarning) {
  ASSERT_EQ(Convert("-o " + ShellQuote(dir.path()) + " " + Sample() + " " + Sample()), 0);
  for (const char* table : {"筆界点.MIF", "図根点.MIF", "調査後.MIF"}) {
    const std::string summary = Summary(dir.File(table));  // with GDAL's messages
    EXPECT_EQ(summary.find("Warning"), std::string::npos) << table << "\n" << summary;
    EXPECT_EQ(summary.find("ERROR"), std::string::npos) << table << "\n" << summary;
    EXPECT_NE(summary.find("ENGCRS[\"Nonearth\""), std::string::npos) << table << "\n" << summary;
    EXPECT_NE(summary.find("LENGTHUNIT[\"Meter\",1]"), std::string::npos) << table;
  }
  std::vector<Feature> points = ReadWithOgr(dir.File("筆界点.MIF"));
  ASSERT_EQ(points.size(), 30u);
  // The second copy's first point: numbering runs on from 15 to 16, and the repeated name is kept
  // as it is.
  EXPECT_EQ(points[15]["ID"], "16");
  EXPECT_EQ(points[15]["筆界点名称"], "境界杭1");
  EXPECT_EQ(ReadWithOgr(dir.File("図根点.MIF")).size(), 6u);
  EXPECT_EQ(ReadWithOgr(dir.File("調査後.MIF")).size(), 8u);
}

// GDAL identifies the zone the command line's zone options chose. GDAL has
// no MapInfo datum number of JGD2011 and reads datum 152 as JGD2000, whose
// zones have the same parameters: a JGD2011 code comes back as the JGD2000
// code of the same zone.
TEST_F(GdalTest, ZoneOptionsGiveTablesWhoseEpsgCodeGdalIdentifies) {
  const struct {
    std::string options;
    const char* epsg;
  } cases[] = {
      {"--epsg 2451", "EPSG:2451"},
      {"--epsg 6677", "EPSG:2451"},
      {"--zone 9", "EPSG:2451"},
      {"--zone 1 --datum jgd2000", "EPSG:2443"},
      {"--zone 19 --datum tokyo", "EPSG:30179"},
      {"--epsg 30169", "EPSG:30169"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Each case writes over the tables of the case before. Stopping on a failed conversion keeps
    // the previous case's tables from being examined in its place.
    ASSERT_EQ(Convert("-o " + ShellQuote(dir.path()) + " " + c.options + " " + Sample()), 0);
    for (const char* table : {"筆界点.MIF", "調査後.MIF"}) {
      Command id = RunCommand("gdalsrsinfo -e -o epsg " + ShellQuote(dir.File(table)) + " 2>&1");
      // The newlines on both sides make the code match as a whole line, not as part of a longer
      // number.
      EXPECT_NE(id.out.find(std::string("\n") + c.epsg + "\n"), std::string::npos)
          << table << "\n" << id.out;
    }
  }
}

TEST_F(GdalTest, NamesWithQuotesCommasAndJapaneseReadBackIntact) {
  RecordingUi ui;
  SurveyStores stores;
  // Delimiters and quotes alone and mixed, an empty name, a trailing space and half-width kana.
  // The characters of 表ソ能 each end in the byte of a backslash in CP932. The last two names are 61
  // bytes long in CP932.
  const std::vector<std::string> names = {
      "a\"b", "\"", "\"\"", ",", "x,y\"z", "", "表ソ能", "ﾎﾟｲﾝﾄ", "T.1 ",
      std::string(61, '9'), "境界杭境界杭境界杭境界杭境界杭境界杭境界杭境界杭境界杭境界杭1",
  };
  int32_t x = 0;
  for (const std::string& name : names) {
    TFTenRec f;
    // The name's bytes go into the store's pool first, which fills in the offset and length that
    // the record must carry when it is added.
    stores.ften.Pool().PoolAppend(Sjis(name), &f.NameOfs, &f.NameLen);
    f.X = x;
    f.Y = -x;
    stores.ften.AddFTen(f);
    TZTenRec z;
    z.X = x;
    z.Y = x;
    stores.zten.AddZTen(z, Sjis(name));
    int32_t p = 0;
    // AddFude hands back the parcel's index in p, which its vertices need, so it comes before
    // them.
    stores.fude.AddFude(Sjis(name), &p);
    for (TFudeVtxRec v : {TFudeVtxRec{x, 0}, TFudeVtxRec{x + 1000, 0}, TFudeVtxRec{x, 1000},
                          TFudeVtxRec{x, 0}}) {
      stores.fude_vtx.AddFudeVtx(p, v);
    }
    // Triangles with legs of 1000 at steps of 1500 stay 500 apart.
    x += 1500;
  }
  std::string long_parcel;
  for (int i = 0; i < 127; ++i) long_parcel += "筆";
  int32_t p = 0;
  // 127 two-byte characters and one single byte: 255 bytes in CP932.
  stores.fude.AddFude(Sjis(long_parcel) + "a", &p);
  for (TFudeVtxRec v : {TFudeVtxRec{0, 0}, TFudeVtxRec{5, 0}, TFudeVtxRec{0, 5}, TFudeVtxRec{0, 0}}) {
    stores.fude_vtx.AddFudeVtx(p, v);
  }
  // P, B and C name the parcel, boundary point and control point tables read back below. The
  // projection parameters come from a callback, not as a string.
  WriteMif(Env::Default(), stores, dir.File(""), "P", "B", "C", LoadMifTemplates(Env::Default(),
           dir.File("bin/none")),
           [] { return std::string("8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0"); });

  std::vector<Feature> ften = ReadWithOgr(dir.File("B.MIF"));
  std::vector<Feature> zten = ReadWithOgr(dir.File("C.MIF"));
  std::vector<Feature> fude = ReadWithOgr(dir.File("P.MIF"));
  ASSERT_EQ(ften.size(), names.size());
  ASSERT_EQ(zten.size(), names.size());
  ASSERT_EQ(fude.size(), names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(ften[i]["筆界点名称"], names[i]) << i;
    EXPECT_EQ(zten[i]["図根点名称"], names[i]) << i;
    // Only one name was given to AddZTen; the normalised column must return it unchanged too.
    EXPECT_EQ(zten[i]["正規化名称"], names[i]) << i;
    EXPECT_EQ(fude[i]["地番"], names[i]) << i;
    EXPECT_EQ(ften[i]["ID"], std::to_string(i + 1));
  }
  EXPECT_EQ(fude.back()["地番"], long_parcel + "a");
  // Stored coordinates are thousandths of the table's unit, so 5 reads back as 0.005. The
  // comparison is of text and follows ogrinfo's own mix of 0 and 0.0.
  EXPECT_EQ(fude.back()[""], "POLYGON ((0 0,0.005 0.0,0.0 0.005,0 0))");
}

// GDAL's first-order polynomial (gdaltransform -order 1), an independent
// least-squares fit, gives the affine fit's parameters: both transform the
// same probe points alike. Local and given coordinates of 10^5 m, with a
// few centimetres of disagreement among the points, so that the fit is a
// least-squares one and not an exact one.
TEST(GdalFitTest, AffineFitAgreesWithGdaltransformOrderOne) {
  const std::vector<PlanePoint> local = {
      {100012.345, -99987.654}, {100250.100, -99990.020}, {100240.500, -99700.750},
      {100010.000, -99710.300}, {100130.250, -99850.125}, {100300.875, -99820.400},
  };
  const std::vector<PlanePoint> given = {
      {-145020.113, 98011.402}, {-144782.660, 98015.910}, {-144789.050, 98305.213},
      {-145018.990, 98300.040}, {-144899.760, 98158.905}, {-144729.400, 98190.310},
  };
  PlaneFit fit;
  ASSERT_EQ(FitPlane(FitKind::kAffine, local, given, &fit), FitProblem::kNone);
  ASSERT_GT(RootMeanSquare(FitResiduals(fit, local, given)), 0.005);  // not exact

  std::string cmd = "gdaltransform -order 1 -output_xy";
  for (size_t i = 0; i < local.size(); ++i) {
    char gcp[160];
    // Source pair first, then target pair. Three decimals write the values above in full, so both
    // fits work from the same data.
    std::snprintf(gcp, sizeof gcp, " -gcp %.3f %.3f %.3f %.3f", local[i].x, local[i].y,
                  given[i].x, given[i].y);
    cmd += gcp;
  }
  // The origin (the shifts), a centre and steps of 1000 m from it (the
  // linear part).
  const PlanePoint probes[] = {{0, 0}, {100150, -99850}, {101150, -99850}, {100150, -98850}};
  std::string input;
  for (const PlanePoint& p : probes) input += std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
  // The input is only digits, signs, points, spaces and line breaks, so it needs no escaping in
  // the quotes or in printf's format.
  Command c = RunCommand("printf '" + input + "' | " + cmd + " 2>&1");
  ASSERT_EQ(c.status, 0) << c.out;
  std::vector<PlanePoint> gdal;
  std::istringstream lines(c.out);
  PlanePoint q;
  while (lines >> q.x >> q.y) gdal.push_back(q);
  // Parsing stops at the first text that is not a number, so a message among the results leaves
  // fewer than four points.
  ASSERT_EQ(gdal.size(), 4u) << c.out;
  // At (0, 0) the linear terms vanish and the transformed point is the shift itself.
  EXPECT_NEAR(fit.a0, gdal[0].x, 1e-6);
  EXPECT_NEAR(fit.b0, gdal[0].y, 1e-6);
  // Probe 2 differs from probe 1 by 1000 in x alone, so the difference over 1000 is the x
  // coefficient. The division also turns a coordinate tolerance of 1e-6 into 1e-9.
  EXPECT_NEAR(fit.a1, (gdal[2].x - gdal[1].x) / 1000, 1e-9);
  EXPECT_NEAR(fit.b1, (gdal[2].y - gdal[1].y) / 1000, 1e-9);
  // Probe 3 is the same step in y, from -99850 to -98850.
  EXPECT_NEAR(fit.a2, (gdal[3].x - gdal[1].x) / 1000, 1e-9);
  EXPECT_NEAR(fit.b2, (gdal[3].y - gdal[1].y) / 1000, 1e-9);
  // Starts at 1, as the origin was compared through the shifts.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_NEAR(fit.Apply(probes[i]).x, gdal[i].x, 1e-6);
    EXPECT_NEAR(fit.Apply(probes[i]).y, gdal[i].y, 1e-6);
  }
}

}  // namespace
}  // namespace sima2mif
