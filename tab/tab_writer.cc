/*
 * Writes a set of tables as native MapInfo files through GDAL and corrects what GDAL made before
 * it reaches the output. One Bounds is worked out for the set, then each table goes through its
 * own GDAL output: style, names and indexed columns are settled first, the layer is written, and a
 * callback run while the files are collected cleans the .dat and rewrites the .tab header. GDAL
 * thus sees dBase-compatible field names, while the names MapInfo shows enter only through that
 * last rewrite. Both lists follow the order of the table's columns, which is what lets the header
 * lines be matched by position.
 */
#include "tab/tab_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/text_lines.h"
#include "ogr/ogr_output.h"

namespace sima2mif {

namespace {

// The numbers and the one quoted text of a clause "Name (a,b,...)".
bool ClauseArgs(std::string_view clause, std::string_view keyword, std::vector<long>* numbers,
                std::string* text) {
  // Numbers are appended to `numbers`, and a clause refused halfway leaves those read so far, so a
  // caller trying several keywords clears it in between. An empty list "()" succeeds with nothing
  // added; callers check the count themselves.
  const size_t start = clause.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  clause.remove_prefix(start);
  if (clause.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    // Setting bit 0x20 folds ASCII case, enough for keywords made of letters only.
    if ((clause[i] | 0x20) != (keyword[i] | 0x20)) return false;
  }
  clause.remove_prefix(keyword.size());
  const size_t open = clause.find('(');
  // The last ")" closes the list, so a bracket inside a quoted file name does not cut it short.
  const size_t close = clause.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  std::string_view args = clause.substr(open + 1, close - open - 1);
  while (!args.empty()) {
    const size_t b = args.find_first_not_of(" \t");
    if (b == std::string_view::npos) break;
    args.remove_prefix(b);
    if (args[0] == '"') {
      // The text is taken up to its closing quote before any comma is looked for, so a comma
      // within it does not split it: ("Hitsukai.bmp",0,8,0) gives the text Hitsukai.bmp and the
      // numbers 0, 8, 0.
      const size_t q = args.find('"', 1);
      if (q == std::string_view::npos) return false;
      *text = std::string(args.substr(1, q - 1));
      args.remove_prefix(q + 1);
    } else {
      long v = 0;
      auto r = std::from_chars(args.data(), args.data() + args.size(), v);
      if (r.ptr == args.data()) return false;
      numbers->push_back(v);
      args.remove_prefix(static_cast<size_t>(r.ptr - args.data()));
    }
    const size_t comma = args.find(',');
    if (comma == std::string_view::npos) break;
    args.remove_prefix(comma + 1);
  }
  return true;
}

// The mask keeps the low 24 bits, so the result has exactly six digits: 16777215 gives #ffffff,
// 255 gives #0000ff.
std::string Hex(long rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06lx", static_cast<unsigned long>(rgb) & 0xffffffUL);
  return buf;
}

// The columns (0-based) of `t` to index: those of its Index line, but a
// Char column only when GDAL's index keeps every value of it (findings for
// those left out).
std::vector<size_t> IndexedColumns(const TableLayout& t, const std::string& file,
                                   std::vector<Finding>* findings) {
  // Char columns start as candidates in `texts` and are struck out at their first unsuitable
  // value; other types are accepted unseen. The rows are read once for the candidates together,
  // and reading stops as soon as none is left.
  std::vector<size_t> indexed, texts;
  for (int n : t.indexed) {
    // The Index line counts columns from 1.
    const auto k = static_cast<size_t>(n - 1);
    (t.columns[k].type == ColumnType::kChar ? texts : indexed).push_back(k);
  }
  std::vector<std::string> values;
  std::vector<std::string> refused(t.columns.size());
  for (int32_t i = 1; i <= t.rows && !texts.empty(); ++i) {
    t.values(i, &values);
    for (auto it = texts.begin(); it != texts.end();) {
      if (TabIndexKeepsValue(values[*it])) {
        ++it;
      } else {
        // A refused value holds a double-byte character and so is never empty; below, an empty
        // entry can therefore mean "not refused".
        refused[*it] = values[*it];
        it = texts.erase(it);
      }
    }
  }
  for (size_t k = 0; k < t.columns.size(); ++k) {
    if (refused[k].empty()) continue;
    Finding f;
    f.kind = FindingKind::kInfo;
    f.file = file;
    f.subject = refused[k];
    f.message = "列「" + Cp932ToUtf8Lossy(t.columns[k].name) +
                "」には索引を付けていません (2 バイト目が英小文字の全角文字を含む値があり、GDAL の作る"
                "索引では MapInfo の検索で見つからないことがあるため。MapInfo の「テーブル構造」で付けられます)";
    findings->push_back(std::move(f));
  }
  indexed.insert(indexed.end(), texts.begin(), texts.end());
  // The surviving Char columns were appended after the others; sorting restores column order.
  std::sort(indexed.begin(), indexed.end());
  return indexed;
}

// GDAL leaves in each .dat field descriptor, after the name's NUL, what
// its memory held there: the bytes differ from run to run and carry bits
// of the process's heap into the file. A dBase name is NUL-padded.
void ZeroDatNameTails(char* bytes, size_t size) {
  // Works in place and keeps the size. Bytes 8 and 9 hold the header's length, low byte first; the
  // smaller of that and the real size bounds the walk, so a truncated file is not read past its
  // end. With two fields the length is 97: descriptors at 32 and 64 are visited, and 96 no longer
  // fits.
  constexpr size_t kHeader = 32, kDescriptor = 32, kNameBytes = 11;
  if (size < kHeader) return;
  const size_t header_size = static_cast<unsigned char>(bytes[8]) |
                             static_cast<size_t>(static_cast<unsigned char>(bytes[9])) << 8;
  for (size_t d = kHeader; d + kDescriptor <= std::min(size, header_size) && bytes[d] != '\x0d';
       d += kDescriptor) {
    char* name = bytes + d;
    // A name filling its 11 bytes has no NUL; `end` is then the end of the field and nothing is
    // filled.
    char* end = std::find(name, name + kNameBytes, '\0');
    std::fill(end, name + kNameBytes, '\0');
  }
}

class TabWriter : public FormatWriter {
 public:
  std::vector<std::string> FileNames(const std::vector<std::string>& tables) const override {
    std::vector<std::string> names;
    for (const std::string& t : tables) {
      for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"}) names.push_back(t + ext);
    }
    return names;
  }

  void Write(const TableSet& set, OutputFiles& files, std::vector<Finding>* findings) override {
    // This box stays in force for a set without coordinates, since TabBounds leaves it untouched
    // when it returns false.
    TabBox box{-1000, -1000, 1000, 1000};
    TabBounds(set, &box);
    char bounds[160];
    std::snprintf(bounds, sizeof bounds, "BOUNDS=%.3f,%.3f,%.3f,%.3f", box.min_x, box.min_y,
                  box.max_x, box.max_y);
    for (const TableLayout& t : set.tables) {
      const std::string name = t.name + ".tab";
      const std::string path = set.out_dir + name;
      OgrOutput out(path, "MapInfo TAB");
      const OgrSrs srs = MakeSrs(out, set.coordsys, OgrSrsFrom::kMapInfo);
      // GDAL is to keep the names it is given (it would replace every byte
      // of Japanese by "_" in the header, which gets the columns' names).
      const char* const keep_names = "STRICT_FIELDS_NAME_LAUNDERING=NO";
      void* ds = out.Create("MapInfo File", name, {keep_names});
      OgrLayerOptions options;
      options.text = OgrText::kCp932;
      options.creation = {bounds, keep_names};
      if (t.kind == TableKind::kBoundaryPoints || t.kind == TableKind::kControlPoints) {
        options.style = OgrStyleOfMif(t.symbol);
      } else {
        // The separator is added only between two non-empty styles; a clause that could not be
        // read leaves the other one alone.
        const std::string pen = OgrStyleOfMif(t.pen), brush = OgrStyleOfMif(t.brush);
        options.style = pen.empty() ? brush : brush.empty() ? pen : pen + ";" + brush;
      }
      // GDAL's field names go into the .dat (a dBase file): names a dBase
      // reader takes. The .TAB gets the columns' own.
      const std::vector<std::string> dat_names = DbfFieldNames(t.columns);
      const std::vector<std::string> tab_names = TabFieldNames(t.columns);
      for (size_t k = 0; k < t.columns.size(); ++k) {
        if (tab_names[k] == t.columns[k].name) continue;
        Finding f;
        f.kind = FindingKind::kInfo;
        f.file = path;
        f.subject = t.columns[k].name;
        f.message = "列名「" + Cp932ToUtf8Lossy(t.columns[k].name) + "」を、MapInfo の列名に使える " +
                    std::to_string(kTabMaxNameBytes) + " バイトまでの「" +
                    Cp932ToUtf8Lossy(tab_names[k]) + "」にしました";
        findings->push_back(std::move(f));
      }
      // Holds `dat_names` by reference, so the vector has to live until the layer is written.
      options.field_name = [&dat_names](const TableColumn&, size_t k) { return dat_names[k]; };
      options.cut_to_width = true;
      options.indexed = IndexedColumns(t, path, findings);
      WriteOgrLayer(out, ds, t.name, t, set.stores, srs.get(), options, findings);
      const std::string dat = t.name + ".dat";
      // Returning true tells Collect that the callback has added the file itself. The .dat can be
      // patched in place because its length stays; the .tab gets names of other lengths and is
      // added as a new text.
      out.Collect(files, FileNames({t.name}), [&](const std::string& file, char* bytes, size_t size) {
        if (file == dat) {
          ZeroDatNameTails(bytes, size);
          return false;  // collected as it is now
        }
        if (file != name) return false;
        files.AddFile(file, TabHeaderWithNames(std::string_view(bytes, size), tab_names, path));
        return true;
      });
      out.TakeWarnings(findings);
    }
  }
};

}  // namespace

bool TabBounds(const TableSet& set, TabBox* box) {
  double x0, y0, x1, y1;
  if (!SetExtent(set, &x0, &y0, &x1, &y1)) return false;
  // An extent of 500 by 200 m gets 10 m on each side, one of 3000 by 200 m gets 30 m. The minimum
  // also gives a single point a box of 20 by 20 m instead of an empty one.
  const double margin = std::max(10.0, 0.01 * std::max(x1 - x0, y1 - y0));
  *box = {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
  return true;
}

std::vector<std::string> TabFieldNames(const std::vector<TableColumn>& columns) {
  std::vector<std::string> names;
  for (const TableColumn& c : columns) names.push_back(c.name);
  return UniqueShortNames(names, kTabMaxNameBytes);
}

bool TabIndexKeepsValue(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    if (!IsCp932LeadByte(static_cast<unsigned char>(value[i])) || i + 1 >= value.size()) continue;
    // Stepping over the second byte here keeps it from being taken for a lead byte in the next
    // round. Single-byte letters are not looked at, and a lead byte ending the value counts as
    // kept.
    const char trail = value[++i];
    if (trail >= 'a' && trail <= 'z') return false;
  }
  return true;
}

std::string TabHeaderWithNames(std::string_view tab, const std::vector<std::string>& names,
                               const std::string& file) {
  auto bad = [&file]() {
    return ConvError(file, 0, "内部エラー: GDAL の書いた .TAB の見出しが予定の形をしていません");
  };
  std::string out;
  size_t next_field = 0;
  bool in_fields = false;
  size_t pos = 0;
  while (pos < tab.size()) {
    size_t end = tab.find('\n', pos);
    const size_t stop = end == std::string_view::npos ? tab.size() : end + 1;
    std::string line(tab.substr(pos, stop - pos));
    pos = stop;
    // `body` is the line without its end, `eol` the part cut off; rewritten lines get `eol` back,
    // so the header keeps its own line ends.
    std::string_view body = line;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    const std::string_view eol = std::string_view(line).substr(body.size());
    const size_t indent = body.find_first_not_of(" \t");
    const std::string_view word = indent == std::string_view::npos ? std::string_view() : body.substr(indent);
    if (word == "!charset Neutral") {
      out += std::string(body.substr(0, indent)) + "!charset WindowsJapanese";
      out += eol;
      continue;
    }
    if (word.substr(0, 6) == "Type N" && word.find("Charset \"Neutral\"") != std::string_view::npos) {
      std::string l(body);
      l.replace(l.find("\"Neutral\""), 9, "\"WindowsJapanese\"");
      out += l;
      out += eol;
      continue;
    }
    if (word.substr(0, 7) == "Fields ") {
      // A differing count would put names on the wrong columns, so it is refused before any is
      // replaced.
      if (word.substr(7) != std::to_string(names.size())) throw bad();
      in_fields = true;
      out += line;
      continue;
    }
    // Exactly as many lines as there are names are taken after "Fields n"; later lines are copied
    // as they are.
    if (in_fields && next_field < names.size()) {
      // "<name> <type> [Index n] ;": GDAL's name holds no blank.
      const size_t blank = word.find(' ');
      if (blank == std::string_view::npos || blank == 0 || word.back() != ';') throw bad();
      // Only the first word changes: "  F1 Char (10) Index 1 ;" with the name 地番 becomes "  地番
      // Char (10) Index 1 ;".
      out += std::string(body.substr(0, indent)) + names[next_field] + std::string(word.substr(blank));
      out += eol;
      ++next_field;
      continue;
    }
    out += line;
  }
  // Catches a header that ends too soon or has no "Fields" line.
  if (next_field != names.size()) throw bad();
  return out;
}

// Tries the three keywords in turn. "Pen (1,2,0)" becomes
// PEN(w:1px,c:#000000,id:"mapinfo-pen-2,ogr-pen-0"): width first, then the pattern, which moves
// into the id.
std::string OgrStyleOfMif(std::string_view clause) {
  std::vector<long> n;
  std::string text;
  if (ClauseArgs(clause, "Pen", &n, &text) && n.size() == 3) {
    return "PEN(w:" + std::to_string(n[0]) + "px,c:" + Hex(n[2]) + ",id:\"mapinfo-pen-" +
           std::to_string(n[1]) + ",ogr-pen-0\")";
  }
  n.clear();
  if (ClauseArgs(clause, "Brush", &n, &text) && (n.size() == 2 || n.size() == 3)) {
    std::string s = "BRUSH(fc:" + Hex(n[1]);
    // The background colour is optional in a brush; without it no bc part is written.
    if (n.size() == 3) s += ",bc:" + Hex(n[2]);
    return s + ",id:\"mapinfo-brush-" + std::to_string(n[0]) + ",ogr-brush-1\")";
  }
  n.clear();
  text.clear();
  if (ClauseArgs(clause, "Symbol", &n, &text)) {
    // Both symbol forms have three numbers; the quoted file name alone tells them apart. Their
    // order differs too: colour, size, then a style number here, but shape, colour, size in the
    // form below.
    if (!text.empty() && n.size() == 3) {
      return "SYMBOL(c:" + Hex(n[0]) + ",s:" + std::to_string(n[1]) + "pt,id:\"mapinfo-custom-sym-" +
             std::to_string(n[2]) + "-" + text + ",ogr-sym-9\")";
    }
    if (text.empty() && n.size() == 3) {
      return "SYMBOL(c:" + Hex(n[1]) + ",s:" + std::to_string(n[2]) + "pt,id:\"mapinfo-sym-" +
             std::to_string(n[0]) + ",ogr-sym-0\")";
    }
  }
  return std::string();
}

std::unique_ptr<FormatWriter> NewTabWriter() { return std::make_unique<TabWriter>(); }

}  // namespace sima2mif
