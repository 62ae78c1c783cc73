/*
 * Turns what the fuzz targets expect into checks that end the process at the first mismatch. The
 * store check walks the records in memory by their 1-based indexes, while the table check reads
 * the written files back, splits them into lines and values, and compares these with the same
 * records. The readers for that are written here, apart from the writer, so that a mistake in the
 * writer is not repeated in its check. A single scratch directory, made on first use, serves the
 * whole process.
 */
#include "fuzz/fuzz_util.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace sima2mif {

// The text for `what` is built by the caller even when `ok` is true, so an expression in it must
// be valid before the condition is known. Callers therefore check a size in one call and use the
// element in the next.
void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what.c_str());
  std::fflush(stderr);
  abort();
}

// The boundary point's name goes into the pool first, because that call fills NameOfs and NameLen
// of the record added after it.
void AddEarlierRun(SurveyStores& stores) {
  stores.zten.AddZTen(TZTenRec{0, 0, 10000, 0}, "a");
  TFTenRec f{0, 0, 0, 10000};
  stores.ften.Pool().PoolAppend("b", &f.NameOfs, &f.NameLen);
  stores.ften.AddFTen(f);
  int32_t p;
  stores.fude.AddFude("old", &p);
  for (TFudeVtxRec v : {TFudeVtxRec{0, 0}, TFudeVtxRec{10000, 0}, TFudeVtxRec{10000, 10000},
                        TFudeVtxRec{0, 0}}) {
    stores.fude_vtx.AddFudeVtx(p, v);
  }
  // Read only once the vertices are in, since PutFude writes a whole record back. The label fits
  // the triangle: at the box's middle line, y = 0 + 10000 / 2 = 5000, the triangle spans x from
  // 5000 to 10000, whose middle is 7500.
  TFudeRec rec = stores.fude.Get(p);
  rec.LabelX = 7500;
  rec.LabelY = 5000;
  stores.fude.PutFude(p, rec);
}

void CheckStoreInvariants(SurveyStores& s) {
  const auto& z = s.zten.Records();
  for (int32_t i = 1; i <= z.Count(); ++i) Require(z.At(i).NameLen <= 61, "control point name > 61 bytes");
  const auto& f = s.ften.Records();
  for (int32_t i = 1; i <= f.Count(); ++i) Require(f.At(i).NameLen <= 61, "boundary point name > 61 bytes");
  const auto& p = s.fude.Records();
  // The first vertex index not yet claimed by a parcel or hole. A first parcel with 4 vertices and
  // a hole of 4 moves it from 1 to 5 to 9, so the next parcel must start at 9. Gaps and overlaps
  // both break the equality, and an empty store passes only with no vertices.
  int32_t next_vtx = 1;
  for (int32_t i = 1; i <= p.Count(); ++i) {
    const TFudeRec& r = p.At(i);
    Require(r.NameLen >= 0 && r.NameLen <= 255, "parcel name length");
    Require(r.VtxCount >= 1, "parcel without vertices");
    Require(r.FirstVtx == next_vtx, "parcel vertices not contiguous");
    next_vtx = r.FirstVtx + r.VtxCount;
    Require(next_vtx - 1 <= s.fude_vtx.Count(), "parcel vertices past the store");
    int32_t min_x = kNoMin, min_y = kNoMin, max_x = kNoMax, max_y = kNoMax;
    for (int32_t k = 0; k < r.VtxCount; ++k) {
      const TFudeVtxRec& v = s.fude_vtx.Get(r.FirstVtx + k);
      min_x = std::min(min_x, v.X);
      min_y = std::min(min_y, v.Y);
      max_x = std::max(max_x, v.X);
      max_y = std::max(max_y, v.Y);
    }
    Require(min_x == r.MinX && min_y == r.MinY && max_x == r.MaxX && max_y == r.MaxY,
            "parcel box is not the hull of its vertices");
    Require(r.LabelX >= r.MinX && r.LabelX <= r.MaxX, "label x outside the box");
    // Computed in 64 bits, as a box from -2147483648 to 2147483647 is 4294967295 high. Half the
    // height is rounded down before it is added: MinY -5 and MaxY 0 give -5 + 2 = -3.
    Require(int64_t{r.LabelY} == r.MinY + (int64_t{r.MaxY} - r.MinY) / 2,
            "label y is not the box's middle");
    // Holes follow the outer ring, one after the other.
    for (int32_t h = r.FirstHole; h < r.FirstHole + r.HoleCount; ++h) {
      const THoleRec& hole = s.fude_vtx.Hole(h);
      Require(hole.FirstVtx == next_vtx, "hole vertices not right after the parcel's");
      next_vtx += hole.VtxCount;
      Require(next_vtx - 1 <= s.fude_vtx.Count(), "hole vertices past the store");
    }
  }
  Require(next_vtx - 1 == s.fude_vtx.Count(), "vertices that belong to no parcel");
}

void CheckMessageText(const std::string& m) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(m.data());
  const size_t n = m.size();
  Require(n > 0, "empty message");
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    Require(c >= 0x20 && c != 0x7F, "control byte in message: " + m);
    // Sequence length from the lead byte's high bits; 0 marks a byte that cannot begin a
    // character, such as a stray continuation byte. The next check also keeps the loop below from
    // reading past the end.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    Require(len != 0 && i + len <= n, "invalid UTF-8 in message: " + m);
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (size_t k = 1; k < len; ++k) {
      Require((p[i + k] & 0xC0) == 0x80, "invalid UTF-8 in message: " + m);
      cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    // Smallest code point allowed for each length, indexed by `len`, so overlong forms fail: C0 80
    // decodes to 0, below 0x80. The surrogate range is refused as well, for example ED A0 80,
    // which decodes to 0xD800.
    const uint32_t min_cp[] = {0, 0, 0x80, 0x800, 0x10000};
    Require(cp >= min_cp[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF),
            "invalid UTF-8 in message: " + m);
    Require(!(cp >= 0x80 && cp < 0xA0), "C1 control in message: " + m);
    i += len;
  }
}

namespace {

// v / 1000 with three decimals, written independently of the writer.
std::string Coord(int32_t v) {
  // Widened before negation because -2147483648 has no positive int32_t. The sign is kept apart,
  // since the whole part of -5 is 0 and would lose it: -5 gives "-0.005", with the fraction "5"
  // padded to "005".
  int64_t a = v;
  std::string sign = a < 0 ? "-" : "";
  if (a < 0) a = -a;
  std::string frac = std::to_string(a % 1000);
  return sign + std::to_string(a / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

// The lines of a file that ends every line in CR LF.
std::vector<std::string> CrLfLines(const std::string& bytes, const std::string& what) {
  // Only the pair ends a line; a lone CR or LF stays in the line's text and shows up in the later
  // comparisons. Empty input gives no lines.
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    Require(end != std::string::npos, what + ": last line without CR LF");
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The values of one MID row; a quoted value is given unquoted with a
// leading '"' as a marker.
std::vector<std::string> MidValues(const std::string& row, const std::string& what) {
  std::vector<std::string> values;
  size_t i = 0;
  for (;;) {
    std::string v;
    if (i < row.size() && row[i] == '"') {
      v = "\"";
      ++i;
      for (;;) {
        Require(i < row.size(), what + ": unterminated quoted value in " + row);
        if (row[i] == '"') {
          // A doubled quote stands for one quote inside the value, and commas there do not split:
          // 1,"a""b", gives 1, then "a"b with its marker, then an empty value after the last
          // comma.
          if (i + 1 < row.size() && row[i + 1] == '"') {
            v += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        v += row[i++];
      }
      Require(i == row.size() || row[i] == ',', what + ": bytes after a quoted value in " + row);
    } else {
      size_t comma = row.find(',', i);
      if (comma == std::string::npos) comma = row.size();
      v = row.substr(i, comma - i);
      Require(v.find('"') == std::string::npos, what + ": bare quote in " + row);
      i = comma;
    }
    values.push_back(v);
    if (i == row.size()) break;
    ++i;  // the comma
  }
  return values;
}

// The object lines of a MIF file: everything after its "Data" line and the
// empty line that follows it.
std::vector<std::string> MifObjects(const std::string& bytes, const std::string& what) {
  std::vector<std::string> lines = CrLfLines(bytes, what);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "Data") {
      Require(i + 1 < lines.size() && lines[i + 1].empty(), what + ": no empty line after Data");
      return std::vector<std::string>(lines.begin() + static_cast<long>(i) + 2, lines.end());
    }
  }
  Require(false, what + ": no Data line");
  // Not reached, as the Require above aborts; it only gives this path a return value.
  return {};
}

template <typename Rec, typename NameFn>
void CheckPointTable(const RecordArray<Rec>& recs, NameFn name, const std::string& dir,
                     const std::string& table, bool name_twice) {
  const std::string what = table;
  std::vector<std::string> objects = MifObjects(ReadWholeFile(dir + table + ".MIF"), what + ".MIF");
  std::vector<std::string> rows = CrLfLines(ReadWholeFile(dir + table + ".MID"), what + ".MID");
  Require(objects.size() == 2 * static_cast<size_t>(recs.Count()), what + ": object count");
  Require(rows.size() == static_cast<size_t>(recs.Count()), what + ": row count");
  for (int32_t i = 1; i <= recs.Count(); ++i) {
    const Rec& r = recs.At(i);
    const size_t k = static_cast<size_t>(i - 1);
    Require(objects[2 * k] == "Point " + Coord(r.X) + " " + Coord(r.Y), what + ": point object");
    Require(objects[2 * k + 1].rfind("    ", 0) == 0, what + ": symbol line");
    std::vector<std::string> v = MidValues(rows[k], what);
    Require(v.size() == 12, what + ": " + std::to_string(v.size()) + " values in " + rows[k]);
    size_t c = 0;
    Require(v[c++] == std::to_string(i), what + ": running number");
    const std::string quoted = "\"" + std::string(name(r));
    Require(v[c++] == quoted, what + ": name read back differs");
    if (name_twice) Require(v[c++] == quoted, what + ": second name read back differs");
    Require(v[c] == Coord(r.X) && v[c + 1] == Coord(r.Y), what + ": coordinates");
  }
}

}  // namespace

void CheckTables(SurveyStores& s, const std::string& dir) {
  CheckPointTable(s.ften.Records(), [&](const TFTenRec& r) { return s.ften.FTenNameView(r); }, dir,
                  "筆界点", false);
  CheckPointTable(s.zten.Records(), [&](const TZTenRec& r) { return s.zten.ZTenNameView(r); }, dir,
                  "図根点", true);

  const std::string what = "調査後";
  std::vector<std::string> objects = MifObjects(ReadWholeFile(dir + "調査後.MIF"), what + ".MIF");
  std::vector<std::string> rows = CrLfLines(ReadWholeFile(dir + "調査後.MID"), what + ".MID");
  const RecordArray<TFudeRec>& recs = s.fude.Records();
  Require(rows.size() == static_cast<size_t>(recs.Count()), what + ": row count");
  // Cursor into the object lines, needed because a parcel's length varies with its vertex count.
  // It must end exactly at the last line.
  size_t line = 0;
  for (int32_t i = 1; i <= recs.Count(); ++i) {
    const TFudeRec& r = recs.At(i);
    Require(line + 2 <= objects.size() && objects[line] == "Region  1", what + ": Region line");
    std::string count = std::to_string(r.VtxCount);
    // Padded on the left to four characters: 5 becomes "   5", while 12345 stays as it is.
    if (count.size() < 4) count.insert(0, 4 - count.size(), ' ');
    Require(objects[line + 1] == count, what + ": vertex count line " + objects[line + 1]);
    line += 2;
    // The 3 are the pen, brush and Center lines after the vertices, so the unchecked indexing
    // below stays in range.
    Require(line + static_cast<size_t>(r.VtxCount) + 3 <= objects.size(), what + ": object cut short");
    for (int32_t k = 0; k < r.VtxCount; ++k) {
      const TFudeVtxRec& v = s.fude_vtx.Get(r.FirstVtx + k);
      Require(objects[line++] == Coord(v.X) + " " + Coord(v.Y), what + ": vertex line");
    }
    Require(objects[line].rfind("    ", 0) == 0 && objects[line + 1].rfind("    ", 0) == 0,
            what + ": pen and brush lines");
    line += 2;
    Require(objects[line++] == "    Center " + Coord(r.LabelX) + " " + Coord(r.LabelY),
            what + ": Center line");
    std::vector<std::string> v = MidValues(rows[static_cast<size_t>(i - 1)], what);
    Require(v.size() == 18, what + ": value count");
    Require(v[0] == std::to_string(i), what + ": running number");
    Require(v[7] == "\"" + std::string(s.fude.FudeNameView(r)), what + ": name read back differs");
  }
  Require(line == objects.size(), what + ": lines after the last object");
}

namespace {

// A plain pointer whose string is never deleted, so the path is still there when the exit handler
// runs.
std::string* scratch = nullptr;

// The error_code overload keeps a failed removal from throwing during exit. After an abort this
// handler does not run, and the directory stays.
void RemoveScratch() {
  std::error_code ec;
  if (scratch) std::filesystem::remove_all(*scratch, ec);
}

}  // namespace

const std::string& ScratchDir() {
  if (scratch == nullptr) {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and `scratch` is set
    // only after it has succeeded.
    std::string tmpl = (std::filesystem::temp_directory_path() / "sima2mif-fuzz-XXXXXX").string();
    Require(mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
    scratch = new std::string(tmpl);
    atexit(RemoveScratch);
  }
  return *scratch;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test so that a failure to flush the buffered bytes is seen too.
  out.close();
  Require(static_cast<bool>(out), "cannot write " + path);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Require(static_cast<bool>(in), "cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sima2mif
