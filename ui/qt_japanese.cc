/*
 * Installs the first Japanese catalogue that loads, trying Qt's own folder before the program's.
 */
#include "ui/qt_japanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sima2mif {

bool InstallQtJapanese(QCoreApplication& app) {
  // Parented to `app`, which keeps it alive after return; installTranslator takes no ownership.
  auto* translator = new QTranslator(&app);
  const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                             QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
  for (const QString& folder : folders) {
    if (translator->load(QStringLiteral("qtbase_ja"), folder)) {
      return QCoreApplication::installTranslator(translator);
    }
  }
  delete translator;
  return false;
}

}  // namespace sima2mif
