#!/usr/bin/env bash
# A throwaway PostgreSQL server for tests and the bench, in a folder of its own, reached on a
# unix socket in that folder.
#   scripts/pg_test_server.sh start [DIR]  starts one (in a new temporary folder unless DIR is
#                                           given) and prints its URL, for QUORVEL_TEST_PG
#   scripts/pg_test_server.sh stop DIR     stops it and removes the folder
# As root the server runs as the user "postgres" (initdb refuses root).
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL's server is not installed (scripts/deps.sh)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The server listens on no network address, only on a socket in its own folder, so the port
# (a part of the socket's name) is free whatever it is; a random one keeps servers apart in logs.
free_port() {
  echo $((20000 + RANDOM % 20000))
}

case "${1:-}" in
start)
  dir=${2:-$(mktemp -d /tmp/quorvel-pg.XXXXXX)}
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  chmod 700 "$dir"
  user=$( [ "$(id -u)" -eq 0 ] && echo postgres || id -un )
  port=$(free_port)
  as_owner "$bindir/initdb" -D "$dir/data" --locale=C -E UTF8 -U "$user" -A trust >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  # Only the unix socket in the folder: nothing listens on the network. fsync off: the data is
  # thrown away.
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-k $dir -p $port -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
-c max_connections=200" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  echo "$port" >"$dir/port"
  # Anyone on this machine may reach the socket (the tests run as the caller).
  chmod 755 "$dir"
  echo "postgresql:///postgres?host=$dir&port=$port&user=$user"
  ;;
stop)
  dir=${2:?the folder the server was started in}
  if [ -d "$dir/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start [DIR] | stop DIR" >&2
  exit 2
  ;;
esac
