// Each table of the set as a Shapefile (<table>.shp with .shx, .dbf, .prj
// and .cpg) through GDAL: the DBF in CP932 (Shift_JIS, what Japanese
// municipal GIS reads; the .cpg says 932 and the DBF's language driver
// 0x13), the zone's coordinate system in the .prj (a local plane as a
// LOCAL_CS in metres), field names of at most 10 bytes from a fixed table.
#ifndef SIMA2MIF_SHP_SHP_WRITER_H_
#define SIMA2MIF_SHP_SHP_WRITER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/table_set.h"

namespace sima2mif {

std::unique_ptr<FormatWriter> NewShpWriter();

// The DBF field names of `columns` (CP932 names in, CP932 names out): a
// name of at most 10 bytes stays; a longer one of the tables' own columns
// takes its fixed short form (kShpFieldNames); any other longer name is cut
// at a character boundary to 10 bytes. A name that would repeat an earlier
// one ends in a number instead (名前1, 名前2 ...), still within 10 bytes.
std::vector<std::string> ShpFieldNames(const std::vector<TableColumn>& columns);

// The fixed short forms (UTF-8 here): a column name longer than 10 bytes
// of CP932 and the DBF field name it becomes.
struct ShpFieldName {
  const char* column;
  const char* field;
};
extern const ShpFieldName kShpFieldNames[];
extern const size_t kShpFieldNameCount;

}  // namespace sima2mif

#endif  // SIMA2MIF_SHP_SHP_WRITER_H_
