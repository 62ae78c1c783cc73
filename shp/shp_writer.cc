#include "shp/shp_writer.h"

#include <iterator>

#include "core/cp932.h"
#include "core/errors.h"
#include "ogr/ogr_output.h"

namespace sima2mif {

// Every built-in column whose name is longer than 10 bytes of CP932; the
// others keep their names.
const ShpFieldName kShpFieldNames[] = {
    {"数値取得方法", "数値取得法"},         // 筆界点
    {"図根点等の兼用", "図根点兼用"},       // 筆界点
    {"図根点の等級又は次数", "等級次数"},   // 図根点
    {"所有者コード", "所有者CD"},           // 調査後
    {"市区町村コード", "市区町村CD"},       // 調査後 (map XML)
};
const size_t kShpFieldNameCount = std::size(kShpFieldNames);

namespace {

constexpr size_t kMaxFieldBytes = 10;
constexpr unsigned char kLanguageDriverCp932 = 0x13;  // DBF header byte 29
constexpr size_t kLanguageDriverOffset = 29;

std::string Cp932(const char* utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, &out)) throw ConvError("", 0, "内部エラー: 列名を Shift_JIS にできません");
  return out;
}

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
      // A local plane too gets a .prj (a LOCAL_CS), so that no .prj of an
      // earlier set stays beside the new files.
      void* srs = MakeSrs(set.coordsys, set.coordsys.params.empty(), set.out_dir + name);
      struct Release {
        void* srs;
        ~Release() { ReleaseSrs(srs); }
      } release{srs};
      void* ds = out.Create("ESRI Shapefile", name);
      const std::vector<std::string> fields = ShpFieldNames(t.columns);
      // No ENCODING: the CP932 bytes go into the DBF as they are.
      WriteOgrLayer(out, ds, t.name, t, set.stores, srs, OgrText::kCp932, {"ENCODING="},
                    [&fields](const TableColumn&, size_t k) { return fields[k]; });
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

std::vector<std::string> ShpFieldNames(const std::vector<TableColumn>& columns) {
  std::vector<std::string> names;
  for (const TableColumn& c : columns) {
    std::string name = c.name;
    if (name.size() > kMaxFieldBytes) {
      bool fixed = false;
      for (const ShpFieldName& f : kShpFieldNames) {
        if (name == Cp932(f.column)) {
          name = Cp932(f.field);
          fixed = true;
          break;
        }
      }
      if (!fixed) name.resize(Cp932CutLength(name, kMaxFieldBytes));
    }
    auto taken = [&names](const std::string& n) {
      for (const std::string& m : names) {
        if (m == n) return true;
      }
      return false;
    };
    if (taken(name)) {
      for (int k = 1;; ++k) {
        const std::string digits = std::to_string(k);
        std::string base = name.substr(0, Cp932CutLength(name, kMaxFieldBytes - digits.size()));
        if (!taken(base + digits)) {
          name = base + digits;
          break;
        }
      }
    }
    names.push_back(name);
  }
  return names;
}

std::unique_ptr<FormatWriter> NewShpWriter() { return std::make_unique<ShpWriter>(); }

}  // namespace sima2mif
