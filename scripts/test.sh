#!/usr/bin/env bash
# Installs, builds and runs every test, the core ones on SQLite and on PostgreSQL; exits non-zero
# on any failure.
# CI=true builds Quorvel's own code with -Werror. QUORVEL_SANITIZE=1 then builds the core tests
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs them there too.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${CI:-}" = true ]; then
  export QUORVEL_WERROR=ON
fi
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# A throwaway PostgreSQL server for the tests that run on both engines (<name>_pg), stopped and
# removed however the run ends.
pg_dir=$(mktemp -d /tmp/quorvel-pg.XXXXXX)
trap 'scripts/pg_test_server.sh stop "$pg_dir"' EXIT
QUORVEL_TEST_PG=$(scripts/pg_test_server.sh start "$pg_dir")
export QUORVEL_TEST_PG
ctest --test-dir build --output-on-failure -j 2
if [ "${QUORVEL_SANITIZE:-0}" = 1 ]; then
  cmake --preset asan -DQUORVEL_WERROR="${QUORVEL_WERROR:-OFF}" >/dev/null
  cmake --build --preset asan ${QUORVEL_JOBS:+-j "$QUORVEL_JOBS"}
  ctest --preset asan -j 2
fi
