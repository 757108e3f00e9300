#!/usr/bin/env bash
# Installs, builds and runs every test; exits non-zero on any failure.
# CI=true builds Quorvel's own code with -Werror. QUORVEL_SANITIZE=1 then builds the core tests
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs them there too.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${CI:-}" = true ]; then
  export QUORVEL_WERROR=ON
fi
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j 2
if [ "${QUORVEL_SANITIZE:-0}" = 1 ]; then
  cmake --preset asan -DQUORVEL_WERROR="${QUORVEL_WERROR:-OFF}" >/dev/null
  cmake --build --preset asan ${QUORVEL_JOBS:+-j "$QUORVEL_JOBS"}
  ctest --preset asan -j 2
fi
