/*
 * Turns control-point text into checked records in line order, stopping with a ConvError at the
 * first bad line. Both entry points at the end feed one Parser line by line and then call Finish
 * once, which moves the points out. The encoding decision, the header state and the keys already
 * met carry over between lines, so lines must arrive in file order.
 */
#include "run/control_points.h"

#include <cmath>
#include <map>
#include <optional>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "core/point_names.h"
#include "core/text_lines.h"
#include "sima/sima_encoding.h"

namespace sima2mif {

namespace {

// The largest coordinate the tables hold, in metres.
constexpr double kLargestCoord = 2147483.647;

// Only the ASCII space and tab count; a full-width space stays part of a field.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads the lines of one file.
class Parser {
 public:
  explicit Parser(const std::string& path) : path_(path) {}

  void Line(std::string_view line, long number) {
    number_ = number;
    if (!decided_) Decide(&line);
    // Taken after Decide, which gets the line by pointer and may change it. The view is used only
    // during this call, for error texts.
    text_ = line;
    std::vector<std::string> fields;
    if (!Split(line, &fields)) Fail("引用符 \" の使い方が正しくありません: " + Shown(text_));
    bool empty = true;
    for (const std::string& f : fields) empty = empty && f.empty();
    // Returns before header_seen_ is set, so blank lines above the header do not use up its place.
    if (empty) return;  // an empty line, or one of commas only
    if (fields.size() < 3) {
      Fail("点名,X,Y の 3 項目が必要です: " + Shown(text_));
    }
    std::optional<double> x = Number(fields[1]);
    std::optional<double> y = Number(fields[2]);
    // Only the first non-blank line can be a header, and only if both coordinates fail to parse:
    // "P,X,5" goes on to Check and is refused for its X.
    const bool first = points_.empty() && !header_seen_;
    header_seen_ = true;
    if (first && !x && !y) return;  // the header
    ControlPoint p;
    p.name = utf8_ ? Utf8ToCp932Substituting(fields[0], &substituted_) : fields[0];
    if (p.name.empty()) Fail("点名が空です: " + Shown(text_));
    // Check returns only for a number within range, so x and y can be dereferenced below.
    Check(x, fields[1], "X座標");
    Check(y, fields[2], "Y座標");
    p.key = PointNameKey(p.name);
    p.x = *x;
    p.y = *y;
    p.line = number;
    // On a repeated key emplace keeps the old entry, so it->second is the line where the key first
    // stood.
    auto [it, added] = lines_of_keys_.emplace(p.key, number);
    if (!added) {
      Fail("点名 " + QuoteField(p.name) + " は " + std::to_string(it->second) +
           " 行目にもあります");
    }
    points_.push_back(std::move(p));
  }

  std::vector<ControlPoint> Finish() {
    if (points_.empty()) throw ConvError(path_, 0, "基準点ファイルに基準点がありません (点名,X,Y の行がありません)");
    return std::move(points_);
  }

 private:
  [[noreturn]] void Fail(const std::string& message) {
    throw ConvError(path_, number_, message);
  }

  void Decide(std::string_view* line) {
    SimaEncoding e;
    // Until the encoding is settled, this runs again for each line and the text is handled as
    // CP932.
    if (!DecideSimaEncoding(number_, line, &e)) return;
    decided_ = true;
    utf8_ = e != SimaEncoding::kCp932;
  }

  // The line as an error shows it (CP932 for QuoteField).
  std::string Shown(std::string_view text) {
    bool substituted;
    return QuoteField(utf8_ ? Utf8ToCp932Substituting(text, &substituted) : std::string(text));
  }

  // Comma-separated fields, blanks around each removed; a field may be
  // quoted, "" standing for one quote, with only blanks between its closing
  // quote and the next comma. False for a quote used otherwise.
  static bool Split(std::string_view line, std::vector<std::string>* fields) {
    // Each pass takes one field off the front. A trailing comma leaves an empty rest, which gives
    // one more empty field: "A,1,2," yields four.
    for (;;) {
      std::string field;
      size_t i = 0;
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i < line.size() && line[i] == '"') {
        for (++i;; ++i) {
          if (i == line.size()) return false;  // never closed
          if (line[i] != '"') {
            field += line[i];
          } else if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            break;
          }
        }
        ++i;  // the closing quote
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i < line.size() && line[i] != ',') return false;
      } else {
        // The search starts at the line's beginning, so field still holds its leading blanks until
        // Trim below.
        const size_t comma = line.find(',');
        i = comma == std::string_view::npos ? line.size() : comma;
        field = line.substr(0, i);
        if (field.find('"') != std::string::npos) return false;
      }
      // Quoted text is trimmed too: " T1 " within quotes becomes T1.
      fields->push_back(std::string(Trim(field)));
      if (i >= line.size()) return true;
      line.remove_prefix(i + 1);  // the field and its comma
    }
  }

  static std::optional<double> Number(const std::string& field) {
    double v;
    // NaN must be dropped here, because it would pass the size comparison in Check.
    if (Trim(field).empty() || !StrToReal(field, &v) || !std::isfinite(v)) return std::nullopt;
    return v;
  }

  void Check(const std::optional<double>& v, const std::string& field, const char* what) {
    if (!v) {
      Fail(std::string(what) + " " + Shown(field) + " は数値ではありません: " + Shown(text_));
    }
    // The limit itself is accepted; in thousandths it is 2147483647, the largest signed 32-bit
    // value.
    if (std::abs(*v) > kLargestCoord) {
      Fail(std::string(what) + " " + Shown(field) + " は大きすぎます (±2147483.647 まで)");
    }
  }

  // A reference, so the caller's string must outlive the parser.
  const std::string& path_;
  long number_ = 0;
  std::string_view text_;
  bool decided_ = false;
  bool utf8_ = false;
  bool header_seen_ = false;
  bool substituted_ = false;
  std::vector<ControlPoint> points_;
  std::map<std::string, long> lines_of_keys_;
};

}  // namespace

std::vector<ControlPoint> ReadControlPoints(Env* env, const std::string& path) {
  LineReader reader(env);
  int err = 0;
  if (!reader.Open(path, &err)) {
    throw ConvError(path, 0, "基準点ファイルを開けません: " + SystemReason(err));
  }
  Parser parser(path);
  std::string_view line;
  while (reader.Next(&line)) parser.Line(line, reader.LineNumber());
  reader.Close();
  return parser.Finish();
}

std::vector<ControlPoint> ParseControlPoints(std::string_view text, const std::string& name) {
  Parser parser(name);
  long number = 0;
  for (std::string_view line : SplitLines(text)) parser.Line(line, ++number);
  return parser.Finish();
}

}  // namespace sima2mif
