// Arbitrary bytes as a map XML document, read into stores that already
// hold an earlier run's records. A failed read must give a readable
// Japanese message naming a line of the document (or none) and leave the
// stores exactly as they were; a successful one must leave consistent
// stores (boxes, labels, holes right after their outer rings) and tell the
// observer every parcel and vertex it added, with lines of the document.
// The document is read twice, parsed whole and in small pieces: both
// reads must fail with the same error, or leave the same stores and tell
// the observer the same things.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/read_observer.h"
#include "core/ui_port.h"
#include "fuzz/fuzz_util.h"
#include "mapxml/map_xml.h"

using namespace sima2mif;

namespace {

// Checks what the reader tells against the stores and the document.
class Watcher : public ReadObserver {
 public:
  Watcher(int64_t lines, const SurveyStores& stores) : lines_(lines), stores_(stores) {}
  void OnFinding(FindingKey, Finding f) override {
    CheckMessageText(f.message);
    Line(f.line, true);
  }
  void OnFinalPoint(bool boundary, int32_t index, int64_t line, int32_t, bool) override {
    Require(index >= 1 && index <= (boundary ? stores_.ften.FTenCount() : stores_.zten.ZTenCount()),
            "a point told that the stores do not hold");
    Line(line, false);
  }
  void OnParcel(int32_t parcel, int64_t line, bool closed) override {
    Require(closed && parcel == stores_.fude.FudeCount(), "a parcel told out of order");
    ++parcels;
    Line(line, false);
  }
  void OnVertex(int32_t parcel, int32_t vertex, int64_t line, int32_t) override {
    Require(parcel == stores_.fude.FudeCount() && vertex == stores_.fude_vtx.Count(),
            "a vertex told that is not the newest");
    Line(line, false);
  }
  int32_t parcels = 0;

 private:
  void Line(int64_t line, bool may_be_zero) {
    Require((may_be_zero && line == 0) || (line >= 1 && line <= lines_),
            "line " + std::to_string(line) + " is not a line of the document");
  }
  int64_t lines_;
  const SurveyStores& stores_;
};

}  // namespace

namespace {

// One read of the document: what it left, or its error.
struct Outcome {
  std::string error;  // what(), empty when the read succeeded
  std::string stores;
  std::string told;
};

Outcome ReadOnce(std::string text, int64_t lines, size_t piece_bytes) {
  NullUi ui;
  SurveyStores stores;
  AddEarlierRun(stores);
  const std::string before = DumpStores(stores);
  const int32_t parcels_before = stores.fude.FudeCount();
  Watcher watcher(lines, stores);
  ReadLog log(&watcher);
  Outcome out;
  try {
    MapXmlOptions options;
    options.include_outside = text.size() % 2 == 1;
    options.piece_bytes = piece_bytes;
    const MapXmlInfo info = ReadMapXml(text, "fuzz.xml", stores, ui, options, &log);
    CheckStoreInvariants(stores);
    Require(info.zone >= 0 && info.zone <= 19, "a zone outside 0..19");
    Require(stores.fude.FudeCount() - parcels_before == info.parcels && watcher.parcels == info.parcels,
            "parcels counted, told and stored differ");
  } catch (const ConvError& e) {
    CheckMessageText(e.message());
    Require(e.line() >= 0 && e.line() <= lines, "error line " + std::to_string(e.line()) +
                                                    " is not a line of the document");
    Require(DumpStores(stores) == before, "a failed read changed the stores");
    out.error = e.what();
  }
  out.stores = DumpStores(stores);
  out.told = log.Text();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int64_t lines = 1;
  for (char c : text) lines += c == '\n';
  const Outcome whole = ReadOnce(text, lines, 0);
  // Pieces of a few dozen bytes: most elements are cut, and grow.
  const Outcome pieces = ReadOnce(text, lines, 16 + size % 61);
  Require(whole.error == pieces.error, "the pieces' error differs: " + pieces.error + " / whole: " + whole.error);
  if (whole.error.empty()) {
    Require(whole.stores == pieces.stores, "the pieces' stores differ from the whole document's");
    Require(whole.told == pieces.told, "the pieces told other than the whole document: " + pieces.told);
  }
  return 0;
}
