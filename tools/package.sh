#!/usr/bin/env bash
# Builds the program and its Debian package, BUILD_DIR/zemlark_<version>_<arch>.deb
# (CPack's DEB generator, installing under /usr). Its dependencies are found,
# not listed: dpkg-shlibdeps reads the packages of the libraries the binary
# links; this script adds the packages of what the program loads at run time
# (the plugins it opens on a start, seen by the dynamic loader), of the Qt
# translations it reads and of the font its reports are set in. Lintian
# (installed when missing) checks the package as Debian's archive would,
# pedantic tags and notes included; an error or a warning fails the script.
#
# Every time stamp in the package is the date of the change log's latest
# entry (SOURCE_DATE_EPOCH), so two builds of one source give the same bytes;
# it needs no git, and builds from an unpacked archive too.
#
#   tools/package.sh [BUILD_DIR]    (build/ by default; JOBS=N limits the build's jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
report_font=IPAGothic
qt_translation=qtbase_ja.qm
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l desktop/changelog -S Timestamp)
export SOURCE_DATE_EPOCH
# Lintian is installed before the build, so that a machine where it cannot
# be installed is told at once.
tools/install-deps.sh lintian

# What the package installs: the program and what it ships (no test).
. tools/shipped-targets.sh
tools/build.sh "$build" "${shipped_targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The package owning each path given, one name a line.
owners() {
  local path real
  for path in "$@"; do
    real=$(readlink -f "$path")
    dpkg -S "$real" 2>/dev/null | grep -v '^diversion' | head -n1 | sed 's/: \/.*$//' |
      tr ',' '\n' | sed 's/^ *//; s/:.*$//'
  done
}

# What a start loads besides what it links: a start on a new home, offscreen,
# that makes its first book and ends.
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
if ! env -i PATH="$PATH" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen ZEMLARK_QUIT_AFTER_START=1 LD_DEBUG=files \
  "$build/zemlark" >/dev/null 2>"$scratch/loader.log"; then
  echo "package: the built program did not start and end cleanly" >&2
  grep -v 'file=\|calling\|^ *[0-9]*:\s*$' "$scratch/loader.log" >&2 || true
  exit 1
fi
mapfile -t loaded < <(grep 'dynamically loaded by' "$scratch/loader.log" |
  sed -E 's/.*file=([^ ]+) .*/\1/' | sort -u)

translation=$(dpkg -S "*/$qt_translation" 2>/dev/null | sed -n 's/^[^:]*: //p' | head -n1)
if [[ -z $translation ]]; then
  echo "package: no installed package has $qt_translation" >&2
  exit 1
fi
if [[ $(fc-match -f '%{family}' "$report_font") != *"$report_font"* ]]; then
  echo "package: the font $report_font is not installed" >&2
  exit 1
fi
font=$(fc-match -f '%{file}' "$report_font")

# Those the linked libraries already bring are left to dpkg-shlibdeps.
mkdir -p "$scratch/shlibs/debian"
touch "$scratch/shlibs/debian/control"
linked=$(cd "$scratch/shlibs" && dpkg-shlibdeps -O -e"$build/zemlark" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p' | tr ',|' '\n\n' | sed 's/(.*//; s/[ \t]//g')
runtime=$(owners "${loaded[@]}" "$translation" "$font" | sort -u | grep -vxF -f <(printf '%s\n' "$linked") || true)
depends=$(printf '%s\n' "$runtime" | grep . | paste -sd, | sed 's/,/, /g')
echo "package: run-time dependencies beyond the linked libraries: ${depends:-none}"

rm -f "$build"/zemlark_*.deb
(cd "$build" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_DEPENDS="$depends" >"$scratch/cpack.log") ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/zemlark_*.deb)
echo "package: $deb"
echo "package: time stamps of $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'), sha256 $(sha256sum "$deb" | cut -d' ' -f1)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

# Lintian reads the package as Debian's archive would: an error or a warning
# fails the package; pedantic tags and notes are shown.
if ! lintian --pedantic -I --fail-on error,warning "$deb"; then
  echo "package: lintian found errors or warnings in $deb" >&2
  exit 1
fi
echo "package: lintian found no error and no warning"
