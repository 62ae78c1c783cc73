// The window's font: "ＭＳ Ｐゴシック" 12 px as on Windows, with the
// metric-compatible IPAPGothic standing in where it is not installed.
#ifndef SIMA2MIF_UI_WINDOW_FONT_H_
#define SIMA2MIF_UI_WINDOW_FONT_H_

#include <QFont>

namespace sima2mif {

QFont WindowFont();

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_WINDOW_FONT_H_
