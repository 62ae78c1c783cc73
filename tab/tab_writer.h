// Each table of the set as a native MapInfo table (<table>.tab with .dat,
// .map and .id) through GDAL, opened in MapInfo with File > Open, no
// import: the MIF's columns with their Japanese names and types, Charset
// "WindowsJapanese", the MIF's CoordSys, the MIF's pen, brush and symbols,
// regions with their holes.
//
// MapInfo keeps coordinates as 32-bit integers across the CoordSys Bounds,
// so the Bounds decide the resolution: every table of the set gets the
// same Bounds, the extent of all its coordinates widened by a margin
// (TabBounds), which for any set smaller than 200 km across keeps better
// than 0.1 mm (a survey area of 10 km: about 5 µm).
#ifndef SIMA2MIF_TAB_TAB_WRITER_H_
#define SIMA2MIF_TAB_TAB_WRITER_H_

#include <memory>
#include <string>
#include <string_view>

#include "core/table_set.h"

namespace sima2mif {

std::unique_ptr<FormatWriter> NewTabWriter();

// The Bounds of the set's tables: its extent, widened on each side by 1 %
// of its larger side and at least 10 m. False without any coordinate.
struct TabBox {
  double min_x, min_y, max_x, max_y;
};
bool TabBounds(const TableSet& set, TabBox* box);

// The .TAB header `tab` as GDAL wrote it (fields named F1, F2 ..., charset
// Neutral), with the columns' own names (CP932) and Charset
// "WindowsJapanese". GDAL's MapInfo driver before 3.10 replaces every byte
// of a Japanese field name by "_"; the header is the place MapInfo reads
// the names from. Throws ConvError naming `file` when the header is not
// laid out as expected.
std::string TabHeaderWithNames(std::string_view tab, const TableLayout& table,
                               const std::string& file);

// A MIF style clause as an OGR style string that GDAL's MapInfo driver
// turns back into the same clause: "Pen (1,2,0)", "Brush (2,16777215,16777215)",
// "Symbol (35,0,12)", "Symbol (\"Hitsukai.bmp\",0,8,0)". Empty for a clause
// it cannot read.
std::string OgrStyleOfMif(std::string_view clause);

}  // namespace sima2mif

#endif  // SIMA2MIF_TAB_TAB_WRITER_H_
