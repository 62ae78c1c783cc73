/*
 * Holds the form as one constant table of rows and answers questions about it, so that a view
 * needs no coordinates of its own. FormControls hands out the table for a view to walk in creation
 * and tab order, while FormRowOf looks up a single row by using the control's enum value as index.
 * That lookup rests on a compile-time check that table and enum agree. Sizes stay at 96 dpi in the
 * table and pass through ScaleForDpi on the way out.
 */
#include "ui/form_layout.h"

#include <algorithm>
#include <iterator>

namespace sima2mif {

namespace {

using K = FormKind;
using C = FormControl;

// Button captions: two characters around an ideographic space (U+3000).
// The rows' order is FormControl's.
constexpr FormRow kRows[] = {
    {C::kLabel1, K::kLabel, "Label1", "入力ファイル", {16, 16, 0, 12}},
    {C::kInName, K::kEdit, "eInName", "", {16, 32, 329, 20}},
    {C::kLabel2, K::kLabel, "Label2", "出力ファイル", {16, 64, 0, 12}},
    {C::kOutName, K::kEdit, "eOutName", "", {16, 80, 329, 20}},
    {C::kButton1, K::kButton, "Button1", "参　照", {296, 8, 49, 25}},
    {C::kButton2, K::kButton, "Button2", "参　照", {296, 56, 49, 25}},
    {C::kButton3, K::kButton, "Button3", "変　換", {360, 8, 57, 33}},
    {C::kButton4, K::kButton, "Button4", "終　了", {360, 64, 57, 33}},
    {C::kLabel3, K::kLabel, "Label3", "筆界テーブル名", {16, 112, 0, 12}},
    {C::kFudeName, K::kEdit, "eFudeName", "", {16, 128, 113, 20}},
    {C::kLabel4, K::kLabel, "Label4", "筆界点テーブル名", {16, 160, 0, 12}},
    {C::kFTenName, K::kEdit, "eFTenName", "", {16, 176, 113, 20}},
    {C::kLabel5, K::kLabel, "Label5", "図根点テーブル名", {16, 208, 0, 12}},
    {C::kZTenName, K::kEdit, "eZTenName", "", {16, 224, 113, 20}},
    {C::kLabel6, K::kLabel, "Label6", "座標系", {16, 256, 0, 12}},
    {C::kCoord, K::kCombo, "cCoord", "", {16, 272, 409, 20}},
    {C::kLabel7, K::kLabel, "Label7", "基準点ファイル", {16, 304, 0, 12}},
    {C::kKijunFile, K::kEdit, "eKijunFile", "", {16, 320, 329, 20}},
    {C::kButton5, K::kButton, "Button5", "参　照", {296, 296, 49, 25}},
    {C::kHelmert, K::kRadio, "rbHelmert", "ヘルマート変換", {16, 348, 137, 17}},
    {C::kAffine, K::kRadio, "rbAffine", "アフィン変換", {168, 348, 137, 17}},
    {C::kArea, K::kCheck, "chkArea", "地積を計算する", {16, 376, 137, 17}},
    {C::kElev, K::kCheck, "chkElev", "標高を書き込む", {168, 376, 137, 17}},
    {C::kOutside, K::kCheck, "chkOutside", "地区外・別図の筆も含める", {16, 396, 289, 17}},
    {C::kLabel8, K::kLabel, "Label8", "出力形式", {16, 424, 0, 12}},
    {C::kFmtMif, K::kCheck, "chkFmtMif", "MIF/MID", {16, 440, 130, 17}},
    {C::kFmtTab, K::kCheck, "chkFmtTab", "MapInfo TAB", {152, 440, 130, 17}},
    {C::kFmtGpkg, K::kCheck, "chkFmtGpkg", "GeoPackage", {288, 440, 130, 17}},
    {C::kFmtShp, K::kCheck, "chkFmtShp", "シェープファイル", {16, 460, 130, 17}},
    {C::kFmtDxf, K::kCheck, "chkFmtDxf", "DXF", {152, 460, 130, 17}},
    {C::kFmtSima, K::kCheck, "chkFmtSima", "SIMA", {288, 460, 130, 17}},
    {C::kRead, K::kProgress, "pRead", "", {16, 367, 409, 5}},
};

constexpr bool RowsInEnumOrder() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<size_t>(kRows[i].control) != i) return false;
  }
  return true;
}
// Both halves are needed: the order check alone would still pass if rows were missing at the end.
// The count is taken from kRead, so kRead must stay the last enumerator.
static_assert(std::size(kRows) == kFormControlCount && RowsInEnumOrder(),
              "kRows lists every control once, in FormControl's order");

}  // namespace

std::span<const FormRow> FormControls() { return kRows; }

const FormRow& FormRowOf(FormControl control) { return kRows[static_cast<size_t>(control)]; }

// The progress bar is left out because it has to show the run. TsmainF::SetRunning also tests
// isEnabled, so it later re-enables only what it disabled itself.
bool LockedWhileRunning(const FormRow& row) {
  return row.kind != K::kLabel && row.kind != K::kProgress && row.control != C::kButton4;
}

int FormClientWidth(int dpi) {
  int right = 0;
  for (const FormRow& row : kRows) {
    // Position and width are rounded separately, as a view places them. At 144 dpi cCoord gives 24
    // + 614 = 638, and the margin of 24 makes 662. Labels have width 0 and count only with their
    // left edge.
    const FormBox box = ScaleForDpi(row.box, dpi);
    right = std::max(right, box.x + box.width);
  }
  return right + ScaleForDpi(kFormLeftMargin, dpi);
}

int ScaleForDpi(int pixels, int dpi) {
  // The product is formed in 64 bits so that it cannot overflow int before the division.
  const long long scaled = static_cast<long long>(pixels) * dpi;
  // Half away from zero, as MulDiv(pixels, dpi, 96).
  return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : (scaled - 48) / 96);
}

FormBox ScaleForDpi(const FormBox& box, int dpi) {
  return {ScaleForDpi(box.x, dpi), ScaleForDpi(box.y, dpi), ScaleForDpi(box.width, dpi),
          ScaleForDpi(box.height, dpi)};
}

}  // namespace sima2mif
