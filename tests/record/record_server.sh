#!/usr/bin/env bash
# A private PostgreSQL server for the central record's tests: a cluster in a temporary folder, run as an
# unprivileged user, listening on 127.0.0.1 alone, with packaging/record/postgresql.sql loaded.
#   record_server.sh start STATE SQL   makes the cluster, starts it, loads SQL, makes the test logins; STATE
#                                      (a file) then tells the tests where the server is
#   record_server.sh stop STATE        stops the server and removes its folder and STATE
#   record_server.sh pause STATE       stops the server, keeping its data (a server that went down)
#   record_server.sh resume STATE      starts it again on the same port
#   record_server.sh clear STATE       removes every row and station's login (past the append-only trigger), for
#                                      the next test
#   record_server.sh sql STATE SQL     runs SQL in the record's database as its administrator, prints the rows
# The logins' passwords are made here and kept in a password file in the cluster's folder (readable by its
# owner alone), which the tests hand to the driver through PGPASSFILE: no password is ever in a
# connection string.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
cmd=${1:?usage: record_server.sh start|stop|pause|resume|clear|sql STATE [SQL]}
state=${2:?the state file}

# The server never runs as root: as root it runs as the package's own system user (or nobody).
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  user=postgres
  getent passwd "$user" >/dev/null || user=nobody
  as_server=(runuser -u "$user" --)
fi

value() { sed -n "s/^$1=//p" "$state"; }

server_ctl() {  # pg_ctl as the server's user
  "${as_server[@]}" "$bin/pg_ctl" -D "$(value base)/data" "$@"
}

start_on() {  # port
  local base
  base=$(value base)
  server_ctl -w -t 60 -l "$base/server.log" \
    -o "-p $1 -k $base/socket -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null
}

stop_server() {
  [ -f "$state" ] || return 0
  local base
  base=$(value base)
  [ -n "$base" ] && [ -d "$base" ] || { rm -f "$state"; return 0; }
  if [ -f "$base/data/postmaster.pid" ]; then server_ctl -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$base" "$state"
}

case "$cmd" in
  start)
    sql=${3:?the SQL file to load}
    stop_server  # a cluster left by a run that was killed
    base=$(mktemp -d "${TMPDIR:-/tmp}/krv-record-server.XXXXXX")
    chmod 711 "$base"
    printf 'base=%s\n' "$base" >"$state"
    trap 'stop_server' ERR
    mkdir -m 700 "$base/data" "$base/socket"
    [ ${#as_server[@]} -eq 0 ] || chown "$user" "$base/data" "$base/socket"
    # The driver's registration as IT leaves it (docs/central-record.md): the system's, with the driver's
    # own logs off, so no test leaves a log of its connections in /tmp. The tests take it through ODBCSYSINI.
    mkdir -m 755 "$base/odbc"
    sed -e 's/^[[:space:]]*CommLog[[:space:]]*=.*/CommLog=0/I' -e 's/^[[:space:]]*Debug[[:space:]]*=.*/Debug=0/I' \
      "$(odbcinst -j | sed -n 's/^DRIVERS\.*: //p')" >"$base/odbc/odbcinst.ini"
    : >"$base/odbc/odbc.ini"
    touch "$base/server.log"
    [ ${#as_server[@]} -eq 0 ] || chown "$user" "$base/server.log"
    # Trust only on the cluster's own socket, in a folder only its user (and root) may enter; a password
    # over TCP.
    "${as_server[@]}" "$bin/initdb" -D "$base/data" -U krv_admin --auth-local=trust --auth-host=scram-sha-256 \
      -E UTF8 --locale=C --no-sync >"$base/initdb.log" 2>&1
    port=
    for _ in 1 2 3 4 5 6 7 8; do
      candidate=$((20000 + RANDOM % 40000))
      if start_on "$candidate" 2>>"$base/server.log"; then port=$candidate; break; fi
    done
    [ -n "$port" ] || { echo "the server did not start:" >&2; cat "$base/server.log" >&2; false; }
    admin() { "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$base/socket" -p "$port" -U krv_admin "$@"; }
    admin -d postgres -c "CREATE DATABASE krv_record"
    admin -d krv_record -f "$sql" >/dev/null
    secret() { od -An -N16 -tx1 /dev/urandom | tr -d ' \n'; }
    umask 077
    : >"$base/pgpass"
    # Two stations, and a member of the owner's role (the plant's IT).
    for login in station_a:krv_station station_b:krv_station krv_it:krv_record_owner; do
      name=${login%%:*} role=${login#*:} password=$(secret)
      admin -d krv_record -c "CREATE ROLE $name LOGIN PASSWORD '$password' IN ROLE $role"
      printf '127.0.0.1:%s:krv_record:%s:%s\n' "$port" "$name" "$password" >>"$base/pgpass"
    done
    [ ${#as_server[@]} -eq 0 ] || chown "$(id -u)" "$base/pgpass"
    printf 'port=%s\ndatabase=krv_record\npgpassfile=%s\nodbcsysini=%s\nstations=station_a station_b\nowner=krv_it\n' \
      "$port" "$base/pgpass" "$base/odbc" >>"$state"
    ;;
  stop) stop_server ;;
  pause) server_ctl -m fast -w stop >/dev/null ;;
  resume) start_on "$(value port)" ;;
  clear)
    "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$(value base)/socket" -p "$(value port)" -U krv_admin -d krv_record \
      -c "ALTER TABLE krv_record.service_line DISABLE TRIGGER USER" \
      -c "TRUNCATE krv_record.service_line, krv_record.station_login" \
      -c "ALTER TABLE krv_record.service_line ENABLE TRIGGER USER"
    ;;
  sql)
    "$bin/psql" -X -q -tA -v ON_ERROR_STOP=1 -h "$(value base)/socket" -p "$(value port)" -U krv_admin -d krv_record \
      -c "${3:?the SQL to run}"
    ;;
  *) echo "usage: record_server.sh start|stop|pause|resume|clear|sql STATE [SQL]" >&2; exit 2 ;;
esac
