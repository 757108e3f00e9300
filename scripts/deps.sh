#!/usr/bin/env bash
# Installs the Debian 12 packages Quorvel needs to build, test and be looked at.
# Quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  clang cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qt6-pdf-dev
  qt6-l10n-tools libgl-dev libxkbcommon-dev
  libsqlite3-dev libsqlitecpp-dev libpq-dev postgresql qcoro-qt6-dev libzint-dev libzxing-dev
  fonts-noto-core fonts-material-design-icons-iconfont
  xvfb xauth xdotool poppler-utils imagemagick
  dpkg-dev file desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
