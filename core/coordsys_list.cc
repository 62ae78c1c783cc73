/*
 * Loads the list whole, its entries left unsplit until CoordSysParamsOf is asked for one's
 * parameters.
 */
#include "core/coordsys_list.h"

#include "core/text_lines.h"

namespace sima2mif {

bool ReadCoordSysList(Env* env, const std::string& path, std::vector<std::string>* entries,
                      int* err) {
  entries->clear();
  LineReader reader(env);
  if (!reader.Open(path, err)) return false;
  std::string_view line;
  while (reader.Next(&line)) entries->emplace_back(line);
  return true;
}

std::string_view CoordSysParamsOf(std::string_view entry) {
  size_t comma = entry.find(',');
  // A view into entry's bytes, valid only as long as they are: "A,3,1" gives "3,1".
  return comma == std::string_view::npos ? entry : entry.substr(comma + 1);
}

}  // namespace sima2mif
