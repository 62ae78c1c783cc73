#include "map/html_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <unordered_map>

#include "check/checker.h"
#include "core/compiler.h"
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

// Numbers in a JSON string of the page, as varints of digits: each digit
// five bits of the number, the lowest first, plus 32 while more follow.
// Digits 0–24 are the characters '#' to ';', 25–31 '=' to 'C', and digit
// d + 32 is digit d's character + 58 (']' to 'u', 'w' to '}'): none needs
// escaping in JSON, none can begin a tag, and a digit's mark that more
// follow is an addition. A signed number is zigzag-encoded first. Denser
// than the base64 of byte varints (a byte varint spends a bit a byte on
// going on and rounds to whole bytes; a digit varint rounds to five bits)
// and written in one pass.
constexpr char DigitChar(uint32_t d) {
  const uint32_t low = d & 31;
  return static_cast<char>((low < 25 ? 0x23 + low : 0x3D + low - 25) + (d >= 32 ? 58 : 0));
}

// Digit characters of numbers below 2^20, ten bits at a time (without
// the marks that more follow), and by the place of the highest bit set
// (0 for the number 0): how many digits, and what marks them.
struct DigitTables {
  uint16_t low[1024];   // the first digit's character low, the second's high
  uint32_t high[1024];  // the third's and the fourth's, in the high half
  uint8_t digits[20];
  uint32_t more[20];
  constexpr DigitTables() : low(), high(), digits(), more() {
    for (uint32_t v = 0; v < 1024; ++v) {
      low[v] = static_cast<uint16_t>(static_cast<uint8_t>(DigitChar(v & 31)) |
                                     static_cast<uint8_t>(DigitChar(v >> 5)) << 8);
      high[v] = uint32_t{low[v]} << 16;
    }
    for (int top = 0; top < 20; ++top) {
      const int n = top / 5 + 1;
      digits[top] = static_cast<uint8_t>(n);
      for (int k = 0; k + 1 < n; ++k) more[top] |= uint32_t{58} << (8 * k);
    }
  }
};
constexpr DigitTables kDigits;

// The digits of x < 2^20 at p, four characters written (the unused ones
// overwritten by what follows); where the next number goes. The digits
// come from the tables and their marks are added, and their count is
// kept, without a branch on it: the sizes of coordinate deltas vary at
// random, and a mispredicted branch a number would cost more than the
// rest of writing it.
SIMA2MIF_ALWAYS_INLINE inline char* Digits20(char* p, uint32_t x) {
  const unsigned top = static_cast<unsigned>(std::countl_zero(x | 1)) ^ 31u;  // 31 - zeros
  const uint32_t chars = (kDigits.low[x & 1023] | kDigits.high[x >> 10]) + kDigits.more[top];
  p[0] = static_cast<char>(chars);
  p[1] = static_cast<char>(chars >> 8);
  p[2] = static_cast<char>(chars >> 16);
  p[3] = static_cast<char>(chars >> 24);
  return p + kDigits.digits[top];
}

// A signed number as the unsigned one the page writes.
SIMA2MIF_ALWAYS_INLINE inline uint64_t Zigzag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

// Where a loop writes its digits: the next character, and how far it may
// write before the sink must make room (a number or two beyond it fit).
struct DigitCursor {
  char* pos;
  char* limit;
};

// The page as it is written: its text, and where it goes on to (null:
// it stays in the text, the whole page).
struct PageText {
  std::string& text;
  PageOutput* sink;
};

class DigitSink {
 public:
  explicit DigitSink(PageText& page) : out_(page.text), sink_(page.sink) {
    out_.push_back('"');
    // Written in place where the output lets it, after the text so far.
    if (sink_ != nullptr) {
      sink_->Append(out_);
      out_.clear();
      pos_ = sink_->Room(kSize + kSlack);
      in_place_ = pos_ != nullptr;
    }
    if (!in_place_) {
      buf_.reset(new char[kSize + kSlack]);
      pos_ = buf_.get();
    }
    start_ = pos_;
    limit_ = pos_ + kSize;
  }
  DigitSink(const DigitSink&) = delete;
  DigitSink& operator=(const DigitSink&) = delete;

  // An unsigned number.
  SIMA2MIF_ALWAYS_INLINE void Put(uint64_t v) {
    if (pos_ >= limit_ || v >= (uint64_t{1} << 20)) {
      PutSlowly(v);
      return;
    }
    pos_ = Digits20(pos_, static_cast<uint32_t>(v));
  }
  SIMA2MIF_ALWAYS_INLINE void Signed(int64_t v) { Put(Zigzag(v)); }

  // For a loop of many numbers: where they go, to keep in locals. A
  // digit is a store through a char*, which may alias any member, so a
  // loop that puts into members reloads them after every number; one
  // that keeps a cursor keeps it in registers. Resume gives it back.
  DigitCursor Cursor() const { return {pos_, limit_}; }
  void Resume(DigitCursor c) { pos_ = c.pos; }
  // Two unsigned numbers at `c`; what follows them.
  SIMA2MIF_ALWAYS_INLINE DigitCursor PutPair(DigitCursor c, uint64_t a, uint64_t b) {
    if (c.pos >= c.limit || ((a | b) >> 20) != 0) return PutPairSlowly(c, a, b);
    c.pos = Digits20(Digits20(c.pos, static_cast<uint32_t>(a)), static_cast<uint32_t>(b));
    return c;
  }
  // The closing quote.
  void End() {
    if (in_place_) {
      sink_->Wrote(pos_);
    } else {
      Flush();
    }
    out_.push_back('"');
  }

 private:
  // A number takes at most 13 digits: room beyond the limit for one (or
  // two below 2^20, four characters each).
  static constexpr size_t kSize = 32768;
  static constexpr size_t kSlack = 16;

  void PutSlowly(uint64_t v);
  DigitCursor PutPairSlowly(DigitCursor c, uint64_t a, uint64_t b);
  void Flush();

  std::string& out_;
  PageOutput* sink_;
  bool in_place_ = false;        // writing into the output's own room
  std::unique_ptr<char[]> buf_;  // else here
  char* start_;
  char* pos_;
  char* limit_;
};

void DigitSink::PutSlowly(uint64_t v) {
  if (pos_ >= limit_) Flush();
  if (v < (uint64_t{1} << 20)) {
    Put(v);
    return;
  }
  while (v >= 32) {
    *pos_++ = DigitChar(static_cast<uint32_t>(v & 31) | 32);
    v >>= 5;
  }
  *pos_++ = DigitChar(static_cast<uint32_t>(v));
}

DigitCursor DigitSink::PutPairSlowly(DigitCursor c, uint64_t a, uint64_t b) {
  pos_ = c.pos;
  Put(a);
  Put(b);
  return Cursor();
}

void DigitSink::Flush() {
  if (in_place_) {
    sink_->Wrote(pos_);
    pos_ = start_ = sink_->Room(kSize + kSlack);
    limit_ = pos_ + kSize;
    return;
  }
  const std::string_view digits(start_, static_cast<size_t>(pos_ - start_));
  if (sink_ != nullptr && out_.size() + digits.size() > kSize) {
    // The text so far, then the digits, on to the page's output.
    sink_->Append(out_);
    out_.clear();
    sink_->Append(digits);
  } else {
    out_.append(digits);
  }
  pos_ = start_;
}

// A name without the blanks that pad it at its end.
std::string_view Trimmed(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// Names coded as a stem and a number: most names of a survey are a prefix
// and a running number ("K101", "境界杭1002", "243-1"). A name's number is
// its trailing digits (at most 12) from the first that is not 0 ("A05":
// "A0" and 5; "T.000": "T.00" and 0); its stem is the rest. Each name is
// one number, its code plus 32 times the change of its number (signed;
// none without a number) from the last number of its stem, or of any name
// for a new stem, then its stem unless it is one of the last eight stems:
//   code: the stem's place among the last eight (0 the latest; 8 a new
//         stem), plus 16 when the name has a number;
//   a new stem: the bytes it shares with the latest stem, the length of
//         the rest, the rest's bytes one a number (a line break as a
//         blank: the names are one a line in the page).
// The stem used moves to the front of the eight. The decoder
// (web/src/data.js) makes the names' bytes, one a line, from these.
class NameCoder {
 public:
  explicit NameCoder(DigitSink* out) : out_(*out) {}

  SIMA2MIF_ALWAYS_INLINE void Put(std::string_view name) {
    const char* b = name.data();
    const auto size = static_cast<uint32_t>(name.size());
    uint32_t cut = size;
    int64_t number = 0;
    TrailingNumber(b, size, &cut, &number);
    const bool numbered = cut < size;
    if (numbered && b[cut] == '0') {
      while (cut + 1 < size && b[cut] == '0') ++cut;
    }
    const Stem stem{b, cut, Head(b, size, cut)};
    const uint8_t print = Print(stem);
    int slot = 0;
    int index = Find(stem, print, &slot);
    const bool known = index < kStems;
    uint64_t code = static_cast<uint64_t>(known ? slot : kStems);
    if (numbered) {
      // From the last number of the stem, or of any name for a new stem.
      const int64_t change = number - (known ? stems_[index].last : last_);
      last_ = number;
      code |= 16 | Zigzag(change) << 5;
    }
    out_.Put(code);
    if (!known) {
      index = NewStem(stem, print);
    } else if (slot > 0) {
      ToFront(index, slot);
    }
    if (numbered) stems_[index].last = number;
  }

 private:
  struct Stem {
    const char* bytes;
    uint32_t size;
    uint64_t head;     // its first eight bytes (zeros after its end)
    int64_t last = 0;  // the number of the last name of the stem
  };

  // The index into stems_ of the stem and its place among the last ones
  // (0 the latest); kStems when it is none of them. The stems of its
  // print are found at once, without a branch on how far down the order
  // it is (random where a survey's names take turns between a few stems:
  // a mispredicted branch a name would cost as much as finding it), then
  // compared.
  int Find(const Stem& stem, uint8_t print, int* slot) const {
    uint64_t candidates = ZeroBytes(prints_ ^ (uint64_t{print} * kOnes)) & live_;
    while (candidates != 0) {
      const int index = std::countr_zero(candidates) / 8;
      if (Same(stems_[index], stem)) {
        *slot = static_cast<int>(places_ >> (8 * index) & 0xFF);
        return index;
      }
      candidates &= candidates - 1;
    }
    return kStems;
  }

  // The high bit of each byte of x that is zero, and maybe of a byte
  // above one that is, never of one below the lowest that is.
  static uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & (kOnes << 7); }

  // A byte of a stem's length and first bytes to find it by.
  static uint8_t Print(const Stem& stem) {
    return static_cast<uint8_t>(((stem.head + stem.size) * 0x9E3779B97F4A7C15u) >> 56);
  }

  // A stem that is none of the last ones: written, and the latest. Its
  // index into stems_: a new one, or the oldest stem's.
  int NewStem(const Stem& stem, uint8_t print) {
    const Stem* latest = count_ > 0 ? &stems_[front_] : nullptr;
    uint32_t shared = 0;
    if (latest != nullptr) {
      while (shared < stem.size && shared < latest->size && stem.bytes[shared] == latest->bytes[shared]) {
        ++shared;
      }
    }
    out_.Put(shared);
    out_.Put(stem.size - shared);
    for (uint32_t k = shared; k < stem.size; ++k) {
      const auto byte = static_cast<unsigned char>(stem.bytes[k]);
      out_.Put(byte == '\n' ? ' ' : byte);
    }
    int index;
    if (count_ < kStems) {
      // A new index, last in the order.
      index = count_++;
      live_ |= uint64_t{0xFF} << (8 * index);
      places_ |= static_cast<uint64_t>(index) << (8 * index);
    } else {
      index = std::countr_zero(ZeroBytes(places_ ^ ((kStems - 1) * kOnes)) & live_) / 8;
    }
    stems_[index] = stem;
    prints_ = (prints_ & ~(uint64_t{0xFF} << (8 * index))) | uint64_t{print} << (8 * index);
    ToFront(index, static_cast<int>(places_ >> (8 * index) & 0xFF));
    return index;
  }

  // Moves stems_[index], at `slot` of the order, to its front: the stems
  // before it move one place down.
  void ToFront(int index, int slot) {
    const uint64_t high = kOnes << 7;
    // The high bit of each place below `slot` (places are below 128).
    const uint64_t before = ~((places_ | high) - static_cast<uint64_t>(slot) * kOnes) & high & live_;
    places_ = (places_ + (before >> 7)) & ~(uint64_t{0xFF} << (8 * index));
    front_ = index;
  }

  // The trailing digits of b[0, size) (at most kNumberDigits): where they
  // start and their value. The last eight bytes are looked at together
  // where the name has them.
  static void TrailingNumber(const char* b, uint32_t size, uint32_t* cut, int64_t* number) {
    uint32_t at = size;
    int64_t value = 0;
    if (size >= 8 && std::endian::native == std::endian::little) {
      uint64_t w;
      std::memcpy(&w, b + size - 8, 8);  // the last byte highest
      const uint64_t high = 0x8080808080808080u;
      const uint64_t m = w & ~high;
      const uint64_t not_digit = (~(m + 0x5050505050505050u) & high) |  // below '0'
                                 ((m + 0x4646464646464646u) & high) |   // above '9'
                                 (w & high);
      const auto digits = static_cast<uint32_t>(std::countl_zero(not_digit) / 8);
      if (digits < 8) {
        if (digits == 0) return;
        // The digits, with '0' before them, read as eight.
        const uint64_t keep = ~uint64_t{0} << (8 * (8 - digits));
        uint64_t v = ((w & keep) | (0x3030303030303030u & ~keep)) - 0x3030303030303030u;
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
        v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
        v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
        *cut = size - digits;
        *number = static_cast<int64_t>(v);
        return;
      }
    }
    const uint32_t first = size > kNumberDigits ? size - kNumberDigits : 0;
    for (; at > first; --at) {
      const auto digit = static_cast<unsigned char>(b[at - 1] - '0');
      if (digit > 9) break;
      value += digit * kPowersOfTen[size - at];
    }
    *cut = at;
    *number = value;
  }

  // The first min(size, 8) bytes of a stem of `size` bytes whose name has
  // `readable` bytes, as a number (zeros after its end).
  static uint64_t Head(const char* b, uint32_t readable, uint32_t size) {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      if (readable >= 8) {
        std::memcpy(&w, b, 8);
      } else if (readable >= 4) {
        // Two words of four that overlap: the name's bytes, none after it.
        uint32_t lo, hi;
        std::memcpy(&lo, b, 4);
        std::memcpy(&hi, b + readable - 4, 4);
        w = lo | uint64_t{hi} << (8 * (readable - 4));
      } else {
        for (uint32_t k = 0; k < readable; ++k) w |= uint64_t{static_cast<unsigned char>(b[k])} << (8 * k);
      }
    } else {
      for (uint32_t k = 0; k < readable && k < 8; ++k) {
        w |= uint64_t{static_cast<unsigned char>(b[k])} << (8 * k);
      }
    }
    return size >= 8 ? w : w & ((uint64_t{1} << (8 * size)) - 1);
  }

  static bool Same(const Stem& a, const Stem& b) {
    return a.size == b.size && a.head == b.head &&
           (a.size <= 8 || std::memcmp(a.bytes + 8, b.bytes + 8, a.size - 8) == 0);
  }

  static constexpr int kStems = 8;
  static constexpr uint64_t kOnes = 0x0101010101010101u;
  // At most so many digits make the number: its change times 32 stays
  // below 2^53, exact in the script's numbers.
  static constexpr uint32_t kNumberDigits = 12;
  static constexpr int64_t kPowersOfTen[kNumberDigits] = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
      10000000000, 100000000000};
  DigitSink& out_;
  Stem stems_[kStems] = {};
  // A byte for each of stems_ (stems_[i] in byte i): its print, its place
  // in the order, 0xFF where it holds a stem.
  uint64_t prints_ = 0;
  uint64_t places_ = 0;
  uint64_t live_ = 0;
  int count_ = 0;
  int front_ = 0;  // the index of the latest stem
  int64_t last_ = 0;
};

// The names name_of(i), i = 0 .. n-1, as the page's script reads them:
// {"code": the names coded (NameCoder), "bytes": the length of their
// CP932 bytes (trailing blanks cut) one a line}, which the browser
// decodes as Shift_JIS all at once; a converter for each of a million
// names here would cost more than the rest of the page.
template <typename NameOf>
void AppendNames(PageText& page, size_t n, NameOf name_of) {
  std::string* out = &page.text;
  *out += "{\"code\":";
  size_t bytes = n > 0 ? n - 1 : 0;
  {
    DigitSink sink(page);
    NameCoder coder(&sink);
    for (size_t i = 0; i < n; ++i) {
      const std::string_view name = Trimmed(name_of(i));
      coder.Put(name);
      bytes += name.size();
    }
    sink.End();
  }
  *out += ",\"bytes\":";
  *out += std::to_string(bytes);
  out->push_back('}');
}

// Points as deltas from the one before, the first from the origin, into
// a JSON string of digit varints.
class DeltaPoints {
 public:
  DeltaPoints(PageText& page, int64_t ox, int64_t oy) : out_(page), x_(ox), y_(oy) {}
  // The points recs[0, n), records with members X and Y.
  template <typename Rec>
  void PutAll(const Rec* recs, size_t n) {
    DigitCursor c = out_.Cursor();
    int64_t x = x_, y = y_;
    for (size_t i = 0; i < n; ++i) {
      const int64_t nx = recs[i].X, ny = recs[i].Y;
      c = out_.PutPair(c, Zigzag(nx - x), Zigzag(ny - y));
      x = nx;
      y = ny;
    }
    out_.Resume(c);
    x_ = x;
    y_ = y;
  }
  void End() { out_.End(); }

 private:
  DigitSink out_;
  int64_t x_, y_;
};

// Each record's index into a dictionary, as "idx": every index in turn,
// or as "runs": pairs of an index and how many records in a row have it,
// whichever is the shorter (records of one file or one 大字 come in runs).
void AppendIndexes(PageText& page, const std::vector<uint64_t>& of) {
  std::string* out = &page.text;
  size_t runs = 0;
  for (size_t i = 0; i < of.size(); ++i) runs += i == 0 || of[i] != of[i - 1];
  if (2 * runs >= of.size()) {
    *out += "\"idx\":";
    DigitSink idx(page);
    for (uint64_t v : of) idx.Put(v);
    idx.End();
    return;
  }
  *out += "\"runs\":";
  DigitSink pairs(page);
  for (size_t i = 0; i < of.size();) {
    size_t j = i + 1;
    while (j < of.size() && of[j] == of[i]) ++j;
    pairs.Put(of[i]);
    pairs.Put(j - i);
    i = j;
  }
  pairs.End();
}

// A column of CP932 texts (text_of(i), i = 0 .. n-1) by dictionary,
// {"idx" or "runs": each record's index (AppendIndexes), "dict": the
// distinct texts (0 the empty text)}; none when every text is empty.
template <typename TextOf>
void AppendTextColumn(PageText& page, const char* key, size_t n, TextOf text_of) {
  std::string* out = &page.text;
  std::vector<std::string_view> dict = {std::string_view()};
  std::unordered_map<std::string_view, uint64_t> index;
  std::vector<uint64_t> of(n);
  std::string_view last;
  uint64_t last_index = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string_view t = text_of(i);
    if (t.empty()) continue;
    if (t != last) {
      auto [it, added] = index.try_emplace(t, dict.size());
      if (added) dict.push_back(t);
      last = t;
      last_index = it->second;
    }
    of[i] = last_index;
  }
  if (dict.size() == 1) return;
  *out += ",\"";
  *out += key;
  *out += "\":{";
  AppendIndexes(page, of);
  *out += ",\"dict\":";
  AppendTextArray(out, dict.size(), [&dict](size_t k) { return dict[k]; });
  out->push_back('}');
}

template <typename Rec, typename NameOf>
void AppendPoints(PageText& page, const RecordArray<Rec>& recs, NameOf name_of, int64_t ox,
                  int64_t oy) {
  std::string* out = &page.text;
  *out += "{\"n\":";
  JsonInt(out, recs.Count());
  *out += ",\"xy\":";
  // The records by a pointer of their own: one into the store would be
  // read again after every digit written.
  const Rec* first = recs.Count() > 0 ? &recs.At(1) : nullptr;
  const auto n = static_cast<size_t>(recs.Count());
  DeltaPoints xy(page, ox, oy);
  if (n > 0) xy.PutAll(first, n);
  xy.End();
  *out += ",\"name\":";
  AppendNames(page, n, [first, &name_of](size_t i) { return name_of(first[i]); });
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
  // The page into *text, or through *text on to *sink.
  PageWriter(const MapSource& src, std::string* text, PageOutput* sink)
      : src_(src), st_(*src.stores), out_(*text), counted_(sink), page_{*text, sink ? &counted_ : nullptr} {}

  HtmlMapReport Write() {
    Origin();
    rep_.script_bytes = kMapScriptSize;
    if (page_.sink == nullptr) {
      // About what the page takes, so that it grows in few steps.
      const size_t vertices = static_cast<size_t>(st_.fude_vtx.Count());
      const size_t points = static_cast<size_t>(st_.ften.FTenCount()) + static_cast<size_t>(st_.zten.ZTenCount());
      const size_t parcels = static_cast<size_t>(st_.fude.FudeCount());
      out_.reserve(out_.size() + kMapScriptSize + 7 * vertices + 12 * points + 24 * parcels + 65536);
    }
    out_ += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"sima2mif\">\n<title>";
    Title();
    out_ += "</title>\n</head>\n<body>\n"
            "<noscript>この地図を見るには JavaScript を有効にしてください。</noscript>\n"
            "<script type=\"application/json\" id=\"sima2mif-data\">";
    const size_t data_from = Written();
    Data(&out_);
    rep_.data_bytes = Written() - data_from;
    out_ += "</script>\n<script>";
    if (page_.sink != nullptr) {
      page_.sink->Append(out_);
      out_.clear();
      page_.sink->Append(std::string_view(kMapScript, kMapScriptSize));
    } else {
      out_.append(kMapScript, kMapScriptSize);
    }
    out_ += "</script>\n</body>\n</html>\n";
    if (page_.sink != nullptr) {
      page_.sink->Append(out_);
      out_.clear();
    }
    return rep_;
  }

 private:
  // What goes on to the page's output, counted.
  class Counted : public PageOutput {
   public:
    explicit Counted(PageOutput* next) : next_(next) {}
    void Append(std::string_view bytes) override {
      bytes_ += bytes.size();
      next_->Append(bytes);
    }
    char* Room(size_t n) override { return room_ = next_->Room(n); }
    void Wrote(char* end) override {
      bytes_ += static_cast<size_t>(end - room_);
      next_->Wrote(end);
    }
    size_t bytes() const { return bytes_; }

   private:
    PageOutput* next_;
    size_t bytes_ = 0;
    char* room_ = nullptr;
  };

  // The page's bytes so far.
  size_t Written() const { return counted_.bytes() + out_.size(); }

  // Where the deltas start: the first parcel vertex, else the first
  // point (a place of the data, so that the first delta is small).
  void Origin() {
    if (st_.fude_vtx.Count() > 0) {
      ox_ = st_.fude_vtx.Get(1).X;
      oy_ = st_.fude_vtx.Get(1).Y;
    } else if (st_.ften.FTenCount() > 0) {
      ox_ = st_.ften.Records().At(1).X;
      oy_ = st_.ften.Records().At(1).Y;
    } else if (st_.zten.ZTenCount() > 0) {
      ox_ = st_.zten.Records().At(1).X;
      oy_ = st_.zten.Records().At(1).Y;
    }
  }

  void Title() {
    std::string t;
    for (size_t i = 0; i < src_.input_files.size() && i < 3; ++i) {
      if (i) t += "、";
      t += InputFileName(src_.input_files[i]);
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
    Parcels();
    *d += ",\"ften\":";
    AppendPoints(
        page_, st_.ften.Records(), [this](const TFTenRec& r) { return st_.ften.FTenNameView(r); }, ox_,
        oy_);
    *d += ",\"zten\":";
    AppendPoints(
        page_, st_.zten.Records(), [this](const TZTenRec& r) { return st_.zten.ZTenNameView(r); }, ox_,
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

  void Parcels() {
    std::string* d = &out_;
    const FudeStore& fudes = st_.fude;
    const FudeVtxStore& vtxs = st_.fude_vtx;
    const int32_t n = fudes.FudeCount();
    const size_t count = static_cast<size_t>(n);
    // The records by pointers of their own, as in AppendPoints.
    const TFudeRec* recs = n > 0 ? &fudes.Get(1) : nullptr;
    const TFudeVtxRec* vx = vtxs.Count() > 0 ? &vtxs.Get(1) : nullptr;  // vx[k - 1]: vertex k
    *d += "{\"n\":";
    JsonInt(d, n);
    // Each ring's vertices: twice their count, plus one when the last
    // repeats the first, which the page leaves out.
    auto closed = [vx](int32_t first, int32_t ring_size) {
      if (ring_size < 2) return false;
      const TFudeVtxRec& a = vx[first - 1];
      const TFudeVtxRec& b = vx[first + ring_size - 2];
      return a.X == b.X && a.Y == b.Y;
    };
    auto ring = [&closed](DigitSink& rings, int32_t first, int32_t ring_size) {
      rings.Put(2 * static_cast<uint64_t>(ring_size) + (closed(first, ring_size) ? 1 : 0));
    };
    *d += ",\"rings\":";
    {
      DigitSink rings(page_);
      for (int32_t i = 0; i < n; ++i) {
        const TFudeRec& f = recs[i];
        rings.Put(1 + static_cast<uint64_t>(f.HoleCount));
        ring(rings, f.FirstVtx, f.VtxCount);
        for (int32_t h = 0; h < f.HoleCount; ++h) {
          const THoleRec& hole = vtxs.Hole(f.FirstHole + h);
          ring(rings, hole.FirstVtx, hole.VtxCount);
        }
      }
      rings.End();
    }
    *d += ",\"xy\":";
    {
      DeltaPoints xy(page_, ox_, oy_);
      auto put = [&](int32_t first, int32_t ring_size) {
        const int32_t written = closed(first, ring_size) ? ring_size - 1 : ring_size;
        if (written > 0) xy.PutAll(vx + first - 1, static_cast<size_t>(written));
      };
      for (int32_t i = 0; i < n; ++i) {
        const TFudeRec& f = recs[i];
        put(f.FirstVtx, f.VtxCount);
        for (int32_t h = 0; h < f.HoleCount; ++h) {
          const THoleRec& hole = vtxs.Hole(f.FirstHole + h);
          put(hole.FirstVtx, hole.VtxCount);
        }
      }
      xy.End();
    }
    // The label point from the first vertex (from the origin without one).
    *d += ",\"label\":";
    {
      DigitSink labels(page_);
      DigitCursor c = labels.Cursor();
      const int64_t ox = ox_, oy = oy_;
      for (int32_t i = 0; i < n; ++i) {
        const TFudeRec& f = recs[i];
        const int64_t bx = f.VtxCount > 0 ? vx[f.FirstVtx - 1].X : ox;
        const int64_t by = f.VtxCount > 0 ? vx[f.FirstVtx - 1].Y : oy;
        c = labels.PutPair(c, Zigzag(f.LabelX - bx), Zigzag(f.LabelY - by));
      }
      labels.Resume(c);
      labels.End();
    }
    *d += ",\"name\":";
    AppendNames(page_, count, [recs, &fudes](size_t i) { return fudes.FudeNameView(recs[i]); });
    if (fudes.Texts().Count() > 0) {
      const auto& texts = fudes.Texts();
      auto column = [&](const char* key, int field) {
        AppendTextColumn(page_, key, count, [&texts, field](size_t i) {
          return texts.Text(static_cast<int32_t>(i) + 1, field);
        });
      };
      column("oaza", FudeStore::kOazaName);
      column("koaza", FudeStore::kKoazaName);
      column("map", FudeStore::kMapName);
    }
    if (src_.checker != nullptr) {
      const Checker& checker = *src_.checker;
      std::vector<uint64_t> of(count);
      bool any_line = false;
      for (int32_t i = 1; i <= n; ++i) {
        const ParcelSource* s = checker.Source(i);
        of[static_cast<size_t>(i - 1)] = s != nullptr ? static_cast<uint64_t>(s->file) + 1 : 0;
        any_line = any_line || (s != nullptr && s->line > 0);
      }
      *d += ",\"file\":{";
      AppendIndexes(page_, of);
      // The files as the findings name them: UTF-8, written as they stand.
      *d += ",\"dict\":[\"\"";
      for (const std::string& f : checker.Files()) {
        d->push_back(',');
        JsonString(d, Utf8Of(f));
      }
      *d += "]}";
      if (any_line) {
        // Each a change from the line before (0 for a parcel not seen).
        *d += ",\"line\":";
        DigitSink lines(page_);
        int64_t last = 0;
        for (int32_t i = 1; i <= n; ++i) {
          const ParcelSource* s = checker.Source(i);
          const int64_t line = s != nullptr ? s->line : 0;
          lines.Signed(line - last);
          last = line;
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
        const int points = PlacePoints(f.place);
        if (points >= 1) {
          *d += ",\"x\":";
          JsonInt(d, f.x);
          *d += ",\"y\":";
          JsonInt(d, f.y);
        }
        if (points == 2) {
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
  std::string& out_;  // the page's text not yet passed on
  Counted counted_;
  PageText page_;
  HtmlMapReport rep_;
  int64_t ox_ = 0, oy_ = 0;
};

}  // namespace

HtmlMapReport WriteHtmlMap(const MapSource& source, std::string* out) {
  return PageWriter(source, out, nullptr).Write();
}

HtmlMapReport WriteHtmlMap(const MapSource& source, PageOutput* out) {
  std::string text;
  text.reserve(size_t{1} << 17);
  return PageWriter(source, &text, out).Write();
}

}  // namespace sima2mif
