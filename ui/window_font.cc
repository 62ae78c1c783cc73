#include "ui/window_font.h"

#include <QStringList>

namespace sima2mif {

QFont WindowFont() {
  const QString ms = QStringLiteral("ＭＳ Ｐゴシック");
  const QString ipa = QStringLiteral("IPAPGothic");
  if (!QFont::substitutes(ms).contains(ipa)) QFont::insertSubstitution(ms, ipa);
  QFont font;
  font.setFamilies({ms, ipa, QStringLiteral("IPA Pゴシック")});
  font.setPixelSize(12);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace sima2mif
