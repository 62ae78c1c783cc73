/*
 * Finds the smallest upright rectangle around the set's stored coordinates by widening four
 * integer bounds one point at a time, then turns thousandths of a metre into metres.
 */
#include "core/table_set.h"

#include <algorithm>
#include <cstdint>

namespace sima2mif {

bool SetExtent(const TableSet& set, double* min_x, double* min_y, double* max_x, double* max_y) {
  // Inverted on purpose: the first point replaces all four bounds, and x0 > x1 afterwards means
  // that no point was added.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  auto add = [&](int32_t x, int32_t y) {
    x0 = std::min<int64_t>(x0, x);
    y0 = std::min<int64_t>(y0, y);
    x1 = std::max<int64_t>(x1, x);
    y1 = std::max<int64_t>(y1, y);
  };
  const SurveyStores& s = set.stores;
  for (int32_t i = 1; i <= s.ften.FTenCount(); ++i) add(s.ften.Records().At(i).X, s.ften.Records().At(i).Y);
  for (int32_t i = 1; i <= s.zten.ZTenCount(); ++i) add(s.zten.Records().At(i).X, s.zten.Records().At(i).Y);
  for (int32_t i = 1; i <= s.fude_vtx.Count(); ++i) add(s.fude_vtx.Get(i).X, s.fude_vtx.Get(i).Y);
  for (int32_t i = 1; i <= s.fude.FudeCount(); ++i) {
    add(s.fude.Records().At(i).LabelX, s.fude.Records().At(i).LabelY);
  }
  for (const TableLayout& t : set.tables) {
    // Sheet corners count only if the set has a sheets table.
    if (t.kind != TableKind::kSheets) continue;
    for (int32_t i = 1; i <= s.sheet.SheetCount(); ++i) {
      for (int c = 0; c < 4; ++c) add(s.sheet.Get(i).X[c], s.sheet.Get(i).Y[c]);
    }
  }
  // The outputs stay untouched here, so a caller keeps its own defaults.
  if (x0 > x1) return false;
  *min_x = static_cast<double>(x0) / 1000.0;
  *min_y = static_cast<double>(y0) / 1000.0;
  *max_x = static_cast<double>(x1) / 1000.0;
  *max_y = static_cast<double>(y1) / 1000.0;
  return true;
}

}  // namespace sima2mif
