// The control-point file (基準点ファイル): plane rectangular coordinates of
// points that the input also holds, for placing a survey or map in local
// coordinates (任意座標) in its zone.
//
// A CSV file, comma-separated, one point a line: 点名,X,Y with X the
// northing and Y the easting in metres, as a surveyor writes them (X
// first). Further fields are ignored (a 標高 column, a trailing comma).
// The first line may be a header: a line whose X and Y are both no number
// (点名,X,Y). A field may be quoted ("T.1"); blanks around fields are
// ignored; empty lines are skipped. The file is CP932 or UTF-8 by the rule
// of SIMA files (sima/sima_encoding.h); names of a UTF-8 file are converted
// to CP932 as the SIMA reader converts them.
#ifndef SIMA2MIF_RUN_CONTROL_POINTS_H_
#define SIMA2MIF_RUN_CONTROL_POINTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace sima2mif {

struct ControlPoint {
  std::string name;  // CP932, blanks at both ends removed
  std::string key;   // PointNameKey(name), for matching
  double x = 0;      // X: northing, metres
  double y = 0;      // Y: easting, metres
  long line = 0;     // 1-based line in the file
};

// Reads the control points of the file at `path` through `env`, in the
// file's order.
// Throws ConvError naming the path (and the line and its text where one is
// at fault): the file cannot be opened or read; a line without a name, X
// or Y; an X or Y that is no number or lies beyond ±2147483.647 m (what the
// tables can hold); a name given twice (by its key, naming both lines); a
// file without points.
std::vector<ControlPoint> ReadControlPoints(Env* env, const std::string& path);

// The same for text held in memory; `name` stands for the path in errors.
std::vector<ControlPoint> ParseControlPoints(std::string_view text, const std::string& name);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_CONTROL_POINTS_H_
