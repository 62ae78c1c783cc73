#include "ogr/ogr_output.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "core/cp932.h"
#include "core/errors.h"

namespace sima2mif {

namespace {

void RegisterOnce() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

std::atomic<unsigned> next_folder{0};

void CPL_STDCALL CatchMessage(CPLErr level, CPLErrorNum, const char* text) {
  auto* out = static_cast<OgrOutput*>(CPLGetErrorHandlerUserData());
  if (out != nullptr) out->OnMessage(static_cast<int>(level), text);
}

// An attribute value as the MID holds it, for a field of column `c`: a
// Decimal as many decimals as the column declares, as MapInfo reads it.
void SetValue(OGRFeatureH f, int field, const TableColumn& c, const std::string& v, OgrText text) {
  const ColumnType type = c.type;
  switch (type) {
    case ColumnType::kChar:
      if (text == OgrText::kUtf8) {
        OGR_F_SetFieldString(f, field, Cp932ToUtf8Lossy(v).c_str());
      } else {
        OGR_F_SetFieldString(f, field, v.c_str());
      }
      return;
    case ColumnType::kInteger:
    case ColumnType::kSmallInt:
    case ColumnType::kLargeInt: {
      long long n = 0;
      const char* end = v.data() + v.size();
      if (v.empty() || std::from_chars(v.data(), end, n).ptr != end) {
        OGR_F_SetFieldNull(f, field);
      } else if (type == ColumnType::kLargeInt) {
        OGR_F_SetFieldInteger64(f, field, n);
      } else {
        OGR_F_SetFieldInteger(f, field, static_cast<int>(n));
      }
      return;
    }
    case ColumnType::kDecimal:
    case ColumnType::kFloat: {
      double d = 0;
      const char* end = v.data() + v.size();
      if (v.empty() || std::from_chars(v.data(), end, d).ptr != end) {
        OGR_F_SetFieldNull(f, field);
      } else {
        if (type == ColumnType::kDecimal && c.decimals < 15) {
          const double scale = std::pow(10.0, c.decimals);
          d = std::round(d * scale) / scale;
        }
        OGR_F_SetFieldDouble(f, field, d);
      }
      return;
    }
    case ColumnType::kDate: {
      // YYYYMMDD
      int y = 0, m = 0, d = 0;
      if (v.size() == 8 && std::from_chars(v.data(), v.data() + 4, y).ptr == v.data() + 4 &&
          std::from_chars(v.data() + 4, v.data() + 6, m).ptr == v.data() + 6 &&
          std::from_chars(v.data() + 6, v.data() + 8, d).ptr == v.data() + 8) {
        OGR_F_SetFieldDateTime(f, field, y, m, d, 0, 0, 0, 0);
      } else {
        OGR_F_SetFieldNull(f, field);
      }
      return;
    }
    case ColumnType::kLogical:
      if (v == "T" || v == "t") {
        OGR_F_SetFieldInteger(f, field, 1);
      } else if (v == "F" || v == "f") {
        OGR_F_SetFieldInteger(f, field, 0);
      } else {
        OGR_F_SetFieldNull(f, field);
      }
      return;
  }
}

OGRFieldDefnH FieldOf(const TableColumn& c, const std::string& name) {
  OGRFieldDefnH d = nullptr;
  switch (c.type) {
    case ColumnType::kChar:
      d = OGR_Fld_Create(name.c_str(), OFTString);
      OGR_Fld_SetWidth(d, c.width);
      break;
    case ColumnType::kInteger:
      d = OGR_Fld_Create(name.c_str(), OFTInteger);
      break;
    case ColumnType::kSmallInt:
      d = OGR_Fld_Create(name.c_str(), OFTInteger);
      OGR_Fld_SetSubType(d, OFSTInt16);
      break;
    case ColumnType::kLargeInt:
      d = OGR_Fld_Create(name.c_str(), OFTInteger64);
      break;
    case ColumnType::kDecimal:
      d = OGR_Fld_Create(name.c_str(), OFTReal);
      OGR_Fld_SetWidth(d, c.width);
      OGR_Fld_SetPrecision(d, c.decimals);
      break;
    case ColumnType::kFloat:
      d = OGR_Fld_Create(name.c_str(), OFTReal);
      break;
    case ColumnType::kDate:
      d = OGR_Fld_Create(name.c_str(), OFTDate);
      break;
    case ColumnType::kLogical:
      d = OGR_Fld_Create(name.c_str(), OFTInteger);
      OGR_Fld_SetSubType(d, OFSTBoolean);
      break;
  }
  return d;
}

// A closed ring of `n` store vertices from `v`.
OGRGeometryH Ring(const TFudeVtxRec* v, int32_t n, std::vector<double>* xs,
                  std::vector<double>* ys) {
  xs->resize(static_cast<size_t>(n));
  ys->resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    (*xs)[static_cast<size_t>(k)] = v[k].X / 1000.0;
    (*ys)[static_cast<size_t>(k)] = v[k].Y / 1000.0;
  }
  OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
  if (n > 0) {
    OGR_G_SetPoints(ring, n, xs->data(), sizeof(double), ys->data(), sizeof(double), nullptr, 0);
  }
  return ring;
}

}  // namespace

OgrOutput::OgrOutput(std::string file, std::string what)
    : file_(std::move(file)), what_(std::move(what)) {
  RegisterOnce();
  folder_ = "/vsimem/sima2mif-" + std::to_string(next_folder.fetch_add(1)) + "/";
  CPLPushErrorHandlerEx(CatchMessage, this);
}

OgrOutput::~OgrOutput() {
  if (dataset_ != nullptr) GDALClose(static_cast<GDALDatasetH>(dataset_));
  VSIRmdirRecursive(folder_.substr(0, folder_.size() - 1).c_str());
  CPLPopErrorHandler();
}

void OgrOutput::OnMessage(int level, const char* text) {
  const std::string t = text != nullptr ? text : "";
  if (level >= static_cast<int>(CE_Failure)) {
    if (failure_.empty()) failure_ = t;
  } else if (level == static_cast<int>(CE_Warning) && warnings_.size() < 100) {
    warnings_.push_back(t);
  }
}

void OgrOutput::Check(bool ok, const char* doing) {
  if (ok && failure_.empty()) return;
  std::string message = what_ + " を書けません (" + doing + ")";
  if (!failure_.empty()) message += ": GDAL: " + failure_;
  failure_.clear();
  throw ConvError(file_, 0, message);
}

void* OgrOutput::Create(const char* driver, const std::string& name,
                        const std::vector<std::string>& options) {
  GDALDriverH d = GDALGetDriverByName(driver);
  Check(d != nullptr, "GDAL にこの形式のドライバがありません");
  std::vector<const char*> opts;
  for (const std::string& o : options) opts.push_back(o.c_str());
  opts.push_back(nullptr);
  dataset_ = GDALCreate(d, (folder_ + name).c_str(), 0, 0, 0, GDT_Unknown,
                        const_cast<char**>(opts.data()));
  Check(dataset_ != nullptr, "ファイルを作成できません");
  return dataset_;
}

void OgrOutput::Close() {
  if (dataset_ == nullptr) return;
  GDALClose(static_cast<GDALDatasetH>(dataset_));
  dataset_ = nullptr;
  Check(true, "ファイルを閉じられません");
}

void OgrOutput::Collect(OutputFiles& out, const std::vector<std::string>& expected,
                        const OwnFile& own) {
  Close();
  char** names = VSIReadDir(folder_.substr(0, folder_.size() - 1).c_str());
  std::vector<std::string> files;
  for (char** n = names; n != nullptr && *n != nullptr; ++n) files.emplace_back(*n);
  CSLDestroy(names);
  for (const std::string& name : files) {
    bool known = false;
    for (const std::string& e : expected) known = known || e == name;
    if (!known) {
      throw ConvError(file_, 0, "内部エラー: GDAL が予定外のファイル " + name + " を作りました");
    }
  }
  for (const std::string& name : files) {
    const std::string path = folder_ + name;
    vsi_l_offset size = 0;
    GByte* bytes = VSIGetMemFileBuffer(path.c_str(), &size, TRUE);
    if (bytes == nullptr && size != 0) Check(false, "ファイルを取り出せません");
    try {
      char* data = reinterpret_cast<char*>(bytes);
      const size_t n = bytes == nullptr ? 0 : static_cast<size_t>(size);
      if (!own || !own(name, data, n)) out.AddFile(name, std::string_view(data, n));
    } catch (...) {
      CPLFree(bytes);
      throw;
    }
    CPLFree(bytes);
  }
}

void OgrOutput::TakeWarnings(std::vector<Finding>* findings) {
  for (const std::string& w : warnings_) {
    Finding f;
    f.kind = FindingKind::kInfo;
    f.file = file_;
    f.message = what_ + " を書くときの GDAL の警告: " + w;
    findings->push_back(std::move(f));
  }
  warnings_.clear();
}

void* MakeSrs(const SetCoordSys& cs, bool from_params, const std::string& file) {
  RegisterOnce();
  if (cs.params.empty() && !from_params) return nullptr;
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OGRErr err = OGRERR_NONE;
  if (cs.epsg != 0 && !from_params) {
    err = OSRImportFromEPSG(srs, cs.epsg);
  } else if (cs.params.empty()) {
    err = OSRImportFromMICoordSys(srs, "NonEarth Units \"m\"");
  } else {
    err = OSRImportFromMICoordSys(srs, ("Earth Projection " + cs.params).c_str());
  }
  if (err != OGRERR_NONE) {
    OSRDestroySpatialReference(srs);
    const std::string what = cs.epsg != 0 && !from_params
                                 ? "EPSG:" + std::to_string(cs.epsg)
                                 : "CoordSys Earth Projection " + Cp932ToUtf8Lossy(cs.params);
    throw ConvError(file, 0, "座標系 " + what + " を GDAL で扱えません");
  }
  OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

void* UndefinedCartesianSrs() {
  RegisterOnce();
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRSetLocalCS(srs, "Undefined cartesian SRS");
  return srs;
}

void ReleaseSrs(void* srs) {
  if (srs != nullptr) OSRDestroySpatialReference(static_cast<OGRSpatialReferenceH>(srs));
}

void WriteOgrLayer(OgrOutput& out, void* dataset, const std::string& layer_name,
                   const TableLayout& table, const SurveyStores& stores, void* srs, OgrText text,
                   const std::vector<std::string>& layer_options,
                   const std::function<std::string(const TableColumn&, size_t)>& field_name,
                   const std::string& style) {
  auto ds = static_cast<GDALDatasetH>(dataset);
  const bool points = table.kind == TableKind::kBoundaryPoints || table.kind == TableKind::kControlPoints;
  std::vector<const char*> opts;
  for (const std::string& o : layer_options) opts.push_back(o.c_str());
  opts.push_back(nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, layer_name.c_str(), static_cast<OGRSpatialReferenceH>(srs),
                                           points ? wkbPoint : wkbPolygon,
                                           const_cast<char**>(opts.data()));
  out.Check(layer != nullptr, "レイヤを作成できません");
  for (size_t k = 0; k < table.columns.size(); ++k) {
    OGRFieldDefnH d = FieldOf(table.columns[k], field_name(table.columns[k], k));
    const OGRErr err = OGR_L_CreateField(layer, d, FALSE);
    OGR_Fld_Destroy(d);
    out.Check(err == OGRERR_NONE, "列を作成できません");
  }
  const bool transaction = GDALDatasetTestCapability(ds, ODsCTransactions) != 0;
  if (transaction) out.Check(GDALDatasetStartTransaction(ds, FALSE) == OGRERR_NONE, "書き込みを始められません");
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
  std::vector<std::string> values;
  std::vector<double> xs, ys;
  const int fields = static_cast<int>(table.columns.size());
  for (int32_t i = 1; i <= table.rows; ++i) {
    OGRFeatureH f = OGR_F_Create(defn);
    table.values(i, &values);
    for (int k = 0; k < fields; ++k) {
      SetValue(f, k, table.columns[static_cast<size_t>(k)], values[static_cast<size_t>(k)], text);
    }
    OGRGeometryH g = nullptr;
    switch (table.kind) {
      case TableKind::kBoundaryPoints: {
        const TFTenRec& r = stores.ften.Records().At(i);
        g = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(g, 0, r.X / 1000.0, r.Y / 1000.0);
        break;
      }
      case TableKind::kControlPoints: {
        const TZTenRec& r = stores.zten.Records().At(i);
        g = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(g, 0, r.X / 1000.0, r.Y / 1000.0);
        break;
      }
      case TableKind::kParcels: {
        const TFudeRec& r = stores.fude.Records().At(i);
        const FudeVtxStore& vtx = stores.fude_vtx;
        g = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(g, Ring(r.VtxCount > 0 ? &vtx.Get(r.FirstVtx) : nullptr,
                                          r.VtxCount, &xs, &ys));
        for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
          const THoleRec& hole = vtx.Hole(h);
          OGR_G_AddGeometryDirectly(
              g, Ring(hole.VtxCount > 0 ? &vtx.Get(hole.FirstVtx) : nullptr, hole.VtxCount, &xs, &ys));
        }
        break;
      }
      case TableKind::kSheets: {
        const TSheetRec& r = stores.sheet.Get(i);
        const TFudeVtxRec ring[5] = {{r.X[0], r.Y[0]}, {r.X[1], r.Y[1]}, {r.X[2], r.Y[2]},
                                     {r.X[3], r.Y[3]}, {r.X[0], r.Y[0]}};
        g = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(g, Ring(ring, 5, &xs, &ys));
        break;
      }
    }
    OGR_F_SetGeometryDirectly(f, g);
    if (!style.empty()) OGR_F_SetStyleString(f, style.c_str());
    const OGRErr err = OGR_L_CreateFeature(layer, f);
    OGR_F_Destroy(f);
    out.Check(err == OGRERR_NONE, "地物を書き込めません");
  }
  if (transaction) out.Check(GDALDatasetCommitTransaction(ds) == OGRERR_NONE, "書き込みを終えられません");
}

}  // namespace sima2mif
