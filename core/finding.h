// A finding about an input: something a surveyor should look at, found
// by the check pass or by a reader as it reads. Findings never change the
// tables; they go into the check report, onto the map and (on the command
// line) to stderr.
#ifndef SIMA2MIF_CORE_FINDING_H_
#define SIMA2MIF_CORE_FINDING_H_

#include <cstdint>
#include <string>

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

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_FINDING_H_
