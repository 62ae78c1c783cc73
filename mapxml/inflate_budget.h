// What the members inflated from ZIP archives may hold at once: for one
// input across all its levels of nesting, and for the whole process, so
// that a batch converting several inputs side by side waits for memory
// instead of failing, and the number of conversions at a time never
// changes which inputs convert.
#ifndef SIMA2MIF_MAPXML_INFLATE_BUDGET_H_
#define SIMA2MIF_MAPXML_INFLATE_BUDGET_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace sima2mif {

class InflateBudget {
 public:
  // The process's budget: what all inputs being read may hold at once.
  static constexpr uint64_t kProcessBytes = uint64_t{1} << 30;
  // What one input may hold at once (an archive's member ZIP and its
  // document, for example); more is refused, whatever else runs.
  static constexpr uint64_t kInputBytes = uint64_t{1} << 30;

  explicit InflateBudget(uint64_t bytes) : bytes_(bytes) {}
  // The process's one budget of kProcessBytes.
  static InflateBudget& Process();

  // One input's share of a budget, from its start to its end.
  class Input {
   public:
    explicit Input(InflateBudget& budget, uint64_t cap = kInputBytes);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Holds `bytes` more, waiting while the other inputs hold too much of
    // the budget; false (holding nothing more) when this input would then
    // hold more than its cap. The input that began first never waits:
    // it holds at most its cap beyond the budget, and no two inputs can
    // wait for each other.
    bool Hold(uint64_t bytes);
    void Release(uint64_t bytes);
    uint64_t Held() const { return held_; }
    uint64_t Cap() const { return cap_; }

   private:
    InflateBudget& budget_;
    uint64_t cap_;
    uint64_t ticket_;
    uint64_t held_ = 0;
  };

  uint64_t HeldByAll() const;

 private:
  const uint64_t bytes_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t held_ = 0;
  uint64_t next_ticket_ = 0;
  std::set<uint64_t> inputs_;  // the tickets of the inputs being read
};

// Holds bytes of an input's share for as long as it lives.
class HeldBytes {
 public:
  HeldBytes(InflateBudget::Input& input, uint64_t bytes) : input_(input), bytes_(bytes) {}
  ~HeldBytes() { input_.Release(bytes_); }
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;

 private:
  InflateBudget::Input& input_;
  uint64_t bytes_;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_MAPXML_INFLATE_BUDGET_H_
