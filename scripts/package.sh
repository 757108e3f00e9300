#!/usr/bin/env bash
# Builds the Debian package build/quorvel_<version>_amd64.deb: the program, its menu entry,
# icons, AppStream metainfo and man page. Install it with
#     sudo apt-get install ./build/quorvel_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${QUORVEL_PACKAGE_SKIP_BUILD:-0}" != 1 ]; then
  scripts/build.sh
fi
rm -rf build/package
# CPack installs into a staging folder, strips the program and reads its dependencies from
# the libraries it links (dpkg-shlibdeps).
(cd build && cpack -G DEB --config CPackConfig.cmake >package.log 2>&1) || {
  cat build/package.log >&2
  echo "package: cpack failed" >&2
  exit 1
}
deb=$(find build/package -maxdepth 1 -name 'quorvel_*.deb' | head -n 1)
if [ -z "$deb" ]; then
  echo "package: cpack made no .deb" >&2
  exit 1
fi
mv -f "$deb" build/
echo "build/$(basename "$deb")"
