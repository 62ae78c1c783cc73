// The main window's form as data, shared by every view (Qt, Win32): its
// title, font, client area and place on the screen, and each control's
// kind, name, caption and box, at 96 dots per inch. No toolkit here.
//
// The rows of FormControls() are in creation and tab order: a view
// creates them in that order (Tab follows it; each label comes just
// before the box it names, so that screen readers name the box after it),
// and a new control is one new row where it belongs. A view at another
// resolution scales every number with ScaleForDpi.
//
//   Label1 入力ファイル 16,16      eInName 16,32 329x20     Button1 296,8 49x25
//   Label2 出力ファイル 16,64      eOutName 16,80 329x20    Button2 296,56 49x25
//   Button3 変換 360,8 57x33       Button4 終了 360,64 57x33
//   Label3..Label5 at 16,112/160/208; eFudeName, eFTenName, eZTenName
//   16,128/176/224 113x20; Label6 座標系 16,256; cCoord 16,272 409x20
//   Label7 基準点ファイル 16,304   eKijunFile 16,320 329x20   Button5 296,296 49x25
//   rbHelmert ヘルマート変換 16,348 137x17   rbAffine アフィン変換 168,348 137x17
//   chkArea 16,376 137x17   chkElev 168,376 137x17
//   chkOutside 地区外・別図の筆も含める 16,396 289x17
//   Label8 出力形式 16,424; the formats' check boxes 130x17, three a row:
//   chkFmtMif MIF/MID 16,440  chkFmtTab MapInfo TAB 152,440
//   chkFmtGpkg GeoPackage 288,440  chkFmtShp シェープファイル 16,460
//   chkFmtDxf DXF 152,460  chkFmtSima SIMA 288,460
//   pRead 16,367 409x5 (a thin bar between the fit's choice and the check
//   boxes, shown only while converting)
#ifndef SIMA2MIF_UI_FORM_LAYOUT_H_
#define SIMA2MIF_UI_FORM_LAYOUT_H_

#include <cstddef>
#include <span>

namespace sima2mif {

// What a row of the form is.
enum class FormKind {
  kLabel,     // static text, as wide as its caption; takes no focus
  kEdit,      // a one-line edit box (a Field)
  kButton,    // a push button, no default button
  kCombo,     // the editable combo box cCoord
  kCheck,     // a check box (an Option)
  kRadio,     // a radio button; the radio rows that follow one another are
              // one group, of which one is checked
  kProgress,  // the progress bar, hidden until a conversion runs
};

// Every control of the form, one per row of FormControls().
enum class FormControl {
  kLabel1, kInName, kLabel2, kOutName,
  kButton1, kButton2, kButton3, kButton4,
  kLabel3, kFudeName, kLabel4, kFTenName, kLabel5, kZTenName,
  kLabel6, kCoord, kLabel7, kKijunFile, kButton5, kHelmert, kAffine,
  kArea, kElev, kOutside, kLabel8, kFmtMif, kFmtTab, kFmtGpkg, kFmtShp, kFmtDxf, kFmtSima, kRead,
};
inline constexpr std::size_t kFormControlCount = static_cast<std::size_t>(FormControl::kRead) + 1;

// A box in client coordinates at 96 dpi: left, top, width, height.
struct FormBox {
  int x = 0;
  int y = 0;
  int width = 0;   // 0 for a label: as wide as its caption in the form's font
  int height = 0;
};

struct FormRow {
  FormControl control;
  FormKind kind;
  const char* name;  // the control's name (Qt's object name; the tests use it)
  const char* text;  // its caption, UTF-8; empty for boxes
  FormBox box;
};

// The window's title, its font (family and pixel height at 96 dpi), the
// place of its outer top-left corner on the screen and the height of its
// client area, at 96 dpi (its width: FormClientWidth).
inline constexpr const char* kFormTitle = "SIMAからMIFへ変換";
inline constexpr const char* kFormFontFamily = "ＭＳ Ｐゴシック";
inline constexpr int kFormFontPixels = 12;
inline constexpr int kFormLeft = 196;
inline constexpr int kFormTop = 109;
inline constexpr int kFormClientHeight = 484;
// The left margin of the form: where its first column starts.
inline constexpr int kFormLeftMargin = 16;

// The form's rows in creation and tab order.
std::span<const FormRow> FormControls();
// The row of `control`.
const FormRow& FormRowOf(FormControl control);

// True for the controls a conversion's settings come from: every box and
// button but 終了 (Button4), which stays usable. A view disables them while
// a conversion runs (what was disabled before stays so), so that nothing
// the run uses changes under it.
bool LockedWhileRunning(const FormRow& row);

// The width of the client area at `dpi`: the rightmost edge of any
// control there and a right margin as wide as the left one there, so that
// both margins are equal at every resolution (441 at 96 dpi, 662 at 144).
int FormClientWidth(int dpi);

// A length at 96 dpi as many pixels at `dpi`, rounded to the nearest
// (as MulDiv does); at 96 unchanged.
int ScaleForDpi(int pixels, int dpi);
FormBox ScaleForDpi(const FormBox& box, int dpi);

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_FORM_LAYOUT_H_
