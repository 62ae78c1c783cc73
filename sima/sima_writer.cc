#include "sima/sima_writer.h"

#include <unordered_map>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "sima/sima_reader.h"

namespace sima2mif {

namespace {

std::string Cp932(const char* utf8) {
  std::string out;
  Utf8ToCp932(utf8, &out);
  return out;
}

// `text` right-aligned in `width` places.
void PutRightAligned(std::string* out, const char* text, const char* end, size_t width) {
  const auto size = static_cast<size_t>(end - text);
  if (size < width) out->append(width - size, ' ');
  out->append(text, size);
}

// A coordinate in thousandths as the A01 line writes it: three decimals,
// right-aligned in 11 places.
void PutNumber(std::string* out, int32_t v) {
  char buf[kCoordTextMax];
  PutRightAligned(out, buf, FormatCoord(v, buf), 11);
}

// A point number (1 to kMaxPointNumber), right-aligned in 6 places.
void PutPointNumber(std::string* out, int32_t n) {
  char buf[10];
  PutRightAligned(out, buf, PutUInt(buf, static_cast<uint32_t>(n)), 6);
}

uint64_t Key(int32_t x, int32_t y) {
  return (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
}

class SimaText {
 public:
  SimaText(const SurveyStores& stores, const std::string& file, std::vector<Finding>* findings,
           OutputStream& out)
      : s_(stores), file_(file), findings_(findings), pieces_(out), out_(pieces_.text()) {}

  void Make(const std::string& title) {
    NumberPoints();
    Line("G00,01," + Clean(title, "表題") + ",");
    Line("Z00," + Cp932("座標ﾃﾞｰﾀ") + ",");
    Line("A00,");
    for (int32_t i = 1; i <= s_.ften.FTenCount(); ++i) {
      const TFTenRec& r = s_.ften.Records().At(i);
      const RecordArray<int32_t>& z = s_.ften.Elevations();
      A01(i, s_.ften.FTenNameView(r), r.X, r.Y, i <= z.Count() ? &z.At(i) : nullptr);
    }
    for (size_t k = 0; k < corners_.size(); ++k) {
      A01(ften_count_ + static_cast<int32_t>(k) + 1, "", corners_[k].X, corners_[k].Y, nullptr);
    }
    for (int32_t i = 1; i <= s_.zten.ZTenCount(); ++i) {
      const TZTenRec& r = s_.zten.Records().At(i);
      const RecordArray<int32_t>& z = s_.zten.Elevations();
      A01(ften_count_ + static_cast<int32_t>(corners_.size()) + i, s_.zten.ZTenNameView(r), r.X, r.Y,
          i <= z.Count() ? &z.At(i) : nullptr);
    }
    Line("A99,");
    // Boundary points no parcel names: a B01 outside any block keeps them so.
    for (int32_t i = 1; i <= ften_count_; ++i) {
      if (!named_[static_cast<size_t>(i)]) B01(i);
    }
    Line("Z00," + Cp932("区画ﾃﾞｰﾀ") + ",");
    int32_t block = 0;
    for (int32_t p = 1; p <= s_.fude.FudeCount(); ++p) {
      const TFudeRec& r = s_.fude.Records().At(p);
      const std::string name = Clean(std::string(s_.fude.FudeNameView(r)), "地番");
      Block(++block, name, r.FirstVtx, r.VtxCount);
      for (int32_t h = 0; h < r.HoleCount; ++h) {
        const THoleRec& hole = s_.fude_vtx.Hole(r.FirstHole + h);
        const std::string suffix = Cp932(("(穴" + std::to_string(h + 1) + ")").c_str());
        const std::string base = name.substr(0, Cp932CutLength(name, kMaxNameLen - suffix.size()));
        // SIMA's own note, a Z00 line, says what the block is.
        Line("Z00," + base + suffix + Cp932(" は ") + name + Cp932(" の穴 (SIMA に穴がないため区画として),"));
        const int64_t line = lines_ + 1;
        Block(++block, base + suffix, hole.FirstVtx, hole.VtxCount);
        Note(line, std::string(s_.fude.FudeNameView(r)), p,
             "SIMA には穴がないため、この筆の穴 " + std::to_string(h + 1) +
                 " を区画 (D00 行、名前に「(穴" + std::to_string(h + 1) + ")」) として書きました");
      }
    }
    Line("A99,END");
    if (left_out_ > 0) {
      Finding f;
      f.kind = FindingKind::kInfo;
      f.file = file_;
      f.message = "ほかに " + std::to_string(left_out_) + " 件、穴を区画として書いたか名前の文字を置き換えました";
      findings_->push_back(std::move(f));
    }
    pieces_.Flush();
  }

 private:
  void Line(const std::string& text) {
    out_ += text;
    out_ += "\r\n";
    pieces_.Passed();
    ++lines_;
  }

  // A name as a field: a comma would split it, a line end end its line.
  // Told once, where the name is defined (`report`).
  std::string Clean(std::string name, const char* what, bool report = true) {
    bool changed = false;
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (IsCp932LeadByte(c) && i + 1 < name.size()) {
        out += name.substr(i, 2);
        ++i;
      } else if (c == ',') {
        out += Cp932("，");
        changed = true;
      } else if (c == '\r' || c == '\n') {
        out += ' ';
        changed = true;
      } else {
        out += static_cast<char>(c);
      }
    }
    if (changed) {
      if (report) Note(lines_ + 1, name, 0,
           std::string(what) + "の「,」を「，」に、改行を空白に置き換えて書きました");
      out.resize(Cp932CutLength(out, kMaxNameLen));
    }
    return out;
  }

  void Note(int64_t line, const std::string& subject, int32_t parcel, std::string message) {
    if (notes_++ >= kMaxSimaFindings) {
      ++left_out_;
      return;
    }
    Finding f;
    f.kind = FindingKind::kInfo;
    f.file = file_;
    f.line = line;
    f.subject = subject;
    f.message = std::move(message);
    if (parcel > 0) {
      f.place = FindingPlace::kParcel;
      f.fude_index = parcel;
    }
    findings_->push_back(std::move(f));
  }

  // Boundary points 1..F keep their order; corners on none of them follow;
  // control points come last. Each corner gets the number of the point at
  // its place.
  void NumberPoints() {
    ften_count_ = s_.ften.FTenCount();
    named_.assign(static_cast<size_t>(ften_count_) + 1, false);
    std::unordered_map<uint64_t, int32_t> at;  // a place's point number
    at.reserve(static_cast<size_t>(ften_count_) * 2);
    for (int32_t i = 1; i <= ften_count_; ++i) {
      const TFTenRec& r = s_.ften.Records().At(i);
      at.emplace(Key(r.X, r.Y), i);  // the first point at a place names it
    }
    const int32_t vertices = s_.fude_vtx.Count();
    point_of_.resize(static_cast<size_t>(vertices) + 1);
    for (int32_t v = 1; v <= vertices; ++v) {
      const TFudeVtxRec& c = s_.fude_vtx.Get(v);
      const auto [place, added] =
          at.emplace(Key(c.X, c.Y), ften_count_ + static_cast<int32_t>(corners_.size()) + 1);
      if (added) corners_.push_back(c);
      const int32_t n = place->second;
      point_of_[static_cast<size_t>(v)] = n;
      if (n <= ften_count_) named_[static_cast<size_t>(n)] = true;
    }
    const int64_t total = int64_t{ften_count_} + static_cast<int64_t>(corners_.size()) + s_.zten.ZTenCount();
    if (total > kMaxPointNumber) {
      throw ConvError(file_, 0, "SIMA ファイルに書ける点は " + std::to_string(kMaxPointNumber) +
                                    " 点までです (この変換は筆界点・図根点と筆の頂点で " +
                                    std::to_string(total) + " 点)");
    }
  }

  void A01(int32_t n, std::string_view name, int32_t x, int32_t y, const int32_t* z) {
    std::string l = "A01,";
    PutPointNumber(&l, n);
    l += ',';
    l += Clean(std::string(name), "点名");
    l += ',';
    PutNumber(&l, y);  // SIMA's X is the northing
    l += ',';
    PutNumber(&l, x);
    l += ',';
    if (z != nullptr) PutNumber(&l, *z);
    l += ',';
    Line(l);
  }

  void B01(int32_t n) {
    std::string l = "B01,";
    PutPointNumber(&l, n);
    l += ',';
    if (n <= ften_count_) {
      l += Clean(std::string(s_.ften.FTenNameView(s_.ften.Records().At(n))), "点名", false);
    }
    l += ',';
    Line(l);
  }

  // A block of the ring of the `n` vertices from vertex `first`: a closed
  // ring (its last vertex the first again) is written without the repeat,
  // which D99 adds back; an open one as it is, ended by the next block.
  void Block(int32_t number, const std::string& name, int32_t first, int32_t n) {
    Line("D00," + std::to_string(number) + "," + name + ",1,");
    const TFudeVtxRec* v = n > 0 ? &s_.fude_vtx.Get(first) : nullptr;
    const bool closed = n >= 2 && v[n - 1].X == v[0].X && v[n - 1].Y == v[0].Y;
    for (int32_t k = 0; k < (closed ? n - 1 : n); ++k) B01(point_of_[static_cast<size_t>(first + k)]);
    if (closed || n == 0) Line("D99,");
  }

  const SurveyStores& s_;
  const std::string& file_;
  std::vector<Finding>* findings_;
  PieceWriter pieces_;
  std::string& out_;
  int64_t lines_ = 0;
  int32_t ften_count_ = 0;
  std::vector<int32_t> point_of_;     // each vertex's point number
  std::vector<TFudeVtxRec> corners_;  // corners on no boundary point
  std::vector<bool> named_;           // boundary points a B01 names
  size_t notes_ = 0;
  size_t left_out_ = 0;
};

class SimaWriter : public FormatWriter {
 public:
  std::vector<std::string> FileNames(const std::vector<std::string>& tables) const override {
    return {tables.at(2) + ".sim"};
  }
  void Write(const TableSet& set, OutputFiles& files, std::vector<Finding>* findings) override {
    const TableLayout* parcels = FindTable(set, TableKind::kParcels);
    const std::string name = parcels->name + ".sim";
    std::string title;
    if (!Utf8ToCp932(parcels->name, &title)) title.clear();
    files.WriteFile(name, [&](OutputStream& out) {
      WriteSima(set.stores, title, set.out_dir + name, findings, out);
    });
  }
};

}  // namespace

void WriteSima(const SurveyStores& stores, const std::string& title, const std::string& file,
               std::vector<Finding>* findings, OutputStream& out) {
  SimaText(stores, file, findings, out).Make(title);
}

std::unique_ptr<FormatWriter> NewSimaWriter() { return std::make_unique<SimaWriter>(); }

}  // namespace sima2mif
