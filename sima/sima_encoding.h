// The character encoding of a SIMA file, and the rule that decides it.
#ifndef SIMA2MIF_SIMA_SIMA_ENCODING_H_
#define SIMA2MIF_SIMA_SIMA_ENCODING_H_

#include <cstdint>
#include <string_view>

namespace sima2mif {

// The character encoding a SIMA file was read in.
//
// The rule: a file that begins with the UTF-8 byte-order mark (EF BB BF)
// is UTF-8. Otherwise the first line holding a byte above 0x7F decides:
// when that whole line is valid UTF-8 the file is UTF-8, else CP932. (CP932
// Japanese text is almost never valid UTF-8: its lead bytes 0x81–0x9F are
// UTF-8 continuation bytes, and half-width katakana stand alone.) A file
// of ASCII bytes only is the same in both.
enum class SimaEncoding {
  kAscii,    // no byte above 0x7F
  kCp932,
  kUtf8,     // without a byte-order mark
  kUtf8Bom,  // with one
};

// Japanese name of an encoding for the user ("UTF-8 (BOM付き)" ...).
const char* EncodingName(SimaEncoding e);

// Line `number` (1-based) of a file whose encoding no earlier line has
// decided: true, with the encoding in *e, when this line decides it (see
// SimaEncoding). Takes the byte-order mark off the first line.
bool DecideSimaEncoding(int64_t number, std::string_view* line, SimaEncoding* e);

}  // namespace sima2mif

#endif  // SIMA2MIF_SIMA_SIMA_ENCODING_H_
