#!/bin/bash
# Checks the layers of the source tree from its #include lines:
#   - a folder includes only headers of its own folder and of folders of a
#     lower layer (platform < core < geometry < ogr < sima, mif < check < map
#     < run < ui < app; the readers and writers of the formats, sima, mapxml,
#     mif, tab, gpkg, shp and dxf, are one layer and do not include each
#     other; ogr is what the writers through GDAL share);
#   - no file outside platform/ includes an operating-system header, except
#     the native Windows window (ui/win32/), for which the system's window
#     headers are its toolkit.
# Usage: layering_test.sh SOURCE_DIR. Prints each offending line as
# file:line: reason and exits 1 when there is one.
set -u
root=${1:?usage: layering_test.sh SOURCE_DIR}
cd "$root" || exit 2

declare -A rank=(
  [platform]=0 [core]=1 [geometry]=2 [ogr]=3
  [sima]=4 [mapxml]=4 [mif]=4 [tab]=4 [gpkg]=4 [shp]=4 [dxf]=4
  [check]=5 [map]=6 [run]=7 [ui]=8 [app]=9
)
# Headers of the system itself: every call to the system goes through
# platform/env.h.
os_headers='^(unistd\.h|fcntl\.h|sys/.*|iconv\.h|signal\.h|csignal|dirent\.h|windows\.h|winbase\.h|io\.h|direct\.h|pthread\.h|dlfcn\.h|termios\.h|poll\.h|spawn\.h|langinfo\.h|pwd\.h|shlobj\.h)$'
# What ui/win32/ may include of them: user32, comctl32, comdlg32, shell32.
win32_toolkit='^(windows\.h|commctrl\.h|commdlg\.h|shellapi\.h|objbase\.h)$'

bad=0
complain() {
  echo "$1"
  bad=1
}

checked=0
for folder in "${!rank[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    lineno=0
    while IFS= read -r line || [ -n "$line" ]; do
      lineno=$((lineno + 1))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
      kind=${BASH_REMATCH[1]}
      header=${BASH_REMATCH[2]}
      if [ "$kind" = '<' ]; then
        if [[ $file == ui/win32/* ]] && [[ $header =~ $win32_toolkit ]]; then
          continue
        fi
        if [ "$folder" != platform ] && [[ $header =~ $os_headers ]]; then
          complain "$file:$lineno: system header <$header> outside platform/"
        fi
        continue
      fi
      target=${header%%/*}
      [ "$target" = "$header" ] && continue  # a header beside the file
      [ "$target" = "$folder" ] && continue
      if [ -z "${rank[$target]+x}" ]; then
        complain "$file:$lineno: \"$header\" is in no layer"
      elif [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
        complain "$file:$lineno: $folder/ includes \"$header\" of a layer not below it"
      fi
    done < "$file"
  done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cc' \) -print0)
done

if [ "$checked" -eq 0 ]; then
  echo "no source files under $root"
  exit 1
fi
exit $bad
