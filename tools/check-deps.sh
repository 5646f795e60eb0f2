#!/usr/bin/env bash
# After CMake's configure step: every package configuration (the *_DIR
# entries of the cache), file a find module reported, library the targets
# link (their link lines) and program the tests run (the ZL_*_PROGRAM
# entries) that the build found under /usr must come
# from a Debian package that tools/install-deps.sh installs, or that one of
# those needs (Depends or Pre-Depends, followed to the end; Recommends do not
# count, since the packages are installed without them). Fails naming each
# owner that is neither.
#
#   tools/check-deps.sh [--packages "p1 p2 ..."] [BUILD_DIR]
#
# --packages checks against that list instead of install-deps.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=""
build=build
while (($#)); do
  case "$1" in
    --packages) packages="$2"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
cache="$build/CMakeCache.txt"
if [[ ! -f $cache ]]; then
  echo "check-deps: no $cache (configure first)" >&2
  exit 2
fi
if [[ -z $packages ]]; then
  packages=$(tools/install-deps.sh --list)
fi

# What the build found under /usr: the configuration file of each *_DIR
# folder (the folder itself may be shared), the programs the tests run, the
# files the find modules reported, and the files the targets link.
config_files() {
  local dir name
  while IFS= read -r dir; do
    name=$(basename "$dir")
    if [[ -f $dir/${name}Config.cmake ]]; then
      printf '%s\n' "$dir/${name}Config.cmake"
    elif [[ -f $dir/${name,,}-config.cmake ]]; then
      printf '%s\n' "$dir/${name,,}-config.cmake"
    else
      printf '%s\n' "$dir"
    fi
  done
}
found=$(
  {
    grep -E '^[A-Za-z0-9_]+_DIR:PATH=/usr/' "$cache" | sed 's/^[^=]*=//' | config_files
    grep -E '^ZL_[A-Z0-9_]+_PROGRAM:FILEPATH=/usr/' "$cache" | sed 's/^[^=]*=//'
    grep -E '^FIND_PACKAGE_MESSAGE_DETAILS_' "$cache" | grep -oE '\[/usr/[^]]*\]' | tr -d '[]' |
      while IFS= read -r f; do [[ -f $f ]] && printf '%s\n' "$f"; done
    find "$build" -name link.txt -path '*CMakeFiles*' -exec cat {} + 2>/dev/null |
      tr ' ' '\n' | grep -E '^/usr/.*\.(so(\.[0-9.]+)?|a)$' || true
  } | sort -u
)

# Every installed package with what it needs and what it provides:
# "name|depends, pre-depends|provides".
installed=$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Depends}, ${Pre-Depends}|${Provides}\n' |
  awk -F'|' '$1 ~ /^ii/ { print $2 "|" $3 "|" $4 }')

# The listed packages and everything they hard-depend on, one name a line.
allowed=$(
  printf '%s\n' "$installed" | awk -F'|' -v roots="$packages" '
    function names(text, out,   parts, n, i, alts, m, j, name) {
      n = split(text, parts, ",")
      for (i = 1; i <= n; i++) {
        m = split(parts[i], alts, "|")
        for (j = 1; j <= m; j++) {
          name = alts[j]
          sub(/\(.*\)/, "", name); sub(/:[a-z0-9]+/, "", name); gsub(/[ \t]/, "", name)
          if (name != "") out[name] = 1
        }
      }
    }
    {
      pkg = $1; deps[pkg] = $2; have[pkg] = 1
      split("", provided); names($3, provided)
      for (p in provided) providers[p] = providers[p] " " pkg
    }
    END {
      n = split(roots, queue, /[ \t\n]+/); head = 1
      while (head <= n) {
        name = queue[head++]
        if (name == "" || seen[name]) continue
        seen[name] = 1
        if (name in have) {
          print name
          split("", needed); names(deps[name], needed)
          for (d in needed) if (!seen[d]) queue[++n] = d
        }
        if (name in providers) {
          m = split(providers[name], alts, " ")
          for (j = 1; j <= m; j++) if (!seen[alts[j]]) queue[++n] = alts[j]
        }
      }
    }' | sort -u
)

is_allowed() { grep -qxF "$1" <<<"$allowed"; }

# The owners of every path at once: "owner, owner: path" lines.
mapfile -t paths <<<"$found"
owned=$(dpkg -S "${paths[@]}" 2>/dev/null | grep -v '^diversion' || true)

missing=()
for path in "${paths[@]}"; do
  [[ -n $path ]] || continue
  owners=$(awk -v p="$path" 'index($0, ": " p) && substr($0, length($0) - length(p) + 1) == p {
    sub(/: \/.*$/, ""); print; exit }' <<<"$owned")
  if [[ -z $owners ]]; then
    real=$(readlink -f "$path" 2>/dev/null || true)
    if [[ -n $real && $real != "$path" ]]; then
      owners=$(dpkg -S "$real" 2>/dev/null | grep -v '^diversion' | head -n1 | sed 's/: \/.*$//') || true
    fi
  fi
  if [[ -z $owners ]]; then
    missing+=("(no Debian package: $path)")
    continue
  fi
  # A folder several packages share is covered when any of them is.
  ok=0
  IFS=', ' read -r -a names <<<"$owners"
  for owner in "${names[@]}"; do
    owner=${owner%%:*}
    if [[ -n $owner ]] && is_allowed "$owner"; then
      ok=1
      break
    fi
  done
  if ((!ok)); then
    missing+=("${owners} (for $path)")
  fi
done

if ((${#missing[@]})); then
  echo "check-deps: these packages are used by the build but not installed by tools/install-deps.sh"
  echo "(add them to its list):"
  printf '%s\n' "${missing[@]}" | sort -u | sed 's/^/  /'
  exit 1
fi
echo "check-deps: every package the build uses is installed by tools/install-deps.sh"
