// The set as one drawing (<parcel table>.dxf) for CAD: a layer per table
// under the table's name; parcels (and map sheets) as closed polylines, a
// polyline per ring, holes included, with their 地番 (the sheet's number)
// as text at the label point; boundary and control points as points with
// their names as text beside them; coordinates in metres (x easting,
// y northing, three decimals).
//
// Written by the program itself, as AutoCAD R12 DXF with $DWGCODEPAGE
// ANSI_932 and every text in Shift_JIS (CP932) bytes, lines ending in CR LF:
// what Japanese CAD reads. GDAL's DXF driver was measured and not taken:
// its header always says ANSI_1252, it writes Japanese text as \U+XXXX
// escapes inside MTEXT entities and layer names as UTF-8 bytes, which no
// reader of that code page takes for what they are.
#ifndef SIMA2MIF_DXF_DXF_WRITER_H_
#define SIMA2MIF_DXF_DXF_WRITER_H_

#include <memory>
#include <string>

#include "core/table_set.h"

namespace sima2mif {

std::unique_ptr<FormatWriter> NewDxfWriter();

// The drawing, its bytes given to `out` as they are made.
void WriteDxf(const TableSet& set, OutputStream& out);

// Text heights in metres (drawing units).
constexpr double kDxfParcelTextHeight = 1.0;
constexpr double kDxfPointTextHeight = 0.3;

}  // namespace sima2mif

#endif  // SIMA2MIF_DXF_DXF_WRITER_H_
