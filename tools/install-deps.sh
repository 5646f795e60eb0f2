#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (xvfb, openbox and
# xdotool: a private X display with a window manager, and a user's keys and
# clicks on it, for the tests of what only a real display shows), when missing;
# with arguments, those packages instead.
set -euo pipefail

packages=(
  cmake g++ make pkg-config libxcb1-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6charts6-dev libgl-dev
  libqt6opengl6-dev libxkbcommon-dev clang-format poppler-utils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-ipafont-gothic openssl qt6-translations-l10n
  librsvg2-bin desktop-file-utils appstream shared-mime-info xdg-utils
  libfile-mimeinfo-perl dpkg-dev file
  xvfb openbox xdotool
)
if (($#)); then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
