#include "check/file_parcels.h"

#include <string>

namespace sima2mif {

FileParcels::FileParcels(const FileState& fs, const SurveyStores& stores)
    : fs_(fs), stores_(stores) {
  const int32_t first = fs.first_fude;
  const int32_t last = fs.last_fude;
  block_of_.assign(last >= first ? static_cast<size_t>(last - first + 1) : 0, nullptr);
  for (const FileState::Block& b : fs.blocks) {
    if (b.parcel >= first && b.parcel <= last) block_of_[static_cast<size_t>(b.parcel - first)] = &b;
  }
}

Finding FileParcels::ParcelFinding(size_t i) const {
  Finding f;
  f.subject = std::string(Name(i));
  f.place = FindingPlace::kParcel;
  f.fude_index = Index(i);
  return f;
}

}  // namespace sima2mif
