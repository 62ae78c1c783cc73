/*
 * Loads coordinate-system entries for display and extracts their parameters, returning file errors
 * as text in the result instead of throwing.
 */
#include "ui/coord_list.h"

#include "core/errors.h"
#include "core/text_lines.h"

namespace sima2mif {

CoordList ReadCoordList(const std::string& path) {
  CoordList list;
  LineReader reader;
  int err = 0;
  if (!reader.Open(path, &err)) {
    list.error = ConvError(path, 0, "座標系リストファイルを開けません: " + SystemReason(err)).what();
    return list;
  }
  try {
    std::string_view line;
    while (reader.Next(&line)) list.entries.emplace_back(line);
  } catch (const ConvError& e) {
    list.error = e.what();
  }
  return list;
}

std::string_view CoordParamsOf(std::string_view entry) {
  size_t comma = entry.find(',');
  if (comma == std::string_view::npos) return entry;
  // "A,8,104" gives "8,104"; after a final comma the start equals size(), which substr accepts,
  // returning an empty view.
  return entry.substr(comma + 1);
}

}  // namespace sima2mif
