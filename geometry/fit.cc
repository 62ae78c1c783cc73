#include "geometry/fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace sima2mif {

namespace {

// The mean of the points, in two passes: the second adds the mean of what
// the first left over, so that the mean of values of 10^5 is exact to the
// last bits.
PlanePoint Mean(const std::vector<PlanePoint>& points) {
  const double n = static_cast<double>(points.size());
  PlanePoint m;
  for (const PlanePoint& p : points) {
    m.x += p.x;
    m.y += p.y;
  }
  m.x /= n;
  m.y /= n;
  PlanePoint rest;
  for (const PlanePoint& p : points) {
    rest.x += p.x - m.x;
    rest.y += p.y - m.y;
  }
  m.x += rest.x / n;
  m.y += rest.y / n;
  return m;
}

// The points less their mean, one a row.
Eigen::MatrixX2d Centred(const std::vector<PlanePoint>& points, PlanePoint mean) {
  Eigen::MatrixX2d m(static_cast<Eigen::Index>(points.size()), 2);
  for (size_t i = 0; i < points.size(); ++i) {
    m(static_cast<Eigen::Index>(i), 0) = points[i].x - mean.x;
    m(static_cast<Eigen::Index>(i), 1) = points[i].y - mean.y;
  }
  return m;
}

// True when the centred points spread (root mean square) no further than
// the digits the largest coordinate leaves.
bool InOnePlace(const std::vector<PlanePoint>& points, const Eigen::MatrixX2d& centred) {
  double largest = 1;
  for (const PlanePoint& p : points) largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
  const double spread = std::sqrt(centred.squaredNorm() / static_cast<double>(points.size()));
  return spread <= kOnePlaceTolerance * largest;
}

// True when the centred points spread across their best line no more than
// kOneLineTolerance times as far as along it.
bool OnOneLine(const Eigen::MatrixX2d& centred) {
  const Eigen::Vector2d s = Eigen::JacobiSVD<Eigen::MatrixX2d>(centred).singularValues();
  return s(1) <= kOneLineTolerance * s(0);
}

// Helmert on centred points: a = Σ(x'X' + y'Y') / Σ(x'² + y'²),
// b = Σ(x'Y' − y'X') / Σ(x'² + y'²).
void SolveHelmert(const Eigen::MatrixX2d& from, const Eigen::MatrixX2d& to, PlaneFit* fit) {
  const double norm = from.squaredNorm();
  const double a = (from.col(0).dot(to.col(0)) + from.col(1).dot(to.col(1))) / norm;
  const double b = (from.col(0).dot(to.col(1)) - from.col(1).dot(to.col(0))) / norm;
  fit->a1 = a;
  fit->a2 = -b;
  fit->b1 = b;
  fit->b2 = a;
}

// Affine on centred points: the linear part M minimises |from·M − to| (the
// shifts follow from the means). Solved through the singular value
// decomposition, which stays sound for badly conditioned points.
void SolveAffine(const Eigen::MatrixX2d& from, const Eigen::MatrixX2d& to, PlaneFit* fit) {
  const Eigen::Matrix2d m =
      Eigen::JacobiSVD<Eigen::MatrixX2d>(from, Eigen::ComputeThinU | Eigen::ComputeThinV)
          .solve(to);
  fit->a1 = m(0, 0);
  fit->a2 = m(1, 0);
  fit->b1 = m(0, 1);
  fit->b2 = m(1, 1);
}

}  // namespace

int FitMinPoints(FitKind kind) { return kind == FitKind::kHelmert ? 2 : 3; }

PlanePoint PlaneFit::Apply(PlanePoint p) const {
  const double dx = p.x - from_mean.x;
  const double dy = p.y - from_mean.y;
  return {to_mean.x + a1 * dx + a2 * dy, to_mean.y + b1 * dx + b2 * dy};
}

double PlaneFit::Scale() const { return std::hypot(a1, b1); }

double PlaneFit::RotationDegrees() const {
  return std::atan2(b1, a1) * 180.0 / std::numbers::pi;
}

FitProblem FitPlane(FitKind kind, const std::vector<PlanePoint>& from,
                    const std::vector<PlanePoint>& to, PlaneFit* fit) {
  if (from.size() != to.size() || from.size() < static_cast<size_t>(FitMinPoints(kind))) {
    return FitProblem::kTooFew;
  }
  PlaneFit f;
  f.kind = kind;
  f.from_mean = Mean(from);
  f.to_mean = Mean(to);
  const Eigen::MatrixX2d cf = Centred(from, f.from_mean);
  const Eigen::MatrixX2d ct = Centred(to, f.to_mean);
  if (InOnePlace(from, cf)) return FitProblem::kOnePlace;
  if (kind == FitKind::kAffine && OnOneLine(cf)) return FitProblem::kOneLine;
  if (InOnePlace(to, ct) || (kind == FitKind::kAffine && OnOneLine(ct))) {
    return FitProblem::kFlattened;
  }
  if (kind == FitKind::kHelmert) {
    SolveHelmert(cf, ct, &f);
  } else {
    SolveAffine(cf, ct, &f);
  }
  // The shifts of the usual form, for the report.
  f.a0 = f.to_mean.x - f.a1 * f.from_mean.x - f.a2 * f.from_mean.y;
  f.b0 = f.to_mean.y - f.b1 * f.from_mean.x - f.b2 * f.from_mean.y;
  *fit = f;
  return FitProblem::kNone;
}

std::vector<PlanePoint> FitResiduals(const PlaneFit& fit, const std::vector<PlanePoint>& from,
                                     const std::vector<PlanePoint>& to) {
  std::vector<PlanePoint> r(from.size());
  for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
    const PlanePoint p = fit.Apply(from[i]);
    r[i] = {to[i].x - p.x, to[i].y - p.y};
  }
  return r;
}

double RootMeanSquare(const std::vector<PlanePoint>& residuals) {
  if (residuals.empty()) return 0;
  double sum = 0;
  for (const PlanePoint& r : residuals) sum += r.x * r.x + r.y * r.y;
  return std::sqrt(sum / static_cast<double>(residuals.size()));
}

}  // namespace sima2mif
