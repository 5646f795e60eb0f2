#!/usr/bin/env bash
# Fails naming each include that reaches up: a folder may include only the
# folders below it (docs/ARCHITECTURE.md, "Layers"). The linker holds the
# libraries to their floors; this also holds the headers.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each folder with the folders it must not include.
declare -A above=(
  [platform]="lib store import print ui"
  [lib]="store import print ui"
  [store/format]="store/records store/file store/book import print ui"
  [store/records]="store/file store/book import print ui"
  [store/file]="store/book import print ui"
  [store/book]="import print ui"
  [import]="print ui"
  [print]="import ui"
  [ui/widgets]="ui/dialogs ui/pages ui/main"
  [ui/dialogs]="ui/pages ui/main"
  [ui/pages]="ui/main"
)

# The tracked sources of a folder, or without git every source in it.
sources_of() {
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "$1/*.cpp" "$1/*.h"
  else
    find "$1" -type f \( -name '*.cpp' -o -name '*.h' \) | sort
  fi
}

bad=0
for folder in "${!above[@]}"; do
  pattern=$(printf '"%s/|' ${above[$folder]})
  while IFS= read -r hit; do
    echo "  $hit"
    bad=1
  done < <(sources_of "$folder" |
    xargs -r grep -nE "^#include (${pattern%|})" || true)
done

if ((bad)); then
  echo "check-layers: the includes above reach into a higher folder"
  exit 1
fi
echo "check-layers: every include stays on its floor"
