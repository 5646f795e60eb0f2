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
# apt-get, as root or through sudo; without either the script says so in one
# line and fails.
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

installed() {
  [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) == ii* ]]
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [[ $action == missing ]]; then
  ((${#missing[@]} == 0)) || printf '%s\n' "${missing[@]}"
  exit 0
fi
((${#missing[@]})) || exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages: ${missing[*]}; install them as root (apt-get install ${missing[*]}) or install sudo, then run again" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
