/*
 * Builds a QFont from the form layout's family and pixel size, with fallback families.
 */
#include "ui/window_font.h"

#include <QStringList>

#include "ui/form_layout.h"

namespace sima2mif {

QFont WindowFont() {
  const QString ms = QString::fromUtf8(kFormFontFamily);
  const QString ipa = QStringLiteral("IPAPGothic");
  // Qt's substitution table is process-wide, so this check keeps repeated calls from adding
  // duplicates.
  if (!QFont::substitutes(ms).contains(ipa)) QFont::insertSubstitution(ms, ipa);
  QFont font;
  font.setFamilies({ms, ipa, QStringLiteral("IPA Pゴシック")});
  font.setPixelSize(kFormFontPixels);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace sima2mif
