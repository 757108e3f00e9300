#!/usr/bin/env bash
# Builds Quorvel, makes the benchmark stores once (one and five years of a busy shop) and
# prints every figure on its own line: "<name>-<store> <median ms> <budget ms> ok|over".
# A figure over its budget is printed, not failed: the exit status is non-zero only when
# something could not be built, generated or run. Progress goes to stderr.
set -euo pipefail
cd "$(dirname "$0")/.."

BENCH=build/bench
GEN=$BENCH/quorvel_bench_gen
RUNNER=$BENCH/quorvel_bench
APP=build/quorvel
STARTUP_RUNS=7
STARTUP_BUDGET_MS=1000
export QT_QPA_PLATFORM=offscreen

mkdir -p "$BENCH"
# Qt wants a private runtime folder; without one it warns on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$PWD/$BENCH/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
if ! scripts/build.sh >"$BENCH/build.log" 2>&1; then
  cat "$BENCH/build.log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi

# The stores are made once and kept until the generator changes. Each is written under a
# temporary name first, so that an interrupted run never leaves a half-made store behind.
for years in 1 5; do
  store=$BENCH/store-${years}y.db
  if [ ! -f "$store" ] || [ "$GEN" -nt "$store" ]; then
    echo "bench: generating $store" >&2
    rm -f "$store" "$store.tmp" "$store.tmp-journal"
    "$GEN" "$store.tmp" "$years" >&2
    mv "$store.tmp" "$store"
  fi
done

status=0

# Process start to the first painted frame of the sign-in screen, on the real program with the
# store copied to where it looks for it. The median of several cold process starts.
startup_to_signin() {
  local label=$1
  local home=$BENCH/xdg-$label
  rm -rf "$home"
  mkdir -p "$home/Quorvel"
  cp "$BENCH/store-$label.db" "$home/Quorvel/quorvel.db"
  local times=() i t0 out shown screen
  for ((i = 0; i < STARTUP_RUNS; i++)); do
    shown="" screen=""
    t0=$(date +%s%3N)
    # HOME too: the day's automatic backup of the first start goes to the throw-away folder.
    if ! out=$(QUORVEL_BENCH_EXIT_ON_SHOWN=1 HOME="$home" XDG_DATA_HOME="$home" timeout 60 "$APP" 2>"$BENCH/startup-$label.log"); then
      cat "$BENCH/startup-$label.log" >&2
      echo "bench: quorvel did not start on the $label store" >&2
      return 1
    fi
    read -r _ shown screen <<<"$(grep '^shown ' <<<"$out" | head -n 1)" || true
    if [ -z "${shown:-}" ] || [ "$screen" != "LoginScreen" ]; then
      echo "bench: quorvel showed '${screen:-nothing}' instead of the sign-in screen on the $label store" >&2
      return 1
    fi
    times+=($((shown - t0)))
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$((STARTUP_RUNS / 2 + 1))p")
  local verdict=ok
  [ "$median" -le "$STARTUP_BUDGET_MS" ] || verdict=over
  printf 'startup_to_signin-%s %d.0 %d %s\n' "$label" "$median" "$STARTUP_BUDGET_MS" "$verdict"
}

# Passes the runner's figures through; those of the one-year store are kept, and each figure
# of the five-year store gets its ratio to the one-year one appended ("x1.12").
with_ratio() {
  local label=$1 name median budget verdict base one
  while read -r name median budget verdict; do
    base=${name%-"$label"}
    if [ "$label" = 1y ]; then
      echo "$base $median" >>"$BENCH/figures-1y.txt"
      echo "$name $median $budget $verdict"
    else
      one=$(awk -v n="$base" '$1 == n { v = $2 } END { print v }' "$BENCH/figures-1y.txt")
      if [ -n "$one" ]; then
        echo "$name $median $budget $verdict $(awk -v a="$median" -v b="$one" 'BEGIN { printf "x%.2f", (b > 0 ? a / b : 0) }')"
      else
        echo "$name $median $budget $verdict"
      fi
    fi
  done
}
rm -f "$BENCH/figures-1y.txt"

for label in 1y 5y; do
  # The cases may write to the store: they run on a fresh copy, the generated store stays as made.
  run=$BENCH/run-$label.db
  rm -f "$run" "$run-journal"
  cp "$BENCH/store-$label.db" "$run"
  rc=0
  "$RUNNER" "$run" "$label" | with_ratio "$label" || rc=${PIPESTATUS[0]}
  # The peak memory with the whole sales log loaded needs a process of its own.
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 3 ]; then
    "$RUNNER" "$run" "$label" sales_log_peak_mb | with_ratio "$label" || rc=${PIPESTATUS[0]}
  fi
  # 3 means that some figure was over its budget; that is reported above, not a failure.
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 3 ]; then
    echo "bench: quorvel_bench failed on the $label store (exit $rc)" >&2
    status=1
  fi
  if ! startup_to_signin "$label" | with_ratio "$label"; then status=1; fi
done

exit "$status"
