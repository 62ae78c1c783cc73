// Helpers shared by the fuzz targets. A broken invariant aborts with a
// message, which libFuzzer reports as a crash and saves the input.
#ifndef SIMA2MIF_FUZZ_FUZZ_UTIL_H_
#define SIMA2MIF_FUZZ_FUZZ_UTIL_H_

#include <string>
#include <string_view>

#include "core/stores.h"
#include "fuzz/read_compare.h"

namespace sima2mif {

// Aborts with `what` when `ok` is false.
void Require(bool ok, const std::string& what);

// An earlier run's records, which every later run must keep untouched
// (put in directly: a reader run per input costs enough).
void AddEarlierRun(SurveyStores& stores);

// Aborts unless every parcel's vertices lie inside its box, the box is
// their exact hull, every name is within its limit and every label point
// lies in its parcel's box on the box's middle line.
void CheckStoreInvariants(SurveyStores& stores);

// Aborts unless `message` is valid UTF-8 without control characters, so
// that an error box or a terminal shows it whole.
void CheckMessageText(const std::string& message);

// Aborts unless the six files of the tables named 筆界点, 図根点 and 調査後
// in `dir` (ending in "/") hold exactly what `stores` holds: one object and
// one row per record in store order, names read back intact from the
// quoted MID values, coordinates and labels as v / 1000 with three
// decimals, the parcels' vertex counts and vertices.
void CheckTables(SurveyStores& stores, const std::string& dir);

// A directory of this process's own under the system's temporary folder,
// removed at exit.
const std::string& ScratchDir();

void WriteWholeFile(const std::string& path, std::string_view bytes);
std::string ReadWholeFile(const std::string& path);

}  // namespace sima2mif

#endif  // SIMA2MIF_FUZZ_FUZZ_UTIL_H_
