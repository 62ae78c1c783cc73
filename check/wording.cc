/*
 * Formats fixed-point thousandths with integer arithmetic alone, so no digit is rounded.
 */
#include "check/wording.h"

#include <cstdio>

namespace sima2mif {

std::string Coord3(int64_t thousandths) {
  char buf[32];
  const int64_t v = thousandths;
  // Negated as unsigned, since -INT64_MIN would overflow in int64_t.
  const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::snprintf(buf, sizeof buf, "%s%llu.%03llu", v < 0 ? "-" : "",
                static_cast<unsigned long long>(m / 1000), static_cast<unsigned long long>(m % 1000));
  return buf;
}

}  // namespace sima2mif
