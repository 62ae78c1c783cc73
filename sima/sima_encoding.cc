/*
 * Names the encodings for the user and decides a file's encoding line by line, stopping at the
 * first line with evidence.
 */
#include "sima/sima_encoding.h"

#include "core/cp932.h"

namespace sima2mif {

const char* EncodingName(SimaEncoding e) {
  switch (e) {
    case SimaEncoding::kAscii: return "ASCII (CP932 と同じ)";
    case SimaEncoding::kCp932: return "CP932 (シフトJIS)";
    case SimaEncoding::kUtf8: return "UTF-8";
    case SimaEncoding::kUtf8Bom: return "UTF-8 (BOM付き)";
  }
  return "";
}

bool DecideSimaEncoding(int64_t number, std::string_view* line, SimaEncoding* e) {
  if (number == 1 && line->substr(0, 3) == "\xEF\xBB\xBF") {
    line->remove_prefix(3);
    *e = SimaEncoding::kUtf8Bom;
    return true;
  }
  // One high byte triggers the decision, but the whole line is validated. A pure ASCII line leaves
  // *e untouched.
  for (char c : *line) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      *e = IsValidUtf8(*line) ? SimaEncoding::kUtf8 : SimaEncoding::kCp932;
      return true;
    }
  }
  return false;
}

}  // namespace sima2mif
