# Debian's source packages fetched without touching the system's apt, for
# the scripts that build libraries from them (sourced by
# scripts/build-gdal.sh and scripts/build-win-deps.sh, not run).
#
# apt runs with a configuration of its own in $apt_dir: deb-src entries
# for Debian 12 (bookworm) and 13 (trixie), main, on the mirror the
# system's apt uses, verified with Debian's archive keys, and lists of
# their own; the system's apt sources and lists stay as they are, and
# neither root nor sudo is needed. The caller sets apt_dir and src (where
# the files go) and defines quiet (runs a step with its output in its log).
#
#   fetch NAME VERSION SHA256   the source package's files into $src, once;
#                               its .dsc checked against SHA256 (dpkg-source
#                               checks the other files against the .dsc)
#   dsc_of NAME VERSION         the path of its .dsc in $src

apt_private() {
  local tool=$1
  shift
  local opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
              -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  # As root, apt's download user may not enter the caller's folders.
  [ "$(id -u)" -ne 0 ] || opts+=(-o APT::Sandbox::User=root)
  "$tool" "${opts[@]}" "$@"
}
apt_config() {
  local mirror
  mirror=$(awk '/^[[:space:]]*(deb|URIs:)[[:space:]]/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\/.*\/debian\/?$/) { print $i; exit } }' \
             /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  mirror=${mirror:-http://deb.debian.org/debian}
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local suite
  for suite in bookworm trixie; do
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} $suite main"
  done >"$apt_dir/sources.list"
}
known() {  # NAME VERSION: the private lists have that source package
  apt_private apt-cache showsrc --only-source "$1" 2>/dev/null | grep -x "Version: $2" >/dev/null
}
dsc_of() { echo "$src/${1}_${2#*:}.dsc"; }
fetch() {  # NAME VERSION SHA256
  local dsc me
  me=$(basename "$0" .sh)
  dsc=$(dsc_of "$1" "$2")
  if [ ! -f "$dsc" ]; then
    if ! known "$1" "$2"; then
      apt_config
      quiet apt_private apt-get update
      known "$1" "$2" || { echo "$me: Debian's archive has no $1 $2 source package (any more)" >&2; exit 1; }
    fi
    (cd "$src" && quiet apt_private apt-get source --download-only "$1=$2")
  fi
  echo "$3  $dsc" | sha256sum --quiet -c - ||
    { echo "$me: $dsc is not the pinned one" >&2; exit 1; }
}
