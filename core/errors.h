// Errors raised by the conversion core. Every failure that ends a read or
// a write is one of these; the window shows what() in an error box and the
// command line prints "sima2mif: " + what().
#ifndef SIMA2MIF_CORE_ERRORS_H_
#define SIMA2MIF_CORE_ERRORS_H_

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/env.h"  // SystemReason

namespace sima2mif {

class ConvError : public std::runtime_error {
 public:
  // `path` is the native path of the file concerned (may be empty), `line`
  // its 1-based line number or 0, `message` a Japanese text in UTF-8.
  // what() is "path:line: message", "path: message" or "message".
  ConvError(std::string path, long line, std::string message);
  // The same with the 1-based column (in characters) of the line:
  // what() is "path:line:column: message".
  ConvError(std::string path, long line, long column, std::string message);

  const std::string& path() const { return path_; }
  long line() const { return line_; }
  long column() const { return column_; }
  const std::string& message() const { return message_; }

 private:
  std::string path_;
  long line_;
  long column_ = 0;
  std::string message_;
};

// The bytes of a field quoted for an error message: CP932 shown as UTF-8,
// bytes that are not valid CP932 shown as \xNN, cut after 40 characters.
std::string QuoteField(const std::string& cp932_bytes);

// UTF-8 text for a message, between 「 and 」: each character that is
// valid UTF-8 and no control character (C0, DEL, C1) as it is, every
// other byte as \xNN; cut after 40 characters ("…(全 N 文字)" then stands
// for the rest and says the whole length).
std::string QuoteUtf8(std::string_view utf8);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_ERRORS_H_
