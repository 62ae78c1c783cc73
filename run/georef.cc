/*
 * Places survey records read since a mark into a plane rectangular zone by a fit to named control
 * points, and words the outcome as errors, notices and a CSV report. FitToControlPoints pairs
 * points by name, fits them and refuses a poor fit without changing the stores; PlaceAfter then
 * moves the records, so it must come second, since the fit needs the coordinates as read. The
 * ControlFit passed between them also feeds the report and text functions. Stores keep X as
 * easting and Y as northing in thousandths, while the fit works in metres with X as northing.
 */
#include "run/georef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/point_names.h"
#include "geometry/label_pos.h"

namespace sima2mif {

namespace {

// At most this many names in one message.
constexpr size_t kNamesShown = 10;

// Names (CP932) for a message: "T.1、T.2、T.3" and "ほか N 点" past the limit.
std::string NameList(const std::vector<std::string>& names) {
  std::string s;
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
    if (i > 0) s += "、";
    s += Cp932ToUtf8Lossy(names[i]);
  }
  // The count is of the names cut off: 12 names show 10 and then "ほか 2 点".
  if (names.size() > kNamesShown) s += " ほか " + std::to_string(names.size() - kNamesShown) + " 点";
  return s;
}

std::string Metres(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  // No "-0.0000" for what rounds to zero.
  const std::string_view t(buf);
  // With three decimals -0.0004 prints as "-0.000", which holds nothing but '-', '0' and '.', so
  // the sign is skipped; "-0.001" has another digit and keeps it.
  if (t.front() == '-' && t.find_first_not_of("-0.") == std::string_view::npos) return buf + 1;
  return buf;
}

// A given coordinate: three decimals, or up to six where the file gave more.
std::string Given(double v) {
  // For 12.3456, three decimals give 12.346, which is off by 0.0004, so a fourth is tried and
  // matches: "12.3456". The 1e-9 tolerance absorbs binary rounding; a seventh decimal is rounded
  // away.
  int d = 3;
  while (d < 6 && std::abs(std::round(v * std::pow(10, d)) / std::pow(10, d) - v) > 1e-9) ++d;
  return Metres(v, d);
}

// A limit in metres: three decimals, four when the fourth is not 0.
std::string Limit(double v) {
  // At most one zero goes: 0.05 gives "0.0500" and then "0.050", while 0.0125 stays "0.0125".
  std::string s = Metres(v, 4);
  if (s.back() == '0') s.pop_back();
  return s;
}

// The input's points of one control point's name: the distinct places
// (store orientation, thousandths).
struct Found {
  // Empty means no point has the name, one entry is a usable match, and more make the name
  // ambiguous. A point repeated at identical coordinates, even once in each store, counts as one
  // place.
  std::vector<std::pair<int32_t, int32_t>> places;
  void Add(int32_t x, int32_t y) {
    for (const auto& p : places) {
      if (p.first == x && p.second == y) return;
    }
    places.emplace_back(x, y);
  }
};

// The result runs parallel to `controls`: entry i holds the places found for controls[i], and
// stays empty when there are none.
std::vector<Found> MatchNames(const SurveyStores& stores, const SurveyStores::Mark& mark,
                              const std::vector<ControlPoint>& controls) {
  std::map<std::string, size_t> by_key;
  // emplace keeps the first index for a repeated key, so a later control point with that key would
  // look unmatched. ReadControlPoints refuses such duplicates beforehand.
  for (size_t i = 0; i < controls.size(); ++i) by_key.emplace(controls[i].key, i);
  std::vector<Found> found(controls.size());
  const auto visit = [&](std::string_view name, int32_t x, int32_t y) {
    auto it = by_key.find(PointNameKey(name));
    if (it != by_key.end()) found[it->second].Add(x, y);
  };
  const RecordArray<TZTenRec>& ztens = stores.zten.Records();
  // Record numbers start at 1 and the mark holds the count before this run, so mark + 1 is the
  // first new record. Points from earlier runs must not match, as they are not moved either.
  for (int32_t i = mark.ztens + 1; i <= ztens.Count(); ++i) {
    visit(stores.zten.ZTenNameView(ztens.At(i)), ztens.At(i).X, ztens.At(i).Y);
  }
  const RecordArray<TFTenRec>& ftens = stores.ften.Records();
  for (int32_t i = mark.ftens + 1; i <= ftens.Count(); ++i) {
    visit(stores.ften.FTenNameView(ftens.At(i)), ftens.At(i).X, ftens.At(i).Y);
  }
  return found;
}

// Survey axes (X northing, Y easting) in metres from store thousandths.
PlanePoint SurveyMetres(int32_t store_x, int32_t store_y) {
  // The axes swap here: store (5000, 12000) becomes northing 12.0, easting 5.0. PlaceThousandths
  // swaps them back.
  return {store_y / 1000.0, store_x / 1000.0};
}

// Called before any residual exists: `f` holds just the matched rows and the two lists of names
// left out.
[[noreturn]] void Refuse(const ControlFit& f, FitKind kind, FitProblem problem) {
  std::vector<std::string> names;
  for (const ControlFit::Row& r : f.rows) names.push_back(r.name);
  const std::string kind_name = FitKindName(kind);
  std::string m;
  switch (problem) {
    case FitProblem::kTooFew:
      m = kind_name + "には、入力の点と点名が対応する基準点が " +
          std::to_string(FitMinPoints(kind)) + " 点以上必要ですが、" +
          std::to_string(f.rows.size()) + " 点" +
          (names.empty() ? std::string() : " (" + NameList(names) + ") ") + "しかありません";
      // Names left out are listed too, because they often explain why too few points remain.
      if (!f.unmatched.empty()) m += "。入力に同じ点名の点がない基準点: " + NameList(f.unmatched);
      if (!f.ambiguous.empty()) {
        m += "。入力に同じ点名で座標の異なる点が複数ある基準点: " + NameList(f.ambiguous);
      }
      m += "。点名が入力の点名と合っているか確かめてください";
      break;
    case FitProblem::kOnePlace:
      m = "基準点 (" + NameList(names) + ") は入力ですべて同じ位置にあり、" + kind_name +
          "を決められません。離れた位置の基準点を加えてください";
      break;
    case FitProblem::kOneLine:
      m = "基準点 (" + NameList(names) + ") は入力で一直線上に並んでいて、" + kind_name +
          "を決められません。この線から離れた基準点を加えるか、ヘルマート変換を使ってください";
      break;
    case FitProblem::kFlattened:
      // Here the control-point file's coordinates are degenerate, not the input's: one place for
      // Helmert, one line for affine.
      m = std::string("基準点 (") + NameList(names) + ") の座標が" +
          (kind == FitKind::kHelmert ? "すべて同じ位置にあります" : "一直線上に並んでいます") +
          "。基準点ファイルの座標を確かめてください";
      break;
    case FitProblem::kNone:
      // Not reached: the caller tests for kNone before calling.
      break;
  }
  throw ConvError(f.control_path, 0, m);
}

// The points whose residual exceeds the limit, largest first.
[[noreturn]] void RefuseResiduals(const ControlFit& f) {
  // Pointers into f.rows, valid because `f` is const and outlives the sort.
  std::vector<const ControlFit::Row*> over;
  for (const ControlFit::Row& r : f.rows) {
    // A residual equal to the limit passes. FitToControlPoints makes the same strict comparison on
    // the worst row, so this list has at least one entry.
    if (r.distance > f.max_residual) over.push_back(&r);
  }
  // Stable, so equal residuals stay in the control-point file's order.
  std::stable_sort(over.begin(), over.end(), [](const ControlFit::Row* a, const ControlFit::Row* b) {
    return a->distance > b->distance;
  });
  std::string m = std::string(FitKindName(f.fit.kind)) + "の残差が許容値 " +
                  Limit(f.max_residual) + " m を超える基準点があります: ";
  for (size_t i = 0; i < over.size() && i < kNamesShown; ++i) {
    if (i > 0) m += "、";
    m += Cp932ToUtf8Lossy(over[i]->name) + " " + Metres(over[i]->distance, 4) + " m";
  }
  if (over.size() > kNamesShown) m += " ほか " + std::to_string(over.size() - kNamesShown) + " 点";
  m += " (基準点 " + std::to_string(f.rows.size()) + " 点、RMSE " + Metres(f.rmse, 4) +
       " m)。基準点の座標と点名を確かめてください";
  throw ConvError(f.control_path, 0, m);
}

}  // namespace

// Any kind other than kHelmert is named as affine, so a new FitKind needs its own branch here.
const char* FitKindName(FitKind kind) {
  return kind == FitKind::kHelmert ? "ヘルマート変換" : "アフィン変換";
}

// On false, *x and *y are left as they were; PlaceAfter relies on this to quote the input
// coordinates in its error.
bool PlaceThousandths(const PlaneFit& fit, int32_t* x, int32_t* y) {
  const PlanePoint p = fit.Apply(SurveyMetres(*x, *y));
  const long double north = static_cast<long double>(p.x) * 1000;
  const long double east = static_cast<long double>(p.y) * 1000;
  constexpr long double kLimit = 2147483647.0L;
  // Written as a negated "within range" so that NaN, for which every comparison is false, is
  // refused too. The test precedes rounding because the results must fit in int32_t.
  if (!(std::abs(north) <= kLimit && std::abs(east) <= kLimit)) return false;
  *x = RoundHalfAway(east);
  *y = RoundHalfAway(north);
  return true;
}

ControlFit FitToControlPoints(const SurveyStores& stores, const SurveyStores::Mark& mark,
                              const std::vector<ControlPoint>& controls, FitKind kind,
                              double max_residual, const std::string& control_path) {
  ControlFit f;
  f.control_path = control_path;
  f.max_residual = max_residual;
  f.fit.kind = kind;
  const std::vector<Found> found = MatchNames(stores, mark, controls);
  std::vector<PlanePoint> local, given;
  // `stored`, `local`, `given` and f.rows grow together, one entry per usable control point, so
  // one index serves all four below. Skipped control points enter none of them.
  std::vector<std::pair<int32_t, int32_t>> stored;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlPoint& c = controls[i];
    if (found[i].places.empty()) {
      f.unmatched.push_back(c.name);
      continue;
    }
    if (found[i].places.size() > 1) {
      f.ambiguous.push_back(c.name);
      continue;
    }
    ControlFit::Row r;
    r.name = c.name;
    r.line = c.line;
    r.given = {c.x, c.y};
    stored.push_back(found[i].places[0]);
    r.local = SurveyMetres(stored.back().first, stored.back().second);
    local.push_back(r.local);
    given.push_back(r.given);
    f.rows.push_back(std::move(r));
  }
  const FitProblem problem = FitPlane(kind, local, given, &f.fit);
  if (problem != FitProblem::kNone) Refuse(f, kind, problem);
  const std::vector<PlanePoint> residuals = FitResiduals(f.fit, local, given);
  for (size_t i = 0; i < f.rows.size(); ++i) {
    ControlFit::Row& r = f.rows[i];
    r.residual = residuals[i];
    r.distance = std::hypot(r.residual.x, r.residual.y);
    // A strict comparison, so the earliest row wins a tie. `worst` never runs ahead of i, so the
    // distance it is compared with is already computed.
    if (r.distance > f.rows[f.worst].distance) f.worst = i;
    // Works on copies, as the stores are not moved yet. These coordinates are rounded to
    // thousandths while the residuals come from the unrounded fit, so the report's columns may
    // differ in the last digit.
    int32_t x = stored[i].first, y = stored[i].second;
    if (!PlaceThousandths(f.fit, &x, &y)) {
      throw ConvError(control_path, 0, "基準点 " + QuoteField(r.name) + " の変換後の座標が範囲外です");
    }
    r.placed_x = y;  // northing
    r.placed_y = x;  // easting
  }
  f.rmse = RootMeanSquare(residuals);
  // Tested after the RMSE is set, because the refusal message quotes it.
  if (f.rows[f.worst].distance > max_residual) RefuseResiduals(f);
  return f;
}

void PlaceAfter(SurveyStores& stores, const SurveyStores::Mark& mark, const PlaneFit& fit,
                const std::string& control_path) {
  int32_t bad_x = 0, bad_y = 0;
  const bool moved = stores.MoveAfter(mark, [&](int32_t* x, int32_t* y) {
    if (PlaceThousandths(fit, x, y)) return true;
    // Still in store orientation, so the message below prints bad_y as X and bad_x as Y.
    bad_x = *x;
    bad_y = *y;
    return false;
  });
  if (!moved) {
    // ConvertFiles and ReadFiles reach this outside the block that rolls back a refused fit, so
    // the rollback must happen here, or this run's records would stay in the stores.
    stores.Rollback(mark);
    throw ConvError(control_path, 0,
                    "変換すると座標が範囲外 (±2147483.647 m) になる点があります (入力の X=" +
                        Metres(bad_y / 1000.0, 3) + ", Y=" + Metres(bad_x / 1000.0, 3) +
                        ")。基準点の座標を確かめてください");
  }
  // Label positions are computed from what the stores hold, so this must follow the move. Each
  // record is a copy and has to be put back.
  for (int32_t p = mark.fudes + 1; p <= stores.fude.FudeCount(); ++p) {
    TFudeRec rec = stores.fude.Get(p);
    FudeLabelPos(stores, p, &rec.LabelX, &rec.LabelY);
    stores.fude.PutFude(p, rec);
  }
}

namespace {

// Doubles inner quotes: T"1 becomes "T""1". Going byte by byte works for CP932, whose second bytes
// start at 0x40 and so never equal '"' (0x22).
std::string CsvName(std::string_view cp932) {
  std::string s = "\"";
  for (char c : cp932) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

// Thousandths as metres with three decimals, exactly.
std::string Thousandths(int32_t v) {
  // Widened first, since negating the lowest int32_t would overflow. The sign is printed apart
  // from the digits because -5 has a whole part of 0 and must still give "-0.005".
  const int64_t a = v < 0 ? -int64_t{v} : v;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%03lld", v < 0 ? "-" : "", static_cast<long long>(a / 1000),
                static_cast<long long>(a % 1000));
  return buf;
}

// Degrees as 度分秒: "12°34′56.789″", "-0°00′01.500″".
std::string Dms(double degrees) {
  // Rounding once, before splitting, lets carries through: 59.9996 seconds becomes 1′00.000″
  // rather than 60.000″. An angle that rounds to zero loses its sign.
  const long long ms = std::llround(std::abs(degrees) * 3600000.0);  // thousandths of a second
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%lld°%02lld′%02lld.%03lld″", degrees < 0 && ms > 0 ? "-" : "",
                ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return buf;
}

std::string Cp932(const std::string& utf8) {
  bool substituted;
  return Utf8ToCp932Substituting(utf8, &substituted);
}

}  // namespace

// The report gives residuals to the micrometre: the RMSE a reader works
// out again from the rows agrees with the one given, and neither hides
// the tenths of a millimetre that tell a good fit from a fair one.
constexpr int kResidualDigits = 6;

std::string ResidualCsv(const ControlFit& f) {
  std::string t = "点名,既知X,既知Y,変換後X,変換後Y,dX,dY,残差\r\n";
  // `out` collects CP932 bytes and `t` holds UTF-8 until converted. Point names are CP932 already,
  // so they are appended directly and must not pass through Cp932().
  std::string out = Cp932(t);
  for (const ControlFit::Row& r : f.rows) {
    out += CsvName(r.name) + "," + Given(r.given.x) + "," + Given(r.given.y) + "," +
           Thousandths(r.placed_x) + "," + Thousandths(r.placed_y) + "," +
           Metres(r.residual.x, kResidualDigits) + "," + Metres(r.residual.y, kResidualDigits) +
           "," + Metres(r.distance, kResidualDigits) + "\r\n";
  }
  const PlaneFit& p = f.fit;
  t = "\r\n変換," + std::string(FitKindName(p.kind)) + "\r\n";
  if (p.kind == FitKind::kHelmert) {
    // The formula contains commas, so it is quoted to remain one CSV field.
    t += "式,\"X = a*x - b*y + c, Y = b*x + a*y + d (x, y は入力の座標)\"\r\n";
    // Coefficients multiply whole coordinates and need more decimals than the offsets: an error of
    // 5e-13 over 100000 m shifts a point by just 0.00000005 m.
    t += "a," + Metres(p.a1, 12) + "\r\n";
    t += "b," + Metres(p.b1, 12) + "\r\n";
    t += "c," + Metres(p.a0, 4) + "\r\n";
    t += "d," + Metres(p.b0, 4) + "\r\n";
    t += "縮尺," + Metres(p.Scale(), 9) + "\r\n";
    t += "回転角," + Metres(p.RotationDegrees(), 9) + "," + Dms(p.RotationDegrees()) + "\r\n";
  } else {
    t += "式,\"X = a1*x + a2*y + a0, Y = b1*x + b2*y + b0 (x, y は入力の座標)\"\r\n";
    t += "a0," + Metres(p.a0, 4) + "\r\n";
    t += "a1," + Metres(p.a1, 12) + "\r\n";
    t += "a2," + Metres(p.a2, 12) + "\r\n";
    t += "b0," + Metres(p.b0, 4) + "\r\n";
    t += "b1," + Metres(p.b1, 12) + "\r\n";
    t += "b2," + Metres(p.b2, 12) + "\r\n";
  }
  t += "点数," + std::to_string(f.rows.size()) + "\r\n";
  t += "RMSE," + Metres(f.rmse, kResidualDigits) + "\r\n";
  out += Cp932(t);
  // Built in two parts because the label is UTF-8 and the name CP932. Indexing by `worst` needs at
  // least one row, which a completed fit provides.
  out += Cp932("最大残差," + Metres(f.rows[f.worst].distance, kResidualDigits) + ",") +
         CsvName(f.rows[f.worst].name) + "\r\n";
  out += Cp932("許容値," + Limit(f.max_residual) + "\r\n");
  // Writes one row, the label followed by the names, or nothing for an empty list.
  const auto names = [&](const char* label, const std::vector<std::string>& list) {
    if (list.empty()) return;
    out += Cp932(label);
    for (const std::string& n : list) out += "," + CsvName(n);
    out += "\r\n";
  };
  names("入力に同じ点名の点がない基準点", f.unmatched);
  names("入力に同じ点名で座標の異なる点が複数ある基準点", f.ambiguous);
  return out;
}

// UTF-8 text for the user, so the name is converted here, unlike in the CSV.
std::string ControlFitText(const ControlFit& f) {
  return std::string(FitKindName(f.fit.kind)) + " (基準点 " + std::to_string(f.rows.size()) +
         " 点): RMSE " + Metres(f.rmse, 4) + " m、最大残差 " +
         Metres(f.rows[f.worst].distance, 4) + " m (" + Cp932ToUtf8Lossy(f.rows[f.worst].name) +
         ")";
}

// Empty when no control point was left out, which the caller takes as nothing to tell.
std::string LeftOutText(const ControlFit& f) {
  std::string t;
  if (!f.unmatched.empty()) {
    t = "入力に同じ点名の点がない基準点 " + std::to_string(f.unmatched.size()) +
        " 点は変換に使いません: " + NameList(f.unmatched);
  }
  if (!f.ambiguous.empty()) {
    if (!t.empty()) t += "。";
    t += "入力に同じ点名で座標の異なる点が複数ある基準点 " + std::to_string(f.ambiguous.size()) +
         " 点は変換に使いません: " + NameList(f.ambiguous);
  }
  return t.empty() ? t : f.control_path + ": " + t;
}

// One entry per row of the fit, in the same order; control points left out of the fit do not
// appear. The residual's components swap along with the coordinates.
std::vector<MapResidual> MapResiduals(const ControlFit& fit) {
  std::vector<MapResidual> out;
  out.reserve(fit.rows.size());
  for (const ControlFit::Row& row : fit.rows) {
    // The stores' orientation: x easting, y northing.
    out.push_back({row.name, row.placed_y, row.placed_x, row.residual.y, row.residual.x});
  }
  return out;
}

}  // namespace sima2mif
