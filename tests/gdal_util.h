// GDAL's ogrinfo, a reader independent of this program, run by the tests
// that read back the tables sima2mif writes.
#ifndef SIMA2MIF_TESTS_GDAL_UTIL_H_
#define SIMA2MIF_TESTS_GDAL_UTIL_H_

#include <map>
#include <string>
#include <vector>

namespace sima2mif {

std::string ShellQuote(const std::string& s);

struct Command {
  int status = -1;
  std::string out;  // standard output only
};

Command RunCommand(const std::string& cmd);

// One feature as ogrinfo -al -q lists it: field values (UTF-8) by name, and
// the geometry as WKT under the key "".
using Feature = std::map<std::string, std::string>;

std::vector<Feature> ReadWithOgr(const std::string& mif);

// ogrinfo -so -al: the layer's summary, GDAL's messages included.
std::string Summary(const std::string& mif);

}  // namespace sima2mif

#endif  // SIMA2MIF_TESTS_GDAL_UTIL_H_
