// Each table of the set as a native MapInfo table (<table>.tab with .dat,
// .map and .id, and .ind for its indexes) through GDAL, opened in MapInfo
// with File > Open, no import: the MIF's columns with their Japanese names
// and types, Charset "WindowsJapanese", the MIF's CoordSys, the MIF's pen,
// brush and symbols, regions with their holes, the columns of the MIF's
// Index line indexed.
//
// MapInfo keeps coordinates as 32-bit integers across the CoordSys Bounds,
// so the Bounds decide the resolution: every table of the set gets the
// same Bounds, the extent of all its coordinates widened by a margin
// (TabBounds), which for any set smaller than 200 km across keeps better
// than 0.1 mm (a survey area of 10 km: about 5 µm).
//
// The values go to GDAL as the CP932 bytes they are (a table of charset
// Neutral to GDAL, which recodes nothing), so the .dat holds the MID's
// bytes; the header is then given the columns' own names and Charset
// "WindowsJapanese" (TabHeaderWithNames). GDAL 3.10 with the charset set
// would recode every value through UTF-8 (CP932 holds some characters
// twice, and the bytes may change), write the .dat's field names as UTF-8
// cut at 10 bytes, and give two names that are the same in their first 31
// bytes the same name.
#ifndef SIMA2MIF_TAB_TAB_WRITER_H_
#define SIMA2MIF_TAB_TAB_WRITER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/table_set.h"

namespace sima2mif {

std::unique_ptr<FormatWriter> NewTabWriter();

// The Bounds of the set's tables: its extent, widened on each side by 1 %
// of its larger side and at least 10 m. False without any coordinate.
struct TabBox {
  double min_x, min_y, max_x, max_y;
};
bool TabBounds(const TableSet& set, TabBox* box);

// The longest column name MapInfo takes, in bytes of CP932.
constexpr size_t kTabMaxNameBytes = 31;

// The .TAB's column names of `columns` (CP932): each name cut at a
// character boundary to kTabMaxNameBytes, numbered when it would repeat an
// earlier one (MapInfo compares names without regard to case).
std::vector<std::string> TabFieldNames(const std::vector<TableColumn>& columns);

// The .TAB header `tab` as GDAL wrote it (charset Neutral, the field names
// GDAL was given), with the names `names` (CP932) in the field lines, in
// their order, and Charset "WindowsJapanese"; each field line keeps its
// type and index. Throws ConvError naming `file` when the header is not
// laid out as expected.
std::string TabHeaderWithNames(std::string_view tab, const std::vector<std::string>& names,
                               const std::string& file);

// Whether GDAL's index of a Char column finds `value` as MapInfo looks it
// up: GDAL's index keys are the values upper-cased byte by byte, which
// changes the second byte of a double-byte character when that byte is a
// lower-case ASCII letter (ノ 83 6D becomes ギ 83 4D).
bool TabIndexKeepsValue(std::string_view value);

// A MIF style clause as an OGR style string that GDAL's MapInfo driver
// turns back into the same clause: "Pen (1,2,0)", "Brush (2,16777215,16777215)",
// "Symbol (35,0,12)", "Symbol (\"Hitsukai.bmp\",0,8,0)". Empty for a clause
// it cannot read.
std::string OgrStyleOfMif(std::string_view clause);

}  // namespace sima2mif

#endif  // SIMA2MIF_TAB_TAB_WRITER_H_
