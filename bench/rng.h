// The benchmark generators' random numbers: splitmix64, the same sequence
// for a seed on every platform and compiler, so that a size and a seed
// name one file.
#ifndef SIMA2MIF_BENCH_RNG_H_
#define SIMA2MIF_BENCH_RNG_H_

#include <cstdint>

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  int64_t Range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  // True with probability percent / 100.
  bool Chance(int percent) { return Range(0, 99) < percent; }
  // True with probability per_million / 1,000,000.
  bool ChancePerMillion(int64_t per_million) { return Range(0, 999999) < per_million; }

 private:
  uint64_t s_;
};

#endif  // SIMA2MIF_BENCH_RNG_H_
