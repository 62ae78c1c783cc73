// Arbitrary bytes as a ZIP archive given as an input: listed for a batch
// (ListMapDocuments) and read (ReadInputFile) into stores that already
// hold an earlier run's records, with ZIPs inside it opened in memory.
// Whatever the archive holds (encrypted, unknown or corrupt members,
// members larger than they say, nesting), each call must end in a
// readable Japanese message naming the archive or succeed, a failed read
// must leave the stores as they were, and nothing may take more memory
// than the members' limit allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/ui_port.h"
#include "fuzz/fuzz_util.h"
#include "run/input_files.h"

using namespace sima2mif;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchDir() + "/input.zip";
  // Only archives are of interest: make every input begin like one.
  std::string bytes = "PK\x03\x04";
  bytes.append(reinterpret_cast<const char*>(data), size);
  WriteWholeFile(path, bytes);
  NullUi ui;
  try {
    for (const MapDocument& m : ListMapDocuments(Env::Default(), path)) {
      Require(m.name.rfind(path + "/", 0) == 0, "a document not named after its archive");
      Require(m.zone >= 0 && m.zone <= 19, "a zone outside 0..19");
    }
  } catch (const ConvError& e) {
    CheckMessageText(e.message());
    Require(e.path().rfind(path, 0) == 0, "an error not naming the archive: " + e.path());
  }
  SurveyStores stores;
  AddEarlierRun(stores);
  const std::string before = DumpStores(stores);
  try {
    ReadInputFile(Env::Default(), path, stores, ui, nullptr, InputOptions());
    CheckStoreInvariants(stores);
  } catch (const ConvError& e) {
    CheckMessageText(e.message());
    Require(DumpStores(stores) == before, "a failed read changed the stores");
  }
  return 0;
}
