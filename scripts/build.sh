#!/usr/bin/env bash
# Installs what is missing, then configures and builds Quorvel in build/. QUORVEL_WERROR=ON
# makes warnings in Quorvel's own code errors (CI). QUORVEL_JOBS limits the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ ! -f build/build.ninja ]; then
  cmake --preset default -DQUORVEL_WERROR="${QUORVEL_WERROR:-OFF}"
elif [ -n "${QUORVEL_WERROR:-}" ]; then
  cmake build -DQUORVEL_WERROR="$QUORVEL_WERROR" >/dev/null
fi
cmake --build build ${QUORVEL_JOBS:+-j "$QUORVEL_JOBS"}
