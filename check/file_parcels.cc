/*
 * Views one file's parcels as a range of store indices, copying none of them.
 */
#include "check/file_parcels.h"

#include <string>

namespace sima2mif {

// Both ends count: 5 to 7 gives 3; a last below the first gives 0.
FileParcels::FileParcels(const FileState& fs, const SurveyStores& stores)
    : fs_(fs),
      stores_(stores),
      count_(fs.last_fude >= fs.first_fude ? static_cast<size_t>(fs.last_fude - fs.first_fude + 1)
                                           : 0) {}

Finding FileParcels::ParcelFinding(size_t i) const {
  Finding f;
  f.subject = std::string(Name(i));
  f.place = FindingPlace::kParcel;
  f.fude_index = Index(i);
  return f;
}

}  // namespace sima2mif
