// The shapes of a map XML document (its 空間属性): points, curves and
// surfaces by their ids, and a surface's rings chained from its curves.
#ifndef SIMA2MIF_MAPXML_MAP_SHAPES_H_
#define SIMA2MIF_MAPXML_MAP_SHAPES_H_

#include <cstdint>
#include <string_view>
#include <vector>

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
  // Indexes the children of `spatial` (the 空間属性 element) and reads every
  // point's coordinates. Throws ConvError (through doc.Fail) for a point
  // without X and Y or with a coordinate that is not a number.
  MapShapes(const XmlDoc& doc, const NsScope& names, pugi::xml_node spatial);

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
  static MapPos ReadXY(const XmlDoc& doc, const NsScope& names, pugi::xml_node position);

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
  void Index(pugi::xml_node child, Kind kind);
  void ReadPoint(pugi::xml_node node);
  // Appends the curve's positions to *out; throws for a bad curve, and
  // once the curves referred to have given more positions than the
  // document could hold without naming the same curves again and again.
  void CurvePositions(std::string_view id, pugi::xml_node generator, std::vector<MapPos>* out) const;
  void Column(pugi::xml_node column, std::vector<MapPos>* out) const;
  void Chain(pugi::xml_node ring, MapRing* out) const;

  const XmlDoc& doc_;
  const NsScope& names_;
  IdTable ids_;
  std::vector<MapPos> points_;
  std::vector<pugi::xml_node> curves_, surfaces_;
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
