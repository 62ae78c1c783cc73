/*
 * Stores one input's findings under its path with running totals, and moves their places on
 * request.
 */
#include "check/file_findings.h"

#include <utility>

namespace sima2mif {

void FileFindings::AddCapNotes() {
  for (int k = 0; k < static_cast<int>(FindingKey::kCount); ++k) {
    // counts_ goes on past the cap: 1003 counted leaves 3 over.
    const int32_t over = counts_[k] - kMaxPerKind;
    if (over <= 0) continue;
    Finding f;
    f.kind = FindingKind::kInfo;
    f.message = "同じ種類の指摘がほかに " + std::to_string(over) + " 件あります (省略しました)";
    counts_[k] = 0;
    // Keep, not Add, so that the note itself is neither counted nor capped.
    Keep(std::move(f));
  }
}

void FileFindings::MovePlaces(const std::function<void(int32_t* x, int32_t* y)>& move) {
  for (Finding& f : list_) {
    const int points = PlacePoints(f.place);
    if (points >= 1) move(&f.x, &f.y);
    if (points == 2) move(&f.x2, &f.y2);
  }
}

void FileFindings::Keep(Finding f) {
  f.file = path_;
  if (f.kind == FindingKind::kWarning) {
    ++warnings_;
  } else {
    ++infos_;
  }
  list_.push_back(std::move(f));
}

}  // namespace sima2mif
