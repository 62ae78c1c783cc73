// Pieces of the check's Japanese wording, shared by the checks.
#ifndef SIMA2MIF_CHECK_WORDING_H_
#define SIMA2MIF_CHECK_WORDING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace sima2mif {

// "行 12".
std::string Line(int64_t line);

// A point as a finding's subject: "12 name", or "12" without a name.
std::string PointSubject(int32_t number, std::string_view name);

// Thousandths as a coordinate with three decimals: -1234 -> "-1.234".
std::string Coord3(int64_t thousandths);

}  // namespace sima2mif

#endif  // SIMA2MIF_CHECK_WORDING_H_
