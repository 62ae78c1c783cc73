#include "geometry/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace sima2mif {
namespace {

// A known transformation X = M·x + t, as the fit's parameters.
struct Truth {
  double m11, m12, m21, m22;
  PlanePoint t;
  PlanePoint Apply(PlanePoint p) const {
    return {m11 * p.x + m12 * p.y + t.x, m21 * p.x + m22 * p.y + t.y};
  }
};

// Helmert's form: scale, rotation (degrees, north towards east), and
// placed so that `local` lands on `placed`.
Truth TrueSimilarity(double scale, double degrees, PlanePoint local, PlanePoint placed) {
  const double r = degrees * std::numbers::pi / 180;
  Truth t{scale * std::cos(r), -scale * std::sin(r), scale * std::sin(r), scale * std::cos(r), {}};
  const PlanePoint moved = t.Apply(local);
  t.t = {placed.x - moved.x, placed.y - moved.y};
  return t;
}

Truth Affine(double m11, double m12, double m21, double m22, PlanePoint local, PlanePoint placed) {
  Truth t{m11, m12, m21, m22, {}};
  const PlanePoint moved = t.Apply(local);
  t.t = {placed.x - moved.x, placed.y - moved.y};
  return t;
}

// n points scattered over a square of `size` metres about `centre`, the
// same for the same n (a fixed generator, not a time seed).
std::vector<PlanePoint> Scatter(int n, PlanePoint centre, double size) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(-size / 2, size / 2);
  std::vector<PlanePoint> p(static_cast<size_t>(n));
  for (PlanePoint& q : p) q = {centre.x + u(gen), centre.y + u(gen)};
  return p;
}

std::vector<PlanePoint> Moved(const Truth& truth, const std::vector<PlanePoint>& local) {
  std::vector<PlanePoint> out;
  for (const PlanePoint& p : local) out.push_back(truth.Apply(p));
  return out;
}

TEST(FitTest, KnownTransformationsAreFoundAgainAtAnyDistanceFromTheOrigin) {
  // Local coordinates near their origin and of 10^5 m; the zone's
  // coordinates of 10^4 and 10^5 m, negative as they often are.
  const PlanePoint near{123.456, 234.567}, far{100000.0, -100000.0};
  const PlanePoint zone9{-35000.123, 12345.678}, zone_far{-145000.5, 98000.25};
  const struct {
    const char* name;
    FitKind kind;
    int n;
    PlanePoint local;
    Truth truth;
  } cases[] = {
      {"Helmert, 2 points", FitKind::kHelmert, 2, near, TrueSimilarity(1.0002, 37.5, near, zone9)},
      {"Helmert, 10 points", FitKind::kHelmert, 10, near, TrueSimilarity(0.9996, -123.25, near, zone9)},
      {"Helmert, 2 points, 10^5", FitKind::kHelmert, 2, far, TrueSimilarity(1.00005, 1.5, far, zone_far)},
      {"Helmert, 10 points, 10^5", FitKind::kHelmert, 10, far,
       TrueSimilarity(0.99991, 179.9, far, zone_far)},
      {"affine, 3 points", FitKind::kAffine, 3, near, Affine(1.001, 0.02, -0.015, 0.998, near, zone9)},
      {"affine, 10 points", FitKind::kAffine, 10, near,
       Affine(-0.5, 0.87, -0.86, -0.51, near, zone9)},
      {"affine, 3 points, 10^5", FitKind::kAffine, 3, far,
       Affine(0.9999, -0.0105, 0.0101, 1.0003, far, zone_far)},
      {"affine, 10 points, 10^5", FitKind::kAffine, 10, far,
       Affine(0.7, -0.72, 0.71, 0.69, far, zone_far)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PlanePoint> local = Scatter(c.n, c.local, 400);
    const std::vector<PlanePoint> given = Moved(c.truth, local);
    PlaneFit fit;
    ASSERT_EQ(FitPlane(c.kind, local, given, &fit), FitProblem::kNone);
    EXPECT_EQ(fit.kind, c.kind);
    // The parameters, and every point back on its place (a micrometre;
    // the tables need a millimetre).
    EXPECT_NEAR(fit.a1, c.truth.m11, 1e-11);
    EXPECT_NEAR(fit.a2, c.truth.m12, 1e-11);
    EXPECT_NEAR(fit.b1, c.truth.m21, 1e-11);
    EXPECT_NEAR(fit.b2, c.truth.m22, 1e-11);
    EXPECT_NEAR(fit.a0, c.truth.t.x, 1e-6);
    EXPECT_NEAR(fit.b0, c.truth.t.y, 1e-6);
    for (size_t i = 0; i < local.size(); ++i) {
      const PlanePoint p = fit.Apply(local[i]);
      EXPECT_NEAR(p.x, given[i].x, 1e-6) << i;
      EXPECT_NEAR(p.y, given[i].y, 1e-6) << i;
    }
    // A point away from the control points too.
    const PlanePoint away{c.local.x + 900, c.local.y - 700};
    EXPECT_NEAR(fit.Apply(away).x, c.truth.Apply(away).x, 1e-6);
    EXPECT_NEAR(fit.Apply(away).y, c.truth.Apply(away).y, 1e-6);
    EXPECT_LT(RootMeanSquare(FitResiduals(fit, local, given)), 1e-6);
  }
}

TEST(FitTest, HelmertScaleAndRotationAreThoseOfTheTruth) {
  const PlanePoint local{500, 500}, placed{-20000, 30000};
  for (double degrees : {0.0, 0.5, -0.5, 90.0, -179.0, 180.0}) {
    SCOPED_TRACE(degrees);
    const Truth truth = TrueSimilarity(1.0003, degrees, local, placed);
    const std::vector<PlanePoint> from = Scatter(5, local, 100);
    PlaneFit fit;
    ASSERT_EQ(FitPlane(FitKind::kHelmert, from, Moved(truth, from), &fit), FitProblem::kNone);
    EXPECT_NEAR(fit.Scale(), 1.0003, 1e-12);
    // The same angle: 180° may come back as −179.999…°.
    EXPECT_NEAR(std::remainder(fit.RotationDegrees() - degrees, 360.0), 0, 1e-9);
    EXPECT_GT(fit.RotationDegrees(), -180);
    EXPECT_LE(fit.RotationDegrees(), 180);
  }
}

// Noise of a few millimetres: the root mean square of the residuals is
// what least squares leaves of it, σ·√((2n − u) / n) for u parameters.
TEST(FitTest, NoiseOfMillimetresGivesTheExpectedRootMeanSquare) {
  const struct {
    FitKind kind;
    int parameters;
    double sigma;
  } cases[] = {
      {FitKind::kHelmert, 4, 0.003},
      {FitKind::kHelmert, 4, 0.010},
      {FitKind::kAffine, 6, 0.003},
      {FitKind::kAffine, 6, 0.005},
  };
  const PlanePoint local{100000, 100000};
  const Truth truth = TrueSimilarity(1.0001, 12.0, local, {-145000, 98000});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sigma);
    const int n = 200;
    const std::vector<PlanePoint> from = Scatter(n, local, 500);
    std::vector<PlanePoint> given = Moved(truth, from);
    std::mt19937 gen(777);
    std::normal_distribution<double> noise(0, c.sigma);
    for (PlanePoint& p : given) {
      p.x += noise(gen);
      p.y += noise(gen);
    }
    PlaneFit fit;
    ASSERT_EQ(FitPlane(c.kind, from, given, &fit), FitProblem::kNone);
    const double expected = c.sigma * std::sqrt((2.0 * n - c.parameters) / n);
    EXPECT_NEAR(RootMeanSquare(FitResiduals(fit, from, given)), expected, 0.1 * expected);
    // The noise hardly moves the fit: a point 300 m out within a few mm.
    const PlanePoint away{local.x + 300, local.y};
    EXPECT_NEAR(fit.Apply(away).x, truth.Apply(away).x, 2 * c.sigma);
    EXPECT_NEAR(fit.Apply(away).y, truth.Apply(away).y, 2 * c.sigma);
  }
}

TEST(FitTest, PointsThatDoNotDetermineTheFitAreNamed) {
  const PlanePoint big{100000.123, -100000.456};
  const std::vector<PlanePoint> three = {{0, 0}, {100, 0}, {0, 100}};
  // On one line exactly, and within a few millimetres of it over 200 m.
  const std::vector<PlanePoint> line = {big, {big.x + 100, big.y + 100}, {big.x + 200, big.y + 200}};
  const std::vector<PlanePoint> nearly_line = {
      big, {big.x + 100, big.y + 100.003}, {big.x + 200, big.y + 199.998}, {big.x + 50, big.y + 50.001}};
  // A thin triangle that is no line: 2 m across 100 m.
  const std::vector<PlanePoint> thin = {{0, 0}, {100, 0}, {50, 2}};
  // Points 0.1 µm apart are one place at 10^5 m, not near the origin.
  const std::vector<PlanePoint> same_far = {big, {big.x + 1e-7, big.y}, {big.x, big.y - 1e-7}};
  const std::vector<PlanePoint> same_near = {{1, 1}, {1 + 1e-7, 1}, {1, 1 - 1e-7}};
  const std::vector<PlanePoint> far_three = {big, {big.x + 100, big.y}, {big.x, big.y + 100}};
  const struct {
    const char* name;
    FitKind kind;
    std::vector<PlanePoint> from, to;
    FitProblem problem;
  } cases[] = {
      {"no point", FitKind::kHelmert, {}, {}, FitProblem::kTooFew},
      {"one point", FitKind::kHelmert, {{1, 2}}, {{3, 4}}, FitProblem::kTooFew},
      {"two points, affine", FitKind::kAffine, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, FitProblem::kTooFew},
      {"sizes differ", FitKind::kHelmert, three, {{0, 0}, {1, 1}}, FitProblem::kTooFew},
      {"one place", FitKind::kHelmert, {{5, 5}, {5, 5}, {5, 5}}, three, FitProblem::kOnePlace},
      {"one place, affine", FitKind::kAffine, {big, big, big}, three, FitProblem::kOnePlace},
      {"one place at 10^5", FitKind::kAffine, same_far, three, FitProblem::kOnePlace},
      {"not one place near the origin", FitKind::kHelmert, same_near, {{0, 0}, {1, 0}, {0, 1}},
       FitProblem::kNone},
      {"one line, affine", FitKind::kAffine, line, three, FitProblem::kOneLine},
      {"nearly one line, affine", FitKind::kAffine, nearly_line, {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
       FitProblem::kOneLine},
      {"one line is enough for Helmert", FitKind::kHelmert, line, line, FitProblem::kNone},
      {"a thin triangle is no line", FitKind::kAffine, thin, three, FitProblem::kNone},
      {"given points in one place", FitKind::kHelmert, three, {{7, 7}, {7, 7}, {7, 7}},
       FitProblem::kFlattened},
      {"given points on one line, affine", FitKind::kAffine, far_three, line, FitProblem::kFlattened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaneFit fit;
    fit.a0 = 42;
    EXPECT_EQ(FitPlane(c.kind, c.from, c.to, &fit), c.problem);
    if (c.problem != FitProblem::kNone) {
      EXPECT_EQ(fit.a0, 42);  // untouched
    }
  }
  EXPECT_EQ(FitMinPoints(FitKind::kHelmert), 2);
  EXPECT_EQ(FitMinPoints(FitKind::kAffine), 3);
}

}  // namespace
}  // namespace sima2mif
