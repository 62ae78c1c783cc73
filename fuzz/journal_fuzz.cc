// Arbitrary bytes as the journal (or the undo journal) that an interrupted
// run left in an output folder, beside a table, a temporary and a backup
// that a journal may name. Opening an output set there must repair the
// folder or throw ConvError with a readable message; it never changes a
// file outside the folder, and after a repair no name of the set's own
// (.sima2mif...) is left in the folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "fuzz/fuzz_util.h"
#include "mif/output_set.h"

using namespace sima2mif;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const std::string root = ScratchDir() + "/journal";
  const std::string dir = root + "/out/";
  const std::string outside = root + "/outside.MIF";
  fs::remove_all(root);
  fs::create_directories(dir);
  WriteWholeFile(outside, "outside");
  WriteWholeFile(dir + "a.MIF", "old");
  WriteWholeFile(dir + ".sima2mif-aaaaaa", "new");
  fs::create_hard_link(dir + "a.MIF", dir + ".sima2mif-aaaaaa.bak");

  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool undo = !bytes.empty() && (bytes[0] & 1);
  if (!bytes.empty()) bytes.remove_prefix(1);
  WriteWholeFile(dir + (undo ? OutputSet::kUndoName : OutputSet::kJournalName), bytes);

  bool repaired = true;
  try {
    OutputSet set(Env::Default(), dir, [](const std::string& text) { CheckMessageText(text); });
  } catch (const ConvError& e) {
    CheckMessageText(e.what());
    repaired = false;
  }
  Require(ReadWholeFile(outside) == "outside", "a file outside the folder changed");
  Require(fs::is_directory(dir), "the folder is gone");
  if (repaired) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      Require(entry.path().filename().string().rfind(".sima2mif", 0) != 0,
              "left after a repair: " + entry.path().filename().string());
    }
  }
  return 0;
}
