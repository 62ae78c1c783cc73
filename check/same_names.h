// Two parcels of one file with the same name (地番) and, for map XML, the
// same 大字, 丁目, 小字 and 予備 codes (地番 repeat across 大字).
#ifndef SIMA2MIF_CHECK_SAME_NAMES_H_
#define SIMA2MIF_CHECK_SAME_NAMES_H_

#include "check/file_findings.h"
#include "check/file_parcels.h"

namespace sima2mif {

// Names each parcel whose name and codes an earlier parcel of the file
// has, with the first of them; in the order of (name, codes, parcel).
void CheckSameNames(const FileParcels& parcels, FileFindings& out);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_SAME_NAMES_H_
