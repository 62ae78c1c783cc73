// Reading one SIMA file into the survey stores.
#ifndef SIMA2MIF_SIMA_SIMA_READER_H_
#define SIMA2MIF_SIMA_SIMA_READER_H_

#include <string>
#include <string_view>

#include "core/stores.h"
#include "core/ui_port.h"

namespace sima2mif {

constexpr int32_t kMaxPointNumber = 999999;
constexpr size_t kMaxPointNameLen = 61;

// Reads the SIMA file at `path` (a native path) into `stores`.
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
// returns true; ui.ReadProgress() as the file is read.
bool ReadSima(const std::string& path, SurveyStores& stores, UiPort& ui,
              int* open_errno = nullptr);

// The same for text held in memory; `name` stands for the path in errors.
// Never returns false.
bool ReadSimaText(std::string_view text, const std::string& name,
                  SurveyStores& stores, UiPort& ui);

}  // namespace sima2mif

#endif  // SIMA2MIF_SIMA_SIMA_READER_H_
