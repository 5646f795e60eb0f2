#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (xvfb, openbox and
# xdotool: a private X display with a window manager, and a user's keys and
# clicks on it, for the tests of what only a real display shows), when missing;
# with package names, those packages instead.
#
#   tools/install-deps.sh [PACKAGE...]            install what is missing
#   tools/install-deps.sh --missing [PACKAGE...]  name what is missing, one a line
#   tools/install-deps.sh --list                  the packages, one a line
#
# What is installed is asked of dpkg alone: when nothing is missing no package
# tool runs (no apt-get, no sudo). Missing packages are installed through
# apt-get, as root or through sudo; without either, or where sudo would ask
# for a password with no terminal to ask on or of a user outside the group
# sudo, the script names them in one line and fails.
set -euo pipefail

# Real package names (no virtual ones: dpkg never counts them installed).
packages=(
  cmake g++ make pkg-config libxcb1-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libgl-dev
  libqt6opengl6-dev libxkbcommon-dev clang-format poppler-utils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-ipafont-gothic openssl qt6-translations-l10n
  librsvg2-bin desktop-file-utils appstream shared-mime-info xdg-utils
  libfile-mimeinfo-perl dpkg-dev file
  xvfb openbox xdotool
)

action=install
case "${1:-}" in
  --missing) action=missing; shift ;;
  --list) printf '%s\n' "${packages[@]}"; exit 0 ;;
esac
if (($#)); then packages=("$@"); fi

# One question to dpkg for the whole list: a line "status|name" for each
# package it knows (a name it does not know gives no line and a complaint,
# kept quiet); only those marked "ii" are installed.
declare -A is_installed=()
while IFS='|' read -r status name; do
  if [[ $status == ii* ]]; then is_installed[$name]=1; fi
done < <(dpkg-query -W -f='${db:Status-Abbrev}|${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${is_installed[$p]:-} ]] || missing+=("$p")
done

if [[ $action == missing ]]; then
  ((${#missing[@]} == 0)) || printf '%s\n' "${missing[@]}"
  exit 0
fi
((${#missing[@]})) || exit 0

# Says what to install by hand, in one line, and fails.
refuse() { # "or" and the other way to go on
  echo "install-deps: missing packages: ${missing[*]}; install them as root" \
    "(apt-get install --no-install-recommends ${missing[*]}) $1, then run again" >&2
  exit 1
}
has_terminal() { (: </dev/tty) 2>/dev/null; }
# Debian lets the users of the group sudo use it. sudo itself cannot tell,
# without asking: it asks anyone for the password first, and only then tells
# one who may not use it so.
in_sudo_group() {
  local group
  for group in $(id -nG); do [[ $group != sudo ]] || return 0; done
  return 1
}

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || refuse "or install sudo"
  # sudo that needs a password can only ask for it on a terminal, and is
  # asked only for a user it lets in.
  if ! sudo -n true 2>/dev/null; then
    has_terminal || refuse "or, if you may use sudo, run this from a terminal, where sudo can ask for the password"
    in_sudo_group || refuse "or through sudo, if you may use it"
  fi
  as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
