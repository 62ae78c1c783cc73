/*
 * Flattens survey stores and observer calls into strings, so that two reads can be compared with a
 * plain string comparison. DumpStores walks the point, parcel and sheet stores in index order,
 * putting a letter line before each section. ReadLog appends its text for a call before forwarding
 * that call to the next observer, if there is one. Since order is part of the text, the same
 * records or calls in another order compare as different.
 */
#include "fuzz/read_compare.h"

#include <utility>

namespace sima2mif {

namespace {

// The byte count in front keeps names that hold spaces, colons or line ends unambiguous: "a b"
// with 1 and 2 becomes "3:a b 1 2".
void Add(std::string* out, std::string_view name, int64_t a, int64_t b) {
  *out += std::to_string(name.size());
  *out += ':';
  out->append(name);
  *out += ' ' + std::to_string(a) + ' ' + std::to_string(b) + '\n';
}

}  // namespace

std::string DumpStores(SurveyStores& s) {
  std::string out = "Z\n";
  // Record indices start at 1, so the loops here run up to and including Count().
  const auto& z = s.zten.Records();
  for (int32_t i = 1; i <= z.Count(); ++i) Add(&out, s.zten.ZTenNameView(z.At(i)), z.At(i).X, z.At(i).Y);
  out += "F\n";
  const auto& f = s.ften.Records();
  for (int32_t i = 1; i <= f.Count(); ++i) Add(&out, s.ften.FTenNameView(f.At(i)), f.At(i).X, f.At(i).Y);
  out += "P\n";
  const auto& p = s.fude.Records();
  for (int32_t i = 1; i <= p.Count(); ++i) {
    const TFudeRec& r = p.At(i);
    Add(&out, s.fude.FudeNameView(r), r.LabelX, r.LabelY);
    // Positions are dumped as well as shapes: equal outlines that start at different vertex
    // indices give different text.
    out += std::to_string(r.FirstVtx) + ' ' + std::to_string(r.VtxCount) + ' ' +
           std::to_string(r.MinX) + ' ' + std::to_string(r.MinY) + ' ' + std::to_string(r.MaxX) +
           ' ' + std::to_string(r.MaxY) + '\n';
    for (int32_t k = 0; k < r.VtxCount; ++k) {
      const TFudeVtxRec& v = s.fude_vtx.Get(r.FirstVtx + k);
      out += ' ' + std::to_string(v.X) + ',' + std::to_string(v.Y);
    }
    // Hole indices are absolute: FirstHole 3 with HoleCount 2 visits 3 and 4, and a HoleCount of 0
    // visits none. Hole rings take their vertices from the same store as the outer ring.
    for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
      const THoleRec& hole = s.fude_vtx.Hole(h);
      out += " hole";
      for (int32_t k = 0; k < hole.VtxCount; ++k) {
        const TFudeVtxRec& v = s.fude_vtx.Get(hole.FirstVtx + k);
        out += ' ' + std::to_string(v.X) + ',' + std::to_string(v.Y);
      }
    }
    out += '\n';
    // The first number is the text's slot and the second a constant 0, so an empty text in slot 2
    // still leaves "0: 2 0".
    for (int t = 0; t < FudeStore::kTextCount; ++t) Add(&out, s.fude.Texts().Text(i, t), t, 0);
  }
  out += "T\n";
  for (int32_t i = 1; i <= z.Count(); ++i) {
    for (int t = 0; t < ZTenStore::kTextCount; ++t) Add(&out, s.zten.Texts().Text(i, t), t, 0);
  }
  out += "S\n";
  for (int32_t i = 1; i <= s.sheet.SheetCount(); ++i) {
    const TSheetRec& r = s.sheet.Get(i);
    Add(&out, s.sheet.SheetNameView(r), r.Scale, r.Parcels);
    // Corners have no name, so each line starts with "0:".
    for (int k = 0; k < 4; ++k) Add(&out, "", r.X[k], r.Y[k]);
    for (int t = 0; t < SheetStore::kTextCount; ++t) Add(&out, s.sheet.Texts().Text(i, t), t, 0);
  }
  return out;
}


void ReadLog::OnBegin(uint64_t size_hint, std::string_view parcel_records) {
  text_ += "begin " + std::to_string(size_hint) + ' ' + std::string(parcel_records) + '\n';
  if (next_) next_->OnBegin(size_hint, parcel_records);
}

void ReadLog::OnFinding(FindingKey key, Finding f) {
  // Only the subject carries a length; the message comes last and needs none to be told from the
  // other fields.
  text_ += "finding " + std::to_string(static_cast<int>(key)) + ' ' + std::to_string(static_cast<int>(f.kind)) +
           ' ' + std::to_string(f.line) + ' ' + std::to_string(f.line2) + ' ' +
           std::to_string(static_cast<int>(f.place)) + ' ' + std::to_string(f.x) + ' ' + std::to_string(f.y) +
           ' ' + std::to_string(f.x2) + ' ' + std::to_string(f.y2) + ' ' + std::to_string(f.fude_index) + ' ' +
           std::to_string(f.subject.size()) + ':' + f.subject + ' ' + f.message + '\n';
  // Must stay after the logging, because the move may empty the finding's strings.
  if (next_) next_->OnFinding(key, std::move(f));
}

void ReadLog::OnFinalPoint(bool boundary, int32_t store_index, int64_t line, int32_t point, bool numbered) {
  // The flags are promoted to int and appear as 0 or 1.
  text_ += "point " + std::to_string(boundary) + ' ' + std::to_string(store_index) + ' ' + std::to_string(line) +
           ' ' + std::to_string(point) + ' ' + std::to_string(numbered) + '\n';
  if (next_) next_->OnFinalPoint(boundary, store_index, line, point, numbered);
}

void ReadLog::OnParcel(int32_t parcel, int64_t line, bool closed) {
  text_ += "parcel " + std::to_string(parcel) + ' ' + std::to_string(line) + ' ' + std::to_string(closed) + '\n';
  if (next_) next_->OnParcel(parcel, line, closed);
}

void ReadLog::OnVertex(int32_t parcel, int32_t vertex, int64_t line, int32_t point) {
  text_ += "vertex " + std::to_string(parcel) + ' ' + std::to_string(vertex) + ' ' + std::to_string(line) + ' ' +
           std::to_string(point) + '\n';
  if (next_) next_->OnVertex(parcel, vertex, line, point);
}

void ReadLog::OnEnd() {
  text_ += "end\n";
  if (next_) next_->OnEnd();
}

}  // namespace sima2mif
