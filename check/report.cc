/*
 * Turns findings and parcel areas into text: two CSV tables, each built row by row in one string,
 * and a single line for stderr. The tables are CP932, so headings, file names and messages pass
 * through ToCp932, while subjects and parcel names are appended as they are, being CP932 already.
 * The stderr line goes the other way and converts only the subject, to UTF-8.
 */
#include "check/report.h"

#include <string_view>

#include "check/checker.h"
#include "core/cp932.h"
#include "geometry/area.h"

namespace sima2mif {

namespace {

// A UTF-8 text as CP932; what CP932 cannot hold becomes 〓.
std::string ToCp932(std::string_view utf8) {
  bool substituted;
  return Utf8ToCp932Substituting(utf8, &substituted);
}

void PutCsvField(std::string* out, std::string_view cp932) {
  *out += '"';
  // Going byte by byte is sound because the second byte of a CP932 character is never 0x22: a"b
  // comes out as "a""b".
  for (char c : cp932) {
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

}  // namespace

std::string FindingsCsv(const std::vector<Finding>& findings) {
  std::string out = ToCp932("種別,ファイル,行,関連行,対象,内容\r\n");
  for (const Finding& f : findings) {
    PutCsvField(&out, ToCp932(f.kind == FindingKind::kWarning ? "警告" : "情報"));
    out += ',';
    PutCsvField(&out, ToCp932(f.file));
    out += ',';
    if (f.line) out += std::to_string(f.line);
    out += ',';
    if (f.line2) out += std::to_string(f.line2);
    out += ',';
    PutCsvField(&out, f.subject);
    out += ',';
    PutCsvField(&out, ToCp932(f.message));
    out += "\r\n";
  }
  return out;
}

std::string AreasCsv(const SurveyStores& stores, const Checker& checker) {
  std::string out = ToCp932("地番,地積(m2),頂点数,ファイル,行\r\n");
  for (int32_t p = 1; p <= stores.fude.FudeCount(); ++p) {
    const ParcelSource* s = checker.Source(p);
    // Corners, file and line come from the source, so a parcel without one gets no row.
    if (s == nullptr) continue;
    PutCsvField(&out, stores.fude.FudeNameView(stores.fude.Get(p)));
    out += ',';
    out += AreaText(FudeAreaHundredths(stores, p));
    out += ',';
    out += std::to_string(s->corners);
    out += ',';
    PutCsvField(&out, ToCp932(checker.Files()[static_cast<size_t>(s->file)]));
    out += ',';
    out += std::to_string(s->line);
    out += "\r\n";
  }
  return out;
}

std::string FindingText(const Finding& f) {
  std::string s = f.file;
  if (f.line) s += ":" + std::to_string(f.line);
  s += f.kind == FindingKind::kWarning ? ": 警告: " : ": 情報: ";
  if (!f.subject.empty()) s += "「" + Cp932ToUtf8Lossy(f.subject) + "」";
  s += f.message;
  return s;
}

}  // namespace sima2mif
