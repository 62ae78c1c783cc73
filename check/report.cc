/*
 * Builds the two CSV reports as CP932 text and the stderr line as UTF-8. Headings, file names and
 * messages are UTF-8 and pass through ToCp932, while subjects and parcel names are CP932 already
 * and are written as they stand. Rows are appended to one string that the caller receives whole.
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
  // Going byte by byte is sound in CP932, since the second byte of a character is never the
  // quote's 0x22. A quote within the text is doubled: 1"2 becomes "1""2".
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
  // Map XML: the texts that make a row unique in a municipality, where
  // 地番 repeat across 大字, so that the list joins back to the parcels.
  using T = FudeStore;
  static constexpr struct {
    const char* name;
    int field;  // -1: the parcel's name (地番)
  } kKeys[] = {{"市区町村コード", T::kCityCode}, {"大字コード", T::kOazaCode},
               {"丁目コード", T::kChomeCode},    {"小字コード", T::kKoazaCode},
               {"予備コード", T::kYobiCode},     {"地番", -1},
               {"筆ID", T::kFudeId},             {"地図名", T::kMapName}};
  // Decides the key columns for header and rows alike, so that their column counts agree.
  const bool keys = stores.fude.Texts().Count() > 0;
  std::string header = "地番,地積(m2),頂点数,ファイル,行";
  if (keys) {
    for (const auto& k : kKeys) header += std::string(",") + k.name;
  }
  std::string out = ToCp932(header + "\r\n");
  // Parcel numbers start at 1; one without a source in the checker gets no row.
  for (int32_t p = 1; p <= stores.fude.FudeCount(); ++p) {
    const ParcelSource* s = checker.Source(p);
    if (s == nullptr) continue;
    const std::string_view name = stores.fude.FudeNameView(stores.fude.Get(p));
    PutCsvField(&out, name);
    out += ',';
    out += AreaText(FudeAreaHundredths(stores, p));
    out += ',';
    out += std::to_string(s->corners);
    out += ',';
    PutCsvField(&out, ToCp932(checker.Files()[static_cast<size_t>(s->file)]));
    out += ',';
    out += std::to_string(s->line);
    if (keys) {
      for (const auto& k : kKeys) {
        out += ',';
        PutCsvField(&out, k.field < 0 ? name : stores.fude.Texts().Text(p, k.field));
      }
    }
    out += "\r\n";
  }
  return out;
}

std::string FindingText(const Finding& f) {
  std::string s = f.file;
  if (f.line) s += ":" + std::to_string(f.line);
  s += f.kind == FindingKind::kWarning ? ": 警告: " : ": 情報: ";
  // The subject is the one CP932 part here, so it is converted back to UTF-8.
  if (!f.subject.empty()) s += "「" + Cp932ToUtf8Lossy(f.subject) + "」";
  s += f.message;
  return s;
}

}  // namespace sima2mif
