// Writes the hostile inputs of the benchmark's hostile table: map XML and
// ZIP archives made to cost a reader out of proportion to what they hold
// (padding that inflates a thousandfold, nothing but line ends, namespace
// declarations by the hundred thousand, parcels that all overlap, a parcel
// of thousands of holes each filled by a parcel, a 地番 of a gigabyte,
// empty elements by the million). Made at run time at any
// size, by the benchmark and, small, by the test of the hostile table.
//
//   hostile_gen CASE SIZE OUT
//
// CASE and what SIZE counts:
//   nested        bytes of padding in a document, deflated, inside three
//                 more levels of stored ZIPs
//   newlines      bytes of line ends inside a small map (bare XML)
//   newlines-zip  the same, deflated in a ZIP
//   xmlns         namespace declarations on the root (with a tenth as many
//                 elements that use them)
//   overlaps      parcels, every one overlapping every other
//   chiban        bytes of a parcel's 地番 (bare XML)
//   chiban-zip    the same, deflated in a ZIP
//   empty         bytes of empty elements (<a/>) inside a small map
//   holes         holes of one parcel, on a grid, each filled by a parcel
//   map           parcels of a plain map, side by side (the reference)
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "hostile_gen: %s\n", what.c_str());
  std::exit(1);
}

// A document's text produced piece by piece: a head, `count` repetitions
// of `unit`, and a tail; never held whole.
struct Stream {
  std::string head, unit, tail;
  uint64_t count = 0;
  uint64_t Size() const { return head.size() + unit.size() * count + tail.size(); }
};

// libzip reads a Stream through this source.
struct StreamSource {
  const Stream* s;
  uint64_t at = 0;
  zip_error_t error{};
};

zip_int64_t StreamCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  StreamSource& src = *static_cast<StreamSource*>(state);
  const Stream& s = *src.s;
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      src.at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      char* out = static_cast<char*>(data);
      zip_uint64_t done = 0;
      const uint64_t body = s.unit.size() * s.count;
      while (done < len && src.at < s.Size()) {
        const uint64_t at = src.at;
        if (at < s.head.size()) {
          out[done++] = s.head[at];
        } else if (at < s.head.size() + body) {
          const uint64_t k = (at - s.head.size()) % s.unit.size();
          // Whole units at a time where they fit.
          if (k == 0 && s.unit.size() <= len - done && at + s.unit.size() <= s.head.size() + body) {
            std::memcpy(out + done, s.unit.data(), s.unit.size());
            done += s.unit.size();
            src.at += s.unit.size();
            continue;
          }
          out[done++] = s.unit[k];
        } else {
          out[done++] = s.tail[at - s.head.size() - body];
        }
        ++src.at;
      }
      return static_cast<zip_int64_t>(done);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = s.Size();
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&src.error, data, len);
    case ZIP_SOURCE_FREE:
      delete &src;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

// A ZIP in memory holding `name` with the text of `s` (deflated at the
// strongest level, or stored).
std::string Zip(const std::string& name, const Stream& s, bool stored) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) Die("zip buffer");
  zip_source_keep(buffer);
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (za == nullptr) Die("zip open");
  zip_source_t* data = zip_source_function(za, StreamCallback, new StreamSource{&s});
  const zip_int64_t index = zip_file_add(za, name.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) Die("zip add");
  zip_set_file_compression(za, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                           stored ? 0 : 9);
  if (zip_close(za) != 0) Die("zip close");
  zip_source_open(buffer);
  zip_stat_t st;
  zip_source_stat(buffer, &st);
  std::string out(static_cast<size_t>(st.size), '\0');
  if (zip_source_read(buffer, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) Die("zip read");
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

Stream Whole(std::string text) {
  Stream s;
  s.head = std::move(text);
  return s;
}

// The parts of a map XML document: square parcels of 10 m, each of four
// points, four curves and a surface.
struct Map {
  std::string root_attributes;
  std::string spatial, themes;
  int parcels = 0;

  // A square parcel of 10 m with its lower left corner at (x, y) metres
  // (X northing, Y easting).
  void Square(double x, double y, const std::string& chiban) {
    const std::string id = Outline(x, y, 10);
    Surface(id, {});
    Theme(id, chiban);
  }

  // A square parcel of side `side` at (x, y) whose holes are the outlines
  // of the parcels numbered `first` to `last`, already added.
  void Holed(double x, double y, double side, int first, int last, const std::string& chiban) {
    const std::string id = Outline(x, y, side);
    std::vector<std::string> holes;
    for (int k = first; k <= last; ++k) holes.push_back("F" + std::to_string(k));
    Surface(id, holes);
    Theme(id, chiban);
  }

 private:
  // The four points and curves of a new parcel's square outline; its id.
  std::string Outline(double x, double y, double side) {
    const std::string id = "F" + std::to_string(++parcels);
    const double xs[4] = {x, x, x + side, x + side}, ys[4] = {y, y + side, y + side, y};
    char buf[160];
    for (int k = 0; k < 4; ++k) {
      std::snprintf(buf, sizeof buf,
                    "<zmn:GM_Point id=\"%s-P%d\"><zmn:GM_Point.position><zmn:DirectPosition><zmn:X>%.3f</zmn:X>"
                    "<zmn:Y>%.3f</zmn:Y>",
                    id.c_str(), k, xs[k], ys[k]);
      spatial += buf;
      spatial += "</zmn:DirectPosition></zmn:GM_Point.position></zmn:GM_Point>\n";
    }
    for (int k = 0; k < 4; ++k) {
      spatial += "<zmn:GM_Curve id=\"" + id + "-C" + std::to_string(k) + "\"><zmn:GM_Curve.segment><zmn:GM_LineString>"
                 "<zmn:GM_LineString.controlPoint>";
      for (int e : {k, (k + 1) % 4}) {
        spatial += "<zmn:GM_PointArray.column><zmn:GM_Position.indirect><zmn:GM_PointRef.point idref=\"" + id +
                   "-P" + std::to_string(e) + "\"/></zmn:GM_Position.indirect></zmn:GM_PointArray.column>";
      }
      spatial += "</zmn:GM_LineString.controlPoint></zmn:GM_LineString></zmn:GM_Curve.segment></zmn:GM_Curve>\n";
    }
    return id;
  }

  // The ring of the four curves of outline `id`.
  static std::string RingOf(const std::string& id) {
    std::string ring = "<zmn:GM_Ring>";
    for (int k = 0; k < 4; ++k) ring += "<zmn:GM_CompositeCurve.generator idref=\"" + id + "-C" + std::to_string(k) + "\"/>";
    return ring + "</zmn:GM_Ring>";
  }

  // The surface of outline `id`, with the outlines `holes` as its holes.
  void Surface(const std::string& id, const std::vector<std::string>& holes) {
    spatial += "<zmn:GM_Surface id=\"" + id + "-S\"><zmn:GM_Surface.patch><zmn:GM_Polygon><zmn:GM_Polygon.boundary>"
               "<zmn:GM_SurfaceBoundary><zmn:GM_SurfaceBoundary.exterior>" + RingOf(id) +
               "</zmn:GM_SurfaceBoundary.exterior>";
    for (const std::string& h : holes) {
      spatial += "<zmn:GM_SurfaceBoundary.interior>" + RingOf(h) + "</zmn:GM_SurfaceBoundary.interior>";
    }
    spatial += "</zmn:GM_SurfaceBoundary></zmn:GM_Polygon.boundary></zmn:GM_Polygon></zmn:GM_Surface.patch>"
               "</zmn:GM_Surface>\n";
  }

  void Theme(const std::string& id, const std::string& chiban) {
    themes += "<筆 id=\"" + id + "\"><大字コード>001</大字コード><大字名>本町</大字名><地番>" + chiban +
              "</地番><形状 idref=\"" + id + "-S\"/></筆>\n";
  }

 public:
  // The document before and after `padding` (placed after the header).
  std::string Head() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\" "
           "xmlns:zmn=\"http://www.moj.go.jp/MINJI/tizuzumen\"" +
           root_attributes +
           ">\n<地図名>試験図</地図名>\n<市区町村コード>12103</市区町村コード>\n<市区町村名>千葉市花見川区</市区町村名>\n"
           "<座標系>公共座標9系</座標系>\n";
  }
  std::string Body() const { return "<空間属性>\n" + spatial + "</空間属性>\n<主題属性>\n" + themes + "</主題属性>\n"; }
  std::string Tail() const { return "</地図>\n"; }
  std::string Text() const { return Head() + Body() + Tail(); }
};

void Write(const std::string& path, const Stream& s) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Die("cannot write " + path);
  std::fwrite(s.head.data(), 1, s.head.size(), f);
  std::string chunk;
  const uint64_t per = std::max<uint64_t>(1, (1 << 20) / std::max<size_t>(s.unit.size(), 1));
  for (uint64_t done = 0; done < s.count;) {
    const uint64_t n = std::min(per, s.count - done);
    chunk.clear();
    for (uint64_t i = 0; i < n; ++i) chunk += s.unit;
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    done += n;
  }
  std::fwrite(s.tail.data(), 1, s.tail.size(), f);
  if (std::fclose(f) != 0) Die("cannot write " + path);
}

// A small map padded after its header with `count` copies of `unit`.
Stream Padded(const std::string& unit, uint64_t count) {
  Map m;
  m.Square(0, 0, "1");
  Stream s;
  s.head = m.Head();
  s.unit = unit;
  s.count = count;
  s.tail = m.Body() + m.Tail();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hostile_gen CASE SIZE OUT\n");
    return 2;
  }
  const std::string kind = argv[1];
  const uint64_t size = std::strtoull(argv[2], nullptr, 10);
  const std::string out = argv[3];
  if (kind == "nested") {
    // Blanks between the header's elements; the document deflated, then
    // wrapped in three levels of stored ZIPs.
    std::string zip = Zip("12103-0001.xml", Padded(" ", size), false);
    for (int level = 3; level >= 1; --level) {
      zip = Zip(level == 1 ? "12103.zip" : "12103-" + std::to_string(level) + ".zip", Whole(zip), true);
    }
    Write(out, Whole(zip));
  } else if (kind == "newlines" || kind == "newlines-zip") {
    const Stream s = Padded("\n", size);
    if (kind == "newlines") {
      Write(out, s);
    } else {
      Write(out, Whole(Zip("12103-0001.xml", s, false)));
    }
  } else if (kind == "xmlns") {
    Map m;
    for (uint64_t i = 0; i < size; ++i) m.root_attributes += " xmlns:p" + std::to_string(i) + "=\"urn:x-" + std::to_string(i) + "\"";
    m.Square(0, 0, "1");
    for (uint64_t i = 0; i < size / 10; ++i) m.themes += "<p" + std::to_string(i * 7 % size) + ":e/>\n";
    Write(out, Whole(m.Text()));
  } else if (kind == "overlaps") {
    Map m;
    for (uint64_t i = 0; i < size; ++i) m.Square(0.001 * static_cast<double>(i), 0, std::to_string(i + 1));
    Write(out, Whole(m.Text()));
  } else if (kind == "chiban" || kind == "chiban-zip") {
    Map m;
    m.Square(0, 0, "@");
    std::string text = m.Text();
    const size_t at = text.find("<地番>@") + std::string("<地番>").size();
    Stream s;
    s.head = text.substr(0, at);
    s.unit = "9";
    s.count = size;
    s.tail = text.substr(at + 1);
    if (kind == "chiban") {
      Write(out, s);
    } else {
      Write(out, Whole(Zip("12103-0001.xml", s, false)));
    }
  } else if (kind == "empty") {
    Write(out, Padded("<a/>", size / 4));
  } else if (kind == "holes") {
    // Holes of 10 m, 5 m apart, in rows of `side`; the holed parcel 5 m
    // beyond them, added last.
    Map m;
    const uint64_t side = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(std::sqrt(static_cast<double>(size)))));
    for (uint64_t i = 0; i < size; ++i) {
      m.Square(15.0 * static_cast<double>(i / side), 15.0 * static_cast<double>(i % side), std::to_string(i + 1));
    }
    m.Holed(-5, -5, 15.0 * static_cast<double>(side) + 5, 1, static_cast<int>(size), std::to_string(size + 1));
    Write(out, Whole(m.Text()));
  } else if (kind == "map") {
    Map m;
    for (uint64_t i = 0; i < size; ++i) {
      m.Square(10.0 * static_cast<double>(i / 100), 10.0 * static_cast<double>(i % 100), std::to_string(i + 1));
    }
    Write(out, Whole(m.Text()));
  } else {
    Die("unknown case " + kind);
  }
  return 0;
}
