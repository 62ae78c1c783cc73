// Reading text files line by line, shared by every reader of the program
// (SIMA files, template files, the coordinate-system list).
//
// The line rule: CR LF, a CR alone and an LF alone each end a line; a byte
// 0x1A (Ctrl-Z) ends the input; a last line without a line end is read like
// the others, and a line end at the very end adds no empty line. Lines are
// bytes; nothing is converted.
#ifndef SIMA2MIF_CORE_TEXT_LINES_H_
#define SIMA2MIF_CORE_TEXT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace sima2mif {

// The longest line LineReader takes from a file. A longer one is no line
// of any file the program reads (a device such as /dev/zero, a damaged
// file) and would otherwise take all memory; it is an error.
constexpr size_t kMaxLineBytes = size_t{256} << 20;

// Splits text held in memory. The views point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);

// The line of any byte of a text held in memory, where each LF ends a
// line (as in XML once its line ends are normalised): built in one pass
// before a parser changes the text, it costs one bit a byte and a count
// every 512 bytes, whatever the lines' lengths (a text of nothing but line
// ends costs no more than any other).
class LineIndex {
 public:
  LineIndex() = default;
  explicit LineIndex(std::string_view text);

  // The 1-based line of the byte at `offset` (offsets past the end count
  // as the end).
  int64_t LineOf(size_t offset) const;
  // The offset of the first byte of that line.
  size_t LineStart(size_t offset) const;

 private:
  size_t size_ = 0;
  std::vector<uint64_t> bits_;    // bit k of word w: byte 64 w + k is a LF
  std::vector<uint64_t> counts_;  // LFs before word 8 b
};

// The LFs of `text`, as LineIndex counts them: text[0, n) begins the line
// 1 + CountLineEnds(text.substr(0, n)).
uint64_t CountLineEnds(std::string_view text);

// Reads a file through a buffer of its own. Not copyable.
class LineReader {
 public:
  // Reads through `env`.
  explicit LineReader(Env* env) : env_(env) {}
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens `path` for reading. On failure returns false and sets *err to the
  // system's code (of kind kIsDirectory for a directory, kNotFound for an
  // empty path).
  bool Open(const std::string& path, int* err);

  // The next line without its line end; the view stays valid until the next
  // call. Returns false at the end of the input. Throws ConvError naming the
  // path and the system's reason when reading fails, or the path and the
  // line when a line reaches kMaxLineBytes.
  bool Next(std::string_view* line);

  // 1-based number of the line that Next returned last.
  long LineNumber() const { return line_no_; }
  uint64_t BytesConsumed() const { return consumed_; }
  uint64_t FileSize() const { return file_size_; }
  const std::string& Path() const { return path_; }
  // True once a new buffer was read since the last call (for progress).
  bool TakeRefilled() {
    bool r = refilled_;
    refilled_ = false;
    return r;
  }
  void Close();

 private:
  bool Fill();  // reads more; false at end of file
  void GrowBuffer(size_t size);  // keeps the first end_ bytes

  Env* env_;
  std::string path_;
  FileHandle file_ = kNoFile;
  // Not cleared when allocated: only bytes read from the file are looked at.
  std::unique_ptr<char[]> buf_;
  size_t buf_size_ = 0;
  size_t begin_ = 0;  // start of unread data in buf_
  size_t end_ = 0;    // end of valid data in buf_
  bool eof_ = false;     // the file has no more bytes
  bool stopped_ = false; // Ctrl-Z seen, or end reached
  bool refilled_ = false;
  long line_no_ = 0;
  uint64_t consumed_ = 0;
  uint64_t file_size_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_TEXT_LINES_H_
