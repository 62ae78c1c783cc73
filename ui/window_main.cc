#include "ui/window_main.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "core/companion.h"
#include "core/conversion.h"
#include "core/stores.h"
#include "core/ui_port.h"
#include "ui/main_window.h"
#include "ui/message_sink.h"
#include "ui/window_font.h"

namespace sima2mif {

int RunWindow(int argc, char** argv, const std::string& input_file) {
  // Without a display Qt would abort; say what to do instead.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    std::fputs("sima2mif: ウィンドウを開く画面がありません (DISPLAY が設定されていません)。\n"
               "コマンドラインで変換するには引数を付けて起動してください: sima2mif --help\n",
               stderr);
    return 2;
  }
  QApplication app(argc, argv);
  app.setFont(WindowFont());  // message boxes and dialogs too

  // The stores live as long as the program; until the window exists their
  // messages go nowhere (nothing is stored before it anyway).
  NullUi no_ui;
  SurveyStores stores(no_ui);
  const std::string exe = ExecutablePath();
  const std::string settings =
      SettingsPath(exe, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (settings != CompanionPath(exe, ".ini")) {
    // The user's config folder may not exist yet; when it cannot be made,
    // writing the settings fails later with a message naming the file.
    int err = 0;
    CreateParentDirectories(settings, &err);
  }
  BoxMessageSink boxes;
  TsmainF smainF(stores, WindowFiles{exe, settings, FindCompanion(exe, ".PRJ")},
                 &RunConversion, &boxes);
  stores.fude_vtx.SetUi(smainF);
  if (!input_file.empty()) smainF.SetInputFile(input_file);
  smainF.show();
  return app.exec();
}

}  // namespace sima2mif
