#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what the desktop reads
# there: every installed file is in place, the desktop entry passes
# desktop-file-validate, the metainfo `appstreamcli validate --no-net`, the
# install updated the prefix's MIME and desktop-entry caches (and an install
# into DESTDIR did not, nor left a list of its files, in the staging folder
# or in the prefix itself), and xdg-mime names the
# book and item-name types by suffix and by content with no further step;
# then the installed program starts on a new home from the prefix, makes its
# first book and ends.
#
#   tools/check-install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
id=org.zemlark.Zemlark
book_type=application/x-zemlark-book
items_type=application/x-zemlark-item-names
master=dv品名ファイル.msr

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
faults=0
fail() {
  echo "check-install: $*" >&2
  faults=$((faults + 1))
}

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

share=$prefix/share
expected=(
  "bin/zemlark"
  "share/zemlark/$master"
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/mime/packages/$id.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/man/man1/zemlark.1.gz"
  "share/doc/zemlark/copyright"
  "share/doc/zemlark/changelog.gz"
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  [[ -s $prefix/$file ]] || fail "not installed: $file"
done
[[ -x $prefix/bin/zemlark ]] || fail "bin/zemlark is not executable"
while IFS= read -r stray; do
  fail "a build file is installed: ${stray#"$prefix/"}"
done < <(find "$prefix" \( -name CMakeFiles -o -name Makefile -o -name '*.cmake' \) -prune -print)
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f $png ]] || continue
  # The PNG header's width and height words.
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x$height"
done

desktop-file-validate "$share/applications/$id.desktop" || fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net --explain "$share/metainfo/$id.metainfo.xml" >"$scratch/appstream.log" 2>&1 ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli refused the metainfo"; }

# The install itself brought the prefix's MIME and desktop-entry caches up
# to date; an install into a staging folder (DESTDIR) leaves them, and the
# list of the installed files, to the package's system. The staged install's
# prefix is a scratch folder too, not /usr: an install that took no heed of
# DESTDIR writes its list and databases there, where this finds them, and
# never into the system's folders.
[[ -s $share/mime/mime.cache ]] || fail "the install did not update the MIME database of $share/mime"
grep -qs "^$book_type=$id.desktop;" "$share/applications/mimeinfo.cache" ||
  fail "the install did not update the desktop entries' database of $share/applications"
system=$scratch/system
DESTDIR=$scratch/staging cmake --install "$build" --prefix "$system" >"$scratch/staging.log"
[[ -s $scratch/staging$system/share/mime/packages/$id.xml ]] || fail "nothing was installed into DESTDIR"
while IFS= read -r cache; do
  fail "an install into DESTDIR made ${cache#"$scratch/staging"}"
done < <(find "$scratch/staging" -name 'mime.cache' -o -name mimeinfo.cache -o -name globs2 -o -name install_manifest.txt)
[[ ! -e $system ]] || fail "an install into DESTDIR wrote into its prefix itself: $(find "$system" ! -type d)"

# The MIME database of the prefix alone, asked the way a desktop asks.
filetype() {
  XDG_DATA_HOME=$share XDG_DATA_DIRS=$share XDG_CURRENT_DESKTOP= xdg-mime query filetype "$1"
}
samples=$scratch/samples
mkdir -p "$samples"
"$build/zemlark-make-book" --entries 3 --at 20240401 --out "$samples/家計簿.dvb" >/dev/null
cp "$samples/家計簿.dvb" "$samples/book-without-suffix"
cp "$prefix/share/zemlark/$master" "$samples/items-without-suffix"
printf 'not a book\n' >"$samples/plain.txt"
while read -r sample type; do
  got=$(filetype "$samples/$sample" 2>&1) || true
  [[ $got == "$type" ]] || fail "xdg-mime names $sample as '$got', not $type"
done <<EOT
家計簿.dvb $book_type
book-without-suffix $book_type
items-without-suffix $items_type
plain.txt text/plain
EOT
cp "$prefix/share/zemlark/$master" "$samples/品名.dvf"
cp "$prefix/share/zemlark/$master" "$samples/$master"
for sample in 品名.dvf "$master"; do
  got=$(filetype "$samples/$sample" 2>&1) || true
  [[ $got == "$items_type" ]] || fail "xdg-mime names $sample as '$got', not $items_type"
done
grep -qx "MimeType=$book_type;" "$share/applications/$id.desktop" ||
  fail "the desktop entry does not open $book_type"

# The installed program on a new home. Its master item-name file is made
# one revision newer than the build's, so the revision of the first
# item-name file (the tree header's word at byte 48) shows which folder the
# program took it from.
home=$scratch/home
mkdir -p "$home" "$scratch/run"
chmod 700 "$scratch/run"
revision() { od -An -tu4 -j48 -N4 "$1" | tr -d ' '; }
sed -E 's/^revision ([0-9]+)$/echo "revision $((\1 + 1))"/e' resources/master-items.txt >"$scratch/items.txt"
"$build/tools/MakeMasterTree" "$scratch/items.txt" "$prefix/share/zemlark/$master"
marked=$(revision "$prefix/share/zemlark/$master")
[[ $marked != "$(revision "$build/resources/$master")" ]] || fail "the master item-name file was not marked"
if ! env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$scratch/run" LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen ZEMLARK_QUIT_AFTER_START=1 \
  timeout 60 "$prefix/bin/zemlark" >"$scratch/run.log" 2>&1; then
  cat "$scratch/run.log" >&2
  fail "the installed program did not start and end cleanly"
fi
data=$home/Documents/Tallvane
[[ -s "$data/ユーザーの通帳.dvb" ]] || fail "the installed program made no first book in $data"
if [[ ! -f "$data/dv品名ファイル.dvf" ]]; then
  fail "the installed program made no first item-name file in $data"
elif [[ $(revision "$data/dv品名ファイル.dvf") != "$marked" ]]; then
  fail "the first item-name file was not copied from the installed master"
fi

if ((faults)); then
  echo "check-install: $faults fault(s)" >&2
  exit 1
fi
echo "check-install: the install into a scratch prefix is whole and valid, and starts"
