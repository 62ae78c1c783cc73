#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, when any is missing.
# Runs apt-get as root, or through sudo.
#
#   scripts/setup.sh           every package: building, testing, the
#                              Windows build and Wine
#   scripts/setup.sh --build   only what the normal build (build/) needs to
#                              configure and compile, its tests included,
#                              so that a fresh machine can start compiling
#                              while the rest is installed (scripts/test.sh
#                              does that)
#   scripts/setup.sh --run     what building the program alone needs (no
#                              test library), and what it needs when it
#                              runs (scripts/run.sh)
# No mode changes apt's sources: the Windows libraries' source packages are
# fetched with a private apt configuration (scripts/build-win-deps.sh).
set -euo pipefail

mode=all
case ${1:-} in
  --build) mode=build ;;
  --run) mode=run ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--build | --run]" >&2; exit 2 ;;
esac

program_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev
  libpugixml-dev libzip-dev  # the map-XML reader: XML parser, ZIP archives
  zipcmp zipmerge ziptool    # named by libzip-dev's CMake package files
  libeigen3-dev           # the least-squares fit to control points (header-only)
  # GDAL for the TAB, GeoPackage, Shapefile and DXF writers, built once from
  # Debian's source package (scripts/build-gdal.sh) on these; dpkg-dev
  # unpacks source packages (the Windows build's libraries too)
  libproj-dev libsqlite3-dev zlib1g-dev dpkg-dev
)
# The HTML map's script is bundled at build time with Node and npm
# (web/package-lock.json): Debian's, unless the machine has its own.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  program_packages+=(nodejs npm)
fi
# The tests' own libraries, for the normal build with its tests.
build_packages=(
  "${program_packages[@]}"
  libgtest-dev
  libxml2-dev libpng-dev  # the maps' tests parse their XML and read Chromium's pictures
  nlohmann-json3-dev      # the HTML map's tests read its data (header-only)
)
run_packages=(
  qt6-translations-l10n   # Qt's own texts (dialogs, context menus) in Japanese
  fonts-ipafont-gothic    # the window's font (the Debian package depends on it)
)
packages=(
  "${build_packages[@]}"
  "${run_packages[@]}"
  gdal-bin python3-gdal   # GDAL 3.6, the reader of our tables independent of the GDAL linked in
  xvfb xauth
  clang libclang-rt-14-dev
  locales
  chromium firefox-esr    # the HTML map's browsers (tests/map_browser_test.mjs)
  desktop-file-utils shared-mime-info man-db file
  g++-mingw-w64-x86-64-posix wine64
  sqlite3 tcl             # the Windows build's SQLite (its amalgamation) and PROJ (proj.db)
  lintian                 # the Debian package held to Debian's rules (tests/package_test.sh)
  fonts-wine              # Wine's own fonts: the window frame's caption buttons (Marlett)
  xdotool x11-apps x11-utils imagemagick
)

# A locale whose decimal separator is a comma, for the tests that prove
# number parsing ignores the locale; a Japanese one, under which Wine runs
# with code page 932 like a Japanese Windows.
has_locale() { locale -a 2>/dev/null | grep -qi "^$1\\.utf-\\?8\$"; }
need_locale() { [ $mode = all ] && { ! has_locale de_DE || ! has_locale ja_JP; }; }
case $mode in
  build) packages=("${build_packages[@]}") ;;
  run) packages=("${program_packages[@]}" "${run_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ] && ! need_locale; then exit 0; fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # Not again when an earlier run (setup.sh --build) updated within the
  # hour.
  if ! find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -mmin -60 2>/dev/null | grep -q .; then
    "${sudo[@]}" apt-get update -qq
  fi
  "${sudo[@]}" apt-get install -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends "${missing[@]}" >&2
fi
[ $mode = all ] || exit 0
for l in de_DE ja_JP; do
  if ! has_locale $l; then
    "${sudo[@]}" localedef -i $l -c -f UTF-8 $l.UTF-8
  fi
done
