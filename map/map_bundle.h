// The map page's script: OpenLayers, proj4 and the map's own code
// (web/src), bundled at build time by web/build.mjs from the packages that
// web/package-lock.json pins. Every build of the program (Linux and
// Windows) compiles in the same text.
#ifndef SIMA2MIF_MAP_MAP_BUNDLE_H_
#define SIMA2MIF_MAP_MAP_BUNDLE_H_

#include <cstddef>

namespace sima2mif {

extern const char kMapScript[];  // UTF-8, safe inside <script>
extern const size_t kMapScriptSize;

}  // namespace sima2mif

#endif  // SIMA2MIF_MAP_MAP_BUNDLE_H_
