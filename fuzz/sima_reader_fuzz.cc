// Arbitrary bytes as a SIMA file. Each input is read twice into fresh
// stores that already hold an earlier run's records: once from memory
// (ReadSimaText) and once from a file (ReadSima). Both reads must agree;
// a failed read must name a line of the file in a readable Japanese
// message and leave the stores exactly as they were; a successful one must
// leave stores whose parcels and labels are consistent, and WriteMif must
// write them as tables that read back to exactly what the stores hold.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/text_lines.h"
#include "core/ui_port.h"
#include "fuzz/fuzz_util.h"
#include "mif/mif_templates.h"
#include "mif/mif_writer.h"
#include "sima/sima_reader.h"

using namespace sima2mif;

namespace {

struct Outcome {
  bool ok = false;
  long line = 0;
  std::string message;
  std::string dump;
};

template <typename ReadFn>
Outcome ReadOnce(std::string_view text, ReadFn read, bool write) {
  NullUi ui;
  SurveyStores stores;
  AddEarlierRun(stores);
  const std::string before = DumpStores(stores);
  Outcome out;
  try {
    read(stores, ui);
    out.ok = true;
    CheckStoreInvariants(stores);
    if (write) {
      // No template files beside this made-up executable: built-in headers.
      const std::string out_dir = ScratchDir() + "/out/";
      WriteMif(Env::Default(), stores, out_dir + "x.mif", "調査後", "筆界点", "図根点",
               LoadMifTemplates(Env::Default(), ScratchDir() + "/bin/sima2mif"),
               [] { return std::string("8, 152, 7"); });
      CheckTables(stores, out_dir);
    }
  } catch (const ConvError& e) {
    out.line = e.line();
    out.message = e.message();
    CheckMessageText(e.message());
    // A file without any record is refused as a whole (line 0); every
    // other error names a line of the file.
    const bool no_record = e.line() == 0 && e.message().rfind("SIMA ファイルではありません", 0) == 0;
    Require(no_record || (e.line() >= 1 && e.line() <= static_cast<long>(SplitLines(text).size())),
            "error line " + std::to_string(e.line()) + " is not a line of the file");
    Require(DumpStores(stores) == before, "a failed read changed the stores");
  }
  out.dump = DumpStores(stores);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  static const bool made = [] {
    std::filesystem::create_directories(ScratchDir() + "/out");
    return true;
  }();
  (void)made;
  Outcome mem = ReadOnce(
      text,
      [&](SurveyStores& stores, UiPort& ui) {
        Require(ReadSimaText(text, "fuzz.sim", stores, ui), "ReadSimaText returned false");
      },
      true);

  const std::string path = ScratchDir() + "/input.sim";
  WriteWholeFile(path, text);
  Outcome file = ReadOnce(text, [&](SurveyStores& stores, UiPort& ui) {
    int err = 0;
    Require(ReadSima(Env::Default(), path, stores, ui, &err), "ReadSima could not open its file");
  }, false);

  Require(mem.ok == file.ok, "memory and file reads disagree on success");
  Require(mem.line == file.line && mem.message == file.message,
          "memory and file reads disagree on the error: " + mem.message + " / " + file.message);
  Require(mem.dump == file.dump, "memory and file reads disagree on the stores");
  return 0;
}
