#include "shp/shp_writer.h"

#include "core/cp932.h"
#include "core/errors.h"
#include "ogr/ogr_output.h"

namespace sima2mif {

namespace {

constexpr unsigned char kLanguageDriverCp932 = 0x13;  // DBF header byte 29
constexpr size_t kLanguageDriverOffset = 29;

class ShpWriter : public FormatWriter {
 public:
  std::vector<std::string> FileNames(const std::vector<std::string>& tables) const override {
    std::vector<std::string> names;
    for (const std::string& t : tables) {
      for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) names.push_back(t + ext);
    }
    return names;
  }

  void Write(const TableSet& set, OutputFiles& files, std::vector<Finding>* findings) override {
    for (const TableLayout& t : set.tables) {
      const std::string name = t.name + ".shp";
      OgrOutput out(set.out_dir + name, "シェープファイル");
      // By its EPSG code when it has one; a local plane too gets a .prj (a
      // LOCAL_CS), so that no .prj of an earlier set stays beside the new
      // files.
      const OgrSrs srs = MakeSrs(out, set.coordsys, OgrSrsFrom::kEpsg);
      void* ds = out.Create("ESRI Shapefile", name);
      const std::vector<std::string> fields = DbfFieldNames(t.columns);
      OgrLayerOptions options;
      // No ENCODING: the CP932 bytes go into the DBF as they are.
      options.text = OgrText::kCp932;
      options.creation = {"ENCODING="};
      options.field_name = [&fields](const TableColumn&, size_t k) { return fields[k]; };
      WriteOgrLayer(out, ds, t.name, t, set.stores, srs.get(), options, findings);
      const std::string dbf = t.name + ".dbf", cpg = t.name + ".cpg";
      out.Collect(files, FileNames({t.name}), [&](const std::string& file, char* bytes, size_t size) {
        if (file == cpg) return true;  // written below
        if (file == dbf && size > kLanguageDriverOffset) {
          bytes[kLanguageDriverOffset] = static_cast<char>(kLanguageDriverCp932);
        }
        return false;
      });
      files.AddFile(cpg, "932");
      out.TakeWarnings(findings);
    }
  }
};

}  // namespace

std::unique_ptr<FormatWriter> NewShpWriter() { return std::make_unique<ShpWriter>(); }

}  // namespace sima2mif
