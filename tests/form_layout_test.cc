// The form's layout table, which the Qt and the Win32 window both build
// from: its rows, and their scaling to other display resolutions.
#include "ui/form_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sima2mif {
namespace {

TEST(FormLayout, RowsAreTheFormsControlsInTabOrder) {
  std::string order;
  std::set<std::string> names;
  for (const FormRow& row : FormControls()) {
    EXPECT_EQ(&FormRowOf(row.control), &row);
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    if (row.kind != FormKind::kLabel && row.kind != FormKind::kProgress) {
      order += std::string(order.empty() ? "" : " ") + row.name;
    }
    // Every box inside the client area.
    EXPECT_GE(row.box.x, kFormLeftMargin) << row.name;
    EXPECT_LE(row.box.y + row.box.height, kFormClientHeight) << row.name;
  }
  EXPECT_EQ(order,
            "eInName eOutName Button1 Button2 Button3 Button4 eFudeName eFTenName eZTenName "
            "cCoord eKijunFile Button5 rbHelmert rbAffine chkArea chkElev chkOutside chkFmtMif chkFmtTab "
            "chkFmtGpkg chkFmtShp chkFmtDxf chkFmtSima");
  // Each label just before the box it names (screen readers name a box
  // after the label before it).
  EXPECT_EQ(static_cast<int>(FormControl::kInName), static_cast<int>(FormControl::kLabel1) + 1);
  EXPECT_EQ(static_cast<int>(FormControl::kCoord), static_cast<int>(FormControl::kLabel6) + 1);
  EXPECT_EQ(static_cast<int>(FormControl::kKijunFile), static_cast<int>(FormControl::kLabel7) + 1);
  // The rightmost edge of any control (cCoord's) is x = 425 at 96 dpi.
  EXPECT_EQ(FormClientWidth(96), 425 + kFormLeftMargin);
  // The client area ends as far right of cCoord, the rightmost box, as
  // cCoord starts right of its left edge, at every resolution (each of
  // cCoord's numbers rounded on its own: at 110 dpi 18 + 469 + 18).
  const struct {
    int dpi, width;
  } widths[] = {{96, 441}, {110, 505}, {120, 551}, {144, 662}, {192, 882}};
  for (const auto& w : widths) {
    const FormBox coord = ScaleForDpi(FormRowOf(FormControl::kCoord).box, w.dpi);
    EXPECT_EQ(FormClientWidth(w.dpi), w.width) << w.dpi;
    EXPECT_EQ(w.width - (coord.x + coord.width), coord.x) << w.dpi;
  }
  EXPECT_EQ(FormRowOf(FormControl::kCoord).box.width, 409);
}

TEST(FormLayout, LengthsScaleWithTheResolutionRoundedToTheNearest) {
  const struct {
    int pixels, dpi, want;
  } cases[] = {
      {16, 96, 16},   {409, 96, 409}, {12, 144, 18},  {16, 144, 24},  {329, 144, 494},
      {25, 144, 38},  {33, 144, 50},  {5, 144, 8},    {424, 144, 636}, {328, 144, 492},
      {12, 120, 15},  {17, 120, 21},  {409, 192, 818}, {0, 144, 0},   {-3, 144, -5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleForDpi(c.pixels, c.dpi), c.want) << c.pixels << " at " << c.dpi;
  }
  const FormBox box = ScaleForDpi(FormRowOf(FormControl::kButton3).box, 144);
  EXPECT_EQ(box.x, 540);
  EXPECT_EQ(box.y, 12);
  EXPECT_EQ(box.width, 86);  // 85.5
  EXPECT_EQ(box.height, 50);  // 49.5
  // At 96 dpi every row stays where it is.
  for (const FormRow& row : FormControls()) {
    const FormBox same = ScaleForDpi(row.box, 96);
    EXPECT_TRUE(same.x == row.box.x && same.y == row.box.y && same.width == row.box.width &&
                same.height == row.box.height)
        << row.name;
  }
}

}  // namespace
}  // namespace sima2mif
