// Two parcels of one file with the same name (地番).
#ifndef SIMA2MIF_CHECK_SAME_NAMES_H_
#define SIMA2MIF_CHECK_SAME_NAMES_H_

#include "check/file_findings.h"
#include "check/file_parcels.h"

namespace sima2mif {

// Names each parcel whose name an earlier parcel of the file has, with
// the first of them; in the order of (name, parcel).
void CheckSameNames(const FileParcels& parcels, FileFindings& out);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_SAME_NAMES_H_
