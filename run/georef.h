// Placing what a conversion read in local coordinates (任意座標) in the
// plane rectangular system, by a fit to control points (基準点): matching
// the control points with the input's points, the fit, refusing a bad one,
// moving every point and vertex, and the residual report 変換残差.csv.
#ifndef SIMA2MIF_RUN_GEOREF_H_
#define SIMA2MIF_RUN_GEOREF_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/stores.h"
#include "geometry/fit.h"
#include "map/map_source.h"
#include "run/control_points.h"

namespace sima2mif {

constexpr const char* kResidualReportName = "変換残差.csv";
constexpr double kDefaultMaxResidual = 0.10;  // metres

// A fit to control points and how well it agrees with them.
struct ControlFit {
  std::string control_path;  // the control-point file, native
  PlaneFit fit;              // in survey axes: x, X northing; y, Y easting
  double max_residual = kDefaultMaxResidual;
  // A control point that matched one of the input's points.
  struct Row {
    std::string name;  // CP932, as the control-point file has it
    long line = 0;     // its line there
    PlanePoint given;  // the file's X, Y (metres)
    PlanePoint local;  // the input's point, metres
    // Where the fit puts it, in the tables' thousandths (X northing, Y
    // easting), exactly the value written.
    int32_t placed_x = 0, placed_y = 0;
    PlanePoint residual;  // given − fit.Apply(local), unrounded
    double distance = 0;  // |residual|
  };
  std::vector<Row> rows;  // in the file's order
  // Control points left out (CP932 names): no input point has the name;
  // input points in different places have it.
  std::vector<std::string> unmatched;
  std::vector<std::string> ambiguous;
  double rmse = 0;   // √(Σ distance² / rows)
  size_t worst = 0;  // the row of the largest residual
};

// Matches `controls` with the points added to `stores` after `mark`
// (control points and boundary points, by PointNameKey of their names)
// and fits them. Input points of one name in one place count as one; a
// name that input points in different places share is left out, as is a
// name no input point has: both are listed in the result.
//
// Throws ConvError naming `control_path` when the matched points do not
// determine the fit (too few; in one place; on one line for affine; given
// coordinates that would flatten the data), naming the points and what is
// missing, and when the largest residual exceeds `max_residual`, naming
// every point beyond it with its residual, largest first.
ControlFit FitToControlPoints(const SurveyStores& stores, const SurveyStores::Mark& mark,
                              const std::vector<ControlPoint>& controls, FitKind kind,
                              double max_residual, const std::string& control_path);

// Where `fit` (survey axes) puts the point (*x, *y) of the stores (store
// orientation: x easting, y northing, thousandths), rounded half away from
// zero to thousandths, in place. False, changing nothing, when the result
// lies beyond what an int32 holds.
bool PlaceThousandths(const PlaneFit& fit, int32_t* x, int32_t* y);

// Moves every point, vertex and sheet corner added to `stores` after
// `mark` by PlaceThousandths, then sets the boxes and the label points of
// the parcels added after it anew. Throws ConvError naming `control_path`
// when a point would leave the tables' range; the stores are then rolled
// back to `mark`.
void PlaceAfter(SurveyStores& stores, const SurveyStores::Mark& mark, const PlaneFit& fit,
                const std::string& control_path);

// The residual report (CP932, CR LF): a row a matched point (name, given
// X and Y as the file gave them, placed X and Y as the tables hold them,
// dX, dY and the residual to the micrometre), then the fit's parameters,
// the number of points, the RMSE and the largest residual (micrometres),
// the limit and the points left out.
std::string ResidualCsv(const ControlFit& fit);

// One line for the user (UTF-8): "ヘルマート変換 (基準点 4 点): RMSE 0.0042 m、
// 最大残差 0.0071 m (T.5)".
std::string ControlFitText(const ControlFit& fit);

// The notice (UTF-8) of the control points left out, or empty.
std::string LeftOutText(const ControlFit& fit);

// The matched points as the map draws them: where the fit put each and
// its residual (given − placed), in the file's order.
std::vector<MapResidual> MapResiduals(const ControlFit& fit);

// "ヘルマート変換" or "アフィン変換".
const char* FitKindName(FitKind kind);

}  // namespace sima2mif

#endif  // SIMA2MIF_RUN_GEOREF_H_
