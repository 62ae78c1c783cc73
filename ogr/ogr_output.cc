/*
 * Writes survey tables as GDAL datasets held in memory and passes the finished files on as bytes.
 * An OgrOutput records what GDAL reports while it lives, and Check turns a recorded failure into
 * an exception, so a GDAL step is followed by a Check that names it. The working order is Create,
 * then WriteOgrLayer with a reference from MakeSrs, then Collect, which closes the dataset before
 * it reads the files. The functions at the end fit column names into dBase's limits and use no
 * dataset.
 */
#include "ogr/ogr_output.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <new>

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
  // Outputs may be made on several threads, so the flag lets one of them register the drivers
  // while the others wait.
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

// /vsimem/ is shared by the whole process; a number per OgrOutput keeps the files of outputs made
// side by side apart.
std::atomic<unsigned> next_folder{0};

void CPL_STDCALL CatchMessage(CPLErr level, CPLErrorNum number, const char* text) {
  // The user data is the OgrOutput given to CPLPushErrorHandlerEx. GDAL calls this from inside its
  // own functions, so the message is only recorded here and Check throws later, back in our code.
  auto* out = static_cast<OgrOutput*>(CPLGetErrorHandlerUserData());
  if (out != nullptr) out->OnMessage(static_cast<int>(level), static_cast<int>(number), text);
}

// An attribute value as the MID holds it, for a field of column `c`: a
// Decimal as many decimals as the column declares, as MapInfo reads it.
// Returns true when it cut a Char value to the column's width (`cut`); `v`
// stays whole.
bool SetValue(OGRFeatureH f, int field, const TableColumn& c, const std::string& v, OgrText text,
              bool cut) {
  const ColumnType type = c.type;
  switch (type) {
    case ColumnType::kChar:
      // UTF-8 text is never cut here, whatever `cut` says, so it never counts towards the findings
      // about cut values.
      if (text == OgrText::kUtf8) {
        OGR_F_SetFieldString(f, field, Cp932ToUtf8Lossy(v).c_str());
        return false;
      }
      // The width counts CP932 bytes. With width 5, a value of three two-byte characters (6 bytes)
      // keeps two of them, 4 bytes, rather than half of the third.
      if (cut && c.width > 0 && v.size() > static_cast<size_t>(c.width)) {
        const std::string kept(v, 0, Cp932CutLength(v, static_cast<size_t>(c.width)));
        OGR_F_SetFieldString(f, field, kept.c_str());
        return true;
      }
      OGR_F_SetFieldString(f, field, v.c_str());
      return false;
    case ColumnType::kInteger:
    case ColumnType::kSmallInt:
    case ColumnType::kLargeInt: {
      long long n = 0;
      const char* end = v.data() + v.size();
      // The number must fill the whole value: "12a" stops at the a and becomes null. Empty needs
      // its own test, since there the parser's end equals `end` at once and 0 would be written.
      if (v.empty() || std::from_chars(v.data(), end, n).ptr != end) {
        OGR_F_SetFieldNull(f, field);
      } else if (type == ColumnType::kLargeInt) {
        OGR_F_SetFieldInteger64(f, field, n);
      } else {
        OGR_F_SetFieldInteger(f, field, static_cast<int>(n));
      }
      return false;
    }
    case ColumnType::kDecimal:
    case ColumnType::kFloat: {
      double d = 0;
      const char* end = v.data() + v.size();
      if (v.empty() || std::from_chars(v.data(), end, d).ptr != end) {
        OGR_F_SetFieldNull(f, field);
      } else {
        // Rounds half away from zero: 1.239 with 2 decimals becomes 123.9, then 124, then 1.24.
        // From 15 decimals on the scaling would use up a double's precision, so the value goes as
        // parsed.
        if (type == ColumnType::kDecimal && c.decimals < 15) {
          const double scale = std::pow(10.0, c.decimals);
          d = std::round(d * scale) / scale;
        }
        OGR_F_SetFieldDouble(f, field, d);
      }
      return false;
    }
    case ColumnType::kDate: {
      // YYYYMMDD
      int y = 0, m = 0, d = 0;
      // Each part must fill its own digits, so "20240305" gives 2024, 3 and 5, while a value of
      // another length or with a letter in it becomes null.
      if (v.size() == 8 && std::from_chars(v.data(), v.data() + 4, y).ptr == v.data() + 4 &&
          std::from_chars(v.data() + 4, v.data() + 6, m).ptr == v.data() + 6 &&
          std::from_chars(v.data() + 6, v.data() + 8, d).ptr == v.data() + 8) {
        OGR_F_SetFieldDateTime(f, field, y, m, d, 0, 0, 0, 0);
      } else {
        OGR_F_SetFieldNull(f, field);
      }
      return false;
    }
    case ColumnType::kLogical:
      // These four spellings alone count as a logical value; anything else, empty included,
      // becomes null rather than false.
      if (v == "T" || v == "t") {
        OGR_F_SetFieldInteger(f, field, 1);
      } else if (v == "F" || v == "f") {
        OGR_F_SetFieldInteger(f, field, 0);
      } else {
        OGR_F_SetFieldNull(f, field);
      }
      return false;
  }
  return false;
}

// The caller owns the definition returned and must destroy it once the layer has made its field
// from it.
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
      // OGR has no 16-bit type of its own; the subtype on a plain integer carries the narrower
      // range to drivers that know it.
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
      // Also a subtype of integer, which is why SetValue writes logical values as 1 and 0.
      OGR_Fld_SetSubType(d, OFSTBoolean);
      break;
  }
  return d;
}

// The ring of `n` store vertices from `v`, closed: an open one (a SIMA
// block without D99) gets its first vertex again at the end, as a MapInfo
// region closes it.
OGRGeometryH Ring(const TFudeVtxRec* v, int32_t n, std::vector<double>* xs,
                  std::vector<double>* ys) {
  // Vertices A B C D with D unlike A give m = 5. A single vertex equals itself, so n == 1 is
  // tested apart to double it. With n == 0 nothing of `v` is read, which lets callers pass null.
  const bool open = n > 0 && (v[n - 1].X != v[0].X || v[n - 1].Y != v[0].Y || n == 1);
  const size_t m = static_cast<size_t>(n) + (open ? 1 : 0);
  // The buffers belong to the caller and are reused from ring to ring, which saves an allocation
  // for each one.
  xs->resize(m);
  ys->resize(m);
  for (size_t k = 0; k < m; ++k) {
    // The one index past the end is the closing vertex and maps back to vertex 0.
    const TFudeVtxRec& p = v[k < static_cast<size_t>(n) ? k : 0];
    (*xs)[k] = p.X / 1000.0;
    (*ys)[k] = p.Y / 1000.0;
  }
  OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
  if (m > 0) {
    OGR_G_SetPoints(ring, static_cast<int>(m), xs->data(), sizeof(double), ys->data(),
                    sizeof(double), nullptr, 0);
  }
  return ring;
}

// Bytes compared as GDAL's EQUAL compares names: ASCII letters without
// regard to case, byte by byte.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The second byte of a CP932 character can fall among the ASCII letters and is folded too:
    // 0x83 0x41 and 0x83 0x61 are different characters but compare equal. UniqueShortNames then
    // merely numbers a name.
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

OgrOutput::OgrOutput(std::string file, std::string what)
    : file_(std::move(file)), what_(std::move(what)) {
  RegisterOnce();
  folder_ = "/vsimem/sima2mif-" + std::to_string(next_folder.fetch_add(1)) + "/";
  // GDAL keeps its handlers on a stack per thread, so the object must be destroyed on the thread
  // that made it, and nested ones in reverse order.
  CPLPushErrorHandlerEx(CatchMessage, this);
}

OgrOutput::~OgrOutput() {
  // Still open only when Close was not reached, as after an exception. The handler is popped last,
  // so that messages from this closing are caught as well; a failure among them is dropped.
  if (dataset_ != nullptr) GDALClose(static_cast<GDALDatasetH>(dataset_));
  VSIRmdirRecursive(folder_.substr(0, folder_.size() - 1).c_str());
  CPLPopErrorHandler();
}

void OgrOutput::OnMessage(int level, int number, const char* text) {
  Message m{number, text != nullptr ? text : ""};
  if (level >= static_cast<int>(CE_Failure)) {
    // The first failure is kept, as later ones are often its consequences. The flag is separate
    // because a failure may come without number or text.
    if (!failed_) failure_ = std::move(m);
    // Warnings stop at 100, so that one repeated for every row cannot fill the memory or the
    // report.
    failed_ = true;
  } else if (level == static_cast<int>(CE_Warning) && warnings_.size() < 100) {
    warnings_.push_back(std::move(m));
  }
}

const char* GdalErrorText(int number) {
  switch (number) {
    case CPLE_OutOfMemory: return "メモリが足りません";
    case CPLE_FileIO: return "ファイルの読み書きに失敗しました";
    case CPLE_OpenFailed: return "ファイルを開けません";
    case CPLE_IllegalArg: return "GDAL に渡した値が正しくありません";
    case CPLE_NotSupported: return "この形式では扱えない内容です";
    case CPLE_AssertionFailed: return "GDAL の内部の検査に失敗しました";
    case CPLE_NoWriteAccess: return "書き込みが許されていません";
    case CPLE_UserInterrupt: return "中断されました";
    default: return "GDAL の処理に失敗しました";
  }
}

bool OgrOutput::TakeFailure(std::string* text) {
  if (!failed_) return false;
  failed_ = false;
  *text = std::move(failure_.text);
  failure_ = Message{};
  return true;
}

void OgrOutput::Check(bool ok, const char* doing) {
  // A recorded failure counts even when `ok` is true, since GDAL can report an error and still
  // return a usable result.
  if (ok && !failed_) return;
  const Message m = failed_ ? failure_ : Message{};
  // Cleared before the throw, so the same failure is not reported again by a later Check.
  failed_ = false;
  failure_ = Message{};
  if (m.number == CPLE_OutOfMemory) throw std::bad_alloc();
  std::string message = what_ + " を書けません: ";
  // No number and no text means that the call failed silently; the message says so instead of
  // naming a kind of failure.
  message += m.text.empty() && m.number == CPLE_None ? "GDAL が理由を示さずに失敗しました"
                                                      : GdalErrorText(m.number);
  message += std::string(" (") + doing;
  if (!m.text.empty()) message += "; GDAL: " + m.text;
  message += ")";
  throw ConvError(file_, 0, message);
}

void* OgrOutput::Create(const char* driver, const std::string& name,
                        const std::vector<std::string>& options) {
  GDALDriverH d = GDALGetDriverByName(driver);
  Check(d != nullptr, "GDAL のドライバの取得");
  std::vector<const char*> opts;
  for (const std::string& o : options) opts.push_back(o.c_str());
  // GDAL's option lists end with a null pointer. The others point into `options`, which outlives
  // the call.
  opts.push_back(nullptr);
  // No raster size and no bands: the dataset holds vector layers only. The handle is stored before
  // Check, so the destructor closes it even when Check throws.
  dataset_ = GDALCreate(d, (folder_ + name).c_str(), 0, 0, 0, GDT_Unknown,
                        const_cast<char**>(opts.data()));
  Check(dataset_ != nullptr, "ファイルの作成");
  return dataset_;
}

void OgrOutput::Close() {
  if (dataset_ == nullptr) return;
  GDALClose(static_cast<GDALDatasetH>(dataset_));
  // Forgotten before Check can throw; otherwise the destructor would close the dataset a second
  // time.
  dataset_ = nullptr;
  Check(true, "ファイルを閉じて書き終えるとき");
}

void OgrOutput::Collect(OutputFiles& out, const std::vector<std::string>& expected,
                        const OwnFile& own) {
  // Drivers may write their last bytes only on closing, so the folder is complete only after this.
  Close();
  char** names = VSIReadDir(folder_.substr(0, folder_.size() - 1).c_str());
  std::vector<std::string> files;
  for (char** n = names; n != nullptr && *n != nullptr; ++n) files.emplace_back(*n);
  CSLDestroy(names);
  // All names are checked before the first file is handed over, so an unexpected one leaves `out`
  // as it was. An expected name without a file is not an error here.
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
    // TRUE takes the buffer out of /vsimem/ and makes it ours, to be released with CPLFree on both
    // paths below. An empty file may come back as null with size 0, which is no failure.
    GByte* bytes = VSIGetMemFileBuffer(path.c_str(), &size, TRUE);
    if (bytes == nullptr && size != 0) Check(false, "メモリ上のファイルの取り出し");
    try {
      char* data = reinterpret_cast<char*>(bytes);
      const size_t n = bytes == nullptr ? 0 : static_cast<size_t>(size);
      // The buffer is freed right after this, so `own` must not keep the pointer.
      if (!own || !own(name, data, n)) out.AddFile(name, std::string_view(data, n));
    } catch (...) {
      CPLFree(bytes);
      throw;
    }
    CPLFree(bytes);
  }
}

void OgrOutput::TakeWarnings(std::vector<Finding>* findings) {
  for (const Message& w : warnings_) {
    Finding f;
    f.kind = FindingKind::kInfo;
    f.file = file_;
    f.message = what_ + " を書くときに GDAL が警告しました (GDAL: " + w.text + ")";
    findings->push_back(std::move(f));
  }
  // Emptied, so a second call adds only newer warnings. Called after Collect, it also covers those
  // from closing.
  warnings_.clear();
}

OgrSrs::~OgrSrs() {
  if (handle_ != nullptr) OSRDestroySpatialReference(static_cast<OGRSpatialReferenceH>(handle_));
}

OgrSrs& OgrSrs::operator=(OgrSrs&& other) noexcept {
  if (this != &other) {
    // `old` takes over the present handle and releases it at the end of the block. Without the
    // test for self-assignment, the object would destroy its own handle and end up null.
    OgrSrs old(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

OgrSrs MakeSrs(OgrOutput& out, const SetCoordSys& cs, OgrSrsFrom from) {
  RegisterOnce();
  // A code of 0 means none, and the parameters are used even under kEpsg. Empty parameters stand
  // for a local plane in metres.
  const bool by_code = from == OgrSrsFrom::kEpsg && cs.epsg != 0;
  OgrSrs srs(OSRNewSpatialReference(nullptr));
  const auto h = static_cast<OGRSpatialReferenceH>(srs.get());
  const std::string what = by_code ? "EPSG:" + std::to_string(cs.epsg)
                           : cs.params.empty()
                               ? std::string("CoordSys NonEarth Units \"m\"")
                               : "CoordSys Earth Projection " + Cp932ToUtf8Lossy(cs.params);
  OGRErr err = OGRERR_NONE;
  if (by_code) {
    err = OSRImportFromEPSG(h, cs.epsg);
  } else if (cs.params.empty()) {
    err = OSRImportFromMICoordSys(h, "NonEarth Units \"m\"");
  } else {
    err = OSRImportFromMICoordSys(h, ("Earth Projection " + cs.params).c_str());
  }
  std::string gdal;
  // TakeFailure comes first so that it always runs: with the tests swapped, a bad `err` would
  // leave the failure recorded and the next Check would blame another step.
  if (out.TakeFailure(&gdal) || err != OGRERR_NONE) {
    throw ConvError(out.File(), 0, "座標系 " + what + " を GDAL で扱えません" +
                                       (gdal.empty() ? std::string() : " (GDAL: " + gdal + ")"));
  }
  // Coordinates are handed over as x, then y. Without this, a system whose EPSG definition puts
  // northing first would have the two read the other way round.
  OSRSetAxisMappingStrategy(h, OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

OgrSrs UndefinedCartesianSrs() {
  RegisterOnce();
  OgrSrs srs(OSRNewSpatialReference(nullptr));
  OSRSetLocalCS(static_cast<OGRSpatialReferenceH>(srs.get()), "Undefined cartesian SRS");
  return srs;
}

void WriteOgrLayer(OgrOutput& out, void* dataset, const std::string& layer_name,
                   const TableLayout& table, const SurveyStores& stores, void* srs,
                   const OgrLayerOptions& options, std::vector<Finding>* findings) {
  // Fields must exist before the first feature is built, and findings come only after the commit.
  // `options.field_name` must be set, as it is called for every column.
  auto ds = static_cast<GDALDatasetH>(dataset);
  const bool points = table.kind == TableKind::kBoundaryPoints || table.kind == TableKind::kControlPoints;
  std::vector<const char*> opts;
  for (const std::string& o : options.creation) opts.push_back(o.c_str());
  opts.push_back(nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, layer_name.c_str(), static_cast<OGRSpatialReferenceH>(srs),
                                           points ? wkbPoint : wkbPolygon,
                                           const_cast<char**>(opts.data()));
  out.Check(layer != nullptr, "レイヤの作成");
  std::vector<std::string> fields;
  for (size_t k = 0; k < table.columns.size(); ++k) {
    fields.push_back(options.field_name(table.columns[k], k));
    OGRFieldDefnH d = FieldOf(table.columns[k], fields.back());
    // FALSE forbids the driver to settle for an approximate field. The definition is destroyed
    // before Check, so a throw does not leak it.
    const OGRErr err = OGR_L_CreateField(layer, d, FALSE);
    OGR_Fld_Destroy(d);
    out.Check(err == OGRERR_NONE, "列の作成");
  }
  for (size_t k : options.indexed) {
    // A field name holds no blank (a column block's names cannot); the
    // layer's name is quoted.
    const std::string sql = std::string("CREATE INDEX ON \"") + OGR_L_GetName(layer) +
                            "\" USING " + fields.at(k);
    // This statement yields no result set to release; a failure shows only as a message, hence
    // Check(true).
    GDALDatasetExecuteSQL(ds, sql.c_str(), nullptr, nullptr);
    out.Check(true, "索引の作成");
  }
  // One transaction around all rows spares such drivers a commit per feature. When a row fails
  // nothing is rolled back: the OgrOutput discards the whole dataset.
  const bool transaction = GDALDatasetTestCapability(ds, ODsCTransactions) != 0;
  if (transaction) out.Check(GDALDatasetStartTransaction(ds, FALSE) == OGRERR_NONE, "書き込みの開始");
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
  std::vector<std::string> values;
  std::vector<double> xs, ys;
  const int count = static_cast<int>(table.columns.size());
  struct Cuts {
    int64_t count = 0;
    int32_t first_row = 0;
    std::string first;
  };
  std::vector<Cuts> cuts(table.columns.size());
  // Rows count from 1, and the same `i` picks the attribute values and the store's record, so both
  // must be in the same order.
  for (int32_t i = 1; i <= table.rows; ++i) {
    OGRFeatureH f = OGR_F_Create(defn);
    table.values(i, &values);
    for (int k = 0; k < count; ++k) {
      const auto uk = static_cast<size_t>(k);
      // The count goes up only for a cut value, and the first one is remembered: cuts in rows 3
      // and 7 leave count 2 and first_row 3.
      if (SetValue(f, k, table.columns[uk], values[uk], options.text, options.cut_to_width) &&
          cuts[uk].count++ == 0) {
        cuts[uk].first_row = i;
        cuts[uk].first = values[uk];
      }
    }
    OGRGeometryH g = nullptr;
    switch (table.kind) {
      case TableKind::kBoundaryPoints: {
        const TFTenRec& r = stores.ften.Records().At(i);
        g = OGR_G_CreateGeometry(wkbPoint);
        // The stores hold thousandths: 12345678 becomes 12345.678.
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
        // The outer ring must be added first, as OGR takes the later ones for holes. The polygon
        // owns each ring added this way. An empty ring passes null, having no vertex to take the
        // address of.
        OGR_G_AddGeometryDirectly(g, Ring(r.VtxCount > 0 ? &vtx.Get(r.FirstVtx) : nullptr,
                                          r.VtxCount, &xs, &ys));
        // A parcel's holes lie side by side in the store: FirstHole 4 with HoleCount 2 reads holes
        // 4 and 5.
        for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
          const THoleRec& hole = vtx.Hole(h);
          OGR_G_AddGeometryDirectly(
              g, Ring(hole.VtxCount > 0 ? &vtx.Get(hole.FirstVtx) : nullptr, hole.VtxCount, &xs, &ys));
        }
        break;
      }
      case TableKind::kSheets: {
        const TSheetRec& r = stores.sheet.Get(i);
        // The fifth vertex repeats the first corner, so Ring finds it closed and adds nothing.
        const TFudeVtxRec ring[5] = {{r.X[0], r.Y[0]}, {r.X[1], r.Y[1]}, {r.X[2], r.Y[2]},
                                     {r.X[3], r.Y[3]}, {r.X[0], r.Y[0]}};
        g = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(g, Ring(ring, 5, &xs, &ys));
        break;
      }
    }
    // The feature now owns the geometry, and destroying the feature frees both, before Check may
    // throw.
    OGR_F_SetGeometryDirectly(f, g);
    if (!options.style.empty()) OGR_F_SetStyleString(f, options.style.c_str());
    const OGRErr err = OGR_L_CreateFeature(layer, f);
    OGR_F_Destroy(f);
    out.Check(err == OGRERR_NONE, "地物の書き込み");
  }
  if (transaction) out.Check(GDALDatasetCommitTransaction(ds) == OGRERR_NONE, "書き込みの確定");
  for (size_t k = 0; k < cuts.size(); ++k) {
    if (cuts[k].count == 0) continue;
    const TableColumn& c = table.columns[k];
    Finding f;
    f.kind = FindingKind::kInfo;
    f.file = out.File();
    uint64_t chars = 0;
    // Counts characters, not bytes: a letter and a two-byte character are 3 bytes but 2
    // characters. A lead byte at the very end steps past the size and ends the loop.
    for (size_t b = 0; b < cuts[k].first.size(); ++chars) {
      b += IsCp932LeadByte(static_cast<unsigned char>(cuts[k].first[b])) ? 2 : 1;
    }
    f.subject = ValueSubject(cuts[k].first, chars);
    f.message = "列「" + Cp932ToUtf8Lossy(c.name) + "」の値 " + std::to_string(cuts[k].count) +
                " 件が列の幅 (" + std::to_string(c.width) +
                " バイト) を超えるため、文字の境目で切り詰めました (最初は " +
                std::to_string(cuts[k].first_row) + " 行目)";
    findings->push_back(std::move(f));
  }
}

// A short form must itself fit 10 bytes of CP932, or it would be cut again: 所有者コード takes 12 bytes,
// 所有者CD takes 8.
const DbfFieldName kDbfFieldNames[] = {
    {"数値取得方法", "数値取得法"},         // 筆界点
    {"図根点等の兼用", "図根点兼用"},       // 筆界点
    {"図根点の等級又は次数", "等級次数"},   // 図根点
    {"所有者コード", "所有者CD"},           // 調査後
    {"市区町村コード", "市区町村CD"},       // 調査後 (map XML)
};
const size_t kDbfFieldNameCount = std::size(kDbfFieldNames);

// Results keep the order of the input, and an earlier name keeps its form. With a limit of 10,
// ABCDEFGHIJK and ABCDEFGHIJL become ABCDEFGHIJ and ABCDEFGHI1.
std::vector<std::string> UniqueShortNames(const std::vector<std::string>& in, size_t max_bytes) {
  std::vector<std::string> names;
  auto taken = [&names](const std::string& n) {
    for (const std::string& m : names) {
      if (SameIgnoringAsciiCase(m, n)) return true;
    }
    return false;
  };
  for (const std::string& whole : in) {
    std::string name = whole.substr(0, Cp932CutLength(whole, max_bytes));
    if (taken(name)) {
      for (int k = 1;; ++k) {
        const std::string digits = std::to_string(k);
        // Each try cuts the name afresh to make room for its digits: 9 bytes remain beside "9", 8
        // beside "10".
        const std::string base = name.substr(0, Cp932CutLength(name, max_bytes - digits.size()));
        if (!taken(base + digits)) {
          name = base + digits;
          break;
        }
      }
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> DbfFieldNames(const std::vector<TableColumn>& columns) {
  constexpr size_t kMaxFieldBytes = 10;
  std::vector<std::string> names;
  for (const TableColumn& c : columns) {
    std::string name = c.name;
    if (name.size() > kMaxFieldBytes) {
      for (const DbfFieldName& f : kDbfFieldNames) {
        std::string column, field;
        // The list is UTF-8 and the column names CP932, so both sides are converted; a pair that
        // cannot be is passed over, and the name is cut like any other.
        if (Utf8ToCp932(f.column, &column) && name == column && Utf8ToCp932(f.field, &field)) {
          name = field;
          break;
        }
      }
    }
    names.push_back(std::move(name));
  }
  // Runs last because a short form can equal the name of another column.
  return UniqueShortNames(names, kMaxFieldBytes);
}

}  // namespace sima2mif
