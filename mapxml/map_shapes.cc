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
      FindXY(names, c, depth - 1, x, y);
    }
  }
}

int32_t ReadCoord(const XmlDoc& doc, pugi::xml_node element) {
  std::string_view text;
  if (!SoleTextOf(element, &text)) {
    doc.Fail(element, "座標" + QuoteUtf8(text) + "が数値ではありません (値の中に XML の要素やコメントがあります)");
  }
  int32_t v = 0;
  const CoordField r = text.empty() ? CoordField::kMalformed : StrToCoord(text, &v);
  if (r == CoordField::kMalformed) doc.Fail(element, "座標" + QuoteUtf8(text) + "が数値ではありません");
  if (r == CoordField::kOutOfRange) doc.Fail(element, "座標" + QuoteUtf8(text) + "が範囲外です");
  return v;
}

}  // namespace

MapPos MapShapes::ReadXY(const XmlDoc& doc, const NsScope& names, pugi::xml_node position) {
  pugi::xml_node x, y;
  FindXY(names, position, 3, &x, &y);
  if (!x || !y) doc.Fail(position, std::string("座標の ") + (!x ? "X" : "Y") + " がありません");
  MapPos p;
  p.x = ReadCoord(doc, y);  // the file's Y is the easting
  p.y = ReadCoord(doc, x);
  p.line = doc.LineOf(position);
  return p;
}

uint64_t MapShapes::IdTable::Hash(std::string_view id) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, then mixed
  for (char c : id) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 32);
}

void MapShapes::IdTable::Reserve(size_t n) {
  // At most three quarters full.
  size_t size = 16;
  while (size / 4 * 3 < n) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot());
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

bool MapShapes::IdTable::Insert(std::string_view id, Entry e) {
  if (used_ + 1 > slots_.size() / 4 * 3) Reserve(2 * (used_ + 1));
  const size_t mask = slots_.size() - 1;
  const uint64_t h = Hash(id);
  const uint32_t tag = static_cast<uint32_t>(h >> 32), len = static_cast<uint32_t>(id.size());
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
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  const uint64_t h = Hash(id);
  const uint32_t tag = static_cast<uint32_t>(h >> 32), len = static_cast<uint32_t>(id.size());
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.key == nullptr) return nullptr;
    if (s.tag == tag && s.len == len && SameId(s.key, id.data(), len)) return &s.e;
  }
}

MapShapes::MapShapes(const XmlDoc& doc, const NsScope& names, pugi::xml_node spatial)
    : doc_(doc), names_(names), max_positions_(doc.Size() / kMinBytesPerPosition) {
  // Room for an id a child, but no more than the text can hold shapes
  // (a point takes some 200 bytes; a child of a few bytes is no shape).
  size_t children = 0;
  for (pugi::xml_node child = spatial.first_child(); child; child = child.next_sibling()) ++children;
  ids_.Reserve(std::min(children, doc.Size() / 64));
  for (pugi::xml_node child = spatial.first_child(); child; child = child.next_sibling()) {
    const char* local = names_.LocalIn(child, Ns::kZumen);
    if (local == nullptr) continue;
    if (SameName(local, "GM_Point")) {
      Index(child, Kind::kPoint);
      ReadPoint(child);
    } else if (SameName(local, "GM_Curve")) {
      Index(child, Kind::kCurve);
      curves_.push_back(child);
    } else if (SameName(local, "GM_Surface")) {
      Index(child, Kind::kSurface);
      surfaces_.push_back(child);
    }
  }
}

void MapShapes::Index(pugi::xml_node child, Kind kind) {
  const std::string_view id = child.attribute("id").value();
  if (id.empty()) return;  // nothing can refer to it
  const uint32_t index = static_cast<uint32_t>(kind == Kind::kPoint     ? points_.size()
                                               : kind == Kind::kCurve ? curves_.size()
                                                                      : surfaces_.size());
  if (!ids_.Insert(id, Entry{kind, index})) {
    doc_.Fail(child, "id" + QuoteUtf8(id) + "が重複しています");
  }
}

void MapShapes::ReadPoint(pugi::xml_node node) {
  MapPos p = ReadXY(doc_, names_, node);
  p.line = doc_.LineOf(node);
  p.point = static_cast<int32_t>(points_.size()) + 1;
  points_.push_back(p);
}

int32_t MapShapes::PointId(std::string_view id) const {
  const Entry* e = ids_.Find(id);
  if (e == nullptr || e->kind != Kind::kPoint) return 0;
  return static_cast<int32_t>(e->index) + 1;
}

void MapShapes::Column(pugi::xml_node column, std::vector<MapPos>* out) const {
  for (pugi::xml_node c = column.first_child(); c; c = c.next_sibling()) {
    const char* local = names_.LocalIn(c, Ns::kZumen);
    if (local == nullptr) continue;
    if (SameName(local, "GM_Position.direct")) {
      MapPos p = ReadXY(doc_, names_, c);
      p.line = doc_.LineOf(column);
      out->push_back(p);
      return;
    }
    if (SameName(local, "GM_Position.indirect")) {
      const pugi::xml_node ref = ChildNamed(names_, c, Ns::kZumen, "GM_PointRef.point");
      const std::string_view id = ref.attribute("idref").value();
      const int32_t ordinal = PointId(id);
      if (ordinal == 0) {
        doc_.Fail(ref ? ref : c, "参照先の点" + QuoteUtf8(id) + "がありません");
      }
      out->push_back(Point(ordinal));
      return;
    }
  }
  doc_.Fail(column, "位置 (GM_Position.direct または GM_Position.indirect) がありません");
}

void MapShapes::CurvePositions(std::string_view id, pugi::xml_node generator,
                               std::vector<MapPos>* out) const {
  const Entry* e = ids_.Find(id);
  if (e == nullptr || e->kind != Kind::kCurve) {
    doc_.Fail(generator, "参照先の線" + QuoteUtf8(id) + "がありません");
  }
  const pugi::xml_node curve = curves_[e->index];
  const size_t before = out->size();
  std::vector<MapPos> piece;
  for (pugi::xml_node seg = curve.first_child(); seg; seg = seg.next_sibling()) {
    if (!names_.Is(seg, Ns::kZumen, "GM_Curve.segment")) continue;
    for (pugi::xml_node line = seg.first_child(); line; line = line.next_sibling()) {
      if (line.type() != pugi::node_element) continue;
      piece.clear();
      const pugi::xml_node control =
          ChildNamed(names_, line, Ns::kZumen, "GM_LineString.controlPoint");
      for (pugi::xml_node col = control.first_child(); col; col = col.next_sibling()) {
        if (names_.Is(col, Ns::kZumen, "GM_PointArray.column")) Column(col, &piece);
      }
      // A segment after the first begins where the one before ended.
      size_t skip = 0;
      if (out->size() > before && !piece.empty() && piece.front().SamePlace(out->back())) skip = 1;
      out->insert(out->end(), piece.begin() + static_cast<ptrdiff_t>(skip), piece.end());
    }
  }
  positions_ += out->size() - before;
  if (positions_ > max_positions_) {
    doc_.Fail(generator, "頂点が文書の大きさに比べて多すぎます: 線と面の参照から " +
                             std::to_string(max_positions_) + " 個を超える頂点ができます (線" +
                             QuoteUtf8(id) + "や、それを使う面が何度も参照されています)");
  }
  if (out->size() - before < 2) {
    doc_.Fail(curve, "線" + QuoteUtf8(id) + "の位置が 2 つありません");
  }
}

void MapShapes::Chain(pugi::xml_node ring, MapRing* out) const {
  std::vector<MapPos> seg;
  int curves = 0;
  for (pugi::xml_node g = ring.first_child(); g; g = g.next_sibling()) {
    if (!names_.Is(g, Ns::kZumen, "GM_CompositeCurve.generator")) continue;
    seg.clear();
    CurvePositions(g.attribute("idref").value(), g, &seg);
    if (++curves == 1) {
      out->assign(seg.begin(), seg.end());
      continue;
    }
    // The first curve may run either way: the second tells which.
    if (curves == 2 && !out->back().SamePlace(seg.front()) && !out->back().SamePlace(seg.back()) &&
        (out->front().SamePlace(seg.front()) || out->front().SamePlace(seg.back()))) {
      std::reverse(out->begin(), out->end());
    }
    if (out->back().SamePlace(seg.front())) {
      out->insert(out->end(), seg.begin() + 1, seg.end());
    } else if (out->back().SamePlace(seg.back())) {
      out->insert(out->end(), seg.rbegin() + 1, seg.rend());
    } else {
      doc_.Fail(g, "線" + QuoteUtf8(g.attribute("idref").value()) + "が前の線とつながっていません");
    }
  }
  if (curves == 0) doc_.Fail(ring, "リングに線 (GM_CompositeCurve.generator) がありません");
  if (!out->front().SamePlace(out->back())) {
    doc_.Fail(ring, "リングが閉じていません (始点と終点が違います)");
  }
}

bool MapShapes::Surface(std::string_view id, std::vector<MapRing>* rings) const {
  rings->clear();
  const Entry* e = ids_.Find(id);
  if (e == nullptr || e->kind != Kind::kSurface) return false;
  const pugi::xml_node surface = surfaces_[e->index];
  pugi::xml_node boundary = ChildNamed(names_, surface, Ns::kZumen, "GM_Surface.patch");
  for (const char* step : {"GM_Polygon", "GM_Polygon.boundary", "GM_SurfaceBoundary"}) {
    boundary = ChildNamed(names_, boundary, Ns::kZumen, step);
  }
  const pugi::xml_node exterior =
      ChildNamed(names_, boundary, Ns::kZumen, "GM_SurfaceBoundary.exterior");
  if (!exterior) doc_.Fail(surface, "面" + QuoteUtf8(id) + "に外周 (GM_SurfaceBoundary.exterior) がありません");
  const auto add_ring = [&](pugi::xml_node side) {
    const pugi::xml_node ring = ChildNamed(names_, side, Ns::kZumen, "GM_Ring");
    if (!ring) doc_.Fail(side, "面" + QuoteUtf8(id) + "の境界にリング (GM_Ring) がありません");
    rings->emplace_back();
    Chain(ring, &rings->back());
  };
  add_ring(exterior);
  for (pugi::xml_node c = boundary.first_child(); c; c = c.next_sibling()) {
    if (names_.Is(c, Ns::kZumen, "GM_SurfaceBoundary.interior")) add_ring(c);
  }
  return true;
}

}  // namespace sima2mif
