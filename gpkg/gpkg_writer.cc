/*
 * Writes the tables of a set as layers of a single GeoPackage dataset through GDAL. Write creates
 * the dataset once, adds the layers in the set's order with one shared spatial reference, then
 * passes on the file and the warnings.
 */
#include "gpkg/gpkg_writer.h"

#include "core/cp932.h"
#include "core/errors.h"
#include "ogr/ogr_output.h"

namespace sima2mif {

namespace {

class GpkgWriter : public FormatWriter {
 public:
  std::vector<std::string> FileNames(const std::vector<std::string>& tables) const override {
    // The third name has to be the parcel table's, to match the file name Write builds from
    // FindTable. at() throws when fewer than three names are given.
    return {tables.at(2) + ".gpkg"};
  }

  void Write(const TableSet& set, OutputFiles& files, std::vector<Finding>* findings) override {
    const TableLayout* parcels = FindTable(set, TableKind::kParcels);
    const std::string name = parcels->name + ".gpkg";
    OgrOutput out(set.out_dir + name, "GeoPackage");
    const OgrSrs srs = set.coordsys.params.empty() ? UndefinedCartesianSrs()
                                                   : MakeSrs(out, set.coordsys, OgrSrsFrom::kEpsg);
    void* ds = out.Create("GPKG", name);
    OgrLayerOptions options;
    options.text = OgrText::kUtf8;
    options.creation = {"SPATIAL_INDEX=YES", "GEOMETRY_NAME=geom", "FID=fid"};
    options.field_name = [](const TableColumn& c, size_t) { return Cp932ToUtf8Lossy(c.name); };
    for (const TableLayout& t : set.tables) {
      WriteOgrLayer(out, ds, t.name, t, set.stores, srs.get(), options, findings);
    }
    out.Collect(files, {name});
    out.TakeWarnings(findings);
  }
};

}  // namespace

std::unique_ptr<FormatWriter> NewGpkgWriter() { return std::make_unique<GpkgWriter>(); }

}  // namespace sima2mif
