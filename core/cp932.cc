#include "core/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace sima2mif {

namespace {

// One conversion direction. iconv_t is not thread-safe; the program converts
// on one thread, and each call opens its own descriptor anyway (names are
// short and conversions rare).
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts as much as possible; returns false at the first invalid or
  // unconvertible sequence, leaving *consumed at its position.
  bool Run(std::string_view in, std::string* out, size_t* consumed) {
    *consumed = 0;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    char* inp = const_cast<char*>(in.data());
    size_t inleft = in.size();
    char buf[4096];
    while (inleft > 0) {
      char* outp = buf;
      size_t outleft = sizeof buf;
      size_t r = iconv(cd_, &inp, &inleft, &outp, &outleft);
      out->append(buf, static_cast<size_t>(outp - buf));
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        *consumed = in.size() - inleft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return false;
      }
    }
    *consumed = in.size();
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string* out) {
  out->clear();
  size_t consumed;
  return Iconv("UTF-8", "CP932").Run(cp932, out, &consumed);
}

bool Utf8ToCp932(std::string_view utf8, std::string* out) {
  out->clear();
  size_t consumed;
  return Iconv("CP932", "UTF-8").Run(utf8, out, &consumed);
}

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  std::string out;
  Iconv cv("UTF-8", "CP932");
  while (!cp932.empty()) {
    size_t consumed;
    if (cv.Run(cp932, &out, &consumed)) break;
    cp932.remove_prefix(consumed);
    if (cp932.empty()) break;
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(cp932[0]));
    out += hex;
    cp932.remove_prefix(1);
  }
  return out;
}

size_t Cp932CutLength(std::string_view s, size_t limit) {
  if (s.size() <= limit) return s.size();
  size_t i = 0;
  while (i < limit) {
    size_t width = IsCp932LeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

}  // namespace sima2mif
