#include "core/errors.h"

#include <algorithm>
#include <cstdio>

#include "core/cp932.h"

namespace sima2mif {

namespace {

std::string Compose(const std::string& path, long line, long column, const std::string& message) {
  std::string s;
  if (!path.empty()) {
    s = path;
    if (line > 0) s += ":" + std::to_string(line);
    if (line > 0 && column > 0) s += ":" + std::to_string(column);
    s += ": ";
  }
  return s + message;
}

}  // namespace

ConvError::ConvError(std::string path, long line, std::string message)
    : std::runtime_error(Compose(path, line, 0, message)),
      path_(std::move(path)),
      line_(line),
      message_(std::move(message)) {}

ConvError::ConvError(std::string path, long line, long column, std::string message)
    : std::runtime_error(Compose(path, line, column, message)),
      path_(std::move(path)),
      line_(line),
      column_(column),
      message_(std::move(message)) {}

std::string QuoteField(const std::string& cp932_bytes) {
  constexpr size_t kShown = 40;
  std::string_view bytes(cp932_bytes);
  bool cut = false;
  if (bytes.size() > kShown) {
    bytes = bytes.substr(0, Cp932CutLength(bytes, kShown));
    cut = true;
  }
  // Control bytes (NUL, tab ...) are shown as \xNN like invalid ones.
  std::string s = "\"";
  while (!bytes.empty()) {
    size_t run = 0;
    while (run < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[run]);
      if (c < 0x20 || c == 0x7F) break;
      // A lead byte takes the next byte only when that can be its second
      // byte; otherwise both are looked at on their own (a control byte
      // after a lead byte is escaped too).
      const bool pair = IsCp932LeadByte(c) && run + 1 < bytes.size() &&
                        IsCp932TrailByte(static_cast<unsigned char>(bytes[run + 1]));
      run += pair ? 2 : 1;
    }
    s += Cp932ToUtf8Lossy(bytes.substr(0, run));
    if (run < bytes.size()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes[run]));
      s += hex;
      ++run;
    }
    bytes.remove_prefix(std::min(run, bytes.size()));
  }
  if (cut) s += "…";
  return s + "\"";
}

std::string QuoteUtf8(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string s = "「";
  size_t shown = 0;
  while (!text.empty()) {
    if (shown++ == kShown) {
      // The whole length.
      s += "…(全 " + std::to_string(kShown + Utf8CharCount(text)) + " 文字)";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[0]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // C1 controls (U+0080..U+009F, CSI among them) as well as C0 and DEL.
    const bool c1 = c == 0xC2 && text.size() > 1 && static_cast<unsigned char>(text[1]) < 0xA0;
    const bool ok = len > 0 && len <= text.size() && IsValidUtf8(text.substr(0, len)) &&
                    c >= 0x20 && c != 0x7F && !c1;
    if (ok) {
      s.append(text.substr(0, len));
      text.remove_prefix(len);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
      text.remove_prefix(1);
    }
  }
  return s + "」";
}

}  // namespace sima2mif
