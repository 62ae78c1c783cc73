// The coordinate-system list file: one entry per line, a display text, a
// comma, and the projection parameters that follow "CoordSys Earth
// Projection " in a MIF header. CP932, read through the shared line reader
// (CR LF, CR or LF end a line; 0x1A ends the file). No Qt here.
#ifndef SIMA2MIF_UI_COORD_LIST_H_
#define SIMA2MIF_UI_COORD_LIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace sima2mif {

struct CoordList {
  // Every line, unchanged (blanks kept, empty lines as empty entries).
  std::vector<std::string> entries;
  // Empty when the whole file was read; otherwise a Japanese message
  // naming the file and the reason, and `entries` holds the lines read
  // before the failure.
  std::string error;
};

CoordList ReadCoordList(const std::string& path);

// What follows the first comma of `entry`: the whole text when it has no
// comma, empty when the comma is its last character. Nothing is trimmed.
// Works on CP932 and UTF-8 alike (a comma is never part of a multi-byte
// character in either).
std::string_view CoordParamsOf(std::string_view entry);

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_COORD_LIST_H_
