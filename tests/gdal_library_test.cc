// The GDAL that the writers link, proven on each build (Linux, Windows
// under Wine, the sanitizers): a MapInfo table whose Japanese field names
// stay CP932 in the .TAB, and GeoPackage layers that keep their EPSG
// codes, each written and read back through the library itself.
#include "ogr/gdal_setup.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/env.h"
#include "tests/test_util.h"

namespace sima2mif {
namespace {

// PROJ pointed at its data for every test of this program, as the
// program's entry points do (on Windows the proj.db beside the test
// program).
class ProjDataEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    SetUpProjData(Env::Default(), Env::Default()->ExecutablePath());
    GDALAllRegister();
  }
};
const ::testing::Environment* const proj_data =
    ::testing::AddGlobalTestEnvironment(new ProjDataEnvironment);

class GdalLibraryTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// An OGR spatial reference of an EPSG code, freed with the object.
struct Srs {
  explicit Srs(int epsg) : h(OSRNewSpatialReference(nullptr)) {
    ok = OSRImportFromEPSG(h, epsg) == OGRERR_NONE;
  }
  ~Srs() { OSRDestroySpatialReference(h); }
  OGRSpatialReferenceH h;
  bool ok = false;
};

std::string FieldName(OGRLayerH layer, int i) {
  return OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(OGR_L_GetLayerDefn(layer), i));
}

TEST_F(GdalLibraryTest, MapInfoTableKeepsJapaneseFieldNamesInCp932) {
  const std::string tab = dir.File("筆界点.tab");
  GDALDriverH driver = GDALGetDriverByName("MapInfo File");
  ASSERT_NE(driver, nullptr);
  GDALDatasetH ds = GDALCreate(driver, tab.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
  Srs srs(6677);
  ASSERT_TRUE(srs.ok);
  const char* options[] = {"ENCODING=CP932", "BOUNDS=-40000,-40000,40000,40000", nullptr};
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "筆界点", srs.h, wkbPoint, const_cast<char**>(options));
  ASSERT_NE(layer, nullptr) << CPLGetLastErrorMsg();
  for (const char* name : {"所有者コード", "地番"}) {
    OGRFieldDefnH field = OGR_Fld_Create(name, OFTString);
    OGR_Fld_SetWidth(field, 20);
    EXPECT_EQ(OGR_L_CreateField(layer, field, TRUE), OGRERR_NONE) << name;
    OGR_Fld_Destroy(field);
  }
  OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
  OGR_F_SetFieldString(feature, 0, "東京都");
  OGR_F_SetFieldString(feature, 1, "１２３－４");
  OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
  OGR_G_SetPoint_2D(point, 0, -12345.6789, 23456.7891);
  OGR_F_SetGeometryDirectly(feature, point);
  EXPECT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
  OGR_F_Destroy(feature);
  GDALClose(ds);

  // The table's definition, as MapInfo reads it: the charset and the
  // names in Shift_JIS, nothing laundered into underscores.
  const std::string definition = ReadFileBytes(tab);
  EXPECT_NE(definition.find("Charset \"WindowsJapanese\""), std::string::npos) << definition;
  EXPECT_NE(definition.find(Sjis("所有者コード") + " Char (20)"), std::string::npos) << definition;
  EXPECT_NE(definition.find(Sjis("地番") + " Char (20)"), std::string::npos) << definition;

  ds = GDALOpenEx(tab.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
  layer = GDALDatasetGetLayer(ds, 0);
  ASSERT_EQ(OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(layer)), 2);
  EXPECT_EQ(FieldName(layer, 0), "所有者コード");
  EXPECT_EQ(FieldName(layer, 1), "地番");
  feature = OGR_L_GetNextFeature(layer);
  ASSERT_NE(feature, nullptr);
  EXPECT_STREQ(OGR_F_GetFieldAsString(feature, 0), "東京都");
  EXPECT_STREQ(OGR_F_GetFieldAsString(feature, 1), "１２３－４");
  OGRGeometryH back = OGR_F_GetGeometryRef(feature);
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(OGR_G_GetX(back, 0), -12345.6789, 1e-4);
  EXPECT_NEAR(OGR_G_GetY(back, 0), 23456.7891, 1e-4);
  OGR_F_Destroy(feature);
  GDALClose(ds);
}

// Zone IX in each of the three datums: the code goes into the GeoPackage
// and comes back, with its name from PROJ's database (proj.db found).
TEST_F(GdalLibraryTest, GeoPackageLayersKeepTheirEpsgCodes) {
  const struct {
    int epsg;
    const char* name;
  } zones[] = {
      {6677, "JGD2011 / Japan Plane Rectangular CS IX"},
      {2451, "JGD2000 / Japan Plane Rectangular CS IX"},
      {30169, "Tokyo / Japan Plane Rectangular CS IX"},
  };
  const std::string gpkg = dir.File("調査後.gpkg");
  GDALDriverH driver = GDALGetDriverByName("GPKG");
  ASSERT_NE(driver, nullptr);
  GDALDatasetH ds = GDALCreate(driver, gpkg.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
  for (const auto& zone : zones) {
    Srs srs(zone.epsg);
    ASSERT_TRUE(srs.ok) << zone.epsg << ": " << CPLGetLastErrorMsg();
    const std::string name = "筆" + std::to_string(zone.epsg);
    EXPECT_NE(GDALDatasetCreateLayer(ds, name.c_str(), srs.h, wkbPolygon, nullptr), nullptr)
        << zone.epsg << ": " << CPLGetLastErrorMsg();
  }
  GDALClose(ds);

  ds = GDALOpenEx(gpkg.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
  for (const auto& zone : zones) {
    const std::string name = "筆" + std::to_string(zone.epsg);
    OGRLayerH layer = GDALDatasetGetLayerByName(ds, name.c_str());
    ASSERT_NE(layer, nullptr) << name;
    OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer);
    ASSERT_NE(srs, nullptr) << name;
    const char* code = OSRGetAuthorityCode(srs, nullptr);
    EXPECT_EQ(code ? std::string(code) : "", std::to_string(zone.epsg));
    EXPECT_STREQ(OSRGetName(srs), zone.name);
  }
  GDALClose(ds);
}

TEST(ProjDataDirTest, TheExecutablesFolderWhereItShipsProjDb) {
  TempDir dir;
  const std::string exe = dir.File("sima2mif");
  const std::string folder = DirectoryPart(exe);
#ifdef _WIN32
  // Always beside the program: PROJ's own place is the build machine's.
  EXPECT_EQ(ProjDataDir(Env::Default(), exe), folder);
#else
  EXPECT_EQ(ProjDataDir(Env::Default(), exe), "");  // Debian's proj-data
  WriteFileBytes(dir.File("proj.db"), "");
  EXPECT_EQ(ProjDataDir(Env::Default(), exe), folder);
#endif
}

}  // namespace
}  // namespace sima2mif
