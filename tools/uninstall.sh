#!/usr/bin/env bash
# Removes what `cmake --install build --prefix PREFIX` put into PREFIX: every
# file on the list that install left there (PREFIX/share/zemlark/install_manifest.txt,
# the list itself on it), then the folders on it (named with a slash at the
# end: those the install made) that this leaves empty; a folder that was
# there before the install stays, empty or not. Then it brings the prefix's
# MIME and desktop-entry databases up to date where other programs' entries
# are left in them. Nothing outside PREFIX is touched: a list naming a path
# outside it is refused whole. Run it as the user who installed. The package
# is removed by apt, not by this (it keeps no such list).
#
#   tools/uninstall.sh PREFIX
set -euo pipefail
if (($# != 1)); then
  echo "usage: tools/uninstall.sh PREFIX" >&2
  exit 2
fi
# The prefix as cmake --install names it: absolute, symbolic links kept.
prefix=$(realpath -ms -- "$1")
list=$prefix/share/zemlark/install_manifest.txt
if [[ ! -f $list ]]; then
  echo "uninstall: $prefix holds no install of Zemlark ($list is missing)" >&2
  exit 1
fi

mapfile -t listed <"$list"
for path in "${listed[@]}"; do
  if [[ $path != "$prefix"/?* || $path == *"/../"* || $path == */.. ]]; then
    echo "uninstall: $list names $path, outside $prefix; nothing was removed" >&2
    exit 1
  fi
done

files=() folders=()
for path in "${listed[@]}"; do
  if [[ $path == */ ]]; then folders+=("$path"); else files+=("$path"); fi
done
rm -f -- "${files[@]}"
# The folders the install made, the deepest first, those left empty.
while IFS= read -r folder; do
  [[ -z $folder ]] || rmdir -- "$folder" 2>/dev/null || true
done < <(printf '%s\n' "${folders[@]}" | sort -u -r)

share=$prefix/share
if [[ -n $(find "$share/mime/packages" -name '*.xml' -print -quit 2>/dev/null) ]]; then
  update-mime-database "$share/mime"
fi
if [[ -n $(find "$share/applications" -name '*.desktop' -print -quit 2>/dev/null) ]]; then
  update-desktop-database "$share/applications"
fi
echo "uninstall: removed the ${#files[@]} files installed into $prefix and the folders it made"
