/*
 * Holds survey records in growing arrays and their names in byte pools, with records pointing into
 * the pools by 1-based offset. Adding a named record stores the name first, so that a full pool
 * leaves no record behind. Vertices and holes go only to the newest parcel, which keeps each ring
 * one contiguous run that a first index and a count describe. Because adding only appends, a run
 * is undone by cutting arrays and pools back to the sizes noted in a Mark. Both kinds of buffer
 * share the same growth code, which moves from the heap to mappings of their own once a block is
 * large.
 */
#include "core/stores.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/cp932.h"
#include "platform/env.h"

namespace sima2mif {

namespace {

constexpr int32_t kRecordStep = 1000;
constexpr int32_t kPoolStep = 10240;

// Blocks of this size or more are mappings of their own.
constexpr size_t kMapFrom = size_t{1} << 20;

// Resizes a block of `old_bytes` to `new_bytes` (more), keeping its
// contents. A mapping grows by moving page tables (mremap), never by
// copying its bytes into fresh pages, as the heap would once the growing
// array no longer fits where it is.
void* Grow(void* block, size_t old_bytes, size_t new_bytes) {
  // Sizes only grow, so a block that is still below the threshold came from the heap, or is null
  // on the first call, which realloc accepts.
  if (new_bytes < kMapFrom) {
    void* grown = std::realloc(block, new_bytes);
    if (grown == nullptr) throw std::bad_alloc();
    return grown;
  }
  if (old_bytes >= kMapFrom) {
    void* grown = GrowBlock(block, old_bytes, new_bytes);
    if (grown == nullptr) throw std::bad_alloc();
    return grown;
  }
  // The one step from heap to mapping, where the contents are copied once. On a first allocation
  // the block is null: memcpy must then be skipped, while free accepts null.
  void* mapped = MapBlock(new_bytes);
  if (mapped == nullptr) throw std::bad_alloc();
  if (old_bytes > 0) std::memcpy(mapped, block, old_bytes);
  std::free(block);
  return mapped;
}

// Frees a block that Grow gave, `bytes` the size it was last given.
void Release(void* block, size_t bytes) {
  // The size alone tells which allocator owns the block, so this test must match the one in Grow,
  // and callers must pass the allocated size, not the used one.
  if (bytes >= kMapFrom) {
    UnmapBlock(block, bytes);
  } else {
    std::free(block);
  }
}

// The size to allocate when `needed` units no longer fit in `allocated`:
// half as much again, in whole steps, at least `needed`, at most INT32_MAX.
int32_t NextAllocation(int32_t allocated, int32_t needed, int32_t step) {
  // Worked in 64 bits so that the half added on top cannot overflow. With a step of 1000, 3000
  // allocated gives 4500, rounded up to 5000; from 0 the result is 0 and `needed` takes over.
  int64_t grown = static_cast<int64_t>(allocated) + allocated / 2;
  grown = (grown + step - 1) / step * step;
  if (grown < needed) grown = needed;
  if (grown > INT32_MAX) grown = INT32_MAX;
  return static_cast<int32_t>(grown);
}

}  // namespace

NamePool::~NamePool() { Release(bytes_, static_cast<size_t>(allocated_)); }

bool NamePool::PoolAppend(std::string_view name, int32_t* name_ofs,
                          int16_t* name_len) {
  size_t len = name.size() <= static_cast<size_t>(kMaxNameLen)
                   ? name.size()
                   : Cp932CutLength(name, kMaxNameLen);
  // Tests the length after the cut, and before any output or member is written, so a refusal
  // changes nothing.
  if (static_cast<int64_t>(used_) + static_cast<int64_t>(len) > limit_) return false;
  *name_ofs = used_ + 1;
  *name_len = static_cast<int16_t>(len);
  // An empty name gets the offset at which the next name will start. That is harmless, as PoolView
  // looks at the length first.
  if (len == 0) return true;
  int32_t new_used = used_ + static_cast<int32_t>(len);
  // One step is enough: a name adds at most 255 bytes and a step is 10240.
  if (new_used > capacity_) {
    int32_t new_capacity = static_cast<int32_t>(
        std::min<int64_t>(int64_t{capacity_} + kPoolStep, kMaxPoolBytes));
    if (new_capacity > allocated_) {
      int32_t size = NextAllocation(allocated_, new_capacity, kPoolStep);
      bytes_ = static_cast<char*>(
          Grow(bytes_, static_cast<size_t>(allocated_), static_cast<size_t>(size)));
      // Set only after Grow has returned. If it throws, the old pointer and its old size still
      // belong together for the destructor.
      allocated_ = size;
    }
    capacity_ = new_capacity;
  }
  std::memcpy(bytes_ + used_, name.data(), len);
  used_ = new_used;
  return true;
}

std::string_view NamePool::PoolView(int32_t name_ofs, int16_t name_len) const {
  if (name_len <= 0) return std::string_view();
  return std::string_view(bytes_ + name_ofs - 1, static_cast<size_t>(name_len));
}

std::string NamePool::PoolGet(int32_t name_ofs, int16_t name_len) const {
  return std::string(PoolView(name_ofs, name_len));
}

void NamePool::TruncateTo(int32_t used) {
  // A value above the current use is ignored. Capacity and memory stay for later names.
  if (used < used_) used_ = used;
}

template <typename Rec>
RecordArray<Rec>::~RecordArray() {
  Release(recs_, static_cast<size_t>(allocated_) * sizeof(Rec));
}

template <typename Rec>
void RecordArray<Rec>::Grow() {
  // Append needs room for one more record, so a single step will do. Going from 3000 to 4000
  // allocates 5000 records; the next step to 5000 then only raises the capacity.
  int32_t new_capacity = capacity_ + kRecordStep;
  if (new_capacity > allocated_) {
    int32_t size = NextAllocation(allocated_, new_capacity, kRecordStep);
    // The qualified name is needed because the member Grow hides the free function. Records are
    // moved as raw bytes, so Rec must stay trivially copyable.
    recs_ = static_cast<Rec*>(sima2mif::Grow(recs_, static_cast<size_t>(allocated_) * sizeof(Rec),
                                             static_cast<size_t>(size) * sizeof(Rec)));
    allocated_ = size;
  }
  capacity_ = new_capacity;
}

// The member templates are defined in this file only, so a record type used elsewhere needs its
// instantiation here or the program does not link.
template class RecordArray<TZTenRec>;
template class RecordArray<TFTenRec>;
template class RecordArray<TFudeRec>;
template class RecordArray<TFudeVtxRec>;
template class RecordArray<THoleRec>;
template class RecordArray<TSheetRec>;
template class RecordArray<int32_t>;

template <int N>
bool TextColumns<N>::SetRow(int32_t index, const std::array<std::string_view, N>& texts) {
  if (index <= rows_.Count()) return false;
  // Remembered so that a row whose later field is refused can also give back the bytes of its
  // earlier fields.
  const int32_t used = pool_.Used();
  Row row{};
  // This pointer into the array stays good through the loop, since rows are appended only after
  // it.
  const Row* before = rows_.Count() > 0 ? &rows_.At(rows_.Count()) : nullptr;
  for (int f = 0; f < N; ++f) {
    const std::string_view text = texts[static_cast<size_t>(f)];
    // The stored text is already cut, so one longer than 255 bytes never matches here and is
    // stored again for each row.
    if (before != nullptr && pool_.PoolView(before->ofs[f], before->len[f]) == text) {
      row.ofs[f] = before->ofs[f];
      row.len[f] = before->len[f];
    } else if (!pool_.PoolAppend(text, &row.ofs[f], &row.len[f])) {
      pool_.TruncateTo(used);
      return false;
    }
  }
  while (rows_.Count() < index - 1) rows_.Append(Row{});
  // With 2 rows held and index 5, the loop above has added empty rows 3 and 4, so this one lands
  // at 5.
  rows_.Append(row);
  return true;
}

template <int N>
std::string_view TextColumns<N>::Text(int32_t index, int field) const {
  if (index < 1 || index > rows_.Count()) return std::string_view();
  const Row& row = rows_.At(index);
  return pool_.PoolView(row.ofs[field], row.len[field]);
}

template <int N>
int32_t TextColumns<N>::Widest(int field) const {
  int32_t widest = 0;
  // Scans all rows on each call; nothing is cached.
  for (int32_t i = 1; i <= rows_.Count(); ++i) {
    widest = std::max<int32_t>(widest, rows_.At(i).len[field]);
  }
  return widest;
}

// (Access is not checked in explicit instantiations: Row is private.)
template class RecordArray<TextColumns<ZTenStore::kTextCount>::Row>;
template class RecordArray<TextColumns<FudeStore::kTextCount>::Row>;
template class RecordArray<TextColumns<SheetStore::kTextCount>::Row>;
template class TextColumns<ZTenStore::kTextCount>;
template class TextColumns<FudeStore::kTextCount>;
template class TextColumns<SheetStore::kTextCount>;

namespace {

// The walking rule shared by every store: the cursor advances even past the
// end, so a finished walk keeps returning false until it is restarted.
template <typename Rec>
bool Walk(const RecordArray<Rec>& recs, int32_t* cursor, Rec* rec,
          int32_t* index) {
  // The cursor rests at Count() + 1. After a finished walk over 3 records it is 4, so a fourth
  // record appended then is passed over until the walk is restarted.
  if (*cursor <= recs.Count()) ++*cursor;
  if (*cursor > recs.Count()) return false;
  *rec = recs.At(*cursor);
  if (index) *index = *cursor;
  return true;
}

}  // namespace

bool ZTenStore::AddZTen(TZTenRec rec, std::string_view name, int32_t* index) {
  // `rec` is the function's own copy, so whatever name fields the caller set are overwritten here
  // and the caller's record stays as it was.
  if (!pool_.PoolAppend(name, &rec.NameOfs, &rec.NameLen)) return false;
  int32_t i = recs_.Append(rec);
  if (index) *index = i;
  return true;
}

bool ZTenStore::FirstZTen(TZTenRec* rec, int32_t* index) {
  cursor_ = 0;
  return NextZTen(rec, index);
}

bool ZTenStore::NextZTen(TZTenRec* rec, int32_t* index) {
  return Walk(recs_, &cursor_, rec, index);
}

std::string ZTenStore::ZTenName(const TZTenRec& rec) const {
  return pool_.PoolGet(rec.NameOfs, rec.NameLen);
}

std::string_view ZTenStore::ZTenNameView(const TZTenRec& rec) const {
  return pool_.PoolView(rec.NameOfs, rec.NameLen);
}

// Cannot report a full pool: that shows earlier, when the caller appends the name and puts the
// offset and length into `rec`.
bool FTenStore::AddFTen(const TFTenRec& rec, int32_t* index) {
  int32_t i = recs_.Append(rec);
  if (index) *index = i;
  return true;
}

bool FTenStore::FirstFTen(TFTenRec* rec, int32_t* index) {
  cursor_ = 0;
  return NextFTen(rec, index);
}

bool FTenStore::NextFTen(TFTenRec* rec, int32_t* index) {
  return Walk(recs_, &cursor_, rec, index);
}

std::string FTenStore::FTenName(const TFTenRec& rec) const {
  return pool_.PoolGet(rec.NameOfs, rec.NameLen);
}

std::string_view FTenStore::FTenNameView(const TFTenRec& rec) const {
  return pool_.PoolView(rec.NameOfs, rec.NameLen);
}

bool FudeStore::AddFude(std::string_view name, int32_t* index) {
  // The default box is inverted, with its minimum at the largest value and its maximum at the
  // smallest, so the first vertex sets all four sides.
  TFudeRec rec;
  if (!pool_.PoolAppend(name, &rec.NameOfs, &rec.NameLen)) return false;
  int32_t i = recs_.Append(rec);
  if (index) *index = i;
  return true;
}

bool FudeStore::FirstFude(TFudeRec* rec, int32_t* index) {
  cursor_ = 0;
  return NextFude(rec, index);
}

bool FudeStore::NextFude(TFudeRec* rec, int32_t* index) {
  // SetFudeCursor takes any n; a negative one starts the walk at parcel 1.
  if (cursor_ < 0) cursor_ = 0;
  return Walk(recs_, &cursor_, rec, index);
}

bool FudeStore::PutFude(int32_t index, const TFudeRec& rec) {
  if (index < 1 || index > recs_.Count()) return false;
  // Replaces the whole record, including its vertex range, holes and name position. To change one
  // field, start from the stored record.
  recs_.At(index) = rec;
  return true;
}

std::string FudeStore::FudeName(const TFudeRec& rec) const {
  return pool_.PoolGet(rec.NameOfs, rec.NameLen);
}

std::string_view FudeStore::FudeNameView(const TFudeRec& rec) const {
  return pool_.PoolView(rec.NameOfs, rec.NameLen);
}

bool FudeVtxStore::AddFudeVtx(int32_t p, const TFudeVtxRec& v, int32_t* index) {
  // Outer and hole vertices share one array, so an outer vertex added after a hole would fall
  // outside the run that FirstVtx and VtxCount describe.
  if (p < 1 || p != fudes_.FudeCount() || fudes_.recs_.At(p).HoleCount > 0) return false;
  int32_t k = recs_.Append(v);
  TFudeRec& fude = fudes_.recs_.At(p);
  if (fude.VtxCount == 0) fude.FirstVtx = k;
  ++fude.VtxCount;
  // Four separate tests, not else branches, because the first vertex must set both the minimum and
  // the maximum.
  if (v.X < fude.MinX) fude.MinX = v.X;
  if (v.Y < fude.MinY) fude.MinY = v.Y;
  if (v.X > fude.MaxX) fude.MaxX = v.X;
  if (v.Y > fude.MaxY) fude.MaxY = v.Y;
  if (index) *index = k;
  return true;
}

bool FudeVtxStore::AddHole(int32_t p) {
  if (p < 1 || p != fudes_.FudeCount()) return false;
  THoleRec hole;
  // The index the next vertex will get. It holds because from here on only AddHoleVtx can add
  // vertices to this parcel.
  hole.FirstVtx = recs_.Count() + 1;
  const int32_t h = holes_.Append(hole);
  TFudeRec& fude = fudes_.recs_.At(p);
  if (fude.HoleCount == 0) fude.FirstHole = h;
  ++fude.HoleCount;
  return true;
}

bool FudeVtxStore::AddHoleVtx(int32_t p, const TFudeVtxRec& v, int32_t* index) {
  if (p < 1 || p != fudes_.FudeCount()) return false;
  const TFudeRec& fude = fudes_.recs_.At(p);
  if (fude.HoleCount == 0) return false;
  const int32_t k = recs_.Append(v);
  // The newest hole of the parcel: with FirstHole 4 and HoleCount 2 it is hole 5.
  ++holes_.At(fude.FirstHole + fude.HoleCount - 1).VtxCount;
  if (index) *index = k;
  return true;
}

// The cursor counts within a parcel, not over the store, and all parcels share it. Start each
// parcel here and finish one walk before beginning another; changing `p` midway would carry the
// position over.
VtxStep FudeVtxStore::FirstFudeVtx(int32_t p, TFudeVtxRec* v, int32_t* index) {
  cursor_ = 0;
  return NextFudeVtx(p, v, index);
}

VtxStep FudeVtxStore::NextFudeVtx(int32_t p, TFudeVtxRec* v, int32_t* index) {
  if (p < 1 || p > fudes_.FudeCount()) return VtxStep::kBadParcel;
  const TFudeRec& fude = fudes_.Get(p);
  if (cursor_ <= fude.VtxCount) ++cursor_;
  if (cursor_ > fude.VtxCount) return VtxStep::kEnd;
  // With FirstVtx 11, the third step gives vertex 13. VtxCount leaves out hole vertices, so the
  // walk never reaches them.
  int32_t k = fude.FirstVtx + cursor_ - 1;
  *v = recs_.At(k);
  if (index) *index = k;
  return VtxStep::kVertex;
}

bool SheetStore::AddSheet(TSheetRec rec, std::string_view name, int32_t* index) {
  if (!pool_.PoolAppend(name, &rec.NameOfs, &rec.NameLen)) return false;
  const int32_t i = recs_.Append(rec);
  if (index) *index = i;
  return true;
}

// Notes sizes, not contents, so a mark is cheap, but changes made in place to older records are
// not undone by Rollback.
SurveyStores::Mark SurveyStores::GetMark() const {
  Mark m{};
  m.ztens = zten.recs_.Count();
  m.zten_pool = zten.pool_.Used();
  m.ftens = ften.recs_.Count();
  m.ften_pool = ften.pool_.Used();
  m.fudes = fude.recs_.Count();
  m.fude_pool = fude.pool_.Used();
  m.vtxs = fude_vtx.recs_.Count();
  m.holes = fude_vtx.holes_.Count();
  m.zten_texts = zten.texts_.Count();
  m.zten_text_pool = zten.texts_.PoolUsed();
  m.fude_texts = fude.texts_.Count();
  m.fude_text_pool = fude.texts_.PoolUsed();
  m.sheets = sheet.recs_.Count();
  m.sheet_pool = sheet.pool_.Used();
  m.sheet_texts = sheet.texts_.Count();
  m.sheet_text_pool = sheet.texts_.PoolUsed();
  m.coordsys = coordsys;
  return m;
}

// Marks must be used from newest to oldest: the record arrays take the given count as it is, so a
// mark above the present count would bring dropped slots back.
void SurveyStores::Rollback(const Mark& m) {
  zten.recs_.TruncateTo(m.ztens);
  // Elevations may be fewer than the records. Without this test the cut would raise their count to
  // slots that were never filled.
  if (zten.elevations_.Count() > m.ztens) zten.elevations_.TruncateTo(m.ztens);
  zten.pool_.TruncateTo(m.zten_pool);
  ften.recs_.TruncateTo(m.ftens);
  if (ften.elevations_.Count() > m.ftens) ften.elevations_.TruncateTo(m.ftens);
  ften.pool_.TruncateTo(m.ften_pool);
  fude.recs_.TruncateTo(m.fudes);
  fude.pool_.TruncateTo(m.fude_pool);
  fude_vtx.recs_.TruncateTo(m.vtxs);
  fude_vtx.holes_.TruncateTo(m.holes);
  zten.texts_.TruncateTo(m.zten_texts, m.zten_text_pool);
  fude.texts_.TruncateTo(m.fude_texts, m.fude_text_pool);
  sheet.recs_.TruncateTo(m.sheets);
  sheet.pool_.TruncateTo(m.sheet_pool);
  sheet.texts_.TruncateTo(m.sheet_texts, m.sheet_text_pool);
  coordsys = m.coordsys;
}

void SurveyStores::Clear() {
  // An empty Mark has all sizes at 0 and a coordinate system of kind kNone. Rollback leaves the
  // cursors alone, hence the resets below.
  Rollback(Mark{});
  zten.cursor_ = 0;
  ften.cursor_ = 0;
  fude.cursor_ = 0;
  fude_vtx.cursor_ = 0;
}

bool SurveyStores::MoveAfter(const Mark& mark,
                             const std::function<bool(int32_t* x, int32_t* y)>& move) {
  for (int32_t i = mark.ztens + 1; i <= zten.recs_.Count(); ++i) {
    if (!move(&zten.recs_.At(i).X, &zten.recs_.At(i).Y)) return false;
  }
  for (int32_t i = mark.ftens + 1; i <= ften.recs_.Count(); ++i) {
    if (!move(&ften.recs_.At(i).X, &ften.recs_.At(i).Y)) return false;
  }
  // Hole vertices lie in the same array, so this loop moves them too.
  for (int32_t i = mark.vtxs + 1; i <= fude_vtx.recs_.Count(); ++i) {
    if (!move(&fude_vtx.recs_.At(i).X, &fude_vtx.recs_.At(i).Y)) return false;
  }
  for (int32_t i = mark.sheets + 1; i <= sheet.recs_.Count(); ++i) {
    TSheetRec& r = sheet.recs_.At(i);
    for (int k = 0; k < 4; ++k) {
      if (!move(&r.X[k], &r.Y[k])) return false;
    }
  }
  // The box spans the outer ring only, as AddFudeVtx grows it.
  for (int32_t p = mark.fudes + 1; p <= fude.recs_.Count(); ++p) {
    TFudeRec& r = fude.recs_.At(p);
    // The box is rebuilt from the moved vertices because moving its old corners would be wrong:
    // after a rotation other vertices may be the outermost. A parcel without vertices keeps the
    // empty box.
    r.MinX = r.MinY = kNoMin;
    r.MaxX = r.MaxY = kNoMax;
    for (int32_t k = r.FirstVtx; r.FirstVtx != 0 && k < r.FirstVtx + r.VtxCount; ++k) {
      const TFudeVtxRec& v = fude_vtx.recs_.At(k);
      r.MinX = std::min(r.MinX, v.X);
      r.MinY = std::min(r.MinY, v.Y);
      r.MaxX = std::max(r.MaxX, v.X);
      r.MaxY = std::max(r.MaxY, v.Y);
    }
  }
  return true;
}

bool SurveyStores::HasRecords() const {
  return zten.ZTenCount() > 0 || ften.FTenCount() > 0 || fude.FudeCount() > 0 ||
         fude_vtx.Count() > 0 || sheet.SheetCount() > 0;
}

}  // namespace sima2mif
