#include "map/html_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "check/checker.h"
#include "core/cp932.h"
#include "geometry/tm.h"
#include "map/map_bundle.h"

namespace sima2mif {

namespace {

// Text for the JSON: valid UTF-8 as it stands, else CP932 shown as UTF-8.
std::string Utf8Of(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp932ToUtf8Lossy(bytes);
}

// CP932 bytes from the stores as UTF-8 (ASCII without a copy's cost).
std::string Utf8Name(std::string_view cp932) {
  for (char c : cp932) {
    if (static_cast<unsigned char>(c) >= 0x80) return Cp932ToUtf8Lossy(cp932);
  }
  return std::string(cp932);
}

// A JSON string of UTF-8 text; "<" escaped so that no "</script" or "<!--"
// can end or change the script element.
void JsonString(std::string* out, std::string_view utf8) {
  out->push_back('"');
  size_t run = 0;  // the start of the characters copied as they stand
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && c != '"' && c != '\\' && c != '<') continue;
    out->append(utf8.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '<': *out += "\\u003c"; break;
      case '\n': *out += "\\n"; break;
      case '\t': *out += "\\t"; break;
      default:
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", u);
        *out += buf;
    }
  }
  out->append(utf8.data() + run, utf8.size() - run);
  out->push_back('"');
}

// The texts of(i), i = 0 .. n-1 (CP932), as a JSON array of UTF-8
// strings. They are converted together, one line each: a converter for
// each of a million names would cost more than the rest of the page.
template <typename TextOf>
void AppendTextArray(std::string* out, size_t n, TextOf text_of) {
  std::string joined;
  bool ascii = true, one_line = true;
  for (size_t i = 0; i < n; ++i) {
    const std::string_view t = text_of(i);
    for (char c : t) {
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      one_line = one_line && c != '\n';
    }
    joined.append(t);
    joined.push_back('\n');
  }
  const std::string utf8 = ascii ? std::string() : Cp932ToUtf8Lossy(joined);
  const std::string_view all = ascii ? std::string_view(joined) : std::string_view(utf8);
  if (!one_line || static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) != n) {
    // A text of several lines: each on its own.
    out->push_back('[');
    for (size_t i = 0; i < n; ++i) {
      if (i) out->push_back(',');
      JsonString(out, Utf8Name(text_of(i)));
    }
    out->push_back(']');
    return;
  }
  out->push_back('[');
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t end = all.find('\n', from);
    if (i) out->push_back(',');
    JsonString(out, all.substr(from, end - from));
    from = end + 1;
  }
  out->push_back(']');
}

void JsonInt(std::string* out, int64_t v) { *out += std::to_string(v); }

void JsonDouble(std::string* out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", std::isfinite(v) ? v : 0.0);
  *out += buf;
}

// Bytes written as base64 straight into a JSON string of the page: the
// opening quote when made, Byte, then End.
class Base64 {
 public:
  explicit Base64(std::string* out) : out_(*out) { out_.push_back('"'); }
  void Byte(uint32_t b) {
    acc_ = acc_ << 8 | b;
    if (++pending_ == 3) {
      Group(acc_, 4);
      acc_ = 0;
      pending_ = 0;
    }
  }
  // Many bytes: whole groups of three at a time.
  void Bytes(std::string_view bytes) {
    size_t i = 0;
    while (pending_ != 0 && i < bytes.size()) Byte(static_cast<unsigned char>(bytes[i++]));
    auto b = [&bytes](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) Group(b(i) << 16 | b(i + 1) << 8 | b(i + 2), 4);
    for (; i < bytes.size(); ++i) Byte(b(i));
  }
  // The last group, padded, and the closing quote.
  void End() {
    if (pending_ == 1) {
      Group(acc_ << 16, 2);
    } else if (pending_ == 2) {
      Group(acc_ << 8, 3);
    }
    pending_ = 0;
    out_.push_back('"');
  }

 private:
  // The first `chars` characters of the 24 bits `v`, '=' for the rest.
  void Group(uint32_t v, int chars) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char g[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                 kAlphabet[v & 63]};
    for (int k = chars; k < 4; ++k) g[k] = '=';
    out_.append(g, 4);
  }

  std::string& out_;
  uint32_t acc_ = 0;
  int pending_ = 0;
};

// Unsigned LEB128 varints in base64: Put and PutSigned, then End.
class Varints : public Base64 {
 public:
  using Base64::Base64;
  void Put(uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<uint32_t>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    Byte(static_cast<uint32_t>(v));
  }
  void PutSigned(int64_t v) {
    Put((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
  }
};

// A name without the blanks that pad it at its end.
std::string_view Trimmed(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// The names name_of(i), i = 0 .. n-1, as the page's script reads them:
// their CP932 bytes (trailing blanks cut) one a line, in base64, which the
// browser decodes as Shift_JIS all at once; a converter for each of a
// million names here would cost more than the rest of the page. A name
// of several lines makes them a JSON array of UTF-8 strings instead.
template <typename NameOf>
void AppendNames(std::string* out, size_t n, NameOf name_of) {
  for (size_t i = 0; i < n; ++i) {
    if (name_of(i).find('\n') != std::string_view::npos) {
      AppendTextArray(out, n, [&name_of](size_t k) { return Trimmed(name_of(k)); });
      return;
    }
  }
  Base64 bytes(out);
  for (size_t i = 0; i < n; ++i) {
    if (i) bytes.Byte('\n');
    bytes.Bytes(Trimmed(name_of(i)));
  }
  bytes.End();
}

// Points as deltas from the one before, the first from the origin, into
// a JSON string of varints.
class DeltaPoints {
 public:
  DeltaPoints(std::string* out, int64_t ox, int64_t oy) : out_(out), x_(ox), y_(oy) {}
  void Put(int32_t x, int32_t y) {
    out_.PutSigned(int64_t{x} - x_);
    out_.PutSigned(int64_t{y} - y_);
    x_ = x;
    y_ = y;
  }
  void End() { out_.End(); }

 private:
  Varints out_;
  int64_t x_, y_;
};

// A text column by dictionary, {"idx":"…","dict":[…]}: each record's text
// an index into the list of its distinct texts (0 the empty text).
// index_of(i) gives record i's index, adding its text to *dict when new.
template <typename IndexOf>
void AppendDictColumn(std::string* out, size_t n, const std::vector<std::string_view>& dict,
                      IndexOf index_of) {
  *out += "{\"idx\":";
  Varints idx(out);
  for (size_t i = 0; i < n; ++i) idx.Put(index_of(i));
  idx.End();
  *out += ",\"dict\":";
  AppendTextArray(out, dict.size(), [&dict](size_t k) { return dict[k]; });
  out->push_back('}');
}

// A column of CP932 texts (text_of(i), i = 0 .. n-1) by dictionary; none
// when every text is empty.
template <typename TextOf>
void AppendTextColumn(std::string* out, const char* key, size_t n, TextOf text_of) {
  std::vector<std::string_view> dict = {std::string_view()};
  std::unordered_map<std::string_view, uint64_t> index;
  std::vector<uint64_t> of(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string_view t = text_of(i);
    if (t.empty()) continue;
    auto [it, added] = index.try_emplace(t, dict.size());
    if (added) dict.push_back(t);
    of[i] = it->second;
  }
  if (dict.size() == 1) return;
  *out += ",\"";
  *out += key;
  *out += "\":";
  AppendDictColumn(out, n, dict, [&of](size_t i) { return of[i]; });
}

template <typename Rec, typename NameOf>
void AppendPoints(std::string* out, const RecordArray<Rec>& recs, NameOf name_of, int64_t ox,
                  int64_t oy) {
  *out += "{\"n\":";
  JsonInt(out, recs.Count());
  *out += ",\"xy\":";
  DeltaPoints xy(out, ox, oy);
  for (int32_t i = 1; i <= recs.Count(); ++i) xy.Put(recs.At(i).X, recs.At(i).Y);
  xy.End();
  *out += ",\"name\":";
  AppendNames(out, static_cast<size_t>(recs.Count()), [&](size_t i) {
    return name_of(recs.At(static_cast<int32_t>(i) + 1));
  });
  out->push_back('}');
}

const char* PlaceName(FindingPlace p) {
  switch (p) {
    case FindingPlace::kPoint: return "point";
    case FindingPlace::kParcel: return "parcel";
    case FindingPlace::kSegment: return "segment";
    case FindingPlace::kBox: return "box";
    case FindingPlace::kNone: break;
  }
  return "none";
}

class PageWriter {
 public:
  PageWriter(const MapSource& src, std::string* out) : src_(src), st_(*src.stores), out_(*out) {}

  HtmlMapReport Write() {
    Origin();
    rep_.script_bytes = kMapScriptSize;
    // About what the page takes, so that it grows in few steps.
    const size_t vertices = static_cast<size_t>(st_.fude_vtx.Count());
    const size_t points = static_cast<size_t>(st_.ften.FTenCount()) + static_cast<size_t>(st_.zten.ZTenCount());
    const size_t parcels = static_cast<size_t>(st_.fude.FudeCount());
    out_.reserve(out_.size() + kMapScriptSize + 8 * vertices + 20 * points + 40 * parcels + 65536);
    out_ += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"sima2mif\">\n<title>";
    Title();
    out_ += "</title>\n</head>\n<body>\n"
            "<noscript>この地図を見るには JavaScript を有効にしてください。</noscript>\n"
            "<script type=\"application/json\" id=\"sima2mif-data\">";
    const size_t data_from = out_.size();
    Data(&out_);
    rep_.data_bytes = out_.size() - data_from;
    out_ += "</script>\n<script>";
    out_.append(kMapScript, kMapScriptSize);
    out_ += "</script>\n</body>\n</html>\n";
    return rep_;
  }

 private:
  // The smallest coordinates of the data: the deltas start from there.
  void Origin() {
    int64_t x = INT64_MAX, y = INT64_MAX;
    auto add = [&](int32_t px, int32_t py) {
      x = std::min<int64_t>(x, px);
      y = std::min<int64_t>(y, py);
    };
    const FudeVtxStore& v = st_.fude_vtx;
    for (int32_t i = 1; i <= v.Count(); ++i) add(v.Get(i).X, v.Get(i).Y);
    const auto& ft = st_.ften.Records();
    for (int32_t i = 1; i <= ft.Count(); ++i) add(ft.At(i).X, ft.At(i).Y);
    const auto& zt = st_.zten.Records();
    for (int32_t i = 1; i <= zt.Count(); ++i) add(zt.At(i).X, zt.At(i).Y);
    if (x == INT64_MAX) x = y = 0;
    ox_ = x;
    oy_ = y;
  }

  void Title() {
    std::string t;
    for (size_t i = 0; i < src_.input_files.size() && i < 3; ++i) {
      if (i) t += "、";
      std::string_view p = src_.input_files[i];
      const size_t cut = p.find_last_of("/\\");
      t += Utf8Of(cut == std::string_view::npos ? p : p.substr(cut + 1));
    }
    if (src_.input_files.size() > 3) {
      t += " ほか " + std::to_string(src_.input_files.size() - 3) + " ファイル";
    }
    t += t.empty() ? "地図" : " — 地図";
    for (char c : t) {
      switch (c) {
        case '&': out_ += "&amp;"; break;
        case '<': out_ += "&lt;"; break;
        case '>': out_ += "&gt;"; break;
        default: out_.push_back(c);
      }
    }
  }

  void Data(std::string* d) {
    *d += "{\"v\":1,\"origin\":[";
    JsonInt(d, ox_);
    d->push_back(',');
    JsonInt(d, oy_);
    *d += "],\"title\":{\"inputs\":[";
    for (size_t i = 0; i < src_.input_files.size(); ++i) {
      if (i) d->push_back(',');
      JsonString(d, Utf8Of(src_.input_files[i]));
    }
    *d += "],\"zone\":";
    JsonString(d, src_.zone_text.empty() ? std::string("座標系なし") : Utf8Of(src_.zone_text));
    *d += ",\"counts\":{\"fude\":";
    JsonInt(d, st_.fude.FudeCount());
    *d += ",\"ften\":";
    JsonInt(d, st_.ften.FTenCount());
    *d += ",\"zten\":";
    JsonInt(d, st_.zten.ZTenCount());
    *d += ",\"sheets\":";
    JsonInt(d, st_.sheet.SheetCount());
    *d += "}},\"crs\":";
    Crs(d);
    *d += ",\"fude\":";
    Parcels(d);
    *d += ",\"ften\":";
    AppendPoints(
        d, st_.ften.Records(), [this](const TFTenRec& r) { return st_.ften.FTenNameView(r); }, ox_,
        oy_);
    *d += ",\"zten\":";
    AppendPoints(
        d, st_.zten.Records(), [this](const TZTenRec& r) { return st_.zten.ZTenNameView(r); }, ox_,
        oy_);
    rep_.points = st_.ften.FTenCount() + int64_t{st_.zten.ZTenCount()};
    *d += ",\"sheets\":";
    Sheets(d);
    *d += ",\"findings\":";
    Findings(d);
    *d += ",\"residuals\":";
    Residuals(d);
    d->push_back('}');
  }

  void Crs(std::string* d) {
    TmParams tm;
    bool tokyo = false;
    if (!ParseTmCoordSys(src_.coordsys_params, &tm, &tokyo)) {
      *d += "null";
      return;
    }
    *d += "{\"lat0\":";
    JsonDouble(d, tm.lat0_deg);
    *d += ",\"lon0\":";
    JsonDouble(d, tm.lon0_deg);
    *d += ",\"k\":";
    JsonDouble(d, tm.k0);
    *d += ",\"x0\":";
    JsonDouble(d, tm.false_easting);
    *d += ",\"y0\":";
    JsonDouble(d, tm.false_northing);
    *d += tokyo ? ",\"tokyo\":true}" : ",\"tokyo\":false}";
  }

  void Parcels(std::string* d) {
    const FudeStore& fudes = st_.fude;
    const FudeVtxStore& vtxs = st_.fude_vtx;
    const int32_t n = fudes.FudeCount();
    const size_t count = static_cast<size_t>(n);
    auto rec = [&fudes](size_t i) -> const TFudeRec& { return fudes.Get(static_cast<int32_t>(i) + 1); };
    *d += "{\"n\":";
    JsonInt(d, n);
    *d += ",\"rings\":";
    {
      Varints rings(d);
      for (int32_t i = 1; i <= n; ++i) {
        const TFudeRec& f = fudes.Get(i);
        rings.Put(1 + static_cast<uint64_t>(f.HoleCount));
        rings.Put(static_cast<uint64_t>(f.VtxCount));
        for (int32_t h = 0; h < f.HoleCount; ++h) {
          rings.Put(static_cast<uint64_t>(vtxs.Hole(f.FirstHole + h).VtxCount));
        }
      }
      rings.End();
    }
    *d += ",\"xy\":";
    {
      DeltaPoints xy(d, ox_, oy_);
      for (int32_t i = 1; i <= n; ++i) {
        const TFudeRec& f = fudes.Get(i);
        for (int32_t k = 0; k < f.VtxCount; ++k) {
          const TFudeVtxRec& v = vtxs.Get(f.FirstVtx + k);
          xy.Put(v.X, v.Y);
        }
        rep_.vertices += f.VtxCount;
        for (int32_t h = 0; h < f.HoleCount; ++h) {
          const THoleRec& hole = vtxs.Hole(f.FirstHole + h);
          for (int32_t k = 0; k < hole.VtxCount; ++k) {
            const TFudeVtxRec& v = vtxs.Get(hole.FirstVtx + k);
            xy.Put(v.X, v.Y);
          }
          rep_.vertices += hole.VtxCount;
        }
      }
      xy.End();
    }
    // The label point from the first vertex (from the origin without one).
    *d += ",\"label\":";
    {
      Varints labels(d);
      for (int32_t i = 1; i <= n; ++i) {
        const TFudeRec& f = fudes.Get(i);
        const int64_t bx = f.VtxCount > 0 ? vtxs.Get(f.FirstVtx).X : ox_;
        const int64_t by = f.VtxCount > 0 ? vtxs.Get(f.FirstVtx).Y : oy_;
        labels.PutSigned(f.LabelX - bx);
        labels.PutSigned(f.LabelY - by);
      }
      labels.End();
    }
    *d += ",\"name\":";
    AppendNames(d, count, [&](size_t i) { return fudes.FudeNameView(rec(i)); });
    if (fudes.Texts().Count() > 0) {
      const auto& texts = fudes.Texts();
      auto column = [&](const char* key, int field) {
        AppendTextColumn(d, key, count, [&texts, field](size_t i) {
          return texts.Text(static_cast<int32_t>(i) + 1, field);
        });
      };
      column("oaza", FudeStore::kOazaName);
      column("koaza", FudeStore::kKoazaName);
      column("map", FudeStore::kMapName);
    }
    if (src_.checker != nullptr) {
      const Checker& checker = *src_.checker;
      std::vector<std::string> files;  // as the findings name them: UTF-8
      std::vector<std::string_view> dict = {std::string_view()};
      for (const std::string& f : checker.Files()) files.push_back(Utf8Of(f));
      for (const std::string& f : files) dict.push_back(f);
      // The dictionary is UTF-8 already: written as it stands.
      *d += ",\"file\":{\"idx\":";
      Varints idx(d);
      bool any_line = false;
      for (int32_t i = 1; i <= n; ++i) {
        const ParcelSource* s = checker.Source(i);
        idx.Put(s != nullptr ? static_cast<uint64_t>(s->file) + 1 : 0);
        any_line = any_line || (s != nullptr && s->line > 0);
      }
      idx.End();
      *d += ",\"dict\":[";
      for (size_t k = 0; k < dict.size(); ++k) {
        if (k) d->push_back(',');
        JsonString(d, dict[k]);
      }
      *d += "]}";
      if (any_line) {
        *d += ",\"line\":";
        Varints lines(d);
        for (int32_t i = 1; i <= n; ++i) {
          const ParcelSource* s = checker.Source(i);
          lines.Put(s != nullptr ? static_cast<uint64_t>(s->line) : 0);
        }
        lines.End();
      }
    }
    d->push_back('}');
  }

  void Sheets(std::string* d) {
    const SheetStore& sheets = st_.sheet;
    d->push_back('[');
    for (int32_t i = 1; i <= sheets.SheetCount(); ++i) {
      const TSheetRec& s = sheets.Get(i);
      if (i > 1) d->push_back(',');
      *d += "{\"name\":";
      JsonString(d, Utf8Name(sheets.SheetNameView(s)));
      *d += ",\"scale\":";
      JsonInt(d, s.Scale);
      if (sheets.Texts().Count() >= i) {
        *d += ",\"map\":";
        JsonString(d, Utf8Name(sheets.Texts().Text(i, SheetStore::kMapName)));
      }
      for (const char* axis : {"x", "y"}) {
        *d += ",\"";
        *d += axis;
        *d += "\":[";
        for (int k = 0; k < 4; ++k) {
          if (k) d->push_back(',');
          JsonInt(d, axis[0] == 'x' ? s.X[k] : s.Y[k]);
        }
        d->push_back(']');
      }
      d->push_back('}');
    }
    d->push_back(']');
  }

  void Findings(std::string* d) {
    d->push_back('[');
    if (src_.findings != nullptr) {
      bool first = true;
      for (const Finding& f : *src_.findings) {
        if (!first) d->push_back(',');
        first = false;
        *d += f.kind == FindingKind::kWarning ? "{\"w\":1" : "{\"w\":0";
        *d += ",\"file\":";
        JsonString(d, Utf8Of(f.file));
        *d += ",\"line\":";
        JsonInt(d, f.line);
        if (f.line2 != 0) {
          *d += ",\"line2\":";
          JsonInt(d, f.line2);
        }
        if (!f.subject.empty()) {
          *d += ",\"subject\":";
          JsonString(d, Utf8Name(f.subject));
        }
        *d += ",\"message\":";
        JsonString(d, Utf8Of(f.message));
        *d += ",\"place\":\"";
        *d += PlaceName(f.place);
        d->push_back('"');
        if (f.place == FindingPlace::kPoint || f.place == FindingPlace::kSegment ||
            f.place == FindingPlace::kBox) {
          *d += ",\"x\":";
          JsonInt(d, f.x);
          *d += ",\"y\":";
          JsonInt(d, f.y);
        }
        if (f.place == FindingPlace::kSegment || f.place == FindingPlace::kBox) {
          *d += ",\"x2\":";
          JsonInt(d, f.x2);
          *d += ",\"y2\":";
          JsonInt(d, f.y2);
        }
        if (f.place == FindingPlace::kParcel) {
          *d += ",\"fude\":";
          JsonInt(d, f.fude_index);
        }
        d->push_back('}');
      }
    }
    d->push_back(']');
  }

  void Residuals(std::string* d) {
    d->push_back('[');
    for (size_t i = 0; i < src_.residuals.size(); ++i) {
      const MapResidual& r = src_.residuals[i];
      if (i) d->push_back(',');
      *d += "{\"name\":";
      JsonString(d, Utf8Name(r.name));
      *d += ",\"x\":";
      JsonInt(d, r.x);
      *d += ",\"y\":";
      JsonInt(d, r.y);
      *d += ",\"e\":";
      JsonDouble(d, r.east);
      *d += ",\"n\":";
      JsonDouble(d, r.north);
      d->push_back('}');
    }
    d->push_back(']');
  }

  const MapSource& src_;
  const SurveyStores& st_;
  std::string& out_;
  HtmlMapReport rep_;
  int64_t ox_ = 0, oy_ = 0;
};

}  // namespace

HtmlMapReport WriteHtmlMap(const MapSource& source, std::string* out) {
  return PageWriter(source, out).Write();
}

}  // namespace sima2mif
