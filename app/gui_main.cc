// sima2mif.exe: the window on Windows, a GUI-subsystem program (no console
// window when started from Explorer). A file dropped on the program's icon
// arrives as its argument and goes into 入力ファイル, as with
// "sima2mif --window FILE" on Linux. The command line is sima2mif.com.
#include <string>
#include <vector>

#include "ogr/gdal_setup.h"
#include "platform/env.h"
#include "platform/win32/console.h"
#include "ui/win32/window_main_win32.h"

int main() {
  sima2mif::SetUpProjData(sima2mif::Env::Default(), sima2mif::Env::Default()->ExecutablePath());
  std::vector<std::string> args = sima2mif::win32::CommandLineArguments();
  // "--window FILE" and "--window=FILE" as on Linux.
  if (!args.empty() && args[0] == "--window") args.erase(args.begin());
  if (!args.empty() && args[0].rfind("--window=", 0) == 0) args[0].erase(0, 9);
  if (!args.empty() && args[0].rfind("--", 0) == 0) {
    // Options belong to the command line, which has no place in a window
    // program: a message box says where it is.
    sima2mif::win32::ShowStartError(
        "sima2mif.exe はウィンドウのプログラムです。オプション " + args[0] +
        " は使えません。\nコマンドラインで変換するには sima2mif.com を使ってください "
        "(コマンドプロンプトで sima2mif --help)。");
    return 2;
  }
  // Several files dropped on the icon: the first, as a drop on the
  // 入力ファイル box takes it.
  return sima2mif::win32::RunWin32Window(sima2mif::Env::Default(),
                                         args.empty() ? std::string() : args[0]);
}
