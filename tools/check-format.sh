#!/usr/bin/env bash
# Fails naming each C++ source that differs from what clang-format makes of
# it with the tree's .clang-format (data tables are fenced with
# "// clang-format off" / "on"). Checks the tracked files, or without git
# every source outside build folders.
set -euo pipefail
cd "$(dirname "$0")/.."

if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print |
    sed 's|^\./||' | sort)
fi

# One clang-format run names every file it would change.
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 40 -P 4 clang-format --style=file --dry-run --Werror 2>&1 |
  grep -oE '^[^: ]+:[0-9]+:[0-9]+: (warning|error)' | cut -d: -f1 | sort -u || true)

if ((${#differ[@]})); then
  echo "check-format: these files differ from clang-format's output (run clang-format -i on them):"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
