// The set as one GeoPackage (<parcel table>.gpkg) through GDAL: a layer per
// table under the table's name, the zone's EPSG code (a local plane as
// GeoPackage's undefined Cartesian system), UTF-8 attributes, a spatial
// index on every layer.
#ifndef SIMA2MIF_GPKG_GPKG_WRITER_H_
#define SIMA2MIF_GPKG_GPKG_WRITER_H_

#include <memory>

#include "core/table_set.h"

namespace sima2mif {

std::unique_ptr<FormatWriter> NewGpkgWriter();

}  // namespace sima2mif

#endif  // SIMA2MIF_GPKG_GPKG_WRITER_H_
