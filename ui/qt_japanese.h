// Qt's own texts (file dialogs, standard buttons, edit boxes' context
// menus) in Japanese, like the rest of the window, whatever the locale.
#ifndef SIMA2MIF_UI_QT_JAPANESE_H_
#define SIMA2MIF_UI_QT_JAPANESE_H_

class QCoreApplication;

namespace sima2mif {

// Installs Qt's Japanese translation (qtbase_ja.qm, from Qt's translation
// folder or a "translations" folder beside the executable) into `app`.
// Returns false when it is not found; Qt's texts then stay English.
bool InstallQtJapanese(QCoreApplication& app);

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_QT_JAPANESE_H_
