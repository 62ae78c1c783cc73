#include "geometry/fit.h"

#include <Eigen/Core>
#include <Eigen/LU>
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

// The sums of products of the centred points, each point less its set's
// mean: the scatters g = Σ f'f'ᵀ (local) and t = Σ t't'ᵀ (given), and
// c = Σ f't'ᵀ. All a fit needs, in 2×2 matrices whatever the number of
// points.
struct Moments {
  Eigen::Matrix2d g = Eigen::Matrix2d::Zero();
  Eigen::Matrix2d t = Eigen::Matrix2d::Zero();
  Eigen::Matrix2d c = Eigen::Matrix2d::Zero();
};

Moments CentredMoments(const std::vector<PlanePoint>& from, PlanePoint from_mean,
                       const std::vector<PlanePoint>& to, PlanePoint to_mean) {
  Moments m;
  for (size_t i = 0; i < from.size(); ++i) {
    const Eigen::Vector2d f(from[i].x - from_mean.x, from[i].y - from_mean.y);
    const Eigen::Vector2d t(to[i].x - to_mean.x, to[i].y - to_mean.y);
    m.g += f * f.transpose();
    m.c += f * t.transpose();
    m.t += t * t.transpose();
  }
  return m;
}

// True when the centred points spread (root mean square, from their
// scatter) no further than the digits the largest coordinate leaves.
bool InOnePlace(const std::vector<PlanePoint>& points, const Eigen::Matrix2d& scatter) {
  double largest = 1;
  for (const PlanePoint& p : points) largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
  const double spread = std::sqrt(scatter.trace() / static_cast<double>(points.size()));
  return spread <= kOnePlaceTolerance * largest;
}

// True when the centred points spread across their best line no more than
// kOneLineTolerance times as far as along it. The singular values of the
// centred points are the roots of their scatter's eigenvalues
// λ = tr/2 ± √(((g₀₀ − g₁₁)/2)² + g₀₁²), the smaller one taken as det/λ₊,
// which keeps its digits when it is small. The scatter is not zero (the
// points are not in one place).
bool OnOneLine(const Eigen::Matrix2d& scatter) {
  const double larger =
      scatter.trace() / 2 + std::hypot((scatter(0, 0) - scatter(1, 1)) / 2, scatter(0, 1));
  const double smaller = scatter.determinant() / larger;
  return std::sqrt(std::max(smaller, 0.0)) <= kOneLineTolerance * std::sqrt(larger);
}

// Helmert on centred points: a = Σ(x'X' + y'Y') / Σ(x'² + y'²),
// b = Σ(x'Y' − y'X') / Σ(x'² + y'²).
void SolveHelmert(const Moments& m, PlaneFit* fit) {
  const double norm = m.g.trace();
  const double a = (m.c(0, 0) + m.c(1, 1)) / norm;
  const double b = (m.c(0, 1) - m.c(1, 0)) / norm;
  fit->a1 = a;
  fit->a2 = -b;
  fit->b1 = b;
  fit->b2 = a;
}

// Affine on centred points: the linear part M minimises |F·M − T| over the
// rows of centred points, so (FᵀF)·M = FᵀT. The local points are known
// not to lie on one line (the condition of their scatter is below
// 1 / kOneLineTolerance²), which keeps the 2×2 system well posed.
void SolveAffine(const Moments& m, PlaneFit* fit) {
  const Eigen::Matrix2d lin = m.g.inverse() * m.c;
  fit->a1 = lin(0, 0);
  fit->a2 = lin(1, 0);
  fit->b1 = lin(0, 1);
  fit->b2 = lin(1, 1);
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
  const Moments m = CentredMoments(from, f.from_mean, to, f.to_mean);
  if (InOnePlace(from, m.g)) return FitProblem::kOnePlace;
  if (kind == FitKind::kAffine && OnOneLine(m.g)) return FitProblem::kOneLine;
  if (InOnePlace(to, m.t) || (kind == FitKind::kAffine && OnOneLine(m.t))) {
    return FitProblem::kFlattened;
  }
  if (kind == FitKind::kHelmert) {
    SolveHelmert(m, &f);
  } else {
    SolveAffine(m, &f);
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
