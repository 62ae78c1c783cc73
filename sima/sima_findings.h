// What the SIMA reader finds about its file as it reads, beyond what it
// refuses: how the file was encoded, what it replaced, points defined again,
// elevations out of range, and the order of its block records (D00, B01,
// D99). The reader reports these to its ReadObserver as findings.
#ifndef SIMA2MIF_SIMA_SIMA_FINDINGS_H_
#define SIMA2MIF_SIMA_SIMA_FINDINGS_H_

#include <cstdint>
#include <string_view>

#include "core/finding.h"
#include "sima/sima_encoding.h"

namespace sima2mif {

// The file was read in encoding `e` (the file as a whole).
Finding EncodingFinding(SimaEncoding e);

// Characters of the name at `line` became 〓 (`name`: CP932, as stored).
Finding SubstitutedFinding(int64_t line, std::string_view name);

// An A01 line and what it says of its point (store orientation, CP932).
struct PointLine {
  int64_t line;
  int32_t number;
  std::string_view name;
  int32_t x, y;
};

// The A01 of `p` redefines its point, which the A01 at `before_line`
// defined at before_x, before_y with the name `before_name`; a finding
// when coordinates or name differ.
bool RedefinedFinding(const PointLine& p, int64_t before_line, int32_t before_x,
                      int32_t before_y, std::string_view before_name, Finding* f);

// The elevation of the A01 of `p` did not fit (it is kept as 0).
Finding ElevationFinding(const PointLine& p);

// A D00 at `line` while the block of the D00 at `open_line` (named
// `open_name`, which made parcel `open_parcel` or none) had no D99.
Finding D00InBlockFinding(int64_t line, int64_t open_line, std::string_view open_name,
                          int32_t open_parcel);

// A B01 outside a block naming point `number`; `appended` when it still
// added a vertex to the parcel before.
Finding B01AloneFinding(int64_t line, int32_t number, bool appended);

// A D99 without a D00.
Finding D99AloneFinding(int64_t line);

// The file ended in the block of the D00 at `open_line`.
Finding OpenAtEndFinding(int64_t open_line, std::string_view open_name, int32_t open_parcel);

}  // namespace sima2mif

#endif  // SIMA2MIF_SIMA_SIMA_FINDINGS_H_
