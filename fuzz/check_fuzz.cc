// Arbitrary bytes as a SIMA file read under the check pass. Every finding
// must name a line of the file (or none), carry a readable Japanese
// message, and a parcel finding must name a parcel of the file; the report
// and the area list must be CP932 text with CR LF line ends; and the
// report must be the same, byte for byte, when the check pass takes none
// of its shortcuts (CheckShortcuts).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/checker.h"
#include "core/errors.h"
#include "core/text_lines.h"
#include "core/ui_port.h"
#include "fuzz/fuzz_util.h"
#include "sima/sima_reader.h"

using namespace sima2mif;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  NullUi ui;
  SurveyStores stores;
  Checker checker(stores, "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0");
  checker.BeginFile("fuzz.sim");
  try {
    ReadSimaText(text, "fuzz.sim", stores, ui, &checker);
  } catch (const ConvError&) {
    return 0;  // the reader's own fuzz target looks at failed reads
  }
  const long lines = static_cast<long>(SplitLines(text).size());
  int32_t warnings = 0;
  for (const Finding& f : checker.SortedFindings()) {
    Require(f.line >= 0 && f.line <= lines && f.line2 >= 0 && f.line2 <= lines,
            "a finding names line " + std::to_string(f.line) + "/" + std::to_string(f.line2));
    CheckMessageText(f.message);
    if (f.place == FindingPlace::kParcel) {
      Require(f.fude_index >= 1 && f.fude_index <= stores.fude.FudeCount(),
              "a finding names parcel " + std::to_string(f.fude_index));
    }
    if (f.kind == FindingKind::kWarning) ++warnings;
  }
  Require(warnings <= checker.Warnings(), "more warnings listed than counted");
  // One row a finding (a name holds no CR, which ends its line).
  const auto rows = [](const std::string& csv) {
    size_t n = 0;
    for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++n;
    return n;
  };
  const std::string report = FindingsCsv(checker.SortedFindings());
  Require(rows(report) == checker.SortedFindings().size() + 1, "the report has a row too many or few");
  const std::string areas = AreasCsv(stores, checker);
  Require(rows(areas) == static_cast<size_t>(stores.fude.FudeCount()) + 1,
          "the area list does not have one row a parcel");

  SurveyStores exact_stores;
  Checker exact(exact_stores, "8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0");
  exact.SetShortcuts(CheckShortcuts::None());
  exact.BeginFile("fuzz.sim");
  ReadSimaText(text, "fuzz.sim", exact_stores, ui, &exact);
  Require(FindingsCsv(exact.SortedFindings()) == report,
          "the report differs without the check pass's shortcuts");
  return 0;
}
