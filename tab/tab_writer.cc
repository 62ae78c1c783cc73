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

// The placeholder GDAL is given for column k.
std::string Placeholder(size_t k) { return "F" + std::to_string(k + 1); }

// The numbers and the one quoted text of a clause "Name (a,b,...)".
bool ClauseArgs(std::string_view clause, std::string_view keyword, std::vector<long>* numbers,
                std::string* text) {
  const size_t start = clause.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  clause.remove_prefix(start);
  if (clause.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if ((clause[i] | 0x20) != (keyword[i] | 0x20)) return false;
  }
  clause.remove_prefix(keyword.size());
  const size_t open = clause.find('(');
  const size_t close = clause.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  std::string_view args = clause.substr(open + 1, close - open - 1);
  while (!args.empty()) {
    const size_t b = args.find_first_not_of(" \t");
    if (b == std::string_view::npos) break;
    args.remove_prefix(b);
    if (args[0] == '"') {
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

std::string Hex(long rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06lx", static_cast<unsigned long>(rgb) & 0xffffffUL);
  return buf;
}

class TabWriter : public FormatWriter {
 public:
  std::vector<std::string> FileNames(const std::vector<std::string>& tables) const override {
    std::vector<std::string> names;
    for (const std::string& t : tables) {
      for (const char* ext : {".tab", ".dat", ".map", ".id"}) names.push_back(t + ext);
    }
    return names;
  }

  void Write(const TableSet& set, OutputFiles& files, std::vector<Finding>* findings) override {
    TabBox box{-1000, -1000, 1000, 1000};
    TabBounds(set, &box);
    char bounds[160];
    std::snprintf(bounds, sizeof bounds, "BOUNDS=%.3f,%.3f,%.3f,%.3f", box.min_x, box.min_y,
                  box.max_x, box.max_y);
    for (const TableLayout& t : set.tables) {
      const std::string name = t.name + ".tab";
      OgrOutput out(set.out_dir + name, "MapInfo TAB");
      void* srs = MakeSrs(set.coordsys, true, set.out_dir + name);
      struct Release {
        void* srs;
        ~Release() { ReleaseSrs(srs); }
      } release{srs};
      void* ds = out.Create("MapInfo File", name);
      std::string style;
      if (t.kind == TableKind::kBoundaryPoints || t.kind == TableKind::kControlPoints) {
        style = OgrStyleOfMif(t.symbol);
      } else {
        const std::string pen = OgrStyleOfMif(t.pen), brush = OgrStyleOfMif(t.brush);
        style = pen.empty() ? brush : brush.empty() ? pen : pen + ";" + brush;
      }
      WriteOgrLayer(out, ds, t.name, t, set.stores, srs, OgrText::kCp932, {bounds},
                    [](const TableColumn&, size_t k) { return Placeholder(k); }, style);
      const std::string stem = t.name;
      out.Collect(files, FileNames({stem}), [&](const std::string& file, char* bytes, size_t size) {
        if (file != name) return false;
        files.AddFile(file, TabHeaderWithNames(std::string_view(bytes, size), t, set.out_dir + name));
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
  const double margin = std::max(10.0, 0.01 * std::max(x1 - x0, y1 - y0));
  *box = {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
  return true;
}

std::string TabHeaderWithNames(std::string_view tab, const TableLayout& table,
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
      in_fields = true;
      out += line;
      continue;
    }
    if (in_fields && next_field < table.columns.size()) {
      const std::string ph = Placeholder(next_field) + " ";
      if (word.substr(0, ph.size()) != ph) throw bad();
      out += std::string(body.substr(0, indent)) + table.columns[next_field].name + " " +
             std::string(word.substr(ph.size()));
      out += eol;
      ++next_field;
      continue;
    }
    out += line;
  }
  if (next_field != table.columns.size()) throw bad();
  return out;
}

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
    if (n.size() == 3) s += ",bc:" + Hex(n[2]);
    return s + ",id:\"mapinfo-brush-" + std::to_string(n[0]) + ",ogr-brush-1\")";
  }
  n.clear();
  text.clear();
  if (ClauseArgs(clause, "Symbol", &n, &text)) {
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
