// Pieces of the check's Japanese wording, shared by the checks (those of
// every maker of findings are in core/finding.h).
#ifndef SIMA2MIF_CHECK_WORDING_H_
#define SIMA2MIF_CHECK_WORDING_H_

#include <cstdint>
#include <string>

namespace sima2mif {

// Thousandths as a coordinate with three decimals: -1234 -> "-1.234".
std::string Coord3(int64_t thousandths);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_WORDING_H_
