// Exact parcel areas by the coordinate method (座標求積): the shoelace sum
// over the int32 thousandths of the stores, in 128-bit integers, with no
// floating point, shown truncated to 0.01 m² as registry areas are.
#ifndef SIMA2MIF_GEOMETRY_AREA_H_
#define SIMA2MIF_GEOMETRY_AREA_H_

#include <cstdint>
#include <string>

#include "core/compiler.h"
#include "core/stores.h"

namespace sima2mif {

// Twice the signed area of the ring v[0..n-1] in square thousandths:
// positive when the ring runs counter-clockwise (x east, y north). The ring
// may or may not repeat its first vertex at the end; both give the same
// sum. Exact for every n and every int32 coordinate (each term fits in 65
// bits, the sum of up to 2^31 terms in 96).
Int128 RingTwiceArea(const TFudeVtxRec* v, int32_t n);

// |twice| / 2 in m² (a thousandth being a millimetre), truncated to whole
// hundredths of m²: |twice| / 20000, saturated at INT64_MAX.
int64_t AreaHundredths(Int128 twice);

// The area of parcel p (1..FudeCount) in hundredths of m², truncated: its
// outer ring's less its holes' (0 when the holes would leave nothing).
int64_t FudeAreaHundredths(const SurveyStores& stores, int32_t p);

// Hundredths of m² as text with exactly two decimals: 12345 -> "123.45",
// 7 -> "0.07".
std::string AreaText(int64_t hundredths);

}  // namespace sima2mif

#endif  // SIMA2MIF_GEOMETRY_AREA_H_
