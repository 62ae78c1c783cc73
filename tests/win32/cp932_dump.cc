// Writes what the program's CP932 conversions make of every single byte,
// every byte pair and every Unicode character, one line each, into the file
// named by the argument. Built for Linux and for Windows; the two outputs
// must be identical (the Windows build converts through code page 932 of
// the system, the Linux build through glibc).
#include <cstdio>
#include <string>

#include "core/cp932.h"

namespace {

std::string Hex(const std::string& s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

std::string Utf8Of(unsigned cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

void Decode(std::FILE* f, const std::string& bytes) {
  std::string out;
  bool ok = sima2mif::Cp932ToUtf8(bytes, &out);
  std::fprintf(f, "D %s %s %s %s\n", Hex(bytes).c_str(), ok ? "ok" : "no", Hex(out).c_str(),
               sima2mif::Cp932ToUtf8Lossy(bytes).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cp932_dump OUTPUT\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 1;
  for (unsigned b = 1; b < 0x100; ++b) Decode(f, std::string(1, static_cast<char>(b)));
  for (unsigned lead = 0x81; lead < 0x100; ++lead) {
    if (!sima2mif::IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      Decode(f, std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  // Every character, then a few that UTF-8 cannot carry or CP932 cannot hold.
  for (unsigned cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    std::string out;
    bool ok = sima2mif::Utf8ToCp932(Utf8Of(cp), &out);
    std::fprintf(f, "E %04X %s %s\n", cp, ok ? "ok" : "no", Hex(out).c_str());
  }
  for (const char* bad : {"\xC3", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "a\xFF"}) {
    std::string out;
    bool ok = sima2mif::Utf8ToCp932(bad, &out);
    std::fprintf(f, "E %s %s\n", Hex(bad).c_str(), ok ? "ok" : "no");
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
