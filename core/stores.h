// The survey data stores: control points (図根点), parcel boundary points
// (筆界点), parcels (筆) and their outline vertices. They live as long as
// the program, are held by whoever runs conversions and passed by
// reference; each conversion appends to them, and each write writes all
// they hold.
//
// Coordinates are int32 thousandths of the SIMA unit in map orientation:
// X is the SIMA point line's second number (easting), Y its first.
// Indices are 1-based and stable. Records are plain values handed out as
// copies. Each store has one walking cursor: First* resets it, Next*
// advances it and returns false past the end (and on every later call).
#ifndef SIMA2MIF_CORE_STORES_H_
#define SIMA2MIF_CORE_STORES_H_

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sima2mif {

constexpr int32_t kNoMin = 2147483647;   // MinX/MinY of a parcel without vertices
constexpr int32_t kNoMax = -2147483647;  // MaxX/MaxY likewise (not INT32_MIN)
constexpr int kMaxNameLen = 255;

// An append-only byte buffer of names. A name is (NameOfs, NameLen):
// NameOfs is the 1-based position of its first byte, NameLen 0..255 bytes.
// Positions stay valid when the buffer grows (in steps of 10240 bytes).
//
// NameOfs is 32-bit, like every field of the records: a pool holds at most
// kMaxPoolBytes bytes, far more than the names of any survey area (the
// largest benchmark file has about 10 MB). A name that would go beyond is
// refused, never stored at a wrapped position; the reader reports it with
// the line of the name.
constexpr int32_t kMaxPoolBytes = INT32_MAX - 1;  // so that NameOfs fits
class NamePool {
 public:
  NamePool() = default;
  ~NamePool();
  NamePool(const NamePool&) = delete;
  NamePool& operator=(const NamePool&) = delete;

  // Stores the first min(size, 255) bytes of `name`, cut back to a CP932
  // character boundary so that no lead byte is left without its trail.
  // Returns false, storing nothing, when the pool would pass its limit.
  bool PoolAppend(std::string_view name, int32_t* name_ofs, int16_t* name_len);
  std::string PoolGet(int32_t name_ofs, int16_t name_len) const;
  // The same bytes without a copy; valid until the next PoolAppend.
  std::string_view PoolView(int32_t name_ofs, int16_t name_len) const;

  int32_t Used() const { return used_; }
  // Grows in steps of 10240 bytes; the memory behind it may be larger.
  int32_t Capacity() const { return capacity_; }
  // Forgets everything after the first `used` bytes (used by a failed run).
  void TruncateTo(int32_t used);
  // The most bytes the pool takes: kMaxPoolBytes, lower only in tests.
  void SetLimit(int32_t limit) { limit_ = limit; }
  int32_t Limit() const { return limit_; }

 private:
  char* bytes_ = nullptr;
  int32_t used_ = 0;
  int32_t capacity_ = 0;
  int32_t allocated_ = 0;  // bytes behind bytes_, at least capacity_
  int32_t limit_ = kMaxPoolBytes;
};

struct TZTenRec {
  int32_t NameOfs = 0;
  int16_t NameLen = 0;
  int32_t X = 0;
  int32_t Y = 0;
};

struct TFTenRec {
  int32_t NameOfs = 0;
  int16_t NameLen = 0;
  int32_t X = 0;
  int32_t Y = 0;
};

struct TFudeRec {
  int32_t NameOfs = 0;
  int16_t NameLen = 0;
  int32_t FirstVtx = 0;  // 0 while the parcel has no vertex
  int32_t VtxCount = 0;  // 32-bit: large parcels are kept whole
  int32_t MinX = kNoMin;
  int32_t MinY = kNoMin;
  int32_t MaxX = kNoMax;
  int32_t MaxY = kNoMax;
  int32_t LabelX = 0;
  int32_t LabelY = 0;
  // Inner rings (holes): FudeVtxStore::Hole(FirstHole) .. the HoleCount
  // following it. SIMA parcels have none.
  int32_t FirstHole = 0;
  int32_t HoleCount = 0;
};

// An inner ring of a parcel: VtxCount vertices from FirstVtx on, the last
// one repeating the first, stored after all of the parcel's outer ring.
struct THoleRec {
  int32_t FirstVtx = 0;
  int32_t VtxCount = 0;
};

struct TFudeVtxRec {
  int32_t X = 0;
  int32_t Y = 0;
};

// A 1-based array of plain records whose capacity grows in steps of 1000
// records. The memory behind it grows by half its size at a time, so that
// a long file costs a few dozen reallocations, not one per 1000 records.
template <typename Rec>
class RecordArray {
 public:
  RecordArray() = default;
  ~RecordArray();
  RecordArray(const RecordArray&) = delete;
  RecordArray& operator=(const RecordArray&) = delete;

  // Returns the new index.
  int32_t Append(const Rec& rec) {
    int32_t index = count_ + 1;
    if (index > capacity_) Grow();
    recs_[index - 1] = rec;
    count_ = index;
    return index;
  }
  Rec& At(int32_t index) { return recs_[index - 1]; }
  const Rec& At(int32_t index) const { return recs_[index - 1]; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  void TruncateTo(int32_t count) { count_ = count; }

 private:
  void Grow();  // one step of capacity; throws std::bad_alloc

  Rec* recs_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t allocated_ = 0;  // records behind recs_, at least capacity_
};

// Texts of further columns for the records of a store, kept apart from
// the records, which stay small when the input has no such texts (SIMA
// files have none). Row i holds the N texts of record i. A record without
// a row (none was added, or rows stop before it) has empty texts. Texts
// are CP932 bytes of at most 255 bytes each, cut as NamePool cuts; a text
// equal to the same field's text of the row before shares its bytes.
template <int N>
class TextColumns {
 public:
  TextColumns() = default;
  TextColumns(const TextColumns&) = delete;
  TextColumns& operator=(const TextColumns&) = delete;

  // Sets the texts of record `index`, which must come after every row
  // added so far (rows between stay empty). False, adding nothing, when the
  // pool would pass its limit or `index` is not after the last row.
  bool SetRow(int32_t index, const std::array<std::string_view, N>& texts);
  // Field `field` (0..N-1) of record `index`; empty without a row.
  std::string_view Text(int32_t index, int field) const;
  // The rows held: records 1..Count() have one.
  int32_t Count() const { return rows_.Count(); }
  // The widest text of field `field` in bytes (0 without rows).
  int32_t Widest(int field) const;

  // For a failed run: forgets the rows after `rows` and the bytes after
  // `used` (a Mark's values).
  void TruncateTo(int32_t rows, int32_t used) {
    if (rows < rows_.Count()) rows_.TruncateTo(rows);
    pool_.TruncateTo(used);
  }
  int32_t PoolUsed() const { return pool_.Used(); }

 private:
  struct Row {
    int32_t ofs[N];
    int16_t len[N];
  };
  NamePool pool_;
  RecordArray<Row> rows_;
};

class ZTenStore {
 public:
  // Stores the name in this store's pool and appends the record with it;
  // false, adding nothing, when the pool is full.
  bool AddZTen(TZTenRec rec, std::string_view name, int32_t* index = nullptr);
  bool FirstZTen(TZTenRec* rec, int32_t* index = nullptr);
  bool NextZTen(TZTenRec* rec, int32_t* index = nullptr);
  std::string ZTenName(const TZTenRec& rec) const;
  std::string_view ZTenNameView(const TZTenRec& rec) const;
  int32_t ZTenCount() const { return recs_.Count(); }

  NamePool& Pool() { return pool_; }
  const RecordArray<TZTenRec>& Records() const { return recs_; }

  // The elevation (thousandths; 0 when the A01 line left it empty) of
  // record i is Elevations().At(i) when Elevations().Count() reaches i.
  // Kept apart from the records, which the writer walks without it.
  RecordArray<int32_t>& Elevations() { return elevations_; }
  const RecordArray<int32_t>& Elevations() const { return elevations_; }

  // What the map XML says of a control point (基準点) besides its name.
  enum Text { kKind, kMark, kTextCount };  // 基準点種別, 埋標区分
  TextColumns<kTextCount>& Texts() { return texts_; }
  const TextColumns<kTextCount>& Texts() const { return texts_; }

 private:
  friend class SurveyStores;
  NamePool pool_;
  RecordArray<TZTenRec> recs_;
  RecordArray<int32_t> elevations_;
  TextColumns<kTextCount> texts_;
  int32_t cursor_ = 0;
};

class FTenStore {
 public:
  // The caller has stored the name with Pool().PoolAppend already.
  bool AddFTen(const TFTenRec& rec, int32_t* index = nullptr);
  bool FirstFTen(TFTenRec* rec, int32_t* index = nullptr);
  bool NextFTen(TFTenRec* rec, int32_t* index = nullptr);
  std::string FTenName(const TFTenRec& rec) const;
  std::string_view FTenNameView(const TFTenRec& rec) const;
  int32_t FTenCount() const { return recs_.Count(); }

  NamePool& Pool() { return pool_; }
  const RecordArray<TFTenRec>& Records() const { return recs_; }

  // As ZTenStore::Elevations.
  RecordArray<int32_t>& Elevations() { return elevations_; }
  const RecordArray<int32_t>& Elevations() const { return elevations_; }

 private:
  friend class SurveyStores;
  NamePool pool_;
  RecordArray<TFTenRec> recs_;
  RecordArray<int32_t> elevations_;
  int32_t cursor_ = 0;
};

class FudeStore {
 public:
  // Appends a parcel without vertices, its box empty and its label (0, 0);
  // false, adding nothing, when the name pool is full.
  bool AddFude(std::string_view name, int32_t* index = nullptr);
  bool FirstFude(TFudeRec* rec, int32_t* index = nullptr);
  bool NextFude(TFudeRec* rec, int32_t* index = nullptr);
  // The next NextFude yields parcel n + 1. n is not checked.
  void SetFudeCursor(int32_t n) { cursor_ = n; }
  // Overwrites parcel `index`; false and no change outside 1..FudeCount.
  bool PutFude(int32_t index, const TFudeRec& rec);
  std::string FudeName(const TFudeRec& rec) const;
  std::string_view FudeNameView(const TFudeRec& rec) const;
  int32_t FudeCount() const { return recs_.Count(); }

  NamePool& Pool() { return pool_; }

  // Direct access by index for the label computation; moves no cursor.
  const TFudeRec& Get(int32_t index) const { return recs_.At(index); }
  const RecordArray<TFudeRec>& Records() const { return recs_; }

  // What the map XML says of a parcel besides its 地番 (the name).
  enum Text {
    kOazaCode,     // 大字コード
    kOazaName,     // 大字名
    kKoazaCode,    // 小字コード
    kKoazaName,    // 小字名
    kScale,        // 縮尺 ("1/500")
    kChomeCode,    // 丁目コード
    kChomeName,    // 丁目名
    kYobiCode,     // 予備コード
    kYobiName,     // 予備名
    kAccuracy,     // 精度区分
    kCoordKind,    // 座標値種別
    kUndecided,    // 筆界未定構成筆
    kFudeId,       // 筆ID (the element's id)
    kMapName,      // 地図名
    kCityCode,     // 市区町村コード
    kCityName,     // 市区町村名
    kTextCount
  };
  TextColumns<kTextCount>& Texts() { return texts_; }
  const TextColumns<kTextCount>& Texts() const { return texts_; }

 private:
  friend class FudeVtxStore;
  friend class SurveyStores;
  NamePool pool_;
  RecordArray<TFudeRec> recs_;
  TextColumns<kTextCount> texts_;
  int32_t cursor_ = 0;
};

// What one step of a walk over a parcel's vertices gives.
enum class VtxStep {
  kEnd,        // no more vertices
  kVertex,     // *v holds the next vertex
  kBadParcel,  // the parcel index is outside 1..FudeCount: the caller shows
               // kBadParcelMessage
};
constexpr const char* kBadParcelMessage = "FudeInxPosがおかしい";

class FudeVtxStore {
 public:
  // `fudes` must outlive this store.
  explicit FudeVtxStore(FudeStore& fudes) : fudes_(fudes) {}

  // Appends vertex v to parcel p, which must be the newest parcel (so that
  // each parcel's vertices stay contiguous); grows p's VtxCount and box.
  // Returns false and adds nothing when p is not the newest parcel or
  // already has a hole.
  bool AddFudeVtx(int32_t p, const TFudeVtxRec& v, int32_t* index = nullptr);
  // Begins a new hole of parcel p, the newest parcel, after its outer
  // ring; AddHoleVtx appends its vertices. The holes' vertices do not count
  // in p's VtxCount, nor widen its box. False, adding nothing, when p is
  // not the newest parcel.
  bool AddHole(int32_t p);
  // Appends vertex v to the newest hole of parcel p; false, adding
  // nothing, when p is not the newest parcel or has no hole.
  bool AddHoleVtx(int32_t p, const TFudeVtxRec& v, int32_t* index = nullptr);
  // Hole h (1..HoleCount) of all parcels; a parcel's are
  // FirstHole .. FirstHole + HoleCount - 1.
  const THoleRec& Hole(int32_t h) const { return holes_.At(h); }
  int32_t HoleCount() const { return holes_.Count(); }
  // Walk parcel p's vertices: kVertex with the next one in *v, then kEnd
  // (on every later call too); kBadParcel with p outside 1..FudeCount.
  VtxStep FirstFudeVtx(int32_t p, TFudeVtxRec* v, int32_t* index = nullptr);
  VtxStep NextFudeVtx(int32_t p, TFudeVtxRec* v, int32_t* index = nullptr);

  int32_t Count() const { return recs_.Count(); }
  const TFudeVtxRec& Get(int32_t index) const { return recs_.At(index); }

 private:
  friend class SurveyStores;
  FudeStore& fudes_;
  RecordArray<TFudeVtxRec> recs_;
  RecordArray<THoleRec> holes_;
  int32_t cursor_ = 0;
};

// A map sheet (図郭) of the map XML: its number (地図番号) as the name, its
// four corners and what the file says of it.
struct TSheetRec {
  int32_t NameOfs = 0;
  int16_t NameLen = 0;
  int32_t Scale = 0;  // 縮尺分母; 0 when not given
  // Corners in map orientation (X easting, Y northing), thousandths:
  // lower left, lower right, upper right, upper left (左下, 右下, 右上, 左上).
  int32_t X[4] = {0, 0, 0, 0};
  int32_t Y[4] = {0, 0, 0, 0};
  int32_t Parcels = 0;  // the parcels it refers to (筆参照)
};

class SheetStore {
 public:
  // Stores the name and appends the record; false, adding nothing, when
  // the pool is full.
  bool AddSheet(TSheetRec rec, std::string_view name, int32_t* index = nullptr);
  int32_t SheetCount() const { return recs_.Count(); }
  const TSheetRec& Get(int32_t index) const { return recs_.At(index); }
  std::string_view SheetNameView(const TSheetRec& rec) const {
    return pool_.PoolView(rec.NameOfs, rec.NameLen);
  }

  enum Text {
    kKind,      // 地図種類
    kClass,     // 地図分類
    kMaterial,  // 地図材質
    kMade,      // 作成年月, YYYYMM
    kNoNorth,   // 方位不明 (方位不明フラグ as the file has it)
    kMapName,   // 地図名
    kTextCount
  };
  TextColumns<kTextCount>& Texts() { return texts_; }
  const TextColumns<kTextCount>& Texts() const { return texts_; }

 private:
  friend class SurveyStores;
  NamePool pool_;
  RecordArray<TSheetRec> recs_;
  TextColumns<kTextCount> texts_;
};

// The coordinate system of the records the stores hold: one set of
// tables, one system. What an input is in depends on its format (a map
// XML names its zone, a SIMA file is in the system the user chose); the
// run that reads it says so (run/map_coordsys.h) and refuses records of
// another system.
struct HeldCoordSys {
  enum class Kind {
    // No records yet, or only records of inputs that say nothing of their
    // system, read with none chosen: records of any system may join them.
    kNone,
    // The projection `params` (CP932, as the MIF headers write it).
    kProjection,
    // The local frame (任意座標) of one map document, `frame`: its own
    // origin, which no other document shares.
    kLocal,
  };
  Kind kind = Kind::kNone;
  std::string params;  // kProjection
  std::string frame;   // kLocal: the document's name, as the reader named it
  std::string source;  // the input whose records fixed it (a path, or archive/member)
  std::string name;    // how messages name the system (UTF-8): "公共座標9系"
  std::string title;   // how the map's title names it (UTF-8); may be empty
};

// The stores together: one instance for the life of the program.
class SurveyStores {
 public:
  SurveyStores() : fude_vtx(fude) {}
  SurveyStores(const SurveyStores&) = delete;
  SurveyStores& operator=(const SurveyStores&) = delete;

  // What the stores hold at one moment, so that a failed run can be undone.
  struct Mark {
    int32_t ztens, zten_pool, ftens, ften_pool, fudes, fude_pool, vtxs;
    int32_t holes, zten_texts, zten_text_pool, fude_texts, fude_text_pool;
    int32_t sheets, sheet_pool, sheet_texts, sheet_text_pool;
    HeldCoordSys coordsys;
  };
  Mark GetMark() const;
  // Drops every record and name added after `mark` was taken, and puts
  // the coordinate system back as it was then.
  void Rollback(const Mark& mark);
  // Empties all four stores and resets their cursors and the coordinate
  // system, as at program start (the memory stays, for the next
  // conversion).
  void Clear();
  // True when any store holds a record.
  bool HasRecords() const;

  // Moves every point, every vertex (of outer rings and holes) and every
  // sheet corner added after `mark` to where `move` puts it (store
  // orientation, thousandths, changed in place), then sets the boxes of the
  // parcels added after `mark` anew; their label points are the caller's
  // (geometry/label_pos.h). Returns false when `move` refuses a point (by
  // returning false): the walk stops there with part of the records moved,
  // and the caller rolls back to `mark`.
  bool MoveAfter(const Mark& mark, const std::function<bool(int32_t* x, int32_t* y)>& move);

  ZTenStore zten;
  FTenStore ften;
  FudeStore fude;
  FudeVtxStore fude_vtx;
  SheetStore sheet;  // map XML input only
  // The system of the records held; set by the run that adds them.
  HeldCoordSys coordsys;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_STORES_H_
