// How point names are compared when points of different sources are
// matched (control points of a control-point file with the input's points).
#ifndef SIMA2MIF_CORE_POINT_NAMES_H_
#define SIMA2MIF_CORE_POINT_NAMES_H_

#include <string>
#include <string_view>

namespace sima2mif {

// The key under which a point name (CP932 bytes) is compared: its
// characters with the full-width forms of ASCII (digits, Latin letters,
// signs: ０, Ａ, ．, －) as their half-width ones and the full-width blank
// as a blank, then the blanks and tabs at both ends removed. "ＩＰ１ ",
// " IP1" and "IP1" have one key; "ip1" another. Keys are UTF-8 (bytes
// that are no CP932 character kept as \xNN) and only compared, never shown.
std::string PointNameKey(std::string_view cp932);

}  // namespace sima2mif

#endif  // SIMA2MIF_CORE_POINT_NAMES_H_
