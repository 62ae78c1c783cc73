#include "sima/sima_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/text_lines.h"
#include "geometry/label_pos.h"
#include "platform/env.h"
#include "sima/fields.h"
#include "sima/sima_encoding.h"
#include "sima/sima_findings.h"

namespace sima2mif {

namespace {

enum : uint8_t { kNoPoint = 0, kControlPoint = 1, kBoundaryPoint = 2 };

// The points of one file, indexed directly by SIMA point number. Only the
// states are cleared when a read starts; coordinates and names of a slot
// are written by its A01 line before anything reads them. Coordinates are
// kept as store integers: converting once at the A01 line gives the same
// values as converting at every use.
class SimaPntTable {
 public:
  SimaPntTable() : block_(MapBlock(kBlockBytes, BlockUse::kSparse)) {
    if (block_ == nullptr) throw std::bad_alloc();
    // The 32-bit arrays first, then the bytes: each array aligned.
    auto* next = static_cast<unsigned char*>(block_);
    const auto take = [&next]<typename T>(T*& array) {
      array = reinterpret_cast<T*>(next);
      next += kSlots * sizeof(T);
    };
    take(x_);
    take(y_);
    take(z_);
    take(name_ofs_);
    take(line_);
    take(state_);
    take(name_len_);
  }
  ~SimaPntTable() { UnmapBlock(block_, kBlockBytes); }
  SimaPntTable(const SimaPntTable&) = delete;
  SimaPntTable& operator=(const SimaPntTable&) = delete;

  uint8_t State(int32_t n) const { return state_[n]; }
  void SetState(int32_t n, uint8_t s) {
    state_[n] = s;
    Touch(n);
  }
  // Every slot outside Lowest()..Highest() still has state 0, so the
  // ascending sweep after the read need not visit it.
  int32_t Lowest() const { return lowest_; }
  int32_t Highest() const { return highest_; }
  int32_t X(int32_t n) const { return x_[n]; }
  int32_t Y(int32_t n) const { return y_[n]; }
  int32_t Z(int32_t n) const { return z_[n]; }
  // The line of the A01 that defined point n.
  long Line(int32_t n) const { return static_cast<long>(line_[n]); }
  std::string_view Name(int32_t n) const {
    return std::string_view(names_.data() + name_ofs_[n], name_len_[n]);
  }

  // Room for the names of a file of `file_bytes` bytes, so that the name
  // buffer is not copied as it grows: the names cannot be longer than the
  // file, nor, without redefinitions, than 999,999 names of 61 bytes. Room
  // that is never written takes no memory.
  void ReserveNames(uint64_t file_bytes) {
    names_.reserve(static_cast<size_t>(
        std::min<uint64_t>(file_bytes, uint64_t{kMaxPointNumber} * kMaxPointNameLen)));
  }

  // A01 at `line`: defines (or redefines) point n at elevation z; `name`
  // is cut already.
  void Define(int32_t n, int32_t x, int32_t y, int32_t z, std::string_view name, long line) {
    state_[n] = kControlPoint;
    // 32 bits as the other per-point arrays; a line beyond is shown as
    // the last that fits (a file of four billion lines is no survey).
    line_[n] = static_cast<uint64_t>(line) > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(line);
    Touch(n);
    x_[n] = x;
    y_[n] = y;
    z_[n] = z;
    name_ofs_[n] = static_cast<uint32_t>(names_.size());
    name_len_[n] = static_cast<uint8_t>(name.size());
    names_.append(name);
  }

 private:
  void Touch(int32_t n) {
    if (n < lowest_) lowest_ = n;
    if (n > highest_) highest_ = n;
  }

  // Every array in one block mapped from the system: its pages come
  // zeroed (every state kNoPoint) and only the pages of the point numbers
  // a file uses are ever touched, without an allocator filling or marking
  // 22 MB for each file read.
  static constexpr size_t kSlots = size_t{kMaxPointNumber} + 1;
  static constexpr size_t kBlockBytes = kSlots * (5 * sizeof(int32_t) + 2 * sizeof(uint8_t));
  void* block_;
  int32_t* x_ = nullptr;
  int32_t* y_ = nullptr;
  int32_t* z_ = nullptr;  // elevations, thousandths
  uint32_t* name_ofs_ = nullptr;
  uint32_t* line_ = nullptr;
  uint8_t* state_ = nullptr;
  uint8_t* name_len_ = nullptr;
  std::string names_;  // every name of the file, one after another
  int32_t lowest_ = kMaxPointNumber + 1;
  int32_t highest_ = 0;
};

// The block type of a D00 line that makes a parcel of its B01 lines; other
// blocks only mark their points as boundary points.
constexpr int32_t kParcelBlockType = 1;

// "(1～999999)": the point numbers a SIMA file can use, for messages.
const std::string& PointNumberRange() {
  static const std::string range = "(1～" + std::to_string(kMaxPointNumber) + ")";
  return range;
}

// A SIMA record code: an upper-case letter and two digits (G00, A01, D99,
// F00, Z00 ...), the whole first field.
bool IsRecordCode(std::string_view code) {
  return code.size() == 3 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= '0' &&
         code[1] <= '9' && code[2] >= '0' && code[2] <= '9';
}

// Reads the lines of one source into the stores.
template <typename Source>
class Reader {
 public:
  Reader(Source& source, const std::string& path, SurveyStores& stores, UiPort& ui,
         ReadObserver* observer)
      : source_(source), path_(path), stores_(stores), ui_(ui),
        observer_(observer ? observer : &null_observer_) {}

  void Run() {
    const int32_t fudes_before = stores_.fude.FudeCount();
    points_.ReserveNames(source_.FileSize());
    observer_->OnBegin(source_.FileSize(), "D00～D99");
    std::string_view line;
    while (source_.Next(&line)) {
      if (!encoding_decided_) DecideEncoding(&line);
      HandleLine(line);
      ui_.ProcessEvents();
      if (source_.TakeRefilled()) ui_.ReadProgress(source_.BytesConsumed(), source_.FileSize());
    }
    source_.Close();
    if (!encoding_decided_) Report(FindingKey::kEncoding, EncodingFinding(SimaEncoding::kAscii));
    if (records_ == 0) {
      // An empty file, a program, a CSV file, a MID file: converting it
      // would replace good tables by empty ones.
      throw ConvError(path_, 0,
                      "SIMA ファイルではありません (A01、D00 などのレコードで始まる行がありません)");
    }
    PostPass();
    LabelPass(fudes_before);
    if (in_block_) {
      Report(FindingKey::kOpenAtEnd, OpenAtEndFinding(block_line_, block_name_, block_made_));
      observer_->OnParcel(block_made_, block_line_, false);
    }
    observer_->OnEnd();
  }

 private:
  void Report(FindingKey key, Finding f) { observer_->OnFinding(key, std::move(f)); }

  [[noreturn]] void Fail(const std::string& message) {
    throw ConvError(path_, source_.LineNumber(), message);
  }

  // A name that the stores can no longer take (their name offsets are
  // 32-bit): the line that holds it.
  [[noreturn]] void FailNamesFull(long line) {
    throw ConvError(path_, line,
                    "名前が多すぎます: 一回の変換で扱える点名・筆名の合計 (" +
                        std::to_string(kMaxPoolBytes / (1024 * 1024)) +
                        " MB) を超えます。入力ファイルを分けて変換してください");
  }

  // Takes the point number off the front of *rest.
  int32_t PointNumber(std::string_view* rest) {
    std::string_view field;
    int32_t n;
    if (!TakeInt(rest, &field, &n)) {
      Fail("点番号 " + QuoteField(std::string(field)) +
           (ParseInt(field, &n) == IntParse::kOutOfRange ? " は範囲外です " + PointNumberRange()
                                                         : std::string(" は整数ではありません")));
    }
    if (n < 1 || n > kMaxPointNumber) {
      Fail("点番号 " + std::to_string(n) + " は範囲外です " + PointNumberRange());
    }
    return n;
  }

  // Takes a real field off the front of *rest as a coordinate; a malformed
  // field ends the run at once, one out of range only at CheckRange.
  CoordField Coord(std::string_view* rest, std::string_view* field, const char* what,
                   int32_t* c) {
    CoordField r = TakeCoord(rest, field, c);
    if (r == CoordField::kMalformed) {
      Fail(std::string(what) + " " + QuoteField(std::string(*field)) +
           " は数値ではないか、範囲外です");
    }
    return r;
  }

  void CheckRange(CoordField r, std::string_view field, const char* what) {
    if (r == CoordField::kOutOfRange) {
      Fail(std::string(what) + " " + QuoteField(std::string(TrimBlanks(field))) +
           " は大きすぎます (±2147483.647 まで)");
    }
  }

  int32_t Integer(std::string_view field, const char* what) {
    int32_t v;
    switch (ParseInt(field, &v)) {
      case IntParse::kOk: break;
      case IntParse::kOutOfRange:
        Fail(std::string(what) + " " + QuoteField(std::string(field)) +
             " は範囲外です (-2147483648～2147483647)");
      case IntParse::kMalformed:
        Fail(std::string(what) + " " + QuoteField(std::string(field)) + " は整数ではありません");
    }
    return v;
  }

  // Until a line decides the encoding (see SimaEncoding).
  void DecideEncoding(std::string_view* line) {
    SimaEncoding e;
    if (!DecideSimaEncoding(source_.LineNumber(), line, &e)) return;
    encoding_decided_ = true;
    utf8_ = e == SimaEncoding::kUtf8 || e == SimaEncoding::kUtf8Bom;
    Report(FindingKey::kEncoding, EncodingFinding(e));
  }

  // A name field as CP932 bytes: a UTF-8 file's names are converted.
  std::string_view NameBytes(std::string_view field) {
    if (!utf8_) return field;
    bool substituted = false;
    converted_ = Utf8ToCp932Substituting(field, &substituted);
    if (substituted) {
      Report(FindingKey::kSubstituted, SubstitutedFinding(source_.LineNumber(), converted_));
    }
    return converted_;
  }

  void HandleLine(std::string_view line) {
    std::string_view code;
    NextField(&line, &code);
    if (!IsRecordCode(code)) return;
    ++records_;
    if (code == "A01") {
      A01(line);
    } else if (code == "B01") {
      B01(line);
    } else if (code == "D00") {
      D00(line);
    } else if (code == "D99") {
      D99();
    }
  }

  void A01(std::string_view rest) {
    std::string_view name, first, second, third;
    int32_t n = PointNumber(&rest);
    NextField(&rest, &name);
    // Map orientation: the store's X is the SIMA Y (second number). Every
    // number must be a real before any is checked for its range.
    int32_t x = 0, y = 0, elevation = 0;
    CoordField ry = Coord(&rest, &first, "X座標", &y);
    CoordField rx = Coord(&rest, &second, "Y座標", &x);
    CoordField rz = Coord(&rest, &third, "標高", &elevation);
    CheckRange(rx, second, "Y座標");
    CheckRange(ry, first, "X座標");
    if (rz != CoordField::kOk) elevation = 0;
    name = NameBytes(name);
    name = name.substr(0, Cp932CutLength(name, kMaxPointNameLen));
    const PointLine p{source_.LineNumber(), n, name, x, y};
    if (points_.State(n) != kNoPoint) ReportRedefinition(p);
    if (rz != CoordField::kOk) Report(FindingKey::kElevation, ElevationFinding(p));
    points_.Define(n, x, y, elevation, name, source_.LineNumber());
  }

  // The A01 of `p` defines its point again.
  void ReportRedefinition(const PointLine& p) {
    Finding f;
    const int32_t n = p.number;
    if (RedefinedFinding(p, points_.Line(n), points_.X(n), points_.Y(n), points_.Name(n), &f)) {
      Report(FindingKey::kRedefined, std::move(f));
    }
  }

  void B01(std::string_view rest) {
    ++b01_count_;
    int32_t n = PointNumber(&rest);
    if (points_.State(n) == kNoPoint) {
      Fail("点番号 " + std::to_string(n) + " は、それより前の A01 行で定義されていません");
    }
    TFudeVtxRec v{points_.X(n), points_.Y(n)};
    points_.SetState(n, kBoundaryPoint);
    const bool parcel_block = block_type_ == kParcelBlockType;
    if (!in_block_) {
      Report(FindingKey::kVertexOutside, B01AloneFinding(source_.LineNumber(), n, parcel_block));
    }
    if (!parcel_block) return;
    if (b01_count_ == 1) {
      if (!stores_.fude.AddFude(block_name_, &block_parcel_)) FailNamesFull(source_.LineNumber());
      block_first_ = v;
      block_first_number_ = n;
    }
    int32_t vertex = 0;
    stores_.fude_vtx.AddFudeVtx(block_parcel_, v, &vertex);
    if (in_block_ && block_made_ == 0) block_made_ = block_parcel_;
    observer_->OnVertex(block_parcel_, vertex, source_.LineNumber(), n);
  }

  void D00(std::string_view rest) {
    std::string_view number, name, type;
    NextField(&rest, &number);
    NextField(&rest, &name);
    NextField(&rest, &type);
    Integer(number, "区画番号");
    int32_t t = Integer(type, "区画の種類");
    name = NameBytes(name);
    if (in_block_) {
      Report(FindingKey::kBlockInBlock,
             D00InBlockFinding(source_.LineNumber(), block_line_, block_name_, block_made_));
      observer_->OnParcel(block_made_, block_line_, false);
    }
    block_name_.assign(name.data(), name.size());
    in_block_ = true;
    block_line_ = source_.LineNumber();
    block_made_ = 0;
    block_type_ = t;
    b01_count_ = 0;
    block_parcel_ = 0;
  }

  void D99() {
    int32_t closed = 0;  // the parcel this D99 closes by repeating its first vertex
    int32_t vertex = 0;
    if (block_type_ == kParcelBlockType && b01_count_ >= 1) {
      stores_.fude_vtx.AddFudeVtx(block_parcel_, block_first_, &vertex);
      closed = block_parcel_;
    }
    if (!in_block_) {
      Report(FindingKey::kEndWithoutBlock, D99AloneFinding(source_.LineNumber()));
    } else {
      // A block's B01 lines made its parcel, so a D99 in it closes that.
      observer_->OnParcel(block_made_, block_line_, closed != 0);
    }
    if (closed != 0) observer_->OnVertex(closed, vertex, source_.LineNumber(), block_first_number_);
    in_block_ = false;
  }

  void PostPass() {
    for (int32_t n = points_.Lowest(); n <= points_.Highest(); ++n) {
      uint8_t state = points_.State(n);
      if (state == kControlPoint) {
        TZTenRec rec;
        rec.X = points_.X(n);
        rec.Y = points_.Y(n);
        int32_t index = 0;
        if (!stores_.zten.AddZTen(rec, points_.Name(n), &index)) FailNamesFull(points_.Line(n));
        stores_.zten.Elevations().Append(points_.Z(n));
        observer_->OnFinalPoint(false, index, points_.Line(n), n, true);
      } else if (state == kBoundaryPoint) {
        TFTenRec rec;
        if (!stores_.ften.Pool().PoolAppend(points_.Name(n), &rec.NameOfs, &rec.NameLen)) {
          FailNamesFull(points_.Line(n));
        }
        rec.X = points_.X(n);
        rec.Y = points_.Y(n);
        int32_t index = 0;
        stores_.ften.AddFTen(rec, &index);
        stores_.ften.Elevations().Append(points_.Z(n));
        observer_->OnFinalPoint(true, index, points_.Line(n), n, true);
      }
    }
  }

  void LabelPass(int32_t fudes_before) {
    stores_.fude.SetFudeCursor(fudes_before);
    TFudeRec rec;
    int32_t index;
    while (stores_.fude.NextFude(&rec, &index)) {
      FudeLabelPos(stores_, index, &rec.LabelX, &rec.LabelY);
      stores_.fude.PutFude(index, rec);
    }
  }

  Source& source_;
  const std::string& path_;
  SurveyStores& stores_;
  UiPort& ui_;
  ReadObserver null_observer_;
  ReadObserver* observer_;
  SimaPntTable points_;
  bool encoding_decided_ = false;
  bool utf8_ = false;
  bool in_block_ = false;  // a D00 without its D99 yet
  std::string converted_;  // the last name converted from UTF-8
  int64_t records_ = 0;  // lines that begin with a record code
  // The block state: type of the last D00 (0 before the first), B01 lines
  // since it, the parcel its first B01 created and that B01's vertex and
  // point; the line and name of that D00, and the parcel its B01 lines
  // made while it was open (the parcel of its record, or 0).
  int32_t block_type_ = 0;
  int32_t b01_count_ = 0;
  int32_t block_parcel_ = 0;
  TFudeVtxRec block_first_;
  int32_t block_first_number_ = 0;
  int64_t block_line_ = 0;
  std::string block_name_;
  int32_t block_made_ = 0;
};

// Lines held in memory, for ReadSimaText.
class TextSource {
 public:
  explicit TextSource(std::string_view text) : lines_(SplitLines(text)) {}
  bool Next(std::string_view* line) {
    if (next_ == lines_.size()) return false;
    *line = lines_[next_++];
    return true;
  }
  long LineNumber() const { return static_cast<long>(next_); }
  bool TakeRefilled() { return false; }
  uint64_t BytesConsumed() const { return 0; }
  uint64_t FileSize() const { return 0; }
  void Close() {}

 private:
  std::vector<std::string_view> lines_;
  size_t next_ = 0;
};

template <typename Source>
void ReadInto(Source& source, const std::string& path, SurveyStores& stores, UiPort& ui,
              ReadObserver* observer) {
  const SurveyStores::Mark mark = stores.GetMark();
  try {
    Reader<Source>(source, path, stores, ui, observer).Run();
  } catch (...) {
    // A failed read leaves nothing behind: no half-read parcel reaches a
    // later write.
    stores.Rollback(mark);
    throw;
  }
  ui.ProcessEvents();
}

}  // namespace

bool ReadSima(Env* env, const std::string& path, SurveyStores& stores, UiPort& ui,
              int* open_errno, ReadObserver* observer) {
  LineReader source(env);
  int err = 0;
  if (!source.Open(path, &err)) {
    if (open_errno) *open_errno = err;
    return false;
  }
  ui.ReadProgress(0, source.FileSize());
  ReadInto(source, path, stores, ui, observer);
  ui.ReadProgress(source.BytesConsumed(), source.FileSize());
  return true;
}

bool ReadSimaText(std::string_view text, const std::string& name, SurveyStores& stores,
                  UiPort& ui, ReadObserver* observer) {
  TextSource source(text);
  ReadInto(source, name, stores, ui, observer);
  return true;
}

}  // namespace sima2mif
