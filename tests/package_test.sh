#!/usr/bin/env bash
# The Debian package made by CPack from this build: its name, control
# fields and contents, and lintian's verdict (no error, no warning); then,
# only as root on Debian, installed with apt, used, and removed without a
# trace. Otherwise that part is skipped (and says so).
#
#   package_test.sh BUILD_DIR SOURCE_DIR WORK_DIR WITH_UI(ON/OFF) VERSION
set -euo pipefail
build=$1
src=$2
work=$3
with_ui=$4
version=$5

fail() { echo "package_test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/package/sima2mif_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/package")"

[ "$(dpkg-deb -f "$deb" Package)" = sima2mif ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "Architecture field"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package_test: Depends: $depends"
[[ $depends == *fonts-ipafont-gothic* ]] || fail "fonts-ipafont-gothic not a dependency"
[[ $depends == *proj-data* ]] || fail "proj-data (PROJ's database, for GDAL) not a dependency"
[[ $depends == *libc6* ]] || fail "no shared-library dependencies found"
if [ "$with_ui" = ON ]; then
  [[ $depends == *libqt6widgets6* ]] || fail "Qt 6 Widgets not a dependency"
fi

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
files=(/usr/bin/sima2mif /usr/share/sima2mif/sima2mif.PRJ /usr/share/sima2mif/sample.sim
       /usr/share/man/man1/sima2mif.1.gz /usr/share/man/ja/man1/sima2mif.1.gz
       /usr/share/mime/packages/sima2mif.xml /usr/share/doc/sima2mif/changelog.gz
       /usr/share/doc/sima2mif/copyright /usr/share/doc/sima2mif/guide.md
       /usr/share/doc/sima2mif/window.png /usr/share/doc/sima2mif/GDAL.txt
       /usr/share/doc/sima2mif/pugixml.txt /usr/share/doc/sima2mif/Eigen.txt
       /usr/share/lintian/overrides/sima2mif)
# The licences of the map script's packages (the bundle is in the program).
for l in ol proj4 mgrs wkt-parser rbush quickselect; do
  files+=("/usr/share/doc/sima2mif/map-script/$l.txt")
done
if [ "$with_ui" = ON ]; then
  files+=(/usr/share/applications/sima2mif.desktop
          /usr/share/icons/hicolor/scalable/apps/sima2mif.svg)
fi
for f in "${files[@]}"; do
  grep -qx -- "$f" "$work/contents" || fail "$f not in the package"
done
# Every manual page gzipped, none left plain.
if grep -E '^/usr/share/man/.*\.[1-9]$' "$work/contents"; then
  fail "manual pages not compressed (above)"
fi
# The changelog's newest entry is this version's.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/sima2mif/changelog.gz | gzip -dc |
  head -n 1 | grep -q "^sima2mif ($version) " || fail "the changelog has no entry for $version on top"

# Debian's rules for a package. The one exception, in
# data/debian/lintian-overrides, says why.
command -v lintian >/dev/null || fail "lintian is missing (scripts/setup.sh installs it)"
if ! lintian --fail-on error,warning --info "$deb" >"$work/lintian.log" 2>&1; then
  grep -v '^N:' "$work/lintian.log" >&2
  fail "lintian finds errors or warnings (above)"
fi
echo "package_test: lintian: no error, no warning; notes:"
grep '^I:' "$work/lintian.log" || echo "  none"

if [ "$(id -u)" -ne 0 ] || [ ! -f /etc/debian_version ] || ! command -v apt-get >/dev/null; then
  echo "package_test: install and removal SKIPPED (they need root on Debian)"
  exit 0
fi
# Two test runs on one machine (two checkouts) install the same package:
# one at a time.
exec 8>"${TMPDIR:-/tmp}/sima2mif-package-test.lock"
flock 8
if dpkg-query -W -f='${Status}' sima2mif 2>/dev/null | grep -q 'install ok installed'; then
  echo "package_test: install and removal SKIPPED (a sima2mif package is installed already)"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
removed=0
cleanup() { [ $removed -eq 1 ] || apt-get remove -o DPkg::Lock::Timeout=600 --purge -y -qq sima2mif >/dev/null 2>&1 || true; }
trap cleanup EXIT
apt-get install -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
dpkg -L sima2mif >"$work/installed"
[ "$(/usr/bin/sima2mif --version)" = "sima2mif $version" ] || fail "installed program's version"
mkdir -p "$work/out"
/usr/bin/sima2mif -q --coordsys-entry 9 -o "$work/out" "$src/examples/sample.sim" ||
  fail "installed program failed to convert"
grep -q '^CoordSys Earth Projection 8, 152, 7, 139.833333333333, 36, 0.9999, 0, 0 Bounds' \
  "$work/out/調査後.MIF" || fail "the list file in /usr/share/sima2mif not used"
if [ "$with_ui" = ON ]; then
  desktop-file-validate /usr/share/applications/sima2mif.desktop || fail "desktop entry"
fi
# The README's check after installing the package, as written.
bash "$src/tests/readme_examples_test.sh" --installed "$src" "$work/readme" ||
  fail "the README's first-run check failed"

apt-get remove -o DPkg::Lock::Timeout=600 --purge -y -qq sima2mif >>"$work/apt.log" 2>&1 || fail "apt-get remove failed"
removed=1
while read -r path; do
  [ -f "$path" ] && fail "left behind after removal: $path"
done <"$work/installed"
[ ! -e /usr/share/sima2mif ] || fail "/usr/share/sima2mif left behind"
echo "package_test: installed with apt, converted, removed cleanly"
