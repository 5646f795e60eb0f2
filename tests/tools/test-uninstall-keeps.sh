#!/usr/bin/env bash
# tools/uninstall.sh keeps what the install did not put into the prefix:
# - the folders the prefix had before the install, empty ones too (a login
#   puts ~/.local/bin on the PATH only when it is there), and a file of the
#   user's in a folder the install made, with that folder; an install over an
#   earlier one still lists the folders the earlier one made;
# - a list that names a path outside the prefix is refused whole: the
#   uninstall fails and removes nothing, inside the prefix or out.
#
#   tests/tools/test-uninstall-keeps.sh BUILD_DIR
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build=$(realpath "$1")
uninstall=$source_dir/tools/uninstall.sh
faults=0
fail() {
  echo "test-uninstall-keeps: $*" >&2
  faults=$((faults + 1))
}

. "$source_dir/tests/tools/scratch-run.sh"
# What is in the folder, one path a line, folders with a slash at the end.
contents() { find "$1" -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | sort; }

# A home's ~/.local as a new user has it: bin and share there and empty.
home=$scratch/home/.local
mkdir -p "$home/bin" "$home/share"
run "the install into $home" cmake --install "$build" --prefix "$home"
run "the second install into $home" cmake --install "$build" --prefix "$home"
run "the uninstall from $home" "$uninstall" "$home"
[[ $(contents "$home") == "bin/
share/" ]] || fail "after the uninstall $home holds, not bin/ and share/ alone:
$(contents "$home")"

# A file of the user's in a folder the install made stays, and its folder
# with it (and the desktop-entry database the uninstall brings up to date
# for it).
run "the install into $home" cmake --install "$build" --prefix "$home"
mine=$home/share/applications/mine.desktop
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n' >"$mine"
run "the uninstall from $home" "$uninstall" "$home"
[[ $(contents "$home") == "bin/
share/
share/applications/
share/applications/mimeinfo.cache
share/applications/mine.desktop" ]] || fail "after the uninstall $home holds, not the user's file and the folders above it:
$(contents "$home")"

# Lists naming a path outside their prefix, beside a file inside it.
prefix=$scratch/prefix
outside=$scratch/outside
while read -r named; do
  named=${named//PREFIX/$prefix}
  named=${named//OUTSIDE/$outside}
  rm -rf "$prefix" "$outside" "$prefix-other"
  mkdir -p "$prefix/share/zemlark" "$prefix/bin" "$outside" "$prefix-other"
  touch "$prefix/bin/zemlark" "$outside/file" "$prefix-other/file"
  list=$prefix/share/zemlark/install_manifest.txt
  printf '%s\n' "$prefix/bin/zemlark" "$named" "$list" >"$list"
  before=$(contents "$scratch")
  if "$uninstall" "$prefix" >"$scratch/log" 2>&1; then
    fail "a list naming $named was taken"
  elif ! grep -qF "names $named, outside $prefix" "$scratch/log"; then
    fail "the refusal of a list naming $named does not name it: $(cat "$scratch/log")"
  fi
  [[ $(contents "$scratch") == "$before" ]] || fail "a refused list naming $named changed:
$(diff <(echo "$before") <(contents "$scratch"))"
done <<'EOT'
OUTSIDE/file
OUTSIDE/
PREFIX/../outside/file
PREFIX/share/../../outside/file
PREFIX/..
PREFIX-other/file
PREFIX/
EOT

((faults == 0)) || exit 1
echo "test-uninstall-keeps: the uninstall kept the folders the prefix had and refused lists naming paths outside it"
