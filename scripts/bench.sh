#!/usr/bin/env bash
# Builds Quorvel, makes the benchmark stores once (one, five and ten years of a busy shop) and
# prints every figure on its own line:
#   "<name>-<store> <median ms> <budget ms> ok|over cpu=<median CPU ms> waited|whole"
# then, per figure, the five-year and then the ten-year store against the one-year one:
#   "ratio-5y <name> <1y ms> <5y ms> x<wall ratio> cpu x<CPU ratio> ok|over|-"
#   "ratio-10y <name> <1y ms> <10y ms> x<wall ratio> cpu x<CPU ratio> ok|over|-"
# A "waited" figure (a screen's first rows, a form's data, a write: what a user waits for) is
# over when it takes more than 1.5 times its one-year value (the lower of the two ratios); a
# "whole" one (a list, document or batch that grows with history) when it takes more than twice
# its one-year value; a figure without a one-year value gets "-". The CPU ratio is the
# fairer one on a busy machine, where the wall time also counts the wait for a core. Figures are
# printed to 0.1 ms: a figure less than 1 ms slower on the larger store is "ok<1ms"
# whatever its ratio (0.1 against 0.3 ms is print resolution, not a wait anyone sees).
# Then the five-year store on a throwaway local PostgreSQL server, both engines side by side
# (scripts/bench_pg.sh: "engines-5y <name> <SQLite ms> <PostgreSQL ms> x<ratio> <verdict>");
# QUORVEL_BENCH_PG=0 leaves the server out.
# A figure over its budget or ratio is printed, not failed: the exit status is non-zero only
# when something could not be built, generated or run. Progress goes to stderr.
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
for years in 1 5 10; do
  store=$BENCH/store-${years}y.db
  if [ ! -f "$store" ] || [ "$GEN" -nt "$store" ]; then
    echo "bench: generating $store" >&2
    rm -f "$store" "$store.tmp" "$store.tmp-journal" "$store.tmp-wal" "$store.tmp-shm"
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
  printf 'startup_to_signin-%s %d.0 %d %s cpu=- waited\n' "$label" "$median" "$STARTUP_BUDGET_MS" "$verdict"
}

for label in 1y 5y 10y; do
  # The cases may write to the store: they run on a fresh copy, the generated store stays as made.
  run=$BENCH/run-$label.db
  rm -f "$run" "$run-journal" "$run-wal" "$run-shm"
  cp "$BENCH/store-$label.db" "$run"
  # On the disk before the cases run: the first sync of the store (a commit's, a checkpoint's)
  # would otherwise write the whole copy and be timed as the case's.
  sync "$run"
  rc=0
  "$RUNNER" "$run" "$label" | tee "$BENCH/figures-$label.txt" || rc=$?
  # The peak memory with the sales log shown needs a process of its own.
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 3 ]; then
    "$RUNNER" "$run" "$label" sales_log_peak_mb | tee -a "$BENCH/figures-$label.txt" || rc=$?
  fi
  # 3 means that some figure was over its budget; that is reported above, not a failure.
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 3 ]; then
    echo "bench: quorvel_bench failed on the $label store (exit $rc)" >&2
    status=1
  fi
  startup_to_signin "$label" | tee -a "$BENCH/figures-$label.txt" || status=1
done

# Five and ten years against one, figure by figure.
awk '
  function strip(name, label) { sub("-" label "$", "", name); return name }
  FNR == 1 { label = FILENAME; sub(/^.*figures-/, "", label); sub(/\.txt$/, "", label) }
  {
    name = strip($1, label); wall[name, label] = $2; kind[name] = $NF
    cpu[name, label] = $5; sub(/^cpu=/, "", cpu[name, label])
    if (label == "1y") order[++n] = name
  }
  END {
    split("5y 10y", labels, " ")
    for (l = 1; l <= 2; l++) {
      big = labels[l]
      for (i = 1; i <= n; i++) {
        name = order[i]
        if (!((name, big) in wall)) continue
        r = wall[name, "1y"] > 0 ? wall[name, big] / wall[name, "1y"] : 0
        c = (cpu[name, "1y"] != "-" && cpu[name, big] != "-" && cpu[name, "1y"] > 0) ? sprintf("x%.2f", cpu[name, big] / cpu[name, "1y"]) : "-"
        best = (c != "-") ? cpu[name, big] / cpu[name, "1y"] : r
        if (r < best) best = r
        limit = (kind[name] == "waited") ? 1.5 : 2.0
        verdict = "-"
        if (wall[name, "1y"] > 0)
          verdict = best <= limit ? "ok" : (wall[name, big] - wall[name, "1y"] < 1.0 ? "ok<1ms" : "over")
        printf "ratio-%s %s %s %s x%.2f cpu %s %s\n", big, name, wall[name, "1y"], wall[name, big], r, c, verdict
      }
    }
  }' "$BENCH/figures-1y.txt" "$BENCH/figures-5y.txt" "$BENCH/figures-10y.txt"

# The server's column, beside the five-year figures.
if [ "${QUORVEL_BENCH_PG:-1}" != 0 ]; then
  scripts/bench_pg.sh "$BENCH/store-5y.db" "$BENCH/figures-5y.txt" || status=1
fi

exit "$status"
