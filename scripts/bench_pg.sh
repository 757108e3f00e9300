#!/usr/bin/env bash
# The bench's PostgreSQL column (scripts/bench.sh runs it after the SQLite figures):
#   scripts/bench_pg.sh STORE SQLITE_FIGURES
# copies STORE (the generated five-year store) onto a throwaway local PostgreSQL server with
# "quorvel server init --from", measures every figure there on a fresh copy of it
# ("<name>-5y-pg …" into build/bench/figures-5y-pg.txt; a case a server cannot run is printed as
# "failed") and prints both engines side by side:
#   "engines-5y <name> <SQLite ms> <PostgreSQL ms> x<ratio> ok|ok<1ms|over|failed|-"
# A waited figure is over when it takes more than twice its SQLite time (and 1 ms more) or more
# than 100 ms (or its own budget where that is more, as signing in's hash); a 4-line sale when
# it takes more than 10 ms, the all-history dashboard more than 100 ms; any other figure when it
# is over its own budget. Exits non-zero only when something could not be started or run.
set -euo pipefail
cd "$(dirname "$0")/.."

store=${1:?the SQLite store to copy}
sqlite_figures=${2:?the SQLite figures of that store}
BENCH=build/bench
RUNNER=$BENCH/quorvel_bench
APP=build/quorvel
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$PWD/$BENCH/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi

pg_dir=$(mktemp -d /tmp/quorvel-bench-pg.XXXXXX)
trap 'scripts/pg_test_server.sh stop "$pg_dir"' EXIT
server=$(scripts/pg_test_server.sh start "$pg_dir")
params=${server#*\?}
# Copied in once; each run on a copy of that, as the SQLite runs are on a copy of the file.
psql -qX "$server" -c "CREATE DATABASE bench_store TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"
echo "bench: copying $store onto the server" >&2
"$APP" server init "postgresql:///bench_store?$params" --from "$store" >&2
psql -qX "$server" -c "CREATE DATABASE bench_run TEMPLATE bench_store"
run_url="postgresql:///bench_run?$params"
status=0
rc=0
"$RUNNER" "$run_url" 5y-pg | tee "$BENCH/figures-5y-pg.txt" || rc=$?
if [ "$rc" -eq 0 ] || [ "$rc" -eq 3 ]; then
  "$RUNNER" "$run_url" 5y-pg sales_log_peak_mb | tee -a "$BENCH/figures-5y-pg.txt" || rc=$?
fi
# 3: some figure over its budget or failed, which the lines say.
if [ "$rc" -ne 0 ] && [ "$rc" -ne 3 ]; then
  echo "bench: quorvel_bench failed on the server's copy of $store (exit $rc)" >&2
  status=1
fi

awk '
  FNR == 1 { file++ }
  {
    name = $1; sub(/-5y(-pg)?$/, "", name)
    if (file == 1) { sqlite[name] = $2; kind[name] = $NF; budget[name] = $3; order[++n] = name }
    else { pg[name] = $2; own[name] = $4 }
  }
  END {
    for (i = 1; i <= n; i++) {
      name = order[i]
      if (!(name in pg)) continue
      s = sqlite[name]; p = pg[name]
      ratio = (s > 0 && p != "-") ? sprintf("x%.2f", p / s) : "-"
      if (p == "-") verdict = "failed"
      else if (name == "add_sale_4_lines") verdict = p <= 10 ? "ok" : "over"
      else if (name == "dashboard_all_history") verdict = p <= 100 ? "ok" : "over"
      else if (kind[name] == "waited" && s > 0) {
        if (p > (budget[name] > 100 ? budget[name] : 100)) verdict = "over"
        else if (p <= 2 * s) verdict = "ok"
        else verdict = (p - s < 1.0) ? "ok<1ms" : "over"
      } else verdict = (own[name] == "over") ? "over" : (budget[name] == "-" ? "-" : "ok")
      printf "engines-5y %s %s %s %s %s\n", name, s, p, ratio, verdict
    }
  }' "$sqlite_figures" "$BENCH/figures-5y-pg.txt"

exit "$status"
