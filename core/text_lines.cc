/*
 * Cuts text into lines, in memory or from a file, and tells which line a byte offset falls on.
 * SplitLines and LineReader::Next both search with FindLineEnd and so stop at the same three
 * bytes; Next also has to cope with a line or a CR LF pair cut by the end of its buffer. LineIndex
 * and CountLineEnds go by LFs alone, 64 bytes to a word. A reader takes Open first, then Next
 * until it returns false; Fill moves and refills the buffer in between, which is why a returned
 * view lasts only until the next call.
 */
#include "core/text_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/errors.h"

namespace sima2mif {

namespace {

constexpr size_t kBufferSize = 1 << 20;

// The set bits of a word, without the processor's instruction (which the
// baseline x86-64 lacks: std::popcount would be a library call).
inline uint64_t Bits(uint64_t x) {
  // Counts add up in pairs, nibbles and bytes, and the multiplication sums the bytes into the top
  // one: 1011 gives the pair counts 1 and 2, then 3. The largest total, 64, fits a byte.
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (x * 0x0101010101010101ull) >> 56;
}

#if defined(__SSE2__)
// The LFs of the 64 bytes at `p`: bit k for byte k.
inline uint64_t LineFeedBits(const char* p) {
  const __m128i lf = _mm_set1_epi8('\n');
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    // Each compare yields 16 bits; for k = 2 they land at bits 32 to 47.
    bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << (16 * k);
  }
  return bits;
}
#endif

// Position of the first CR, LF or Ctrl-Z in [p, end), or end. Sixteen
// bytes at a time where the processor allows: lines are a few dozen bytes.
const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8('\x1a');
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                _mm_cmpeq_epi8(v, eof));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    char c = *p;
    if (c == '\r' || c == '\n' || c == '\x1a') return p;
  }
  return end;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* e = FindLineEnd(p, end);
    if (e == p && e < end && *e == '\x1a') break;  // Ctrl-Z starts no line
    lines.emplace_back(p, static_cast<size_t>(e - p));
    // A Ctrl-Z after text ends both that line and the input: "ab", 0x1A, "cd" gives just "ab".
    if (e == end || *e == '\x1a') break;
    p = e + 1;
    if (*e == '\r' && p < end && *p == '\n') ++p;
  }
  return lines;
}

LineIndex::LineIndex(std::string_view text) : size_(text.size()) {
  // One word more than the full ones, so that offset size_ itself has a word: 128 bytes take
  // three.
  const size_t words = size_ / 64 + 1;
  bits_.assign(words, 0);
  counts_.assign(words / 8 + 1, 0);
  const char* p = text.data();
  size_t w = 0;
#if defined(__SSE2__)
  for (; 64 * (w + 1) <= size_; ++w) bits_[w] = LineFeedBits(p + 64 * w);
#endif
  for (size_t i = 64 * w; i < size_; ++i) {
    if (p[i] == '\n') bits_[i / 64] |= uint64_t{1} << (i % 64);
  }
  uint64_t count = 0;
  for (size_t k = 0; k < words; ++k) {
    // Stored before the word itself is added: counts_[1] covers words 0 to 7, which are bytes 0 to
    // 511.
    if (k % 8 == 0) counts_[k / 8] = count;
    count += Bits(bits_[k]);
  }
}

uint64_t CountLineEnds(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) count += Bits(LineFeedBits(p + i));
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

// Adds the stored count, the whole words after it and the bits below the offset: offset 1000 lies
// in word 15, so it takes counts_[1], words 8 to 14 and the low 40 bits of word 15. A LF belongs
// to the line it ends, as its own bit is masked out.
int64_t LineIndex::LineOf(size_t offset) const {
  if (bits_.empty()) return 1;
  offset = std::min(offset, size_);
  const size_t w = offset / 64;
  uint64_t count = counts_[w / 8];
  for (size_t k = w / 8 * 8; k < w; ++k) count += Bits(bits_[k]);
  const uint64_t below = (uint64_t{1} << (offset % 64)) - 1;
  count += Bits(bits_[w] & below);
  return static_cast<int64_t>(count) + 1;
}

size_t LineIndex::LineStart(size_t offset) const {
  if (bits_.empty()) return 0;
  offset = std::min(offset, size_);
  size_t w = offset / 64;
  uint64_t bits = bits_[w] & ((uint64_t{1} << (offset % 64)) - 1);
  // Walks back to the nearest LF before the offset; without one the line starts at 0. In "a\nb",
  // offset 2 leaves bit 1 set, so the start is 1 + 1 = 2.
  while (bits == 0) {
    if (w == 0) return 0;
    bits = bits_[--w];
  }
  return 64 * w + static_cast<size_t>(63 - std::countl_zero(bits)) + 1;
}

LineReader::~LineReader() { Close(); }

void LineReader::Close() {
  if (file_ != kNoFile) env_->Close(file_);
  file_ = kNoFile;
}

bool LineReader::Open(const std::string& path, int* err) {
  Close();
  path_ = path;
  begin_ = end_ = 0;
  eof_ = stopped_ = refilled_ = false;
  line_no_ = 0;
  consumed_ = file_size_ = 0;
  FileHandle file = kNoFile;
  *err = env_->OpenRead(path, &file, &file_size_);
  if (*err != 0) return false;
  file_ = file;
  // A reader opened again keeps its buffer, which an earlier file may have grown.
  if (buf_size_ < kBufferSize) GrowBuffer(kBufferSize);
  return true;
}

void LineReader::GrowBuffer(size_t size) {
  std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(size);
  if (end_ > 0) std::memcpy(grown.get(), buf_.get(), end_);
  buf_ = std::move(grown);
  buf_size_ = size;
}

bool LineReader::Fill() {
  if (eof_ || file_ == kNoFile) return false;
  // Keep the unread tail at the front; grow when one line fills the buffer.
  if (begin_ > 0) {
    // The two ranges may overlap, hence memmove.
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Still full after the move: one unfinished line takes the whole buffer, which doubles up to
  // kMaxLineBytes.
  if (end_ == buf_size_) {
    if (buf_size_ >= kMaxLineBytes) {
      throw ConvError(path_, line_no_ + 1,
                      "行が長すぎます (" + std::to_string(kMaxLineBytes >> 20) +
                          " MB を超えています)");
    }
    GrowBuffer(std::min(buf_size_ * 2, kMaxLineBytes));
  }
  size_t n = 0;
  if (int err = env_->Read(file_, buf_.get() + end_, buf_size_ - end_, &n); err != 0) {
    throw ConvError(path_, line_no_ + 1, "読み込みに失敗しました: " + SystemReason(err));
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  refilled_ = true;
  return true;
}

bool LineReader::Next(std::string_view* line) {
  if (stopped_) return false;
  size_t scanned = begin_;  // bytes before this are known not to end a line
  for (;;) {
    const char* base = buf_.get();
    const char* e = FindLineEnd(base + scanned, base + end_);
    if (e < base + end_) {
      size_t len = static_cast<size_t>(e - (base + begin_));
      char c = *e;
      if (c == '\r' && e + 1 == base + end_ && !eof_) {
        // A CR at the end of the buffer: its LF may follow in the next read.
        size_t offset = static_cast<size_t>(e - base) - begin_;
        Fill();
        // Fill may have moved the data or replaced the buffer, so the positions are rebuilt from
        // the distance to begin_. If no byte came, the CR ends the line alone.
        scanned = begin_ + offset;
        base = buf_.get();
        e = base + scanned;
      }
      if (c == '\x1a' && len == 0) {  // Ctrl-Z at a line start: no line
        stopped_ = true;
        return false;
      }
      *line = std::string_view(base + begin_, len);
      size_t next = static_cast<size_t>(e - base) + 1;
      if (c == '\x1a') {
        stopped_ = true;
      } else if (c == '\r' && next < end_ && base[next] == '\n') {
        ++next;
      }
      // The line end counts as consumed: "ab" with CR LF adds 4.
      consumed_ += next - begin_;
      begin_ = next;
      ++line_no_;
      return true;
    }
    scanned = end_;
    size_t offset = scanned - begin_;
    if (!Fill()) {
      stopped_ = true;
      // Nothing is left unread, so the input ended right after a line end and no empty line is
      // made.
      if (end_ == begin_) return false;
      *line = std::string_view(buf_.get() + begin_, end_ - begin_);
      consumed_ += end_ - begin_;
      begin_ = end_;
      ++line_no_;
      return true;
    }
    // Resumes at the first new byte, so a long line is not searched again from its start after
    // each read.
    scanned = begin_ + offset;
  }
}

}  // namespace sima2mif
