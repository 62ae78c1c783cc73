// ZIP archives made in memory for the tests, with libzip.
#ifndef SIMA2MIF_TESTS_ZIP_MAKER_H_
#define SIMA2MIF_TESTS_ZIP_MAKER_H_

#include <string>
#include <utility>
#include <vector>

namespace sima2mif {

struct ZipEntry {
  ZipEntry(std::string n, std::string b, bool s = false, std::string p = std::string())
      : name(std::move(n)), bytes(std::move(b)), stored(s), password(std::move(p)) {}
  std::string name;      // a name ending in "/" makes a folder
  std::string bytes;
  bool stored;           // no compression
  std::string password;  // encrypted (traditional PKWARE, which needs no crypto library) when not empty
};

// The bytes of an archive holding `entries` in that order (an empty
// archive is its end record alone).
std::string MakeZip(const std::vector<ZipEntry>& entries);

// Changes the member `name`'s fields in both its local and its central
// header: the compression method, the uncompressed size (when >= 0).
void PatchZipMember(std::string* zip, const std::string& name, int method, long long size);

}  // namespace sima2mif

#endif  // SIMA2MIF_TESTS_ZIP_MAKER_H_
