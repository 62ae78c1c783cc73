#include "ui/window_main.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "core/stores.h"
#include "platform/env.h"
#include "ui/program_files.h"
#include "run/conversion.h"
#include "ui/main_window.h"
#include "ui/message_sink.h"
#include "ui/qt_japanese.h"
#include "ui/window_font.h"

namespace sima2mif {

int RunWindow(Env* env, int argc, char** argv, const std::string& input_file) {
  // Without a display Qt would abort; say what to do instead.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    std::fputs("sima2mif: ウィンドウを開く画面がありません (DISPLAY が設定されていません)。\n"
               "コマンドラインで変換するには引数を付けて起動してください: sima2mif --help\n",
               stderr);
    return 2;
  }
  // An interrupt (SIGTERM to the window too) removes unfinished output.
  InstallInterruptCleanup();
  QApplication app(argc, argv);
  app.setFont(WindowFont());  // message boxes and dialogs too
  InstallQtJapanese(app);     // without the translations Qt's texts stay English

  // The stores live as long as the program.
  SurveyStores stores;
  BoxMessageSink boxes;
  TsmainF smainF(stores, env, ProgramWindowFiles(env), &ConvertOne, &boxes);
  if (!input_file.empty()) {
    // Made absolute, so that the settings file keeps a path that means the
    // same from anywhere.
    const QString path = QFile::decodeName(QByteArray::fromStdString(input_file));
    smainF.Logic().SetInputFile(QFileInfo(path).absoluteFilePath().toStdString());
  }
  smainF.show();
  return app.exec();
}

}  // namespace sima2mif
