// Arbitrary template files beside the executable: each of the six (".Ft1",
// ".Ft2", ".Zt1", ".Zt2", ".Fu1", ".Fu2") is present with arbitrary bytes
// or absent. WriteMif writes a fixed set of records, and each .MIF file
// must be exactly what the template rules give: a column template copied
// line by line, each line ended by CR LF, in place of the built-in block;
// the first line of a style template (the first two of ".Fu2") as the
// symbol, pen and brush clauses, an absent line as an empty clause. Lines
// end at CR LF, CR or LF, and a Ctrl-Z ends a file.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/companion.h"
#include "core/stores.h"
#include "core/text_lines.h"
#include "core/ui_port.h"
#include "fuzz/fuzz_util.h"
#include "mif/mif_templates.h"
#include "mif/mif_writer.h"

using namespace sima2mif;

namespace {

const char* const kExts[6] = {".Ft1", ".Ft2", ".Zt1", ".Zt2", ".Fu1", ".Fu2"};

void FillStores(SurveyStores& s) {
  TFTenRec f{0, 0, 1000, -2000};
  s.ften.Pool().PoolAppend("f", &f.NameOfs, &f.NameLen);
  s.ften.AddFTen(f);
  s.zten.AddZTen(TZTenRec{0, 0, -12, 0}, "z");
  int32_t p;
  s.fude.AddFude("p", &p);
  for (TFudeVtxRec v : {TFudeVtxRec{0, 0}, TFudeVtxRec{10000, 0}, TFudeVtxRec{10000, 10000},
                        TFudeVtxRec{0, 0}}) {
    s.fude_vtx.AddFudeVtx(p, v);
  }
  TFudeRec r = s.fude.Get(p);
  r.LabelX = r.LabelY = 5000;
  s.fude.PutFude(p, r);
}

const char kCoordSys[] =
    "CoordSys Earth Projection 8, 152, 7 Bounds (-140000.0, -140000.0) (140000.0, 140000.0)\r\n";
const char kPointObjects[][32] = {"Point 1.000 -2.000\r\n", "Point -0.012 0.000\r\n"};
const char kRegion[] =
    "Region  1\r\n   4\r\n0.000 0.000\r\n10.000 0.000\r\n10.000 10.000\r\n0.000 0.000\r\n";

struct Files {
  std::string ften_mif, zten_mif, fude_mif;
};

Files WriteWith(const std::string& dir, const std::string& exe) {
  NullUi ui;
  SurveyStores stores;
  FillStores(stores);
  WriteMif(Env::Default(), stores, dir + "x.mif", "調査後", "筆界点", "図根点",
           LoadMifTemplates(Env::Default(), exe),
           [] { return std::string("8, 152, 7"); });
  return Files{ReadWholeFile(dir + "筆界点.MIF"), ReadWholeFile(dir + "図根点.MIF"),
               ReadWholeFile(dir + "調査後.MIF")};
}

// What lies between `before` and `after` in `text`.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  size_t b = text.find(before);
  Require(b != std::string::npos, "no " + before);
  b += before.size();
  size_t e = text.find(after, b);
  Require(e != std::string::npos, "no " + after);
  return text.substr(b, e - b);
}

// The built-in column blocks and clauses, from a write without templates.
struct Builtin {
  std::string ften_columns, zten_columns, fude_columns;
  std::string ften_symbol, zten_symbol, pen, brush;
};

const Builtin& Defaults() {
  static const Builtin* b = [] {
    const std::string dir = ScratchDir() + "/plain/";
    std::filesystem::create_directories(dir);
    Files f = WriteWith(dir, dir + "none/sima2mif");
    auto* d = new Builtin;
    d->ften_columns = Between(f.ften_mif, kCoordSys, "Data\r\n\r\n");
    d->zten_columns = Between(f.zten_mif, kCoordSys, "Data\r\n\r\n");
    d->fude_columns = Between(f.fude_mif, kCoordSys, "Data\r\n\r\n");
    d->ften_symbol = Between(f.ften_mif, kPointObjects[0], "\r\n").substr(4);
    d->zten_symbol = Between(f.zten_mif, kPointObjects[1], "\r\n").substr(4);
    std::string style = Between(f.fude_mif, kRegion, "    Center");
    size_t cut = style.find("\r\n");
    d->pen = style.substr(4, cut - 4);
    d->brush = style.substr(cut + 2 + 4, style.size() - cut - 2 - 4 - 2);
    return d;
  }();
  return *b;
}

std::string ColumnBlock(const bool* present, const std::string* text, int k,
                        const std::string& builtin) {
  if (!present[k]) return builtin;
  std::string block;
  for (std::string_view line : SplitLines(text[k])) {
    block.append(line);
    block += "\r\n";
  }
  return block;
}

std::string StyleLine(const bool* present, const std::string* text, int k, size_t n,
                      const std::string& builtin) {
  if (!present[k]) return builtin;
  std::vector<std::string_view> lines = SplitLines(text[k]);
  return n < lines.size() ? std::string(lines[n]) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Builtin& builtin = Defaults();
  FuzzedDataProvider in(data, size);
  const std::string dir = ScratchDir() + "/t/";
  std::filesystem::create_directories(dir);
  const std::string exe = dir + "sima2mif";
  bool present[6];
  std::string text[6];
  for (int k = 0; k < 6; ++k) {
    present[k] = in.ConsumeBool();
    const std::string path = CompanionPath(exe, kExts[k]);
    if (present[k]) {
      text[k] = in.ConsumeRandomLengthString(4096);
      WriteWholeFile(path, text[k]);
    } else {
      ::unlink(path.c_str());
    }
  }

  Files f = WriteWith(dir, exe);

  const std::string ften_expected =
      "Version 450\r\nCharset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n" + std::string(kCoordSys) +
      ColumnBlock(present, text, 0, builtin.ften_columns) + "Data\r\n\r\n" + kPointObjects[0] +
      "    " + StyleLine(present, text, 1, 0, builtin.ften_symbol) + "\r\n";
  Require(f.ften_mif == ften_expected, "boundary-point MIF differs from the template rules");

  const std::string zten_expected =
      "Version 300\r\n Charset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n" + std::string(kCoordSys) +
      ColumnBlock(present, text, 2, builtin.zten_columns) + "Data\r\n\r\n" + kPointObjects[1] +
      "    " + StyleLine(present, text, 3, 0, builtin.zten_symbol) + "\r\n";
  Require(f.zten_mif == zten_expected, "control-point MIF differs from the template rules");

  const std::string fude_expected =
      "Version 300\r\nCharset \"WindowsJapanese\"\r\nDelimiter \",\"\r\nIndex 2,3,4,6,8\r\n" +
      std::string(kCoordSys) + ColumnBlock(present, text, 4, builtin.fude_columns) +
      "Data\r\n\r\n" + kRegion + "    " + StyleLine(present, text, 5, 0, builtin.pen) + "\r\n    " +
      StyleLine(present, text, 5, 1, builtin.brush) + "\r\n    Center 5.000 5.000\r\n";
  Require(f.fude_mif == fude_expected, "parcel MIF differs from the template rules");
  return 0;
}
