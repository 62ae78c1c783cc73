#include "check/map_places.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

#include "check/box_grid.h"
#include "check/exact_geometry.h"
#include "check/pair_test.h"
#include "check/ring.h"
#include "core/cp932.h"
#include "core/errors.h"
#include "core/plane_zones.h"
#include "geometry/area.h"
#include "geometry/tm.h"

namespace sima2mif {

namespace {

// The zone as the map XML names it: "公共座標9系".
std::string CrsText(int zone) { return "公共座標" + std::to_string(zone) + "系"; }

// A box in metres (plane or ground).
struct MBox {
  double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < x0; }
  void Add(double x, double y) {
    if (Empty()) {
      x0 = x1 = x;
      y0 = y1 = y;
      return;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  void Add(const MBox& b) {
    if (b.Empty()) return;
    Add(b.x0, b.y0);
    Add(b.x1, b.y1);
  }
  double CentreX() const { return (x0 + x1) / 2; }
  double CentreY() const { return (y0 + y1) / 2; }
};

// How far apart two boxes are (0 when they meet).
double Distance(const MBox& a, const MBox& b) {
  const double dx = std::max({0.0, b.x0 - a.x1, a.x0 - b.x1});
  const double dy = std::max({0.0, b.y0 - a.y1, a.y0 - b.y1});
  return std::hypot(dx, dy);
}

MBox PointBox(double x, double y) {
  MBox b;
  b.Add(x, y);
  return b;
}

// "20.4 km", "850 m".
std::string DistanceText(double metres) {
  char buf[32];
  if (metres >= 1000) {
    std::snprintf(buf, sizeof buf, "%.1f km", metres / 1000);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f m", metres);
  }
  return buf;
}

std::string MetresText(double metres) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f m", metres);
  return buf;
}

// Hundredths of m² with a thousands separator: "12,345.67 ㎡" (㎡ is
// in CP932, ² is not).
std::string AreaWithCommas(int64_t hundredths) {
  std::string whole = std::to_string(hundredths / 100);
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  char frac[8];
  std::snprintf(frac, sizeof frac, ".%02d", static_cast<int>(hundredths % 100));
  return whole + frac + " ㎡";
}

// Latitude and longitude of plane coordinates (metres) in a zone.
struct LatLon {
  double lat, lon;
};
LatLon Geographic(int zone, double east, double north) {
  LatLon g{};
  InverseTm(PlaneZoneTm(zone), east, north, &g.lat, &g.lon);
  return g;
}

LatLon ZoneOrigin(int zone) {
  const TmParams tm = PlaneZoneTm(zone);
  return LatLon{tm.lat0_deg, tm.lon0_deg};
}

bool InJapan(const LatLon& g) { return g.lat >= 20 && g.lat <= 46 && g.lon >= 122 && g.lon <= 154; }

// Metres on the ground around a reference point: close enough over the
// tens of kilometres of a municipality to tell kilometres apart.
class Ground {
 public:
  explicit Ground(LatLon ref) : ref_(ref), cos_lat_(std::cos(ref.lat * 3.14159265358979323846 / 180)) {}
  void At(const LatLon& g, double* x, double* y) const {
    *x = (g.lon - ref_.lon) * cos_lat_ * 111320.0;
    *y = (g.lat - ref_.lat) * 110574.0;
  }
  // The ground box of a plane box of `zone` (its corners'), metres.
  MBox Of(int zone, const MBox& plane) const {
    MBox b;
    for (const double e : {plane.x0, plane.x1}) {
      for (const double n : {plane.y0, plane.y1}) {
        double x, y;
        At(Geographic(zone, e, n), &x, &y);
        b.Add(x, y);
      }
    }
    return b;
  }
  MBox Of(const LatLon& g) const {
    double x, y;
    At(g, &x, &y);
    return PointBox(x, y);
  }

 private:
  LatLon ref_;
  double cos_lat_;
};

// What the checks know of one map of the set.
struct Placed {
  const SetMap* map = nullptr;
  MBox plane;      // its parcels' box, metres (x easting, y northing)
  int32_t box[4] = {0, 0, 0, 0};  // the same in the stores' thousandths: x0, y0, x1, y1
  bool holdable = false;  // its zone holds its coordinates
  LatLon centre{};
  MBox ground;
  int cluster = -1;
};

// A finding about map p as a whole, on its extent.
Finding MapFinding(const Placed& p, FindingKind kind, std::string message) {
  Finding f;
  f.kind = kind;
  bool substituted = false;
  f.subject = Utf8ToCp932Substituting(p.map->map_name, &substituted);
  f.message = std::move(message);
  f.place = FindingPlace::kBox;
  f.x = p.box[0];
  f.y = p.box[1];
  f.x2 = p.box[2];
  f.y2 = p.box[3];
  return f;
}

std::string MapNamed(const SetMap& m) { return "地図" + QuoteUtf8(m.map_name); }

// Union-find over the ground boxes, joining those within kMapGapMetres;
// sweeps the boxes by their left sides.
std::vector<int> Clusters(const std::vector<MBox>& boxes) {
  std::vector<int> parent(boxes.size());
  std::iota(parent.begin(), parent.end(), 0);
  const auto find = [&parent](int i) {
    while (parent[static_cast<size_t>(i)] != i) {
      parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
      i = parent[static_cast<size_t>(i)];
    }
    return i;
  };
  std::vector<size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].x0 < boxes[b].x0; });
  for (size_t k = 0; k < order.size(); ++k) {
    const MBox& a = boxes[order[k]];
    for (size_t m = k + 1; m < order.size() && boxes[order[m]].x0 <= a.x1 + kMapGapMetres; ++m) {
      if (Distance(a, boxes[order[m]]) <= kMapGapMetres) {
        parent[static_cast<size_t>(find(static_cast<int>(order[k])))] = find(static_cast<int>(order[m]));
      }
    }
  }
  std::vector<int> cluster(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) cluster[i] = find(static_cast<int>(i));
  return cluster;
}

// The zone other than `zone` in which the plane point would lie nearest
// `target` on the ground, with that distance.
std::pair<int, double> NearestOtherZone(const Ground& ground, int zone, double east, double north,
                                        const MBox& target) {
  std::pair<int, double> best{0, INFINITY};
  for (int z = kFirstZone; z <= kLastZone; ++z) {
    if (z == zone) continue;
    const LatLon g = Geographic(z, east, north);
    if (!InJapan(g)) continue;
    const double d = Distance(ground.Of(g), target);
    if (d < best.second) best = {z, d};
  }
  return best;
}

// The far, zone and origin checks of the maps whose zone is known.
void CheckGround(std::vector<Placed>& placed, const std::vector<NeighbourMap>& neighbours,
                 std::vector<MapPlaceFinding>* out) {
  std::vector<Placed*> known;
  for (Placed& p : placed) {
    if (p.map->zone == 0) continue;
    const double e = p.plane.CentreX(), n = p.plane.CentreY();
    p.centre = Geographic(p.map->zone, e, n);
    p.holdable = std::hypot(e, n) <= kZoneReachMetres && InJapan(p.centre);
    known.push_back(&p);
  }
  std::vector<LatLon> neighbour_at;
  for (const NeighbourMap& nb : neighbours) {
    const LatLon g = Geographic(nb.zone, nb.x / 1000.0, nb.y / 1000.0);
    if (std::hypot(nb.x / 1000.0, nb.y / 1000.0) <= kZoneReachMetres && InJapan(g)) neighbour_at.push_back(g);
  }
  // The reference: the median of the places that can be held.
  std::vector<double> lats, lons;
  for (const Placed* p : known) {
    if (!p->holdable) continue;
    lats.push_back(p->centre.lat);
    lons.push_back(p->centre.lon);
  }
  for (const LatLon& g : neighbour_at) {
    lats.push_back(g.lat);
    lons.push_back(g.lon);
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const bool any = !lats.empty();
  const Ground ground(any ? LatLon{median(lats), median(lons)} : LatLon{36, 138});

  // Clusters of the maps that can be held and of the neighbours.
  std::vector<MBox> boxes;
  std::vector<Placed*> owner;  // null for a neighbour
  for (Placed* p : known) {
    if (!p->holdable) continue;
    p->ground = ground.Of(p->map->zone, p->plane);
    boxes.push_back(p->ground);
    owner.push_back(p);
  }
  for (const LatLon& g : neighbour_at) {
    boxes.push_back(ground.Of(g));
    owner.push_back(nullptr);
  }
  const std::vector<int> cluster = Clusters(boxes);
  std::map<int, size_t> size;
  for (const int c : cluster) ++size[c];
  int main_cluster = -1;
  for (size_t i = 0; i < cluster.size(); ++i) {
    if (main_cluster < 0 || size[cluster[i]] > size[main_cluster]) main_cluster = cluster[i];
  }
  MBox main_box;
  size_t main_maps = 0;
  for (size_t i = 0; i < cluster.size(); ++i) {
    if (owner[i] != nullptr) owner[i]->cluster = cluster[i];
    if (cluster[i] != main_cluster) continue;
    main_box.Add(boxes[i]);
    ++main_maps;
  }
  const std::string others = "同じ市区町村のほかの地図 (" + std::to_string(main_maps) + " 枚)";

  for (Placed* p : known) {
    const SetMap& m = *p->map;
    const double e = p->plane.CentreX(), n = p->plane.CentreY();
    const std::string crs = CrsText(m.zone);
    if (!p->holdable) {
      char where[96];
      std::snprintf(where, sizeof where, "北緯 %.3f°、東経 %.3f°", p->centre.lat, p->centre.lon);
      const double reach = std::hypot(e, n);
      std::string text = MapNamed(m) + "の座標は" + ZoneName(m.zone) + "の原点から " + DistanceText(reach) +
                         " 離れていて、" +
                         (reach > kZoneReachMetres ? ZoneName(m.zone) + "の届く範囲を超えます"
                                                   : ZoneName(m.zone) + "では日本の外 (" + where + ") に落ちます");
      if (main_maps > 0) {
        const auto [z, d] = NearestOtherZone(ground, m.zone, e, n, main_box);
        if (z != 0 && d <= kMapGapMetres) {
          text += "。座標を" + ZoneName(z) + "のものとすると、" + others + " の範囲に入ります";
        }
      }
      out->push_back({m.file, FindingKey::kMapZone,
                      MapFinding(*p, FindingKind::kWarning, text + ": 座標系 (" + crs + ") の誤りかもしれません")});
      continue;
    }
    // Near the origin while the others are not (the others, a walk over
    // all the maps, looked at only for the few near their origin).
    const double to_origin = Distance(p->plane, PointBox(0, 0));
    if (to_origin <= kNearOriginMetres) {
      MBox rest;
      size_t rest_maps = 0;
      for (size_t i = 0; i < owner.size(); ++i) {
        if (owner[i] == p) continue;
        rest.Add(boxes[i]);
        ++rest_maps;
      }
      const MBox origin = ground.Of(ZoneOrigin(m.zone));
      if (rest_maps > 0 && Distance(rest, origin) > kMapGapMetres) {
        out->push_back({m.file, FindingKey::kMapZone,
                        MapFinding(*p, FindingKind::kWarning,
                                   MapNamed(m) + "は平面直角座標系 " + ZoneName(m.zone) + "の原点の近く (原点から " +
                                       DistanceText(to_origin) + ") にあり、ほかの地図 (" +
                                       std::to_string(rest_maps) + " 枚) は原点から " +
                                       DistanceText(Distance(rest, origin)) +
                                       " 以上離れています: 座標系 (" + crs +
                                       ") の誤りか、任意座標の地図かもしれません")});
        continue;
      }
    }
    if (p->cluster == main_cluster || main_maps == 0) continue;
    const double far = Distance(p->ground, main_box);
    if (far <= kMapGapMetres) continue;  // in a bay of the others' extent
    std::string text = MapNamed(m) + "は" + others + " の範囲から " + DistanceText(far) + " 離れています";
    const auto [z, d] = NearestOtherZone(ground, m.zone, e, n, main_box);
    if (z != 0 && d <= kMapGapMetres) {
      text += "。座標を" + ZoneName(z) + "のものとすると、ほかの地図の範囲に入ります: 座標系 (" + crs +
              ") の誤りかもしれません";
      out->push_back({m.file, FindingKey::kMapZone, MapFinding(*p, FindingKind::kWarning, text)});
    } else {
      out->push_back({m.file, FindingKey::kMapFar, MapFinding(*p, FindingKind::kWarning, text)});
    }
  }
}

// A parcel as the overlap test of two maps sees it.
struct Lot {
  int32_t fude;
  Box box;  // doubled
  uint32_t corners;
};

// What the overlap test of maps may spend on one set: the pairs of boxes
// looked at and the pairs of parcels tested. Maps piled on one another
// (a hostile input) would otherwise cost the square of their parcels.
struct Budget {
  int64_t boxes = 20'000'000;
  int64_t tests = 200'000;
  bool Spent() const { return boxes <= 0 || tests <= 0; }
  // The findings said, in all: a pair of parcels each, and a pair of maps
  // each; past them, counted.
  int64_t parcel_findings = 10'000;
  int64_t map_findings = 1'000;
  int64_t parcels_unsaid = 0, maps_unsaid = 0;
};

// The pairs of maps whose extents meet that are kept to be looked at:
// maps piled on one another would otherwise make a list of the square of
// their number (20,000 maps, 3 GB) of which the budget looks at a few.
constexpr size_t kMaxMapPairs = 2'000'000;

// A placeholder of map XML, kept when asked: a 地番 beginning 地区外 or 別図
// stands for the area that other maps show, and lies on them.
bool IsPlaceholder(std::string_view name_cp932) {
  const auto cp932 = [](std::string_view utf8) {
    bool substituted = false;
    return Utf8ToCp932Substituting(utf8, &substituted);
  };
  static const std::string outside = cp932("地区外"), other = cp932("別図");
  return name_cp932.substr(0, outside.size()) == outside || name_cp932.substr(0, other.size()) == other;
}

// The live parcels of a map: three corners or more and an area, no
// placeholder.
std::vector<Lot> LotsOf(const SurveyStores& stores, const SetMap& m, size_t* widest) {
  std::vector<Lot> lots;
  for (int32_t p = m.first_fude; p <= m.last_fude; ++p) {
    const TFudeRec& r = stores.fude.Get(p);
    if (r.VtxCount < 3 || IsPlaceholder(stores.fude.FudeNameView(r))) continue;
    const TFudeVtxRec& first = stores.fude_vtx.Get(r.FirstVtx);
    const TFudeVtxRec& last = stores.fude_vtx.Get(r.FirstVtx + r.VtxCount - 1);
    const uint32_t corners =
        static_cast<uint32_t>(r.VtxCount) - (first.X == last.X && first.Y == last.Y ? 1u : 0u);
    if (corners < 3 || FudeAreaHundredths(stores, p) == 0) continue;
    lots.push_back({p, {2 * int64_t{r.MinX}, 2 * int64_t{r.MinY}, 2 * int64_t{r.MaxX}, 2 * int64_t{r.MaxY}}, corners});
    *widest = std::max<size_t>(*widest, corners);
  }
  return lots;
}

// Parcel p's shape; `holes` keeps its hole rings.
Shape ShapeOf(const SurveyStores& stores, const Lot& lot, std::vector<Ring>* holes) {
  const TFudeRec& r = stores.fude.Get(lot.fude);
  holes->clear();
  for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
    const THoleRec& hole = stores.fude_vtx.Hole(h);
    if (hole.VtxCount < 4) continue;
    holes->push_back(Ring{&stores.fude_vtx.Get(hole.FirstVtx), static_cast<size_t>(hole.VtxCount - 1), nullptr});
  }
  Shape s;
  s.outer = Ring{&stores.fude_vtx.Get(r.FirstVtx), lot.corners, nullptr};
  s.holes = holes->empty() ? nullptr : holes->data();
  s.hole_count = holes->size();
  s.label = P{2 * int64_t{r.LabelX}, 2 * int64_t{r.LabelY}};
  return s;
}

// The parcels of maps a (earlier) and b that overlap.
void CheckPair(const SurveyStores& stores, const Placed& a, const Placed& b, const std::vector<Lot>& la,
               const std::vector<Lot>& lb, PairTest& test, Budget* budget,
               const std::function<int64_t(int32_t)>& parcel_line, std::vector<MapPlaceFinding>* out) {
  const Box in_maps{2 * int64_t{std::max(a.box[0], b.box[0])}, 2 * int64_t{std::max(a.box[1], b.box[1])},
                    2 * int64_t{std::min(a.box[2], b.box[2])}, 2 * int64_t{std::min(a.box[3], b.box[3])}};
  const auto meets = [&in_maps](const Lot& l) {
    return l.box.x1 >= in_maps.x0 && l.box.x0 <= in_maps.x1 && l.box.y1 >= in_maps.y0 && l.box.y0 <= in_maps.y1;
  };
  std::vector<const Lot*> sa, sb;
  for (const Lot& l : la) {
    if (meets(l)) sa.push_back(&l);
  }
  for (const Lot& l : lb) {
    if (meets(l)) sb.push_back(&l);
  }
  const auto by_left = [](const Lot* x, const Lot* y) { return x->box.x0 < y->box.x0; };
  std::sort(sa.begin(), sa.end(), by_left);
  std::sort(sb.begin(), sb.end(), by_left);
  // The widest of b's boxes bounds how far left of x a box that meets x
  // can begin.
  int64_t widest_b = 0;
  for (const Lot* y : sb) widest_b = std::max<int64_t>(widest_b, y->box.x1 - y->box.x0);
  std::vector<Ring> holes_a, holes_b;
  std::vector<char> b_seen(sb.size(), 0), b_deep(sb.size(), 0);
  size_t pairs = 0;
  MBox extent;
  bool cut = false;
  for (const Lot* x : sa) {
    if (budget->Spent()) {
      cut = true;
      break;
    }
    const int64_t from = x->box.x0 - widest_b;
    size_t k = static_cast<size_t>(
        std::lower_bound(sb.begin(), sb.end(), from, [](const Lot* y, int64_t v) { return y->box.x0 < v; }) -
        sb.begin());
    const Shape sx = ShapeOf(stores, *x, &holes_a);
    for (; k < sb.size() && sb[k]->box.x0 <= x->box.x1 && !budget->Spent(); ++k) {
      --budget->boxes;
      const Lot* y = sb[k];
      Box in;
      if (!CommonArea(x->box, y->box, &in)) continue;
      const Shape sy = ShapeOf(stores, *y, &holes_b);
      --budget->tests;
      if (!test.Overlap(sx, sy, in)) continue;
      ++pairs;
      b_seen[k] = 1;
      if (InsideShape(sx, sy.label) || InsideShape(sy, sx.label)) b_deep[k] = 1;
      extent.Add(static_cast<double>(in.x0) / 2, static_cast<double>(in.y0) / 2);
      extent.Add(static_cast<double>(in.x1) / 2, static_cast<double>(in.y1) / 2);
      Finding f;
      f.kind = FindingKind::kWarning;
      f.subject = std::string(stores.fude.FudeNameView(stores.fude.Get(y->fude)));
      f.line = parcel_line(y->fude);
      f.place = FindingPlace::kParcel;
      f.fude_index = y->fude;
      const int64_t line_a = parcel_line(x->fude);
      f.message = MapNamed(*a.map) + "の区画" +
                  QuoteUtf8(Cp932ToUtf8Lossy(stores.fude.FudeNameView(stores.fude.Get(x->fude)))) +
                  (line_a > 0 ? "(" + LineText(line_a) + ")" : std::string()) + " と重なっています";
      if (budget->parcel_findings > 0) {
        --budget->parcel_findings;
        out->push_back({b.map->file, FindingKey::kMapParcelOverlap, std::move(f)});
      } else {
        ++budget->parcels_unsaid;
      }
    }
  }
  if (pairs == 0) return;
  if (budget->map_findings <= 0) {
    ++budget->maps_unsaid;
    return;
  }
  --budget->map_findings;
  size_t overlapping = 0, deep = 0;
  int64_t deep_area = 0;
  for (size_t k = 0; k < sb.size(); ++k) {
    overlapping += b_seen[k] ? 1 : 0;
    if (!b_deep[k]) continue;
    ++deep;
    deep_area += FudeAreaHundredths(stores, sb[k]->fude);
  }
  std::string text = MapNamed(*b.map) + "の筆 " + std::to_string(overlapping) + " 筆が" + MapNamed(*a.map) +
                     "の筆と重なっています (" + std::to_string(pairs) + " 組";
  if (deep > 0) {
    text += "、うち " + std::to_string(deep) + " 筆 (面積 計 " + AreaWithCommas(deep_area) +
            ") は相手の筆の内側まで入っています";
  }
  text += "。重なりの範囲 " + DistanceText((extent.x1 - extent.x0) / 1000) + " × " +
          DistanceText((extent.y1 - extent.y0) / 1000);
  if (cut || budget->Spent()) text += "。重なりが多いため、途中まで数えました";
  text += ")";
  if (deep > 0) text += ": 地図がずれて置かれているかもしれません";
  Finding f = MapFinding(b, FindingKind::kWarning, text);
  f.x = static_cast<int32_t>(extent.x0);
  f.y = static_cast<int32_t>(extent.y0);
  f.x2 = static_cast<int32_t>(extent.x1);
  f.y2 = static_cast<int32_t>(extent.y1);
  out->push_back({b.map->file, FindingKey::kMapOverlap, std::move(f)});
}

// The pairs of maps whose extents meet, each pair's parcels tested.
void CheckOverlapsOfMaps(const SurveyStores& stores, const std::vector<Placed>& placed,
                         const std::function<int64_t(int32_t)>& parcel_line,
                         std::vector<MapPlaceFinding>* out) {
  if (placed.size() < 2) return;
  size_t widest = 3;
  std::vector<std::vector<Lot>> lots;
  lots.reserve(placed.size());
  for (const Placed& p : placed) lots.push_back(LotsOf(stores, *p.map, &widest));
  PairTest test(widest);
  Budget budget;
  std::vector<size_t> order(placed.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return placed[a].box[0] < placed[b].box[0]; });
  std::vector<std::pair<size_t, size_t>> pairs;
  bool more = false;  // pairs beyond kMaxMapPairs
  for (size_t k = 0; k < order.size() && !more; ++k) {
    const Placed& a = placed[order[k]];
    for (size_t m = k + 1; m < order.size() && placed[order[m]].box[0] <= a.box[2]; ++m) {
      const Placed& b = placed[order[m]];
      if (b.box[1] > a.box[3] || b.box[3] < a.box[1]) continue;
      if (pairs.size() == kMaxMapPairs) {
        more = true;
        break;
      }
      pairs.emplace_back(std::min(order[k], order[m]), std::max(order[k], order[m]));
    }
  }
  std::sort(pairs.begin(), pairs.end());  // in reading order
  size_t looked = 0;
  for (const auto& [a, b] : pairs) {
    if (budget.Spent()) break;
    CheckPair(stores, placed[a], placed[b], lots[a], lots[b], test, &budget, parcel_line, out);
    ++looked;
  }
  if ((budget.Spent() && looked < pairs.size()) || more) {
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = "地図どうしの重なりが多いため、範囲の重なる地図 " + std::to_string(pairs.size()) +
                (more ? " 組以上" : " 組") + "のうち " + std::to_string(looked) + " 組だけ筆の重なりを調べました";
    const size_t at = looked < pairs.size() ? looked : pairs.size() - 1;
    out->push_back({placed[pairs[at].second].map->file, FindingKey::kMapOverlap, std::move(f)});
  }
  if (budget.parcels_unsaid > 0 || budget.maps_unsaid > 0) {
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = "地図どうしの重なりの指摘が多いため、重なる筆の組 " + std::to_string(budget.parcels_unsaid) +
                " 組と地図の組 " + std::to_string(budget.maps_unsaid) + " 組は一つずつは書いていません";
    out->push_back({placed[pairs[looked > 0 ? looked - 1 : 0].second].map->file, FindingKey::kMapOverlap,
                    std::move(f)});
  }
}

// The most common 精度区分 of a map's parcels (CP932), empty for none.
std::string AccuracyOf(const SurveyStores& stores, const SetMap& m) {
  std::map<std::string, int> count;
  const TextColumns<FudeStore::kTextCount>& t = stores.fude.Texts();
  for (int32_t p = m.first_fude; p <= m.last_fude; ++p) {
    const std::string_view a = t.Text(p, FudeStore::kAccuracy);
    if (!a.empty()) ++count[std::string(a)];
  }
  std::string best;
  int most = 0;
  for (const auto& [text, n] : count) {
    if (n > most) {
      best = text;
      most = n;
    }
  }
  return best;
}

void CheckFit(const SurveyStores& stores, const std::vector<Placed>& placed, const PlacementFit& fit,
              std::vector<MapPlaceFinding>* out) {
  for (const Placed& p : placed) {
    if (!p.map->placed) continue;
    const std::string accuracy = AccuracyOf(stores, *p.map);
    const std::optional<double> allowed = AccuracyTolerance(accuracy);
    const double tolerance = allowed ? *allowed : fit.limit / 2;
    if (fit.rmse <= tolerance) return;
    const std::string why =
        allowed ? "精度区分" + QuoteUtf8(Cp932ToUtf8Lossy(accuracy)) + "の許容 (平均二乗誤差 " + MetresText(*allowed) + ")"
                : "残差の許容値 " + MetresText(fit.limit) + " の半分";
    out->push_back({p.map->file, FindingKey::kMapResidual,
                    MapFinding(p, FindingKind::kWarning,
                               "任意座標系の" + MapNamed(*p.map) + "を基準点に合わせた RMSE " + MetresText(fit.rmse) +
                                   " が" + why + " を超えます (最大の残差 " + MetresText(fit.worst) + "、基準点" +
                                   QuoteUtf8(Cp932ToUtf8Lossy(fit.worst_point)) +
                                   "): 基準点の取り違えや、地図のゆがみがないか確かめてください")});
    return;
  }
}

}  // namespace

std::optional<double> AccuracyTolerance(std::string_view accuracy_cp932) {
  std::string utf8;
  if (!Cp932ToUtf8(accuracy_cp932, &utf8)) return std::nullopt;
  static const std::pair<const char*, double> kClasses[] = {{"甲一", 0.02}, {"甲二", 0.07}, {"甲三", 0.15},
                                                             {"乙一", 0.25}, {"乙二", 0.50}, {"乙三", 1.00}};
  for (const auto& [name, metres] : kClasses) {
    if (utf8 == name) return metres;
  }
  return std::nullopt;
}

std::vector<MapPlaceFinding> CheckMapPlaces(const SurveyStores& stores, const std::vector<SetMap>& maps,
                                            const std::vector<NeighbourMap>& neighbours,
                                            const std::optional<PlacementFit>& fit,
                                            const std::function<int64_t(int32_t)>& parcel_line) {
  std::vector<Placed> placed;
  for (const SetMap& m : maps) {
    Placed p;
    p.map = &m;
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int32_t f = m.first_fude; f <= m.last_fude; ++f) {
      const TFudeRec& r = stores.fude.Get(f);
      if (r.VtxCount == 0) continue;
      x0 = std::min(x0, r.MinX);
      y0 = std::min(y0, r.MinY);
      x1 = std::max(x1, r.MaxX);
      y1 = std::max(y1, r.MaxY);
    }
    if (x1 < x0) continue;  // no parcel with an outline
    p.box[0] = x0;
    p.box[1] = y0;
    p.box[2] = x1;
    p.box[3] = y1;
    p.plane.Add(x0 / 1000.0, y0 / 1000.0);
    p.plane.Add(x1 / 1000.0, y1 / 1000.0);
    placed.push_back(p);
  }
  std::vector<MapPlaceFinding> out;
  CheckGround(placed, neighbours, &out);
  CheckOverlapsOfMaps(stores, placed, parcel_line, &out);
  if (fit) CheckFit(stores, placed, *fit, &out);
  return out;
}

}  // namespace sima2mif
