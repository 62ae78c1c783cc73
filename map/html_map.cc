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
  for (char c : utf8) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '<': *out += "\\u003c"; break;
      case '\n': *out += "\\n"; break;
      case '\t': *out += "\\t"; break;
      default:
        if (u < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", u);
          *out += buf;
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

void JsonInt(std::string* out, int64_t v) { *out += std::to_string(v); }

void JsonDouble(std::string* out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", std::isfinite(v) ? v : 0.0);
  *out += buf;
}

// Unsigned LEB128 varints, then base64.
class Varints {
 public:
  void Put(uint64_t v) {
    while (v >= 0x80) {
      bytes_.push_back(static_cast<char>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    bytes_.push_back(static_cast<char>(v));
  }
  void PutSigned(int64_t v) {
    Put((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
  }
  // As a JSON string of base64.
  void AppendBase64(std::string* out) const {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out->push_back('"');
    const size_t n = bytes_.size();
    out->reserve(out->size() + (n + 2) / 3 * 4 + 2);
    size_t i = 0;
    auto b = [this](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes_[k])); };
    for (; i + 2 < n; i += 3) {
      const uint32_t v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
      out->push_back(kAlphabet[v >> 18]);
      out->push_back(kAlphabet[(v >> 12) & 63]);
      out->push_back(kAlphabet[(v >> 6) & 63]);
      out->push_back(kAlphabet[v & 63]);
    }
    if (i < n) {
      const uint32_t v = b(i) << 16 | (i + 1 < n ? b(i + 1) << 8 : 0);
      out->push_back(kAlphabet[v >> 18]);
      out->push_back(kAlphabet[(v >> 12) & 63]);
      out->push_back(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
      out->push_back('=');
    }
    out->push_back('"');
  }

 private:
  std::string bytes_;
};

// Points as deltas from the one before, the first from the origin.
class DeltaPoints {
 public:
  DeltaPoints(int64_t ox, int64_t oy) : x_(ox), y_(oy) {}
  void Put(int32_t x, int32_t y) {
    out_.PutSigned(int64_t{x} - x_);
    out_.PutSigned(int64_t{y} - y_);
    x_ = x;
    y_ = y;
  }
  const Varints& Encoded() const { return out_; }

 private:
  int64_t x_, y_;
  Varints out_;
};

// A text column by dictionary: each record's text an index into the list
// of distinct texts (0 the empty text).
class DictColumn {
 public:
  DictColumn() { dict_.emplace_back(); }
  void Put(std::string_view cp932) {
    if (cp932.empty()) {
      idx_.Put(0);
      return;
    }
    auto [it, added] = index_.try_emplace(std::string(cp932), dict_.size());
    if (added) dict_.push_back(Utf8Name(cp932));
    idx_.Put(it->second);
  }
  void PutIndex(uint64_t i) { idx_.Put(i); }
  void SetDict(std::vector<std::string> dict) { dict_ = std::move(dict); }
  bool Used() const { return dict_.size() > 1; }
  void Append(std::string* out) const {
    *out += "{\"dict\":[";
    for (size_t i = 0; i < dict_.size(); ++i) {
      if (i) out->push_back(',');
      JsonString(out, dict_[i]);
    }
    *out += "],\"idx\":";
    idx_.AppendBase64(out);
    out->push_back('}');
  }

 private:
  std::vector<std::string> dict_;
  std::unordered_map<std::string, uint64_t> index_;
  Varints idx_;
};

template <typename Rec, typename NameOf>
void AppendPoints(std::string* out, const RecordArray<Rec>& recs, NameOf name_of, int64_t ox,
                  int64_t oy) {
  DeltaPoints xy(ox, oy);
  std::string names = "[";
  for (int32_t i = 1; i <= recs.Count(); ++i) {
    const Rec& r = recs.At(i);
    xy.Put(r.X, r.Y);
    if (i > 1) names.push_back(',');
    JsonString(&names, Utf8Name(name_of(r)));
  }
  names.push_back(']');
  *out += "{\"n\":";
  JsonInt(out, recs.Count());
  *out += ",\"xy\":";
  xy.Encoded().AppendBase64(out);
  *out += ",\"name\":";
  *out += names;
  out->push_back('}');
}

const char* PlaceName(FindingPlace p) {
  switch (p) {
    case FindingPlace::kPoint: return "point";
    case FindingPlace::kParcel: return "parcel";
    case FindingPlace::kSegment: return "segment";
    case FindingPlace::kNone: break;
  }
  return "none";
}

class PageWriter {
 public:
  PageWriter(const MapSource& src, std::string* out) : src_(src), st_(*src.stores), out_(*out) {}

  HtmlMapReport Write() {
    Origin();
    std::string data;
    Data(&data);
    rep_.data_bytes = data.size();
    rep_.script_bytes = kMapScriptSize;
    out_.reserve(out_.size() + data.size() + kMapScriptSize + 1024);
    out_ += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"sima2mif\">\n<title>";
    Title();
    out_ += "</title>\n</head>\n<body>\n"
            "<noscript>この地図を見るには JavaScript を有効にしてください。</noscript>\n"
            "<script type=\"application/json\" id=\"sima2mif-data\">";
    out_ += data;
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
    Varints rings;
    DeltaPoints xy(ox_, oy_);
    Varints labels;
    Varints lines;
    DictColumn oaza, koaza, map_name, file;
    const bool texts = fudes.Texts().Count() > 0;
    std::vector<std::string> files;
    if (src_.checker != nullptr) {
      files.emplace_back();
      for (const std::string& f : src_.checker->Files()) files.push_back(Utf8Of(f));
      file.SetDict(files);
    }
    bool any_line = false;
    std::string names = "[";
    for (int32_t i = 1; i <= n; ++i) {
      const TFudeRec& f = fudes.Get(i);
      rings.Put(1 + static_cast<uint64_t>(f.HoleCount));
      rings.Put(static_cast<uint64_t>(f.VtxCount));
      for (int32_t k = 0; k < f.VtxCount; ++k) {
        const TFudeVtxRec& v = vtxs.Get(f.FirstVtx + k);
        xy.Put(v.X, v.Y);
      }
      rep_.vertices += f.VtxCount;
      for (int32_t h = 0; h < f.HoleCount; ++h) {
        const THoleRec& hole = vtxs.Hole(f.FirstHole + h);
        rings.Put(static_cast<uint64_t>(hole.VtxCount));
        for (int32_t k = 0; k < hole.VtxCount; ++k) {
          const TFudeVtxRec& v = vtxs.Get(hole.FirstVtx + k);
          xy.Put(v.X, v.Y);
        }
        rep_.vertices += hole.VtxCount;
      }
      // The label point from the first vertex (from the origin without one).
      const int64_t bx = f.VtxCount > 0 ? vtxs.Get(f.FirstVtx).X : ox_;
      const int64_t by = f.VtxCount > 0 ? vtxs.Get(f.FirstVtx).Y : oy_;
      labels.PutSigned(f.LabelX - bx);
      labels.PutSigned(f.LabelY - by);
      if (i > 1) names.push_back(',');
      JsonString(&names, Utf8Name(fudes.FudeNameView(f)));
      if (texts) {
        oaza.Put(fudes.Texts().Text(i, FudeStore::kOazaName));
        koaza.Put(fudes.Texts().Text(i, FudeStore::kKoazaName));
        map_name.Put(fudes.Texts().Text(i, FudeStore::kMapName));
      }
      if (src_.checker != nullptr) {
        const ParcelSource* s = src_.checker->Source(i);
        file.PutIndex(s != nullptr ? static_cast<uint64_t>(s->file) + 1 : 0);
        lines.Put(s != nullptr ? static_cast<uint64_t>(s->line) : 0);
        any_line = any_line || (s != nullptr && s->line > 0);
      }
    }
    names.push_back(']');
    *d += "{\"n\":";
    JsonInt(d, n);
    *d += ",\"rings\":";
    rings.AppendBase64(d);
    *d += ",\"xy\":";
    xy.Encoded().AppendBase64(d);
    *d += ",\"label\":";
    labels.AppendBase64(d);
    *d += ",\"name\":";
    *d += names;
    if (oaza.Used()) {
      *d += ",\"oaza\":";
      oaza.Append(d);
    }
    if (koaza.Used()) {
      *d += ",\"koaza\":";
      koaza.Append(d);
    }
    if (map_name.Used()) {
      *d += ",\"map\":";
      map_name.Append(d);
    }
    if (file.Used()) {
      *d += ",\"file\":";
      file.Append(d);
    }
    if (any_line) {
      *d += ",\"line\":";
      lines.AppendBase64(d);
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
        if (f.place == FindingPlace::kPoint || f.place == FindingPlace::kSegment) {
          *d += ",\"x\":";
          JsonInt(d, f.x);
          *d += ",\"y\":";
          JsonInt(d, f.y);
        }
        if (f.place == FindingPlace::kSegment) {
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
