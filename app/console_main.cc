// sima2mif.com: the command line on Windows, a console-subsystem program.
// cmd.exe and PowerShell run it before sima2mif.exe (the window) when the
// user types "sima2mif ...", and wait for its exit status. Arguments come
// from the UTF-16 command line; messages reach a console as UTF-16 and a
// redirection as UTF-8 bytes.
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "ogr/gdal_setup.h"
#include "platform/env.h"
#include "platform/win32/console.h"

int main() {
  sima2mif::SetUpProjData(sima2mif::Env::Default(), sima2mif::Env::Default()->ExecutablePath());
  using sima2mif::win32::ConsoleBuf;
  using sima2mif::win32::StdStream;
  ConsoleBuf out_buf(StdStream::kOutput);
  ConsoleBuf err_buf(StdStream::kError);
  std::ostream out(&out_buf);
  std::ostream err(&err_buf);
  std::vector<std::string> args = sima2mif::win32::CommandLineArguments();
  int status;
  if (args.empty()) {
    sima2mif::PrintUsage(err);
    status = 2;
  } else {
    status = sima2mif::RunCli(args, out, err);
  }
  out.flush();
  err.flush();
  return status;
}
