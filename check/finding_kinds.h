// The kinds of finding, for the cap per kind: at most kMaxPerKind
// findings of one kind in one file are kept. The notes that say how many
// were left out come in the order of this list.
#ifndef SIMA2MIF_CHECK_FINDING_KINDS_H_
#define SIMA2MIF_CHECK_FINDING_KINDS_H_

#include <cstdint>

namespace sima2mif {

enum Kind : int {
  kEncoding, kSubstituted, kRedefined, kElevation, kDuplicateXY, kOutOfZone, kOpenAtEnd,
  kD00InBlock, kD99Alone, kB01Alone, kFewVertices, kZeroArea, kRepeatedPoint, kSelfCrossing,
  kOverlap, kSameName, kCentre, kOutsideJapan, kNoParcel, kNoSharedPoint, kKindCount
};

constexpr int32_t kMaxPerKind = 1000;

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_FINDING_KINDS_H_
