// The shapes of a map XML document (its 空間属性): points, curves and
// surfaces by their ids, and a surface's rings chained from its curves.
//
// The shapes are taken one element at a time, as the parser gives them
// (a document read in pieces has no tree of them all), and kept compact:
// a point's position, a curve's positions as the ordinals of the points it
// names, a surface's rings as the ids of their curves. What is wrong with a
// curve or a surface is kept with it, and said when a parcel uses it, as
// when it was read from the tree.
#ifndef SIMA2MIF_MAPXML_MAP_SHAPES_H_
#define SIMA2MIF_MAPXML_MAP_SHAPES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "mapxml/xml_doc.h"

namespace sima2mif {

// A position as the stores take it: map orientation (x easting = the
// file's Y, y northing = the file's X), thousandths of a metre.
struct MapPos {
  int32_t x = 0, y = 0;
  int64_t line = 0;   // where the file states it
  int32_t point = 0;  // 1-based ordinal of its GM_Point; 0 when given directly
  bool SamePlace(const MapPos& o) const { return x == o.x && y == o.y; }
};

// One ring: its positions, the last repeating the first.
using MapRing = std::vector<MapPos>;

class MapShapes {
 public:
  // `name` names the document in errors; `document_bytes`: its size.
  MapShapes(std::string name, size_t document_bytes)
      : name_(std::move(name)), max_positions_(document_bytes / kMinBytesPerPosition) {}

  // Room for `ids` shapes.
  void Reserve(size_t ids);

  // Takes a child of the 空間属性 element, of `part`, in the document's
  // order: a GM_Point, GM_Curve or GM_Surface; anything else is passed
  // over. Throws ConvError naming the line for a point without X and Y or
  // with a coordinate that is not a number, and for an id that an earlier
  // shape has.
  void Add(const XmlPart& part, const NsScope& names, pugi::xml_node child);

  // The point with id `id`: its ordinal (1-based), or 0 when there is none.
  int32_t PointId(std::string_view id) const;
  const MapPos& Point(int32_t ordinal) const { return points_[static_cast<size_t>(ordinal - 1)]; }
  int32_t PointCount() const { return static_cast<int32_t>(points_.size()); }

  // The rings of the surface `id`: the outer ring first, then the holes.
  // False when no surface has that id. Throws ConvError naming the line
  // for a dangling reference, a curve without two positions, curves that
  // do not join, or a ring that does not close.
  bool Surface(std::string_view id, std::vector<MapRing>* rings) const;

  // Reads the X and Y children of `position` (a DirectPosition or the
  // like; X northing, Y easting) as a store position; throws ConvError
  // naming the line when one is missing or not a number.
  static MapPos ReadXY(const XmlPart& part, const NsScope& names, pugi::xml_node position);

 private:
  enum class Kind : uint8_t { kPoint, kCurve, kSurface };
  struct Entry {
    Kind kind;
    uint32_t index;
  };
  // The elements by id: open addressing, one slot array, no allocation a
  // key (a document has hundreds of thousands of ids).
  class IdTable {
   public:
    void Reserve(size_t n);
    // False when the id is there already.
    bool Insert(std::string_view id, Entry e);
    const Entry* Find(std::string_view id) const;

   private:
    struct Slot {
      const char* key = nullptr;  // null: empty
      uint32_t len = 0;
      uint32_t tag = 0;  // the hash's high half: most slots that are not
                         // the key's are passed without comparing keys
      Entry e{};
    };
    static uint64_t Hash(std::string_view id);
    std::vector<Slot> slots_;
    size_t used_ = 0;
  };

  // A curve: its positions items_[first, the next curve's first), its line.
  struct CurveRec {
    uint32_t first;
    int64_t line;
  };
  // An item of a curve: > 0 the ordinal of a point; kLineString: a
  // GM_LineString of the curve begins; otherwise -(1 + 4 i + what), what
  // one of kDirect (directs_[i]), kRef (refs_[i]: a point not yet read, or
  // none) and kError (errors_[i]: the position's error).
  static constexpr int32_t kLineString = INT32_MIN;
  enum What : uint32_t { kDirect = 0, kRef = 1, kError = 2 };
  struct PointRef {
    std::string_view id;  // kept beyond the element's piece
    int64_t line;         // where a missing point is reported
  };
  // A surface: rings_[first, the next surface's first).
  struct SurfaceRec {
    uint32_t first;
    int64_t line;
    bool exterior;  // it has a GM_SurfaceBoundary.exterior
  };
  // A ring: generators_[first, the next ring's first); `line` the
  // GM_Ring's, or, when it has none (`ring` false), its side's.
  struct RingRec {
    uint32_t first;
    int64_t line;
    bool ring;
  };
  struct Generator {
    std::string_view id;  // the curve's, kept beyond the element's piece
    int64_t line;
  };

  void Index(const XmlPart& part, pugi::xml_node child, Kind kind);
  void AddPoint(const XmlPart& part, const NsScope& names, pugi::xml_node node);
  void AddCurve(const XmlPart& part, const NsScope& names, pugi::xml_node curve);
  // False when the column's item is an error (the curve's last item).
  bool AddColumn(const XmlPart& part, const NsScope& names, pugi::xml_node column);
  void AddSurface(const XmlPart& part, const NsScope& names, pugi::xml_node surface);
  void AddRing(const XmlPart& part, const NsScope& names, pugi::xml_node side);
  int32_t Code(What what, size_t index) const;

  [[noreturn]] void Fail(int64_t line, const std::string& message) const;
  // Appends the curve's positions to *out; throws for a bad curve, and
  // once the curves referred to have given more positions than the
  // document could hold without naming the same curves again and again.
  void CurvePositions(std::string_view id, int64_t generator_line, std::vector<MapPos>* out) const;
  const MapPos& Position(int32_t item) const;
  void Chain(const RingRec& ring, size_t end, MapRing* out) const;

  std::string name_;
  IdTable ids_;
  std::vector<MapPos> points_;
  std::vector<CurveRec> curves_;
  std::vector<int32_t> items_;
  std::vector<MapPos> directs_;
  std::vector<PointRef> refs_;
  std::vector<ConvError> errors_;
  std::vector<SurfaceRec> surfaces_;
  std::vector<RingRec> rings_;
  std::vector<Generator> generators_;
  // The positions all rings may take from their curves, and what they
  // took so far: a reference of some 60 bytes can repeat a whole curve,
  // and a parcel's of 30 a whole surface, so that a few megabytes would
  // make billions of vertices. A position costs a document about 100
  // bytes to write and a curve bounds two parcels; 16 bytes a position
  // leaves room for any map and keeps the vertices in proportion to the
  // text.
  static constexpr size_t kMinBytesPerPosition = 16;
  size_t max_positions_ = 0;
  mutable size_t positions_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_MAPXML_MAP_SHAPES_H_
