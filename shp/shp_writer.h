// Each table of the set as a Shapefile (<table>.shp with .shx, .dbf, .prj
// and .cpg) through GDAL: the DBF in CP932 (Shift_JIS, what Japanese
// municipal GIS reads; the .cpg says 932 and the DBF's language driver
// 0x13), the zone's coordinate system in the .prj (a local plane as a
// LOCAL_CS in metres), field names of at most 10 bytes (DbfFieldNames in
// ogr/ogr_output.h).
#ifndef SIMA2MIF_SHP_SHP_WRITER_H_
#define SIMA2MIF_SHP_SHP_WRITER_H_

#include <memory>
#include <string>

#include "core/table_set.h"

namespace sima2mif {

std::unique_ptr<FormatWriter> NewShpWriter();

}  // namespace sima2mif

#endif  // SIMA2MIF_SHP_SHP_WRITER_H_
