// Fitting one plane coordinate system onto another through points known in
// both (control points, 基準点): a 2D Helmert (similarity, four parameters)
// or an affine transformation (six), by least squares.
//
// Both are solved on coordinates centred on each set's mean: the result
// does not depend on how far from the origin the points lie, and plane
// coordinates of 10^5 m lose no digits. Both need only the 2×2 sums of
// products of the centred points; the affine solve is their normal
// equations, well posed because points near one line are refused.
//
// Axes are the caller's. The formulas read x, y as the surveyor's X
// (northing) and Y (easting); in those axes a positive Helmert rotation
// turns from north towards east (clockwise on the map, like a bearing).
#ifndef SIMA2MIF_GEOMETRY_FIT_H_
#define SIMA2MIF_GEOMETRY_FIT_H_

#include <vector>

namespace sima2mif {

enum class FitKind {
  kHelmert,  // X = a·x − b·y + c, Y = b·x + a·y + d
  kAffine,   // X = a1·x + a2·y + a0, Y = b1·x + b2·y + b0
};

// The fewest points that determine a fit: 2 (Helmert), 3 (affine).
int FitMinPoints(FitKind kind);

struct PlanePoint {
  double x = 0;
  double y = 0;
};

// A fitted transformation, X = a0 + a1·x + a2·y, Y = b0 + b1·x + b2·y. For
// Helmert a2 = −b1 and b2 = a1 (a = a1, b = b1, c = a0, d = b0).
struct PlaneFit {
  FitKind kind = FitKind::kHelmert;
  double a0 = 0, a1 = 1, a2 = 0;
  double b0 = 0, b1 = 0, b2 = 1;
  // The means of the points fitted: Apply works relative to them, so that
  // no digits are lost far from the origin.
  PlanePoint from_mean;
  PlanePoint to_mean;

  PlanePoint Apply(PlanePoint p) const;
  // Helmert: the scale √(a² + b²) and the rotation atan2(b, a) in degrees,
  // in (−180, 180]. For an affine fit the same of its first column.
  double Scale() const;
  double RotationDegrees() const;
};

// Why points do not determine a fit.
enum class FitProblem {
  kNone,
  kTooFew,      // fewer than FitMinPoints
  kOnePlace,    // the local points lie in one place
  kOneLine,     // affine: the local points lie on one line
  kFlattened,   // the given points lie in one place (Helmert) or on one
                // line (affine): the fit would squash the data
};

// The tests are relative, so that they hold at any scale and any distance
// from the origin:
// - one place: the points' spread about their mean (root mean square) is
//   at most kOnePlaceTolerance times their largest coordinate (at least
//   1), i.e. they differ only in digits that the numbers cannot carry;
// - one line: across their best line the points spread at most
//   kOneLineTolerance times as far as along it (the ratio of the singular
//   values of the centred points).
constexpr double kOnePlaceTolerance = 1e-9;
constexpr double kOneLineTolerance = 1e-3;

// Fits `from` (local) onto `to` (given), point i onto point i; both of the
// same size. Returns kNone and sets *fit, or the problem (then *fit is
// unchanged). Coordinates must be finite.
FitProblem FitPlane(FitKind kind, const std::vector<PlanePoint>& from,
                    const std::vector<PlanePoint>& to, PlaneFit* fit);

// The residual of each point, to[i] − fit.Apply(from[i]).
std::vector<PlanePoint> FitResiduals(const PlaneFit& fit, const std::vector<PlanePoint>& from,
                                     const std::vector<PlanePoint>& to);

// The root mean square of the residuals' lengths, √(Σ(dx² + dy²) / n);
// 0 for none.
double RootMeanSquare(const std::vector<PlanePoint>& residuals);

}  // namespace sima2mif

#endif  // SIMA2MIF_GEOMETRY_FIT_H_
