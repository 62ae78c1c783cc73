// The findings about one input file, in the order they were made, at most
// kMaxPerKind of each kind.
#ifndef SIMA2MIF_CHECK_FILE_FINDINGS_H_
#define SIMA2MIF_CHECK_FILE_FINDINGS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/finding.h"

namespace sima2mif {

// At most this many findings of one kind about one input are kept.
constexpr int32_t kMaxPerKind = 1000;

class FileFindings {
 public:
  // `path`: the file's path as given, which every finding names.
  explicit FileFindings(std::string path) : path_(std::move(path)) {}

  // Keeps f, naming this file, unless kMaxPerKind findings of its kind
  // were kept already.
  void Add(FindingKey kind, Finding f) {
    if (Counts(kind)) Keep(std::move(f));
  }
  // The same in two steps, for findings that cost to make: counts one
  // finding of the kind, and tells whether to make it and give it to Keep.
  bool Counts(FindingKey kind) { return ++counts_[static_cast<int>(kind)] <= kMaxPerKind; }
  void Keep(Finding f);
  // For each kind of which findings were left out, in the order of the
  // kinds, a note saying how many; counting then starts anew.
  void AddCapNotes();

  // Moves the places of the findings kept so far by `move` (store
  // orientation, thousandths, changed in place): see Checker::MoveFindings.
  void MovePlaces(const std::function<void(int32_t* x, int32_t* y)>& move);

  // What was kept, in the order it was added.
  const std::vector<Finding>& List() const { return list_; }
  int32_t Warnings() const { return warnings_; }
  int32_t Infos() const { return infos_; }

 private:
  std::string path_;
  std::vector<Finding> list_;
  int32_t counts_[static_cast<int>(FindingKey::kCount)] = {};
  int32_t warnings_ = 0;
  int32_t infos_ = 0;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_FILE_FINDINGS_H_
