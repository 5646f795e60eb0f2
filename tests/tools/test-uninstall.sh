#!/usr/bin/env bash
# tools/uninstall.sh removes what an install into a prefix put there, and only
# that, whatever ran from the build folder since:
# - an install into a new prefix lists every file it put there and every
#   folder it made, then the install test (an install into DESTDIR) and the
#   package build (CPack's install into its staging folder) run; the
#   uninstall leaves the prefix empty, and what those made outside it is as
#   it was;
# - in a prefix that holds another program's desktop entry and MIME type, the
#   uninstall leaves that program's files, and the databases it brings up to
#   date name that program's type and no longer the book's.
#
#   tests/tools/test-uninstall.sh BUILD_DIR
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build=$(realpath "$1")
book_type=application/x-zemlark-book
faults=0
fail() {
  echo "test-uninstall: $*" >&2
  faults=$((faults + 1))
}

# The package build needs lintian; where it cannot be installed, the test
# cannot run.
if ! "$source_dir/tools/install-deps.sh" lintian; then
  echo "test-uninstall: lintian is missing and cannot be installed here; not run"
  exit 77
fi

. "$source_dir/tests/tools/scratch-run.sh"
# Each file under the folders given, with its size and time: what the
# uninstall must not change.
snapshot() { find "$@" -printf '%p %s %T@\n' | sort; }
# The files and the folders (a slash at the end) the install into a prefix
# lists.
listed_files() { grep -v '/$' "$1/share/zemlark/install_manifest.txt" | sort; }
listed_folders() { grep '/$' "$1/share/zemlark/install_manifest.txt" | sort; }

prefix=$scratch/prefix
mkdir "$prefix" "$scratch/outside"
touch "$scratch/outside/a file"
run "the install into $prefix" cmake --install "$build" --prefix "$prefix"
[[ $(find "$prefix" ! -type d | sort) == "$(listed_files "$prefix")" ]] ||
  fail "the list of the install is not the files in $prefix:
$(diff <(find "$prefix" ! -type d | sort) <(listed_files "$prefix"))"
[[ $(find "$prefix" -mindepth 1 -type d -printf '%p/\n' | sort) == "$(listed_folders "$prefix")" ]] ||
  fail "the list of the install is not the folders it made in $prefix:
$(diff <(find "$prefix" -mindepth 1 -type d -printf '%p/\n' | sort) <(listed_folders "$prefix"))"
run "the install test" "$source_dir/tools/check-install.sh" "$build"
run "the package build" "$source_dir/tools/package.sh" "$build"
others=("$scratch/outside" "$build/_CPack_Packages" "$build"/zemlark_*.deb)
before=$(snapshot "${others[@]}")
run "the uninstall" "$source_dir/tools/uninstall.sh" "$prefix"
[[ -z $(find "$prefix" -mindepth 1) ]] ||
  fail "the uninstall left in $prefix: $(find "$prefix" -mindepth 1)"
[[ $(snapshot "${others[@]}") == "$before" ]] || fail "the uninstall changed files outside $prefix"

# Another program's entry and type in the prefix, its databases made.
shared=$scratch/shared
other_type=application/x-other-program
mkdir -p "$shared/share/applications" "$shared/share/mime/packages"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other %%f\nMimeType=%s;\n' \
  "$other_type" >"$shared/share/applications/other.desktop"
cat >"$shared/share/mime/packages/other.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="$other_type"><comment>Other</comment><glob pattern="*.other"/></mime-type>
</mime-info>
EOF
update-mime-database "$shared/share/mime"
update-desktop-database "$shared/share/applications"
theirs=("$shared/share/applications/other.desktop" "$shared/share/mime/packages/other.xml")
before=$(snapshot "${theirs[@]}")
run "the install into $shared" cmake --install "$build" --prefix "$shared"
grep -qs "$book_type" "$shared/share/mime/globs2" || fail "the install into $shared did not update its MIME database"
run "the uninstall from $shared" "$source_dir/tools/uninstall.sh" "$shared"
[[ $(snapshot "${theirs[@]}") == "$before" ]] || fail "the uninstall changed the other program's files"
left=$(find "$shared" -mindepth 1 -printf '%P\n' | grep -i zemlark || true)
[[ -z $left ]] || fail "the uninstall left in $shared: $left"
for database in mime/globs2 applications/mimeinfo.cache; do
  if grep -qs "$book_type" "$shared/share/$database"; then
    fail "$database still names $book_type"
  elif ! grep -qs "$other_type" "$shared/share/$database"; then
    fail "$database no longer names $other_type"
  fi
done

((faults == 0)) || exit 1
echo "test-uninstall: the uninstall removed what the install put into the prefix, and nothing else"
