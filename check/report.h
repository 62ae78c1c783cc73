// The check's reports: 点検結果.csv (the findings), 筆面積.csv (the areas of
// the parcels), and a finding as one line of text for stderr.
#ifndef SIMA2MIF_CHECK_REPORT_H_
#define SIMA2MIF_CHECK_REPORT_H_

#include <string>
#include <vector>

#include "core/finding.h"
#include "core/stores.h"

namespace sima2mif {

class Checker;

// The report 点検結果.csv: CP932 with CR LF, a header row, one finding a
// row, every field quoted.
std::string FindingsCsv(const std::vector<Finding>& findings);

// The area list 筆面積.csv for the parcels of `checker` (those read while it
// watched): name, area in m² truncated to 0.01, corners, file, D00 line;
// for map XML then the keys of a parcel in its municipality (市区町村コード,
// 大字コード, 丁目コード, 小字コード, 予備コード, 地番, 筆ID, 地図名).
std::string AreasCsv(const SurveyStores& stores, const Checker& checker);

// One finding for stderr, UTF-8, without a line end:
// "FILE:LINE: 警告: 「subject」message" (no ":LINE" for line 0).
std::string FindingText(const Finding& f);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_REPORT_H_
