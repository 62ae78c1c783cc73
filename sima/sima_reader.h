// Reading one SIMA file into the survey stores.
#ifndef SIMA2MIF_SIMA_SIMA_READER_H_
#define SIMA2MIF_SIMA_SIMA_READER_H_

#include <string>
#include <string_view>

#include "core/stores.h"
#include "core/ui_port.h"
#include "core/read_observer.h"
#include "platform/env.h"
#include "sima/sima_encoding.h"

namespace sima2mif {

constexpr int32_t kMaxPointNumber = 999999;
constexpr size_t kMaxPointNameLen = 61;

// Reads the SIMA file at `path` (a native path) through `env` into `stores`.
//
// Returns true when the file was read to its end: its points are appended
// to the point stores in ascending point number (boundary points to
// stores.ften, control points to stores.zten) and its parcels, each with
// its label point, to stores.fude. Returns false, with *open_errno set,
// when the file cannot be opened; nothing has changed then.
//
// Any other failure (a malformed field, a point number out of range, an
// undefined point, a read error) throws ConvError naming the path and the
// line, after restoring the stores to what they held before the call. So
// does a file in which no line begins with a SIMA record code (an upper-
// case letter and two digits: G00, A01 ...), naming the path alone: an
// empty file, a program, a CSV or MID file is no SIMA file. A file with
// records but no points or parcels is read (into nothing).
//
// Calls ui.ProcessEvents() after every line and once more before it
// returns true; ui.ReadProgress() as the file is read. Tells `observer`
// (when given) its points, parcels (a D00 block is a parcel record) and
// vertices (B01 lines, and the repeat of the first vertex a D99 adds),
// and what it finds about the file: its encoding, names whose characters
// it replaced, points redefined with other coordinates or names,
// elevations out of range, and D00, B01 and D99 lines out of their order.
//
// The file is read as CP932 or UTF-8 by the rule of SimaEncoding; names of
// a UTF-8 file are converted to CP932 before they are cut, so the stores
// hold the same bytes as for the CP932 file. Each point's elevation goes
// into the point stores' Elevations().
bool ReadSima(Env* env, const std::string& path, SurveyStores& stores, UiPort& ui,
              int* open_errno = nullptr, ReadObserver* observer = nullptr);

// The same for text held in memory; `name` stands for the path in errors.
// Never returns false.
bool ReadSimaText(std::string_view text, const std::string& name,
                  SurveyStores& stores, UiPort& ui, ReadObserver* observer = nullptr);

}  // namespace sima2mif

#endif  // SIMA2MIF_SIMA_SIMA_READER_H_
