#!/usr/bin/env bash
# Builds the GDAL that the program's TAB, GeoPackage, Shapefile and DXF
# writers link: a static library with only those drivers (MapInfo, GPKG
# with SQLite, Shapefile, DXF, and the in-memory ones), from Debian's
# source packages at pinned versions, into a folder outside the clone that
# every clone and build folder of this user shares:
#   ${XDG_CACHE_HOME:-~/.cache}/sima2mif/gdal-VERSION-TOOLCHAIN-KEY
# (KEY: a hash of the versions, the compiler and the build options, so
# that a change of any of them builds anew beside the old one). Only a new
# machine builds it, once per toolchain; later runs find it and return at
# once.
#
#   build-gdal.sh linux         g++, on Debian 12's PROJ and SQLite
#                               (libproj-dev, libsqlite3-dev, zlib1g-dev)
#   build-gdal.sh win64         MinGW-w64 (posix threads), static, with
#                               zlib, SQLite and PROJ compiled beside it from
#                               Debian 12's source packages (PROJ's proj.db,
#                               which the Windows programs ship, in
#                               share/proj/)
#   build-gdal.sh --fetch       fetches the source packages only
#   build-gdal.sh --prefix linux|win64
#                               prints the folder (builds nothing)
#
# The sources: GDAL 3.10.3 from Debian 13 ("trixie"; Debian 12's 3.6.2
# breaks Japanese field names in MapInfo tables, docs/gdal.md), PROJ,
# SQLite and zlib from Debian 12. They are fetched with `apt-get source`
# under a configuration of apt's own in the cache (deb-src entries for
# both releases with lists of their own, verified with Debian's archive
# keys), so the system's apt sources and lists stay as they are and
# neither root nor sudo is needed; each .dsc is checked against the hash
# pinned below, and dpkg-source checks the tarballs against the .dsc.
# Builds use CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { echo "usage: build-gdal.sh [--prefix] linux|win64 | --fetch" >&2; exit 2; }
mode=build
case ${1:-} in
  --fetch) mode=fetch; shift; [ $# -eq 0 ] || usage ;;
  --prefix) mode=prefix; shift ;;
esac
toolchain=${1:-}
if [ $mode != fetch ]; then
  [ $# -eq 1 ] || usage
  case $toolchain in linux|win64) ;; *) usage ;; esac
fi

# The pinned source packages: version and the SHA-256 of the .dsc.
gdal_version=3.10.3+dfsg-1           # Debian 13
gdal_dsc=748ae62ac5c542e3ee3cf527efc97404dc34ea3cc836288bb7d5abb01ecef1f8
proj_version=9.1.1-1                 # Debian 12, as libproj-dev
proj_dsc=f23c3adc6ff6d42fa031be921f1a44e681071c7018909f8d45393974e8cde541
sqlite3_version=3.40.1-2+deb12u2     # Debian 12, as libsqlite3-dev
sqlite3_dsc=ee3459ae9d00939741c7708fc1b8ce1bde12d8c3fb1dfa005bbbc8651d884e23
zlib_version=1:1.2.13.dfsg-1         # Debian 12, as zlib1g-dev
zlib_dsc=3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8

cache=${XDG_CACHE_HOME:-$HOME/.cache}/sima2mif
src=$cache/src

# GDAL's options, the same for both toolchains: no optional driver, no
# external library but PROJ, SQLite and zlib (iconv on Linux), no
# programs, bindings, tests or network.
gdal_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_UNITY_BUILD=ON
  -DBUILD_APPS=OFF -DBUILD_TESTING=OFF -DBUILD_PYTHON_BINDINGS=OFF
  -DENABLE_GNM=OFF -DENABLE_PAM=OFF
  -DGDAL_USE_EXTERNAL_LIBS=OFF -DGDAL_USE_INTERNAL_LIBS=WHEN_NO_EXTERNAL
  -DGDAL_USE_SQLITE3=ON -DGDAL_USE_ZLIB=ON
  -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF
  -DGDAL_ENABLE_DRIVER_GTIFF=OFF -DGDAL_ENABLE_DRIVER_VRT=OFF -DOGR_ENABLE_DRIVER_GEOJSON=OFF
  -DOGR_ENABLE_DRIVER_TAB=ON -DOGR_ENABLE_DRIVER_SHAPE=ON -DOGR_ENABLE_DRIVER_DXF=ON
  -DOGR_ENABLE_DRIVER_SQLITE=ON -DOGR_ENABLE_DRIVER_GPKG=ON
)
# PROJ for Windows: the library and its database, nothing that downloads
# or reads TIFF grids.
proj_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DBUILD_APPS=OFF
  -DENABLE_TIFF=OFF -DENABLE_CURL=OFF -DNLOHMANN_JSON_ORIGIN=internal
)
# SQLite for Windows: Debian's compile-time options of libsqlite3 that
# matter to a library user (debian/rules), threads on.
sqlite3_cflags=(
  -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_RTREE=1
  -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_JSON1
  -DSQLITE_SECURE_DELETE -DSQLITE_USE_URI=1 -DSQLITE_ENABLE_DBSTAT_VTAB
  -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_OMIT_LOADABLE_EXTENSION
)
mingw_toolchain=$root/cmake/mingw-w64-x86_64.cmake

# The folder of TOOLCHAIN's build: named by GDAL's version and the
# compiler, keyed by everything that goes into it.
prefix_of() {
  local key
  if [ "$1" = linux ]; then
    command -v g++ >/dev/null || { echo "build-gdal: g++ is missing (scripts/setup.sh installs it)" >&2; exit 1; }
    local proj sqlite
    proj=$(dpkg-query -W -f='${Version}' libproj-dev 2>/dev/null) ||
      { echo "build-gdal: libproj-dev is missing (scripts/setup.sh installs it)" >&2; exit 1; }
    sqlite=$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null) ||
      { echo "build-gdal: libsqlite3-dev is missing (scripts/setup.sh installs it)" >&2; exit 1; }
    key="gdal=$gdal_version proj=$proj sqlite3=$sqlite ${gdal_options[*]} -DGDAL_USE_ICONV=ON"
    echo "$cache/gdal-${gdal_version}-linux-gcc$(g++ -dumpfullversion)-$(echo "$key" | sha256sum | cut -c1-10)"
  else
    command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
      { echo "build-gdal: x86_64-w64-mingw32-g++-posix is missing (package g++-mingw-w64-x86-64-posix; scripts/setup.sh installs it)" >&2; exit 1; }
    key="gdal=$gdal_version proj=$proj_version sqlite3=$sqlite3_version zlib=$zlib_version"
    key+=" ${gdal_options[*]} ${proj_options[*]} ${sqlite3_cflags[*]} $(sha256sum <"$mingw_toolchain")"
    key+=" $(x86_64-w64-mingw32-g++-posix --version | head -n 1)"
    echo "$cache/gdal-${gdal_version}-win64-gcc$(x86_64-w64-mingw32-g++-posix -dumpversion)-$(echo "$key" | sha256sum | cut -c1-10)"
  fi
}

if [ $mode = prefix ]; then
  prefix_of "$toolchain"
  exit 0
fi
if [ $mode = build ]; then
  prefix=$(prefix_of "$toolchain")
  [ -e "$prefix/.complete" ] && exit 0
fi

mkdir -p "$src"
log=$src/fetch.log
[ $mode = fetch ] || log=$prefix.log
# Runs a step with its output in the log; shows the log's end if it fails.
quiet() {
  if ! "$@" >>"$log" 2>&1; then
    echo "build-gdal: failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# apt with the configuration of $cache/apt (scripts/debian_sources.sh).
apt_dir=$cache/apt
# shellcheck source=scripts/debian_sources.sh
. "$root/scripts/debian_sources.sh"

# One fetch at a time (the private lists have one lock, which a second apt
# would find taken).
mkdir -p "$cache"
exec 8>"$cache/fetch.lock"
flock 8
fetch gdal "$gdal_version" "$gdal_dsc"
if [ $mode = fetch ] || [ "$toolchain" = win64 ]; then
  fetch proj "$proj_version" "$proj_dsc"
  fetch sqlite3 "$sqlite3_version" "$sqlite3_dsc"
  fetch zlib "$zlib_version" "$zlib_dsc"
fi
[ $mode = build ] || exit 0
exec 8>&-

# One build of a toolchain at a time (other clones wait for it, then find
# it done).
exec 9>"$prefix.lock"
flock 9
[ -e "$prefix/.complete" ] && exit 0
work=$prefix.build
rm -rf "$prefix" "$work"
mkdir -p "$work"
: >"$log"
echo "build-gdal: building GDAL $gdal_version for $toolchain into $prefix (once; log: $log)" >&2
start=$SECONDS

# The time each library took, in the log.
mark() { echo "build-gdal: $1 built at $((SECONDS - start)) s" >>"$log"; }

unpack() {  # NAME VERSION: prints the unpacked folder (Debian's patches applied)
  local dir=$work/$1
  quiet dpkg-source --no-copy -x "$(dsc_of "$1" "$2")" "$dir"
  echo "$dir"
}

if [ "$toolchain" = linux ]; then
  dir=$(unpack gdal "$gdal_version")
  quiet cmake -S "$dir" -B "$work/build-gdal" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${gdal_options[@]}" -DGDAL_USE_ICONV=ON
  quiet cmake --build "$work/build-gdal"
  quiet cmake --install "$work/build-gdal"
else
  cc=x86_64-w64-mingw32-gcc-posix
  cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$mingw_toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix"
         -DCMAKE_INSTALL_PREFIX="$prefix")

  # zlib by its own configure: the static library alone.
  dir=$(unpack zlib "$zlib_version")
  (cd "$dir" && quiet env CHOST=x86_64-w64-mingw32 CC=$cc CFLAGS=-O2 ./configure --static --prefix="$prefix")
  quiet make -C "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" install
  mark zlib

  # SQLite: the amalgamation made by its own build on this machine (tclsh),
  # then compiled once with MinGW.
  dir=$(unpack sqlite3 "$sqlite3_version")
  mkdir -p "$work/build-sqlite3"
  (cd "$work/build-sqlite3" && quiet "$dir/configure" --disable-tcl --disable-readline &&
     quiet make sqlite3.c)
  mkdir -p "$prefix/include" "$prefix/lib"
  quiet $cc "${sqlite3_cflags[@]}" -c "$work/build-sqlite3/sqlite3.c" -o "$work/build-sqlite3/sqlite3.o"
  quiet x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$work/build-sqlite3/sqlite3.o"
  cp "$work/build-sqlite3/sqlite3.h" "$dir/src/sqlite3ext.h" "$prefix/include/"
  mark SQLite

  # PROJ; its database made with this machine's sqlite3.
  dir=$(unpack proj "$proj_version")
  quiet cmake -S "$dir" -B "$work/build-proj" "${cross[@]}" "${proj_options[@]}" \
    -DSQLITE3_INCLUDE_DIR="$prefix/include" -DSQLITE3_LIBRARY="$prefix/lib/libsqlite3.a" \
    -DEXE_SQLITE3="$(command -v sqlite3)"
  quiet cmake --build "$work/build-proj"
  quiet cmake --install "$work/build-proj"
  mark PROJ

  dir=$(unpack gdal "$gdal_version")
  quiet cmake -S "$dir" -B "$work/build-gdal" "${cross[@]}" "${gdal_options[@]}" \
    -DGDAL_USE_ICONV=OFF -DZLIB_USE_STATIC_LIBS=ON \
    -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.a"
  quiet cmake --build "$work/build-gdal"
  quiet cmake --install "$work/build-gdal"
  [ -f "$prefix/share/proj/proj.db" ] || { echo "build-gdal: PROJ installed no proj.db" >&2; exit 1; }
fi
mark GDAL
[ -f "$prefix/lib/cmake/gdal/GDALConfig.cmake" ] ||
  { echo "build-gdal: GDAL installed no package file in $prefix/lib/cmake/gdal" >&2; exit 1; }
rm -rf "$work"
echo "gdal=$gdal_version $toolchain built in $((SECONDS - start)) s" >"$prefix/.complete"
echo "build-gdal: GDAL $gdal_version for $toolchain built in $((SECONDS - start)) s" >&2
