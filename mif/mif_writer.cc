#include "mif/mif_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "core/text_lines.h"
#include "geometry/area.h"
#include "platform/env.h"
#include "mif/out_file.h"
#include "mif/output_set.h"

namespace sima2mif {

namespace {

char* PutBytes(char* p, std::string_view s) {
  if (s.empty()) return p;  // an empty name's view may hold no pointer
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

char* PutCrLf(char* p) {
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

// A MID text value: the bytes between double quotes, each inner double
// quote doubled. 0x22 is never the trail byte of a CP932 character, so the
// bytes can be scanned one by one. Writes at most 2 * size + 2 bytes.
char* PutQuoted(char* p, std::string_view s) {
  *p++ = '"';
  while (!s.empty()) {
    const void* q = std::memchr(s.data(), '"', s.size());
    if (q == nullptr) break;
    size_t n = static_cast<size_t>(static_cast<const char*>(q) - s.data()) + 1;
    p = PutBytes(p, s.substr(0, n));
    *p++ = '"';
    s.remove_prefix(n);
  }
  p = PutBytes(p, s);
  *p++ = '"';
  return p;
}

// Room for one MID row or map object line: a running number, a name of at
// most kMaxNameLen bytes quoted twice, coordinates and the fixed values.
constexpr size_t kRowMax = 2 * (2 * kMaxNameLen + 2) + 128;

struct Styles {
  std::string ften_symbol = "Symbol (\"Hitsukai.bmp\",0,8,0)";
  std::string zten_symbol = "Symbol (\"Zukon.bmp\",255,10,0)";
  std::string pen = "Pen (1,2,0)";
  std::string brush = "Brush (2,16777215,16777215)";
};

// Replaces *first (and *second, when given) by the first lines of the
// template `text`; a line the text lacks gives an empty text. An absent
// template changes nothing.
void TakeStyleLines(const std::optional<std::string>& text, std::string* first,
                    std::string* second) {
  if (!text) return;
  std::vector<std::string_view> lines = SplitLines(*text);
  *first = lines.size() > 0 ? std::string(lines[0]) : std::string();
  if (second != nullptr) *second = lines.size() > 1 ? std::string(lines[1]) : std::string();
}

std::string ToCp932(const char* utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, &out)) {
    throw ConvError("", 0, "内部エラー: 見出しを Shift_JIS に変換できません");
  }
  return out;
}

// The built-in column blocks, UTF-8 here and written in CP932. The
// boundary-point block declares exactly its twelve columns, and its rows
// carry twelve values: a count above the column lines that follow makes
// readers such as GDAL refuse the whole table. Deliberate quirks, kept
// byte for byte: " 測量方式" has a single leading blank where the other
// column lines have two, and every boundary-point row ends in the same
// 20-character tail ,0.000,0,0,0,"",0,0, whose last value (the Date
// column) is empty: with ID, name, X and Y, the twelve values of
// "Columns 12".
constexpr const char* kFTenColumns =
    "Columns 12\r\n"
    "  ID Integer\r\n"
    "  筆界点名称 Char(20)\r\n"
    "  X座標 Decimal(15, 3)\r\n"
    "  Y座標 Decimal(15, 3)\r\n"
    "  標高 Decimal(10, 3)\r\n"
    "  筆界点区分 Integer\r\n"
    "  標識区分 Integer\r\n"
    "  材質区分 Integer\r\n"
    "  測量年月 Char(6)\r\n"
    " 測量方式 Integer\r\n"
    "  数値取得方法 Integer\r\n"
    "  図根点等の兼用 Date\r\n";

constexpr const char* kZTenColumns =
    "Columns 12\r\n"
    "  ID Integer\r\n"
    "  図根点名称 Char(20)\r\n"
    "  正規化名称 Char(20)\r\n"
    "  X座標 Decimal(15, 3)\r\n"
    "  Y座標 Decimal(15, 3)\r\n"
    "  標高 Decimal(10, 3)\r\n"
    "  図根点種別 Integer\r\n"
    "  図根点の等級又は次数 Integer\r\n"
    "  標識区分 Integer\r\n"
    "  材質区分 Integer\r\n"
    "  測量年月 Char(6)\r\n"
    "  測定方式 Integer\r\n";

constexpr const char* kFudeColumns =
    "Columns 18\r\n"
    "  ID Integer\r\n"
    "  調査前ID Integer\r\n"
    "  調査後ID Integer\r\n"
    "  大字コード Integer\r\n"
    "  大字名 Char(20)\r\n"
    "  小字コード Integer\r\n"
    "  小字名 Char(20)\r\n"
    "  地番 Char(20)\r\n"
    "  地目コード Integer\r\n"
    "  地目名 Char(20)\r\n"
    "  縮尺 Char(20)\r\n"
    "  属性フラグ Integer\r\n"
    "  備考 Char(50)\r\n"
    "  作業フラグ Integer\r\n"
    "  地積 Float\r\n"
    "  所有者コード Char(15)\r\n"
    "  所有者氏名 Char(52)\r\n"
    "  所有者住所 Char(100)\r\n";

// Everything one call needs besides the stores.
struct Writer {
  const MifTemplates* templates;
  const std::function<std::string()>* coordsys_params;
  const MifOptions* options;
  Styles styles;

  // The projection parameters follow "Earth Projection" as they are;
  // without any, the table is a local plane in metres ("NonEarth"), which
  // MapInfo and GDAL accept where an empty projection is refused. The
  // bounds cover a plane rectangular zone (about 140 km around its origin):
  // always written, whatever the projection, never derived from the data.
  void PutCoordSysLine(OutFile& mif) {
    const std::string params = (*coordsys_params)();
    if (params.empty()) {
      mif.Put("CoordSys NonEarth Units \"m\"");
    } else {
      mif.Put("CoordSys Earth Projection ");
      mif.Put(params);
    }
    mif.Put(" Bounds (-140000.0, -140000.0) (140000.0, 140000.0)\r\n");
  }

  // The column template's lines, each ended by CR LF, or the built-in
  // block (UTF-8) followed by `extra` (CP932).
  static std::string ColumnBlockText(const std::optional<std::string>& text,
                                     const std::string& builtin,
                                     const std::string& extra = std::string()) {
    if (!text) return ToCp932(builtin.c_str()) + extra;
    std::string block;
    for (std::string_view line : SplitLines(*text)) {
      block += line;
      block += "\r\n";
    }
    return block;
  }
};

// The text columns a table gets after its built-in ones, in order: their
// names (UTF-8) and the store's fields.
struct TextColumn {
  const char* name;
  int field;
};
constexpr TextColumn kFudeTextColumns[] = {
    {"丁目コード", FudeStore::kChomeCode}, {"丁目名", FudeStore::kChomeName},
    {"予備コード", FudeStore::kYobiCode},  {"予備名", FudeStore::kYobiName},
    {"精度区分", FudeStore::kAccuracy},    {"座標値種別", FudeStore::kCoordKind},
    {"筆界未定", FudeStore::kUndecided},    {"筆ID", FudeStore::kFudeId},
    {"地図名", FudeStore::kMapName},        {"市区町村コード", FudeStore::kCityCode},
    {"市区町村名", FudeStore::kCityName},
};
constexpr TextColumn kZTenTextColumns[] = {
    {"基準点種別", ZTenStore::kKind},
    {"埋標区分", ZTenStore::kMark},
};

// The built-in block with its column count raised by the text columns,
// and the text columns' lines (CP932), each as wide as its widest text.
template <int N, size_t M>
std::pair<std::string, std::string> WithTextColumns(const char* builtin, int builtin_count,
                                                    const TextColumns<N>& texts,
                                                    const TextColumn (&columns)[M]) {
  std::string block(builtin);
  const std::string count = "Columns " + std::to_string(builtin_count);
  block.replace(block.find(count), count.size(),
                "Columns " + std::to_string(builtin_count + static_cast<int>(M)));
  std::string extra;
  for (const TextColumn& c : columns) {
    extra += ToCp932((std::string("  ") + c.name + " Char(" +
                      std::to_string(std::max<int32_t>(1, texts.Widest(c.field))) + ")\r\n")
                         .c_str());
  }
  return {block, extra};
}

// ,"text" for each text column of record i.
template <int N, size_t M>
char* PutTextValues(char* p, const TextColumns<N>& texts, const TextColumn (&columns)[M], int32_t i) {
  for (const TextColumn& c : columns) {
    *p++ = ',';
    p = PutQuoted(p, texts.Text(i, c.field));
  }
  return p;
}

// Room for the text columns' values of one row.
constexpr size_t kTextValuesMax = 16 * (2 * kMaxNameLen + 3);

// An Integer column's value from a code as the map XML writes it ("001"):
// its digits without leading zeros, or nothing when it is not a number.
// Only a column template that keeps the built-in Integer columns gets
// these; the built-in layout of map XML writes the codes as text.
char* PutCode(char* p, std::string_view code) {
  if (code.empty() || code.size() > 9 || code.find_first_not_of("0123456789") != std::string_view::npos) {
    return p;
  }
  uint32_t v = 0;
  for (char c : code) v = v * 10 + static_cast<uint32_t>(c - '0');
  return PutUInt(p, v);
}

void PutPointObject(OutFile& mif, int32_t x, int32_t y, std::string_view symbol_line) {
  char* p = mif.Reserve(64);
  p = PutBytes(p, "Point ");
  p = FormatCoord(x, p);
  *p++ = ' ';
  p = FormatCoord(y, p);
  mif.Advance(PutCrLf(p));
  mif.Put(symbol_line);
}

// The elevation of point i when asked for and kept, else 0.
int32_t Elevation(const Writer& w, const RecordArray<int32_t>& elevations, int32_t i) {
  return w.options->elevations && i <= elevations.Count() ? elevations.At(i) : 0;
}

std::string FTenColumnBlock(const Writer& w) {
  return Writer::ColumnBlockText(w.templates->ften_columns, kFTenColumns);
}

// The MID row of boundary point i, without its line end; at most kRowMax
// bytes.
char* PutFTenRow(const Writer& w, const FTenStore& store, int32_t i, char* p) {
  const TFTenRec& r = store.Records().At(i);
  p = PutUInt(p, static_cast<uint32_t>(i));
  *p++ = ',';
  p = PutQuoted(p, store.FTenNameView(r));
  *p++ = ',';
  p = FormatCoord(r.X, p);
  *p++ = ',';
  p = FormatCoord(r.Y, p);
  *p++ = ',';
  p = FormatCoord(Elevation(w, store.Elevations(), i), p);
  return PutBytes(p, ",0,0,0,\"\",0,0,");
}

void WriteFTenTable(Writer& w, const FTenStore& store, OutFile& mif, OutFile& mid) {
  // Deliberately "Version 450" here and "Version 300" for the other two
  // tables: the tables MapInfo users already hold look like this, and the
  // output stays byte-identical to them. Do not "fix" it.
  mif.Put("Version 450\r\nCharset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n");
  w.PutCoordSysLine(mif);
  mif.Put(FTenColumnBlock(w));
  mif.Put("Data\r\n\r\n");
  const std::string symbol_line = "    " + w.styles.ften_symbol + "\r\n";
  const RecordArray<TFTenRec>& recs = store.Records();
  const int32_t count = recs.Count();
  for (int32_t i = 1; i <= count; ++i) {
    const TFTenRec& r = recs.At(i);
    PutPointObject(mif, r.X, r.Y, symbol_line);
    mid.Advance(PutCrLf(PutFTenRow(w, store, i, mid.Reserve(kRowMax))));
  }
}

// The control points' table gets text columns when the map XML gave texts
// and no column template stands.
bool ZTenTexts(const Writer& w, const ZTenStore& store) {
  return store.Texts().Count() > 0 && !w.templates->zten_columns;
}

std::string ZTenColumnBlock(const Writer& w, const ZTenStore& store) {
  if (ZTenTexts(w, store)) {
    const auto [block, extra] = WithTextColumns(kZTenColumns, 12, store.Texts(), kZTenTextColumns);
    return Writer::ColumnBlockText(w.templates->zten_columns, block, extra);
  }
  return Writer::ColumnBlockText(w.templates->zten_columns, kZTenColumns);
}

// The MID row of control point i, without its line end; at most kRowMax +
// kTextValuesMax bytes.
char* PutZTenRow(const Writer& w, const ZTenStore& store, bool texts, int32_t i, char* p) {
  const TZTenRec& r = store.Records().At(i);
  std::string_view name = store.ZTenNameView(r);
  p = PutUInt(p, static_cast<uint32_t>(i));
  *p++ = ',';
  p = PutQuoted(p, name);
  *p++ = ',';
  p = PutQuoted(p, name);
  *p++ = ',';
  p = FormatCoord(r.X, p);
  *p++ = ',';
  p = FormatCoord(r.Y, p);
  *p++ = ',';
  p = FormatCoord(Elevation(w, store.Elevations(), i), p);
  p = PutBytes(p, ",0,0,0,0,\"\",0");
  if (texts) p = PutTextValues(p, store.Texts(), kZTenTextColumns, i);
  return p;
}

void WriteZTenTable(Writer& w, const ZTenStore& store, OutFile& mif, OutFile& mid) {
  // The leading blank before Charset is deliberate (readers skip it; the
  // tables users hold have it).
  mif.Put("Version 300\r\n Charset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n");
  w.PutCoordSysLine(mif);
  const bool texts = ZTenTexts(w, store);
  mif.Put(ZTenColumnBlock(w, store));
  mif.Put("Data\r\n\r\n");
  const std::string symbol_line = "    " + w.styles.zten_symbol + "\r\n";
  const RecordArray<TZTenRec>& recs = store.Records();
  const int32_t count = recs.Count();
  for (int32_t i = 1; i <= count; ++i) {
    const TZTenRec& r = recs.At(i);
    PutPointObject(mif, r.X, r.Y, symbol_line);
    mid.Advance(PutCrLf(PutZTenRow(w, store, texts, i, mid.Reserve(kRowMax + kTextValuesMax))));
  }
}

// One ring of a region: its vertex count (right-aligned in four places)
// and its vertices, a line each.
void PutRing(OutFile& mif, const TFudeVtxRec* v, int32_t n) {
  char* p = mif.Reserve(16);
  char digits[12];
  char* d_end = PutUInt(digits, static_cast<uint32_t>(n));
  for (std::ptrdiff_t pad = 4 - (d_end - digits); pad > 0; --pad) *p++ = ' ';
  p = PutBytes(p, std::string_view(digits, static_cast<size_t>(d_end - digits)));
  mif.Advance(PutCrLf(p));
  for (int32_t k = 0; k < n; ++k) {
    p = mif.Reserve(2 * kCoordTextMax + 3);
    p = FormatCoord(v[k].X, p);
    *p++ = ' ';
    p = FormatCoord(v[k].Y, p);
    mif.Advance(PutCrLf(p));
  }
}

// Throws unless `n` vertices from `first` lie inside the vertex store.
void CheckSpan(int32_t parcel, int32_t first, int32_t n, int32_t total) {
  if (n < 0 || (n > 0 && (first < 1 || first > total - n + 1))) {
    throw ConvError("", 0, "内部エラー: 筆 " + std::to_string(parcel) +
                               " の頂点が頂点ストアの範囲外です");
  }
}

// The region of parcel i: its outer ring, then its holes.
void PutRegion(OutFile& mif, const TFudeRec& r, const FudeVtxStore& vtxs, int32_t i) {
  const int32_t total = vtxs.Count();
  CheckSpan(i, r.FirstVtx, r.VtxCount, total);  // only AddFudeVtx counts up, from 0
  char* p = mif.Reserve(32);
  p = PutBytes(p, "Region  ");
  p = PutUInt(p, static_cast<uint32_t>(1 + r.HoleCount));
  mif.Advance(PutCrLf(p));
  PutRing(mif, r.VtxCount > 0 ? &vtxs.Get(r.FirstVtx) : nullptr, r.VtxCount);
  for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
    const THoleRec& hole = vtxs.Hole(h);
    CheckSpan(i, hole.FirstVtx, hole.VtxCount, total);
    PutRing(mif, hole.VtxCount > 0 ? &vtxs.Get(hole.FirstVtx) : nullptr, hole.VtxCount);
  }
}

// The built-in block of the map XML's parcels: 大字コード and 小字コード
// hold the file's digits as text ("015", "0000"), as wide as the widest.
std::string MapXmlFudeColumns(const TextColumns<FudeStore::kTextCount>& t) {
  std::string block = kFudeColumns;
  for (const auto& [name, field] : {std::pair{"  大字コード ", FudeStore::kOazaCode},
                                    std::pair{"  小字コード ", FudeStore::kKoazaCode}}) {
    const std::string line = std::string(name) + "Integer\r\n";
    block.replace(block.find(line), line.size(),
                  std::string(name) + "Char(" + std::to_string(std::max<int32_t>(1, t.Widest(field))) +
                      ")\r\n");
  }
  return block;
}

// A code column's value: the code as text in the map XML's layout, else
// an Integer.
char* PutCodeValue(char* p, std::string_view code, bool as_text) {
  return as_text ? PutQuoted(p, code) : PutCode(p, code);
}

bool FudeTexts(const Writer& w, const FudeStore& store) {
  return store.Texts().Count() > 0 && !w.templates->fude_columns;
}

std::string FudeColumnBlock(const Writer& w, const FudeStore& store) {
  if (FudeTexts(w, store)) {
    const std::string builtin = MapXmlFudeColumns(store.Texts());
    const auto [block, extra] = WithTextColumns(builtin.c_str(), 18, store.Texts(), kFudeTextColumns);
    return Writer::ColumnBlockText(w.templates->fude_columns, block, extra);
  }
  return Writer::ColumnBlockText(w.templates->fude_columns, kFudeColumns);
}

// The MID row of parcel i, without its line end; at most kRowMax +
// kTextValuesMax bytes.
char* PutFudeRow(const Writer& w, const SurveyStores& stores, bool texts, int32_t i, char* p) {
  const FudeStore& store = stores.fude;
  const TextColumns<FudeStore::kTextCount>& t = store.Texts();
  const TFudeRec& r = store.Records().At(i);
  p = PutUInt(p, static_cast<uint32_t>(i));
  p = PutBytes(p, ",,,");
  p = PutCodeValue(p, t.Text(i, FudeStore::kOazaCode), texts);
  *p++ = ',';
  p = PutQuoted(p, t.Text(i, FudeStore::kOazaName));
  *p++ = ',';
  p = PutCodeValue(p, t.Text(i, FudeStore::kKoazaCode), texts);
  *p++ = ',';
  p = PutQuoted(p, t.Text(i, FudeStore::kKoazaName));
  *p++ = ',';
  p = PutQuoted(p, store.FudeNameView(r));
  p = PutBytes(p, ",,\"\",");
  p = PutQuoted(p, t.Text(i, FudeStore::kScale));
  p = PutBytes(p, ",0,\"\",0,");
  if (w.options->areas) {
    p = PutBytes(p, AreaText(FudeAreaHundredths(stores, i)));
  } else {
    *p++ = '0';
  }
  p = PutBytes(p, ",\"\",\"\",\"\"");
  if (texts) p = PutTextValues(p, t, kFudeTextColumns, i);
  return p;
}

// The parcel table's Index line: the columns MapInfo indexes on import.
constexpr std::string_view kFudeIndexLine = "Index 2,3,4,6,8\r\n";

void WriteFudeTable(Writer& w, const SurveyStores& stores, OutFile& mif, OutFile& mid) {
  const FudeStore& store = stores.fude;
  mif.Put("Version 300\r\nCharset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n");
  mif.Put(kFudeIndexLine);
  w.PutCoordSysLine(mif);
  const bool texts = FudeTexts(w, store);
  mif.Put(FudeColumnBlock(w, store));
  mif.Put("Data\r\n\r\n");
  const std::string pen_line = "    " + w.styles.pen + "\r\n";
  const std::string brush_line = "    " + w.styles.brush + "\r\n";
  const RecordArray<TFudeRec>& recs = store.Records();
  const int32_t count = recs.Count();
  for (int32_t i = 1; i <= count; ++i) {
    const TFudeRec& r = recs.At(i);
    PutRegion(mif, r, stores.fude_vtx, i);
    mif.Put(pen_line);
    mif.Put(brush_line);
    char* p = mif.Reserve(64);
    p = PutBytes(p, "    Center ");
    p = FormatCoord(r.LabelX, p);
    *p++ = ' ';
    p = FormatCoord(r.LabelY, p);
    mif.Advance(PutCrLf(p));
    mid.Advance(PutCrLf(PutFudeRow(w, stores, texts, i, mid.Reserve(kRowMax + kTextValuesMax))));
  }
}

constexpr const char* kSheetColumns =
    "Columns 9\r\n"
    "  地図番号 Char(%)\r\n"
    "  縮尺分母 Integer\r\n"
    "  地図種類 Char(%)\r\n"
    "  地図分類 Char(%)\r\n"
    "  地図材質 Char(%)\r\n"
    "  作成年月 Char(6)\r\n"
    "  方位不明 Logical\r\n"
    "  地図名 Char(%)\r\n"
    "  筆数 Integer\r\n";

// A flag of the map XML (xs:boolean): "true" or "1" is true; anything
// else ("false", "0", an absent flag) is false.
bool IsTrueFlag(std::string_view text) { return text == "true" || text == "1"; }

std::string SheetColumnBlock(const SheetStore& store) {
  const TextColumns<SheetStore::kTextCount>& t = store.Texts();
  int32_t widest_name = 1;
  for (int32_t i = 1; i <= store.SheetCount(); ++i) {
    widest_name = std::max<int32_t>(widest_name, static_cast<int32_t>(store.SheetNameView(store.Get(i)).size()));
  }
  const int32_t widths[] = {widest_name, std::max(1, t.Widest(SheetStore::kKind)),
                            std::max(1, t.Widest(SheetStore::kClass)),
                            std::max(1, t.Widest(SheetStore::kMaterial)),
                            std::max(1, t.Widest(SheetStore::kMapName))};
  std::string block = kSheetColumns;
  for (int32_t width : widths) block.replace(block.find('%'), 1, std::to_string(width));
  return ToCp932(block.c_str());
}

// The MID row of sheet i, without its line end.
char* PutSheetRow(const SheetStore& store, int32_t i, char* p) {
  const TextColumns<SheetStore::kTextCount>& t = store.Texts();
  const TSheetRec& r = store.Get(i);
  p = PutQuoted(p, store.SheetNameView(r));
  *p++ = ',';
  if (r.Scale > 0) p = PutUInt(p, static_cast<uint32_t>(r.Scale));
  for (const int field : {SheetStore::kKind, SheetStore::kClass, SheetStore::kMaterial,
                          SheetStore::kMade, SheetStore::kNoNorth, SheetStore::kMapName}) {
    *p++ = ',';
    if (field == SheetStore::kNoNorth) {
      *p++ = IsTrueFlag(t.Text(i, field)) ? 'T' : 'F';
    } else {
      p = PutQuoted(p, t.Text(i, field));
    }
  }
  *p++ = ',';
  return PutUInt(p, static_cast<uint32_t>(r.Parcels));
}

// The map sheets: a region through each sheet's four corners.
void WriteSheetTable(Writer& w, const SheetStore& store, OutFile& mif, OutFile& mid) {
  mif.Put("Version 300\r\nCharset \"WindowsJapanese\"\r\nDelimiter \",\"\r\n");
  w.PutCoordSysLine(mif);
  mif.Put(SheetColumnBlock(store));
  mif.Put("Data\r\n\r\n");
  for (int32_t i = 1; i <= store.SheetCount(); ++i) {
    const TSheetRec& r = store.Get(i);
    const TFudeVtxRec ring[5] = {{r.X[0], r.Y[0]}, {r.X[1], r.Y[1]}, {r.X[2], r.Y[2]},
                                 {r.X[3], r.Y[3]}, {r.X[0], r.Y[0]}};
    mif.Put("Region  1\r\n");
    PutRing(mif, ring, 5);
    mif.Put("    Pen (1,2,8421504)\r\n    Brush (1,0,16777215)\r\n");
    char* p = mif.Reserve(64);
    p = PutBytes(p, "    Center ");
    p = FormatCoord(static_cast<int32_t>((int64_t{r.X[0]} + r.X[2]) / 2), p);
    *p++ = ' ';
    p = FormatCoord(static_cast<int32_t>((int64_t{r.Y[0]} + r.Y[2]) / 2), p);
    mif.Advance(PutCrLf(p));
    mid.Advance(PutCrLf(PutSheetRow(store, i, mid.Reserve(kRowMax + kTextValuesMax))));
  }
}

}  // namespace

std::string DosDirectoryPart(std::string_view path) {
  size_t end = 0;  // one past the last separator
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsCp932LeadByte(c) && i + 1 < path.size()) {
      ++i;  // the trail byte may be 0x5C
    } else if (c == '\\' || c == ':') {
      end = i + 1;
    }
  }
  std::string dir(path.substr(0, end));
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

std::string OutputDirectory(const std::string& out_path) {
  std::string dir = DirectoryPart(out_path);
  const std::string missing = std::string("出力先のフォルダがありません (パスに「") +
                              PreferredSeparator() + "」がありません)";
  if (out_path.empty()) throw ConvError("", 0, "出力先が指定されていません");
  if (dir.empty()) throw ConvError(out_path, 0, missing);
  return dir;
}

std::string CheckOutputDirectory(Env* env, const std::string& out_path) {
  std::string dir = OutputDirectory(out_path);
  FileInfo info;
  int err = env->Stat(dir, true, &info);
  if (err == 0 && info.kind != FileKind::kDirectory) err = CodeOf(ErrorKind::kNotDirectory);
  if (err != 0) throw ConvError(dir, 0, "出力先のフォルダを開けません: " + SystemReason(err));
  return dir;
}

std::vector<std::string> MifFileNames(const std::string& fude_table,
                                      const std::string& ften_table,
                                      const std::string& zten_table) {
  return {ften_table + ".MIF", ften_table + ".MID", zten_table + ".MIF",
          zten_table + ".MID", fude_table + ".MIF", fude_table + ".MID"};
}

void WriteMifTables(SurveyStores& stores, OutputSet& set, const std::string& fude_table,
                    const std::string& ften_table, const std::string& zten_table,
                    const MifTemplates& templates,
                    const std::function<std::string()>& coordsys_params,
                    const MifOptions& options) {
  Writer w;
  w.options = &options;
  w.templates = &templates;
  w.coordsys_params = &coordsys_params;
  std::vector<std::string> names = MifFileNames(fude_table, ften_table, zten_table);
  if (!options.sheet_table.empty()) {
    names.push_back(options.sheet_table + ".MIF");
    names.push_back(options.sheet_table + ".MID");
  }

  // A directory in the way of a final name would stop the replacement
  // anyway; refuse it before anything is written.
  for (const std::string& name : names) {
    const std::string path = set.dir() + name;
    FileInfo info;
    if (set.env()->Stat(path, false, &info) == 0 && info.kind == FileKind::kDirectory) {
      throw ConvError(path, 0, "出力ファイルを置き換えられません: " +
                                   SystemReason(CodeOf(ErrorKind::kIsDirectory)));
    }
  }

  TakeStyleLines(templates.ften_symbol, &w.styles.ften_symbol, nullptr);
  TakeStyleLines(templates.zten_symbol, &w.styles.zten_symbol, nullptr);
  TakeStyleLines(templates.fude_styles, &w.styles.pen, &w.styles.brush);

  for (size_t t = 0; 2 * t < names.size(); ++t) {
    OutFile& mif = set.Add(names[2 * t]);
    OutFile& mid = set.Add(names[2 * t + 1]);
    switch (t) {
      case 0: WriteFTenTable(w, stores.ften, mif, mid); break;
      case 1: WriteZTenTable(w, stores.zten, mif, mid); break;
      case 2: WriteFudeTable(w, stores, mif, mid); break;
      default: WriteSheetTable(w, stores.sheet, mif, mid); break;
    }
    mif.Close();
    mid.Close();
  }
}

namespace {

// The lower-case ASCII form of `s`.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The numbers in the parentheses of a type ("Decimal(15, 3)": 15 and 3).
std::vector<int> TypeNumbers(std::string_view spec) {
  std::vector<int> numbers;
  const size_t open = spec.find('(');
  if (open == std::string_view::npos) return numbers;
  int v = -1;
  for (size_t i = open + 1; i < spec.size() && spec[i] != ')'; ++i) {
    const char c = spec[i];
    if (c >= '0' && c <= '9') {
      v = (v < 0 ? 0 : v * 10) + (c - '0');
      if (v > 100000) return {};
    } else if (c == ',') {
      numbers.push_back(v);
      v = -1;
    } else if (c != ' ' && c != '\t') {
      return {};
    }
  }
  numbers.push_back(v);
  return numbers;
}

}  // namespace

std::vector<int> ParseIndexLine(std::string_view line, size_t columns) {
  std::vector<int> indexed;
  const size_t start = line.find_first_of("0123456789");
  if (start == std::string_view::npos) return indexed;
  line.remove_prefix(start);
  while (!line.empty()) {
    int n = 0;
    const auto r = std::from_chars(line.data(), line.data() + line.size(), n);
    if (r.ptr == line.data()) break;
    if (n >= 1 && static_cast<size_t>(n) <= columns &&
        std::find(indexed.begin(), indexed.end(), n) == indexed.end()) {
      indexed.push_back(n);
    }
    line.remove_prefix(static_cast<size_t>(r.ptr - line.data()));
    const size_t next = line.find_first_of("0123456789");
    if (next == std::string_view::npos) break;
    line.remove_prefix(next);
  }
  return indexed;
}

std::vector<TableColumn> ParseColumnBlock(std::string_view block, const std::string& source) {
  std::vector<TableColumn> columns;
  std::vector<std::string_view> lines = SplitLines(block);
  size_t k = 0;
  auto bad = [&](std::string_view line, const char* what = "列の定義を読めません") {
    return ConvError(source, static_cast<long>(k + 1),
                     std::string(what) + ": \"" + Cp932ToUtf8Lossy(line) + "\"");
  };
  while (k < lines.size() && lines[k].find_first_not_of(" \t") == std::string_view::npos) ++k;
  if (k == lines.size()) throw bad("");
  for (++k; k < lines.size(); ++k) {
    std::string_view line = lines[k];
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    const size_t blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos) throw bad(lines[k]);
    TableColumn c;
    c.name = std::string(line.substr(0, blank));
    std::string_view spec = line.substr(line.find_first_not_of(" \t", blank));
    const std::string type = Lower(spec.substr(0, spec.find_first_of(" \t(")));
    const std::vector<int> numbers = TypeNumbers(spec);
    if (type == "integer") {
      c.type = ColumnType::kInteger;
    } else if (type == "smallint") {
      c.type = ColumnType::kSmallInt;
    } else if (type == "largeint") {
      c.type = ColumnType::kLargeInt;
    } else if (type == "float") {
      c.type = ColumnType::kFloat;
    } else if (type == "date") {
      c.type = ColumnType::kDate;
    } else if (type == "logical") {
      c.type = ColumnType::kLogical;
    } else if (type == "char" && numbers.size() == 1 && numbers[0] > 0) {
      c.type = ColumnType::kChar;
      c.width = numbers[0];
    } else if (type == "decimal" && numbers.size() == 2 && numbers[0] > 0 && numbers[1] >= 0) {
      c.type = ColumnType::kDecimal;
      c.width = numbers[0];
      c.decimals = numbers[1];
    } else if (type == "time" || type == "datetime") {
      throw bad(lines[k], "この列の型 (Time、DateTime) は MIF/MID のほかの形式には書けません");
    } else {
      throw bad(lines[k]);
    }
    columns.push_back(std::move(c));
  }
  return columns;
}

void SplitMidRow(std::string_view row, size_t columns, std::vector<std::string>* values) {
  values->assign(columns, std::string());
  size_t field = 0;
  size_t i = 0;
  while (i <= row.size() && field < columns) {
    std::string& v = (*values)[field];
    if (i < row.size() && row[i] == '"') {
      // Quoted: a doubled quote is one quote; 0x22 is never a CP932 trail byte.
      for (++i; i < row.size(); ++i) {
        if (row[i] == '"') {
          if (i + 1 < row.size() && row[i + 1] == '"') {
            v += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          v += row[i];
        }
      }
    } else {
      const size_t comma = row.find(',', i);
      const size_t end = comma == std::string_view::npos ? row.size() : comma;
      v.assign(row.substr(i, end - i));
      i = end;
    }
    ++field;
    if (i >= row.size()) break;
    ++i;  // the comma
  }
}

std::vector<TableLayout> MifTableLayouts(const SurveyStores& stores, const std::string& fude_table,
                                         const std::string& ften_table,
                                         const std::string& zten_table,
                                         const MifTemplates& templates, const MifOptions& options) {
  // What the rows are made with, kept as long as the layouts.
  struct Shared {
    MifTemplates templates;
    MifOptions options;
    std::function<std::string()> no_params = [] { return std::string(); };
    Writer w;
    std::string row;
  };
  auto shared = std::make_shared<Shared>();
  shared->templates = templates;
  shared->options = options;
  Writer& w = shared->w;
  w.templates = &shared->templates;
  w.options = &shared->options;
  w.coordsys_params = &shared->no_params;
  TakeStyleLines(templates.ften_symbol, &w.styles.ften_symbol, nullptr);
  TakeStyleLines(templates.zten_symbol, &w.styles.zten_symbol, nullptr);
  TakeStyleLines(templates.fude_styles, &w.styles.pen, &w.styles.brush);

  auto make = [](std::string name, TableKind kind, const std::string& block,
                 const std::string& source, int32_t rows) {
    TableLayout t;
    t.name = std::move(name);
    t.kind = kind;
    t.columns = ParseColumnBlock(block, source);
    t.rows = rows;
    return t;
  };
  std::vector<TableLayout> tables;
  const bool zten_texts = ZTenTexts(w, stores.zten);
  const bool fude_texts = FudeTexts(w, stores.fude);
  // A table's values: its MID row (`put`: the row of i at p, returning its
  // end) made into the one shared buffer and split into the table's
  // columns; a layout is used by one thread at a time.
  auto rows = [shared](const TableLayout& t, auto put) {
    return [shared, put, n = t.columns.size()](int32_t i, std::vector<std::string>* v) {
      std::string& row = shared->row;
      row.resize(kRowMax + kTextValuesMax);
      char* end = put(shared->w, i, row.data());
      SplitMidRow(std::string_view(row.data(), static_cast<size_t>(end - row.data())), n, v);
    };
  };

  TableLayout ften = make(ften_table, TableKind::kBoundaryPoints, FTenColumnBlock(w),
                          templates.ften_columns_path, stores.ften.FTenCount());
  ften.symbol = w.styles.ften_symbol;
  ften.values = rows(ften, [&stores](const Writer& wr, int32_t i, char* p) {
    return PutFTenRow(wr, stores.ften, i, p);
  });
  tables.push_back(std::move(ften));

  TableLayout zten = make(zten_table, TableKind::kControlPoints, ZTenColumnBlock(w, stores.zten),
                          templates.zten_columns_path, stores.zten.ZTenCount());
  zten.symbol = w.styles.zten_symbol;
  zten.values = rows(zten, [&stores, zten_texts](const Writer& wr, int32_t i, char* p) {
    return PutZTenRow(wr, stores.zten, zten_texts, i, p);
  });
  tables.push_back(std::move(zten));

  TableLayout fude = make(fude_table, TableKind::kParcels, FudeColumnBlock(w, stores.fude),
                          templates.fude_columns_path, stores.fude.FudeCount());
  fude.pen = w.styles.pen;
  fude.brush = w.styles.brush;
  fude.indexed = ParseIndexLine(kFudeIndexLine, fude.columns.size());
  fude.values = rows(fude, [&stores, fude_texts](const Writer& wr, int32_t i, char* p) {
    return PutFudeRow(wr, stores, fude_texts, i, p);
  });
  tables.push_back(std::move(fude));

  if (!options.sheet_table.empty()) {
    TableLayout sheet = make(options.sheet_table, TableKind::kSheets, SheetColumnBlock(stores.sheet),
                             "", stores.sheet.SheetCount());
    sheet.pen = "Pen (1,2,8421504)";
    sheet.brush = "Brush (1,0,16777215)";
    sheet.values = rows(sheet, [&stores](const Writer&, int32_t i, char* p) {
      return PutSheetRow(stores.sheet, i, p);
    });
    tables.push_back(std::move(sheet));
  }
  return tables;
}

void WriteMif(Env* env, SurveyStores& stores, const std::string& out_path,
              const std::string& fude_table, const std::string& ften_table,
              const std::string& zten_table, const MifTemplates& templates,
              const std::function<std::string()>& coordsys_params) {
  OutputSet set(env, CheckOutputDirectory(env, out_path), nullptr);
  const MifOptions defaults;
  WriteMifTables(stores, set, fude_table, ften_table, zten_table, templates, coordsys_params,
                 defaults);
  set.Commit();
}

}  // namespace sima2mif
