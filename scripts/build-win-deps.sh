#!/usr/bin/env bash
# Builds the libraries the Windows programs link statically (pugixml, zlib,
# libzip) with MinGW-w64 from Debian's source packages, at pinned versions,
# into PREFIX, and installs Eigen's headers there from its source package
# (the Windows build passes PREFIX to CMake as CMAKE_FIND_ROOT_PATH, so
# find_package(pugixml), find_package(libzip) and find_package(Eigen3)
# find them). GDAL with PROJ and SQLite is built beside them by
# scripts/build-gdal.sh win64, outside the clone, once a machine
# (cmake/gdal.cmake finds it).
#
#   build-win-deps.sh [--fetch] [PREFIX]
#   build-win-deps.sh --prefix        prints the default PREFIX
#
# The default PREFIX lies outside the clone, shared by every clone and
# build folder of this user, as GDAL's does:
#   ${XDG_CACHE_HOME:-~/.cache}/sima2mif/win-deps-KEY
# (KEY: a hash of the versions, the compiler, the toolchain file and this
# script), so that a fresh clone finds the libraries built; one run at a
# time builds there (a lock). The sources are fetched with `apt-get source
# --download-only` into SRC (PREFIX-src/ for a PREFIX given, else
# win-deps-src/ beside the default ones); --fetch only fetches them
# (scripts/test.sh does that before anything else runs apt). apt is run
# for that with a configuration of its own in SRC/apt/
# (scripts/debian_sources.sh): Debian's deb-src entries and lists of their
# own, verified with Debian's archive keys, each .dsc against the hash
# pinned below; the system's apt sources and lists are left as they are,
# and neither root nor sudo is needed. A stamp in PREFIX names the
# versions and the compiler: a second run with the same ones does nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: build-win-deps.sh [--fetch] [PREFIX] | --prefix" >&2; exit 2; }
mode=build
case ${1:-} in
  --fetch) mode=fetch; shift ;;
  --prefix) mode=prefix; shift; [ $# -eq 0 ] || usage ;;
  -*) usage ;;
esac
[ $# -le 1 ] || usage
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sima2mif

# Debian 12's versions, the same as libpugixml-dev, libzip-dev and
# libeigen3-dev on Linux.
# Each with the SHA-256 of its .dsc.
pugixml_version=1.13-0.2
pugixml_dsc=f0ef481b50b6d01b04269fe109a2cace8d9dad6f6eb089f1c9aac5a0913aa7c2
zlib_version=1:1.2.13.dfsg-1
zlib_dsc=3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8
libzip_version=1.7.3-1
libzip_dsc=2b905c3e6277bb4ae62c4464c5c7bbbd6661715d5b3c0f94523c34df6d1f4d1e
eigen3_version=3.4.0-4
eigen3_dsc=fc8497759df4b6d3803b90fb03853d69feee68a76c992355c187ca59ae60afe1
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cc=x86_64-w64-mingw32-gcc-posix

need_cc() {
  command -v $cc >/dev/null ||
    { echo "build-win-deps: $cc is missing (package g++-mingw-w64-x86-64-posix; scripts/setup.sh installs it)" >&2; exit 1; }
}
stamp_text() {
  echo "pugixml=$pugixml_version zlib=$zlib_version libzip=$libzip_version eigen3=$eigen3_version" \
    "$($cc -dumpfullversion) $(sha256sum "$toolchain" "$0" | cut -c1-12 | tr '\n' ' ')"
}
if [ $# -eq 1 ]; then
  prefix=$(realpath -m -- "$1")
  src=$prefix-src
else
  src=$cache/win-deps-src
  if [ $mode != fetch ]; then
    need_cc
    prefix=$cache/win-deps-$(stamp_text | sha256sum | cut -c1-12)
  fi
fi
if [ $mode = prefix ]; then
  echo "$prefix"
  exit 0
fi
# One run at a time fetches into SRC and builds.
mkdir -p "$src"
exec 9>"$src.lock"
flock 9

# GDAL, PROJ, SQLite (and zlib for them) come from scripts/build-gdal.sh
# win64, kept outside the clone and built once a machine: built beside
# the libraries below, which it does not need.
gdal_pid=
wait_gdal() { [ -z "$gdal_pid" ] || wait "$gdal_pid"; }
if [ $mode = fetch ]; then
  "$root/scripts/build-gdal.sh" --fetch
fi
if [ $mode = build ]; then
  need_cc
  "$root/scripts/build-gdal.sh" win64 &
  gdal_pid=$!
  stamp=$(stamp_text)
  if [ "$(cat "$prefix/.sima2mif-deps" 2>/dev/null)" = "$stamp" ]; then
    wait_gdal
    exit 0
  fi
fi
# Runs a step with its output in the log; shows the log's end if it fails.
quiet() {
  if ! "$@" >>"$log" 2>&1; then
    echo "build-win-deps: failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

log=$src/build.log
: >"$log"

# apt with the configuration of SRC/apt/ (scripts/debian_sources.sh).
apt_dir=$src/apt
# shellcheck source=scripts/debian_sources.sh
. "$root/scripts/debian_sources.sh"
fetch pugixml "$pugixml_version" "$pugixml_dsc"
fetch zlib "$zlib_version" "$zlib_dsc"
fetch libzip "$libzip_version" "$libzip_dsc"
fetch eigen3 "$eigen3_version" "$eigen3_dsc"
[ $mode = build ] || exit 0

# Unpacks (with Debian's patches) one source package; prints the unpacked
# folder.
unpack() {
  local name=$1 version=$2
  local dsc dir=$src/$name
  dsc=$(dsc_of "$name" "$version")
  rm -rf "$dir"
  quiet dpkg-source --no-copy -x "$dsc" "$dir"
  echo "$dir"
}

cmake_build() {  # NAME SOURCE_DIR CMAKE_ARGS...
  local name=$1 dir=$2
  shift 2
  quiet cmake -S "$dir" -B "$src/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  quiet cmake --build "$src/build-$name"
  quiet cmake --install "$src/build-$name"
}

rm -rf "$prefix"
mkdir -p "$prefix"

dir=$(unpack pugixml "$pugixml_version")
cmake_build pugixml "$dir" -DPUGIXML_BUILD_TESTS=OFF

# zlib by its own configure: the static library alone (zlib's CMake would
# build the DLL beside it, and FindZLIB could pick its import library).
dir=$(unpack zlib "$zlib_version")
(cd "$dir" && quiet env CHOST=x86_64-w64-mingw32 CC=$cc CFLAGS=-O2 ./configure --static --prefix="$prefix")
quiet make -C "$dir" -j"$(nproc)" install

# libzip with zlib only: no bzip2, no lzma (1.7.3 knows no zstd), no
# encryption backends, and no tools, tests, examples or manual.
dir=$(unpack libzip "$libzip_version")
cmake_build libzip "$dir" -DZLIB_USE_STATIC_LIBS=ON \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
# The static libzip's targets link ZLIB::ZLIB, which its package file
# leaves to the caller (a comment there says so): find it there, the static
# library of this prefix.
config=$prefix/lib/cmake/libzip/libzip-config.cmake
[ -f "$config" ] || { echo "build-win-deps: libzip installed no $config" >&2; exit 1; }
sed -i 's|^include("${CMAKE_CURRENT_LIST_DIR}/libzip-targets.cmake")|set(ZLIB_USE_STATIC_LIBS ON)\ninclude(CMakeFindDependencyMacro)\nfind_dependency(ZLIB)\n&|' "$config"
grep -q '^find_dependency(ZLIB)' "$config" || { echo "build-win-deps: $config not as expected" >&2; exit 1; }

# Eigen is headers only: configured and installed, nothing compiled (its
# tests and documentation left out).
dir=$(unpack eigen3 "$eigen3_version")
quiet cmake -S "$dir" -B "$src/build-eigen3" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_TESTING=OFF -DEIGEN_BUILD_DOC=OFF \
  -DEIGEN_BUILD_PKGCONFIG=OFF -DEIGEN_TEST_NOQT=ON
quiet cmake --install "$src/build-eigen3"
[ -f "$prefix/share/eigen3/cmake/Eigen3Config.cmake" ] ||
  { echo "build-win-deps: Eigen installed no package file in $prefix/share/eigen3/cmake" >&2; exit 1; }

wait_gdal
echo "$stamp" >"$prefix/.sima2mif-deps"
echo "build-win-deps: pugixml $pugixml_version, zlib $zlib_version, libzip $libzip_version," \
  "eigen3 $eigen3_version in $prefix" >&2
