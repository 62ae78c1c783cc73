// What a read left, as text, for comparing two reads of one input: the
// stores, and what the reader told its observer. Shared by the fuzz
// targets and the tests (portable, no fuzzer needed).
#ifndef SIMA2MIF_FUZZ_READ_COMPARE_H_
#define SIMA2MIF_FUZZ_READ_COMPARE_H_

#include <string>
#include <string_view>

#include "core/read_observer.h"
#include "core/stores.h"

namespace sima2mif {

// The stores in a compact text form, every record and every byte of every
// name, for comparing two reads.
std::string DumpStores(SurveyStores& stores);

// An observer that writes down every call, one line a call with all its
// arguments, and passes it on to `next` (when given).
class ReadLog : public ReadObserver {
 public:
  explicit ReadLog(ReadObserver* next = nullptr) : next_(next) {}
  const std::string& Text() const { return text_; }

  void OnBegin(uint64_t size_hint, std::string_view parcel_records) override;
  void OnFinding(FindingKey key, Finding finding) override;
  void OnFinalPoint(bool boundary, int32_t store_index, int64_t line, int32_t point, bool numbered) override;
  void OnParcel(int32_t parcel, int64_t line, bool closed) override;
  void OnVertex(int32_t parcel, int32_t vertex, int64_t line, int32_t point) override;
  void OnEnd() override;

 private:
  ReadObserver* next_;
  std::string text_;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_FUZZ_READ_COMPARE_H_
