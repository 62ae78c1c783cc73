// A finding about an input: something a surveyor should look at, found
// by the check pass or by a reader as it reads. Findings never change
// the tables; they go into the check report, onto the map and (on the command
// line) to stderr.
#ifndef SIMA2MIF_CORE_FINDING_H_
#define SIMA2MIF_CORE_FINDING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace sima2mif {

enum class FindingKind {
  kWarning,  // 警告: the data is probably wrong
  kInfo,     // 情報: worth knowing, not a fault
};

// Where a finding belongs on the map.
enum class FindingPlace {
  kNone,     // the file as a whole
  kPoint,    // at (x, y)
  kParcel,   // around parcel `fude_index`
  kSegment,  // the line from (x, y) to (x2, y2), e.g. one of two crossing edges
  kBox,      // the rectangle from (x, y) to (x2, y2), e.g. a map's extent
};

struct Finding {
  FindingKind kind = FindingKind::kWarning;
  std::string file;      // the input's path, as given (native)
  int64_t line = 0;      // 1-based line number in the input; 0 for the file as a whole
  int64_t line2 = 0;     // a second line (the other definition, the other edge), or 0
  std::string subject;   // CP932: "点番号 名前" of a point, or a parcel's name
  std::string message;   // UTF-8, Japanese
  FindingPlace place = FindingPlace::kNone;
  // Map orientation, thousandths, as in the stores: x easting, y northing.
  int32_t x = 0, y = 0, x2 = 0, y2 = 0;
  int32_t fude_index = 0;  // 1-based index in FudeStore when place is kParcel
};

// How many of a finding's points its place has: (x, y) for a point, and
// (x2, y2) besides for a segment and a box; none for a parcel or a file.
inline int PlacePoints(FindingPlace place) {
  switch (place) {
    case FindingPlace::kPoint: return 1;
    case FindingPlace::kSegment:
    case FindingPlace::kBox: return 2;
    case FindingPlace::kNone:
    case FindingPlace::kParcel: break;
  }
  return 0;
}

// The kinds of finding, for the cap per kind: the check report keeps at
// most so many findings of one kind about one input, then says how many it
// left out, kind by kind in the order of this list. Readers and the check
// pass each give the key of every finding they make.
enum class FindingKey : int {
  // Made by readers.
  kEncoding,         // the character encoding the input was read in
  kSubstituted,      // text that CP932 cannot hold, replaced by 〓
  kRedefined,        // a point defined again with other coordinates or name
  kElevation,        // an elevation out of range, taken as 0
  // Made by the check pass.
  kDuplicateXY,      // two points at the same coordinates
  kOutOfZone,        // a point farther from the origin than any zone reaches
  // Made by readers.
  kOpenAtEnd,        // a parcel block still open at the end (SIMA: no D99)
  kBlockInBlock,     // a block begun inside an open one (SIMA: D00 before D99)
  kEndWithoutBlock,  // a block's end without its start (SIMA: D99 without D00)
  kVertexOutside,    // a vertex outside any block (SIMA: B01)
  kValueCut,         // a value longer than its column, cut
  kNotNumber,        // a code or flag that is not what its column holds
  kLeftOut,          // parcels left out (地区外, 別図)
  kNoEarthPosition,  // a map without a position on the earth (任意座標系)
  kSheetCorners,     // a map sheet without its four corners, left out
  // Made by the check pass.
  kFewVertices,      // a ring of fewer than three distinct corners
  kZeroArea,         // a ring of area zero
  kRepeatedPoint,    // a ring's point twice in a row
  kSelfCrossing,     // a ring that crosses itself
  kHoleOutside,      // a hole not inside its parcel's outer ring
  kHolesOverlap,     // two holes of a parcel that overlap
  kOverlap,          // two parcels whose interiors meet
  kSameName,         // two parcels with one name
  kCentre,           // the data's centre in latitude and longitude
  kOutsideJapan,     // the data's centre outside Japan
  kNoParcel,         // points but no parcel record
  kNoSharedPoint,    // parcels that share no point
  // Made by the check of where the maps of a set lie (map_places.h).
  kMapFar,           // a map far from the others of its municipality
  kMapZone,          // a map in the wrong zone, by the signs of one
  kMapOverlap,       // two maps whose parcels overlap
  kMapParcelOverlap, // a parcel overlapping a parcel of another map
  kMapResidual,      // a map placed by control points with large residuals
  kCount
};

// A line as findings name it: "行 12".
std::string LineText(int64_t line);

// A value as a finding's subject (CP932), cut so that no report repeats a
// huge value: at most kSubjectChars characters of `cp932`, and for a longer
// value "…" and its whole length, "(全 1073741824 文字)", `chars` being
// the characters of the value as the file holds it.
constexpr size_t kSubjectChars = 40;
std::string ValueSubject(std::string_view cp932, uint64_t chars);

// A point as a finding's subject (CP932): "12 name" for point number 12,
// "12" without a name; the name alone for a point without a number
// (number 0, as in the map XML).
std::string PointSubject(int32_t number, std::string_view name);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_FINDING_H_
