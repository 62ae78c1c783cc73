// Writing the stores as a SIMA file (<parcel table>.sim) for survey CAD:
// CP932, lines ending in CR LF, laid out as survey instruments write it
// (G00; Z00 座標ﾃﾞｰﾀ with A00, an A01 line for every boundary and control
// point, A99; Z00 区画ﾃﾞｰﾀ with a D00 … B01 … D99 block for every parcel;
// A99,END).
//
// Points are numbered in the order of the stores: the boundary points
// first, then a point for each parcel corner that lies on no boundary
// point (map XML draws some corners without one; they get an A01 of their
// own, without a name), then the control points. Each corner of a parcel
// names the boundary point at its coordinates. Reading the file back
// (ReadSima) gives the same tables as the stores held: the points in the
// same order with the same names, coordinates and elevations, the parcels
// with the same names and rings. A boundary point that no parcel names is
// named by a B01 line outside any block, so that it stays a boundary point.
//
// SIMA has no holes: each hole of a parcel is written as a block of its
// own after the parcel's, named after the parcel with "(穴N)" appended,
// after a Z00 line (SIMA's note, which readers pass over) saying so:
// "Z00,203(穴1) は 203 の穴 (SIMA に穴がないため区画として),"; a finding
// (情報) for the check report says so too, naming the block's line. A comma in a name (the field separator) becomes a full-width "，",
// a line end a blank, each with a finding. More than 999,999 points do not
// fit the point numbers of SIMA: ConvError.
#ifndef SIMA2MIF_SIMA_SIMA_WRITER_H_
#define SIMA2MIF_SIMA_SIMA_WRITER_H_

#include <memory>
#include <string>
#include <vector>

#include "core/finding.h"
#include "core/stores.h"
#include "core/table_set.h"

namespace sima2mif {

// The SIMA text of `stores`, titled `title` (CP932) in its G00 line, its
// bytes given to `out` as they are made; findings name `file` (the
// output's path).
void WriteSima(const SurveyStores& stores, const std::string& title, const std::string& file,
               std::vector<Finding>* findings, OutputStream& out);

std::unique_ptr<FormatWriter> NewSimaWriter();

// The most findings about holes and names one file gets one by one; the
// rest are counted in one more.
constexpr size_t kMaxSimaFindings = 100;

}  // namespace sima2mif

#endif  // SIMA2MIF_SIMA_SIMA_WRITER_H_
