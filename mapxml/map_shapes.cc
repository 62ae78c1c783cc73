/*
 * Collects points, curves and surfaces from a document into flat vectors, and later builds a
 * surface's rings of positions from them. Curve, ring and surface records hold only where their
 * entries start; the entries end where the next record's begin, so one record must be complete
 * before another of its kind is started. Reading back runs from Surface through Chain and
 * CurvePositions to Position, which looks up the points that were not yet known when the curve was
 * read. Faulty curve positions and missing rings are recorded while reading and thrown only when a
 * surface that needs them is requested.
 */
#include "mapxml/map_shapes.h"

#include <algorithm>
#include <string>

#include "core/errors.h"
#include "core/numbers.h"

namespace sima2mif {

namespace {

// The X and Y elements at or below `node`, at most three levels down
// (GM_Point.position/DirectPosition/X; GM_Position.direct/X, with or
// without a DirectPosition between).
void FindXY(const NsScope& names, pugi::xml_node node, int depth, pugi::xml_node* x,
            pugi::xml_node* y) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    const char* local = names.LocalIn(c, Ns::kZumen);
    if (local != nullptr && SameName(local, "X")) {
      if (!*x) *x = c;
    } else if (local != nullptr && SameName(local, "Y")) {
      if (!*y) *y = c;
    } else if (depth > 1 && !*x && !*y && c.first_child()) {
      // Once either coordinate is found, no further element is entered, so an X from one nested
      // position is not paired with a Y from a later one.
      FindXY(names, c, depth - 1, x, y);
    }
  }
}

int32_t ReadCoord(const XmlPart& doc, pugi::xml_node element) {
  std::string_view text;
  if (!SoleTextOf(element, &text)) {
    doc.Fail(element, "座標" + QuoteUtf8(text) + "が数値ではありません (値の中に XML の要素やコメントがあります)");
  }
  int32_t v = 0;
  // Empty text counts as malformed without being parsed.
  const CoordField r = text.empty() ? CoordField::kMalformed : StrToCoord(text, &v);
  if (r == CoordField::kMalformed) doc.Fail(element, "座標" + QuoteUtf8(text) + "が数値ではありません");
  if (r == CoordField::kOutOfRange) doc.Fail(element, "座標" + QuoteUtf8(text) + "が範囲外です");
  return v;
}

}  // namespace

// The axes are swapped on the way in: X 100 and Y 200 in the file give x = 200 and y = 100.
// AddPoint and AddColumn replace the line set here with that of their own element.
MapPos MapShapes::ReadXY(const XmlPart& part, const NsScope& names, pugi::xml_node position) {
  pugi::xml_node x, y;
  FindXY(names, position, 3, &x, &y);
  if (!x || !y) part.Fail(position, std::string("座標の ") + (!x ? "X" : "Y") + " がありません");
  MapPos p;
  p.x = ReadCoord(part, y);  // the file's Y is the easting
  p.y = ReadCoord(part, x);
  p.line = part.LineOf(position);
  return p;
}

uint64_t MapShapes::IdTable::Hash(std::string_view id) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, then mixed
  for (char c : id) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  // The low bits choose the slot and the high 32 bits become the tag, so both ends of the hash
  // have to be well mixed.
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 32);
}

// The slot count stays a power of two because probing wraps with size - 1 as a mask. Twelve ids
// fit in 16 slots; 13 need 32. The table does not shrink.
void MapShapes::IdTable::Reserve(size_t n) {
  // At most three quarters full.
  size_t size = 16;
  while (size / 4 * 3 < n) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot());
  // Insert counts each entry again, so the count restarts at zero. The new table is larger than
  // the old one, so these inserts stay below the limit and do not come back into Reserve.
  used_ = 0;
  for (const Slot& s : old) {
    if (s.key != nullptr) Insert(std::string_view(s.key, s.len), s.e);
  }
}

namespace {

// Ids are a few bytes: a loop beats a call.
bool SameId(const char* a, const char* b, uint32_t len) {
  for (uint32_t i = 0; i < len; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

// Stores the id's pointer, not its bytes, so the text must outlive the table. A null key marks a
// free slot, so the id's data must not be null. A duplicate returns false and leaves the first
// entry as it was.
bool MapShapes::IdTable::Insert(std::string_view id, Entry e) {
  // Also makes the first allocation, as an empty table has a limit of 0. Asking for twice the new
  // count spaces out rehashing: the 13th id in 16 slots asks for room for 26, which gives 64
  // slots.
  if (used_ + 1 > slots_.size() / 4 * 3) Reserve(2 * (used_ + 1));
  const size_t mask = slots_.size() - 1;
  const uint64_t h = Hash(id);
  const uint32_t tag = static_cast<uint32_t>(h >> 32), len = static_cast<uint32_t>(id.size());
  // Ends without a counter because at least a quarter of the slots are free.
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.key == nullptr) {
      s = Slot{id.data(), len, tag, e};
      ++used_;
      return true;
    }
    if (s.tag == tag && s.len == len && SameId(s.key, id.data(), len)) return false;
  }
}

const MapShapes::Entry* MapShapes::IdTable::Find(std::string_view id) const {
  // Without slots the mask would wrap to the largest size_t and the first probe would read out of
  // bounds.
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  const uint64_t h = Hash(id);
  const uint32_t tag = static_cast<uint32_t>(h >> 32), len = static_cast<uint32_t>(id.size());
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    // Insert would have put the id in this free slot, so it cannot be further along.
    if (s.key == nullptr) return nullptr;
    if (s.tag == tag && s.len == len && SameId(s.key, id.data(), len)) return &s.e;
  }
}

void MapShapes::Reserve(size_t ids) { ids_.Reserve(ids); }

void MapShapes::Add(const XmlPart& part, const NsScope& names, pugi::xml_node child) {
  const char* local = names.LocalIn(child, Ns::kZumen);
  if (local == nullptr) return;
  if (SameName(local, "GM_Point")) {
    // Index takes the vector's current size as the element's index, so in each branch it has to
    // run before the record is appended.
    Index(part, child, Kind::kPoint);
    AddPoint(part, names, child);
  } else if (SameName(local, "GM_Curve")) {
    Index(part, child, Kind::kCurve);
    AddCurve(part, names, child);
  } else if (SameName(local, "GM_Surface")) {
    Index(part, child, Kind::kSurface);
    AddSurface(part, names, child);
  }
}

void MapShapes::Index(const XmlPart& part, pugi::xml_node child, Kind kind) {
  const std::string_view id = child.attribute("id").value();
  if (id.empty()) return;  // nothing can refer to it
  const uint32_t index = static_cast<uint32_t>(kind == Kind::kPoint     ? points_.size()
                                               : kind == Kind::kCurve ? curves_.size()
                                                                      : surfaces_.size());
  // The table keeps only a pointer to the id, hence the view from Keep rather than the attribute's
  // own.
  if (!ids_.Insert(part.Keep(id), Entry{kind, index})) {
    part.Fail(child, "id" + QuoteUtf8(id) + "が重複しています");
  }
}

void MapShapes::AddPoint(const XmlPart& part, const NsScope& names, pugi::xml_node node) {
  MapPos p = ReadXY(part, names, node);
  p.line = part.LineOf(node);
  // Ordinals start at 1, so 0 is free to mean "no such point" in PointId, and a positive entry in
  // items_ can stand for a point directly.
  p.point = static_cast<int32_t>(points_.size()) + 1;
  points_.push_back(p);
}

// Returns 0 for an unknown id and also for the id of a curve or surface.
int32_t MapShapes::PointId(std::string_view id) const {
  const Entry* e = ids_.Find(id);
  if (e == nullptr || e->kind != Kind::kPoint) return 0;
  return static_cast<int32_t>(e->index) + 1;
}

// Packs a kind and an index into one negative number, which Position unpacks. Index 5 with a kind
// of value 2 gives 4 * 5 + 2 = 22, stored as -23; back again, -1 + 23 = 22, 22 / 4 = 5 and 22 % 4
// = 2. Kinds must stay below 4, and the limit on the index keeps the result within int32_t.
int32_t MapShapes::Code(What what, size_t index) const {
  // A document of a gigabyte has some tens of millions of positions.
  if (index >= (size_t{1} << 28)) throw ConvError(name_, 0, "線の位置が多すぎます");
  return -1 - static_cast<int32_t>(4 * index + what);
}

void MapShapes::AddCurve(const XmlPart& part, const NsScope& names, pugi::xml_node curve) {
  curves_.push_back(CurveRec{static_cast<uint32_t>(items_.size()), part.LineOf(curve)});
  for (pugi::xml_node seg = curve.first_child(); seg; seg = seg.next_sibling()) {
    if (!names.Is(seg, Ns::kZumen, "GM_Curve.segment")) continue;
    for (pugi::xml_node line = seg.first_child(); line; line = line.next_sibling()) {
      if (line.type() != pugi::node_element) continue;
      // The marker precedes the positions of its piece, so a curve's first item, if it has one, is
      // a marker. CurvePositions relies on this.
      items_.push_back(kLineString);
      const pugi::xml_node control = ChildNamed(names, line, Ns::kZumen, "GM_LineString.controlPoint");
      for (pugi::xml_node col = control.first_child(); col; col = col.next_sibling()) {
        // A false result means an error item was stored. Position throws on reaching it, so
        // nothing after it in this curve could be used.
        if (names.Is(col, Ns::kZumen, "GM_PointArray.column") && !AddColumn(part, names, col)) return;
      }
    }
  }
}

// Adds exactly one item when it returns: the first direct or indirect position in the column
// decides which. False means that the item is an error.
bool MapShapes::AddColumn(const XmlPart& part, const NsScope& names, pugi::xml_node column) {
  for (pugi::xml_node c = column.first_child(); c; c = c.next_sibling()) {
    const char* local = names.LocalIn(c, Ns::kZumen);
    if (local == nullptr) continue;
    if (SameName(local, "GM_Position.direct")) {
      try {
        MapPos p = ReadXY(part, names, c);
        p.line = part.LineOf(column);
        // The code takes the size before the push, which is the index the new position is about to
        // get.
        items_.push_back(Code(kDirect, directs_.size()));
        directs_.push_back(p);
        return true;
      } catch (const ConvError& e) {
        // Keeping the error instead of passing it on lets a document with a bad curve be read as
        // long as no requested surface uses that curve.
        items_.push_back(Code(kError, errors_.size()));
        errors_.push_back(e);
        return false;
      }
    }
    if (SameName(local, "GM_Position.indirect")) {
      const pugi::xml_node ref = ChildNamed(names, c, Ns::kZumen, "GM_PointRef.point");
      const std::string_view id = ref.attribute("idref").value();
      // A point read before is taken at once; any other id when a parcel
      // uses the curve.
      if (const int32_t ordinal = PointId(id); ordinal > 0) {
        items_.push_back(ordinal);
      } else {
        items_.push_back(Code(kRef, refs_.size()));
        // A missing reference or idref lands here with an empty id, which is not in the table, so
        // it is reported on use at the best line available.
        refs_.push_back(PointRef{part.Keep(id), part.LineOf(ref ? ref : c)});
      }
      return true;
    }
  }
  items_.push_back(Code(kError, errors_.size()));
  errors_.push_back(part.ErrorAt(column, "位置 (GM_Position.direct または GM_Position.indirect) がありません"));
  return false;
}

void MapShapes::AddSurface(const XmlPart& part, const NsScope& names, pugi::xml_node surface) {
  pugi::xml_node boundary = ChildNamed(names, surface, Ns::kZumen, "GM_Surface.patch");
  for (const char* step : {"GM_Polygon", "GM_Polygon.boundary", "GM_SurfaceBoundary"}) {
    boundary = ChildNamed(names, boundary, Ns::kZumen, step);
  }
  const pugi::xml_node exterior = ChildNamed(names, boundary, Ns::kZumen, "GM_SurfaceBoundary.exterior");
  // The missing exterior is only flagged here; Surface reports it when this surface is requested.
  surfaces_.push_back(SurfaceRec{static_cast<uint32_t>(rings_.size()), part.LineOf(surface), bool(exterior)});
  if (!exterior) return;
  // The exterior goes in first wherever it stands among its siblings, so the first ring Surface
  // returns is the outer one.
  AddRing(part, names, exterior);
  for (pugi::xml_node c = boundary.first_child(); c; c = c.next_sibling()) {
    if (names.Is(c, Ns::kZumen, "GM_SurfaceBoundary.interior")) AddRing(part, names, c);
  }
}

void MapShapes::AddRing(const XmlPart& part, const NsScope& names, pugi::xml_node side) {
  const pugi::xml_node ring = ChildNamed(names, side, Ns::kZumen, "GM_Ring");
  // A side without a GM_Ring still gets a record, flagged and without generators, so that Surface
  // can name the fault and its line.
  rings_.push_back(
      RingRec{static_cast<uint32_t>(generators_.size()), part.LineOf(ring ? ring : side), bool(ring)});
  for (pugi::xml_node g = ring.first_child(); g; g = g.next_sibling()) {
    if (names.Is(g, Ns::kZumen, "GM_CompositeCurve.generator")) {
      generators_.push_back(Generator{part.Keep(g.attribute("idref").value()), part.LineOf(g)});
    }
  }
}

void MapShapes::Fail(int64_t line, const std::string& message) const {
  throw ConvError(name_, static_cast<long>(line), message);
}

// Takes a point ordinal or a packed code, not a kLineString marker. The reference points into this
// object's vectors, so copy the position before adding more shapes.
const MapPos& MapShapes::Position(int32_t item) const {
  if (item > 0) return Point(item);
  const uint32_t code = static_cast<uint32_t>(-1 - item);
  const size_t index = code / 4;
  switch (code % 4) {
    case kDirect:
      return directs_[index];
    case kRef: {
      const PointRef& ref = refs_[index];
      // Looked up at this late stage, a point may stand after the curve that refers to it.
      const int32_t ordinal = PointId(ref.id);
      if (ordinal == 0) Fail(ref.line, "参照先の点" + QuoteUtf8(ref.id) + "がありません");
      return Point(ordinal);
    }
    default:
      throw errors_[index];
  }
}

// Appends the curve's positions in stored order to whatever *out already holds; turning the curve
// round is left to Chain.
void MapShapes::CurvePositions(std::string_view id, int64_t generator_line, std::vector<MapPos>* out) const {
  const Entry* e = ids_.Find(id);
  if (e == nullptr || e->kind != Kind::kCurve) {
    Fail(generator_line, "参照先の線" + QuoteUtf8(id) + "がありません");
  }
  const CurveRec& curve = curves_[e->index];
  const size_t end = e->index + 1 < curves_.size() ? curves_[e->index + 1].first : items_.size();
  const size_t before = out->size();
  std::vector<MapPos> piece;
  // A GM_LineString after the first begins where the one before ended.
  const auto append = [&] {
    size_t skip = 0;
    // Compares only within this curve, not with positions the caller had before. Pieces A B and B
    // C give A B C; pieces A B and C D are joined as A B C D without complaint.
    if (out->size() > before && !piece.empty() && piece.front().SamePlace(out->back())) skip = 1;
    out->insert(out->end(), piece.begin() + static_cast<ptrdiff_t>(skip), piece.end());
    piece.clear();
  };
  for (size_t k = curve.first; k < end; ++k) {
    if (items_[k] == kLineString) {
      if (k > curve.first) append();
      continue;
    }
    piece.push_back(Position(items_[k]));
  }
  // No marker follows the last piece, so it is added here.
  if (end > curve.first) append();
  // The total runs across calls and counts a curve again at each use: 1,000 vertices used by 500
  // surfaces count as 500,000. This bounds the output of a small document that repeats its
  // references.
  positions_ += out->size() - before;
  if (positions_ > max_positions_) {
    Fail(generator_line, "頂点が文書の大きさに比べて多すぎます: 線と面の参照から " + std::to_string(max_positions_) +
                             " 個を超える頂点ができます (線" + QuoteUtf8(id) + "や、それを使う面が何度も参照されています)");
  }
  // Chain depends on this minimum when it reads the ends of a curve and skips its first or last
  // vertex.
  if (out->size() - before < 2) Fail(curve.line, "線" + QuoteUtf8(id) + "の位置が 2 つありません");
}

// Joins the curves in generator order, turning each one as needed to meet the end of the ring so
// far. A curve is tried only against that end, so generators listed out of order fail.
void MapShapes::Chain(const RingRec& ring, size_t end, MapRing* out) const {
  std::vector<MapPos> seg;
  int curves = 0;
  for (size_t k = ring.first; k < end; ++k) {
    const Generator& g = generators_[k];
    seg.clear();
    CurvePositions(g.id, g.line, &seg);
    if (++curves == 1) {
      out->assign(seg.begin(), seg.end());
      continue;
    }
    // The first curve may run either way: the second tells which.
    if (curves == 2 && !out->back().SamePlace(seg.front()) && !out->back().SamePlace(seg.back()) &&
        (out->front().SamePlace(seg.front()) || out->front().SamePlace(seg.back()))) {
      // With a first curve A B and a second A C, only the start A touches, so the first becomes B
      // A and the ring continues as B A C. If the end touches as well, the first curve stays as it
      // is.
      std::reverse(out->begin(), out->end());
    }
    if (out->back().SamePlace(seg.front())) {
      out->insert(out->end(), seg.begin() + 1, seg.end());
    } else if (out->back().SamePlace(seg.back())) {
      // The curve runs the other way: after ... B, a curve C D B adds D C, leaving out the shared
      // B.
      out->insert(out->end(), seg.rbegin() + 1, seg.rend());
    } else {
      Fail(g.line, "線" + QuoteUtf8(g.id) + "が前の線とつながっていません");
    }
  }
  // Must come before the closing test, as a ring without curves has no front or back to compare.
  if (curves == 0) Fail(ring.line, "リングに線 (GM_CompositeCurve.generator) がありません");
  // The closing vertex stays in the result, so a ring's first and last positions are the same
  // place.
  if (!out->front().SamePlace(out->back())) Fail(ring.line, "リングが閉じていません (始点と終点が違います)");
}

// Returns false with *rings empty if the id is unknown or not a surface's; a surface that exists
// but is faulty throws, and *rings may then be partly filled.
bool MapShapes::Surface(std::string_view id, std::vector<MapRing>* rings) const {
  rings->clear();
  const Entry* e = ids_.Find(id);
  if (e == nullptr || e->kind != Kind::kSurface) return false;
  const SurfaceRec& surface = surfaces_[e->index];
  const size_t end = e->index + 1 < surfaces_.size() ? surfaces_[e->index + 1].first : rings_.size();
  if (!surface.exterior) {
    Fail(surface.line, "面" + QuoteUtf8(id) + "に外周 (GM_SurfaceBoundary.exterior) がありません");
  }
  for (size_t r = surface.first; r < end; ++r) {
    const RingRec& ring = rings_[r];
    if (!ring.ring) Fail(ring.line, "面" + QuoteUtf8(id) + "の境界にリング (GM_Ring) がありません");
    rings->emplace_back();
    // The last ring in the store has no successor, so its generators run to the end of the vector.
    Chain(ring, r + 1 < rings_.size() ? rings_[r + 1].first : generators_.size(), &rings->back());
  }
  return true;
}

}  // namespace sima2mif
