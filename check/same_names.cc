#include "check/same_names.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "check/wording.h"

namespace sima2mif {

void CheckSameNames(const FileParcels& parcels, FileFindings& out) {
  // Sorted by (name, index), the names' first eight bytes (big-endian,
  // padded with zeros) held beside the index, so that most comparisons
  // need not look the names up.
  struct Named {
    uint64_t prefix;
    uint32_t index;
  };
  std::vector<Named> by_name(parcels.Count());
  for (size_t i = 0; i < parcels.Count(); ++i) {
    const std::string_view name = parcels.Name(i);
    uint64_t prefix = 0;
    for (size_t k = 0; k < 8; ++k) {
      prefix = prefix << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
    }
    by_name[i] = {prefix, static_cast<uint32_t>(i)};
  }
  std::sort(by_name.begin(), by_name.end(), [&](const Named& a, const Named& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = parcels.Name(a.index).compare(parcels.Name(b.index));
    return c != 0 ? c < 0 : a.index < b.index;
  });
  for (size_t k = 1, head = 0; k < by_name.size(); ++k) {
    if (by_name[k].prefix != by_name[head].prefix ||
        parcels.Name(by_name[k].index) != parcels.Name(by_name[head].index)) {
      head = k;
      continue;
    }
    const size_t i = by_name[k].index;
    Finding f = parcels.ParcelFinding(i);
    f.line = parcels.Line(i);
    f.line2 = parcels.Line(by_name[head].index);
    f.message = "同じ地番の区画が " + LineText(f.line2) + " にもあります";
    out.Add(FindingKey::kSameName, std::move(f));
  }
}

}  // namespace sima2mif
