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
# A server with a streaming standby, for a failover: the server on 127.0.0.1, its standby on 127.0.0.2, on
# the same port (127.0.0.2 is loopback on Linux as it is):
#   record_server.sh start-pair STATE SQL   as start, and the standby made from the server and started
#   record_server.sh kill STATE             the server stopped at once, as a machine that fails
#   record_server.sh promote STATE          the standby made the server that takes writes
#   record_server.sh pause-standby STATE    the standby stopped (it misses what the server takes meanwhile)
#   record_server.sh resume-standby STATE   and started again, catching up
# The logins' passwords are made here and kept in a password file in the cluster's folder (readable by its
# owner alone), which the tests hand to the driver through PGPASSFILE: no password is ever in a
# connection string.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
cmd=${1:?usage: record_server.sh start|start-pair|stop|pause|resume|clear|sql|kill|promote|pause-standby|resume-standby STATE [SQL]}
state=${2:?the state file}

# The server never runs as root: as root it runs as the package's own system user (or nobody).
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  user=postgres
  getent passwd "$user" >/dev/null || user=nobody
  as_server=(runuser -u "$user" --)
fi

value() { sed -n "s/^$1=//p" "$state"; }

server_ctl() {  # pg_ctl as the server's user, on the server's cluster
  cluster_ctl data "$@"
}

cluster_ctl() {  # CLUSTER pg_ctl-arguments: pg_ctl as the server's user on one cluster of the folder
  local cluster=$1
  shift
  "${as_server[@]}" "$bin/pg_ctl" -D "$(value base)/$cluster" "$@"
}

start_cluster() {  # CLUSTER ADDRESS PORT: started with its socket and log beside its data
  local base
  base=$(value base)
  cluster_ctl "$1" -w -t 60 -l "$base/$1.log" \
    -o "-p $3 -k $base/$1-socket -c listen_addresses=$2 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_wal_size=32MB -c wal_keep_size=64MB" \
    start >/dev/null
}

start_on() {  # port
  start_cluster data 127.0.0.1 "$1"
}

as_owner() {  # a file made for the server's user alone
  [ ${#as_server[@]} -eq 0 ] || chown "$user" "$@"
}

stop_server() {
  [ -f "$state" ] || return 0
  local base
  base=$(value base)
  [ -n "$base" ] && [ -d "$base" ] || { rm -f "$state"; return 0; }
  for cluster in data standby; do
    if [ -f "$base/$cluster/postmaster.pid" ]; then cluster_ctl "$cluster" -m immediate stop >/dev/null 2>&1 || true; fi
  done
  rm -rf "$base" "$state"
}

case "$cmd" in
  start | start-pair)
    sql=${3:?the SQL file to load}
    stop_server  # a cluster left by a run that was killed
    base=$(mktemp -d "${TMPDIR:-/tmp}/krv-record-server.XXXXXX")
    chmod 711 "$base"
    printf 'base=%s\n' "$base" >"$state"
    trap 'stop_server' ERR
    mkdir -m 700 "$base/data" "$base/data-socket"
    # The driver's registration as IT leaves it (docs/central-record.md): the system's, with the driver's
    # own logs off, so no test leaves a log of its connections in /tmp. The tests take it through ODBCSYSINI.
    mkdir -m 755 "$base/odbc"
    sed -e 's/^[[:space:]]*CommLog[[:space:]]*=.*/CommLog=0/I' -e 's/^[[:space:]]*Debug[[:space:]]*=.*/Debug=0/I' \
      "$(odbcinst -j | sed -n 's/^DRIVERS\.*: //p')" >"$base/odbc/odbcinst.ini"
    : >"$base/odbc/odbc.ini"
    touch "$base/data.log"
    as_owner "$base/data" "$base/data-socket" "$base/data.log"
    # Trust only on the cluster's own socket, in a folder only its user (and root) may enter; a password
    # over TCP.
    "${as_server[@]}" "$bin/initdb" -D "$base/data" -U krv_admin --auth-local=trust --auth-host=scram-sha-256 \
      -E UTF8 --locale=C --no-sync >"$base/initdb.log" 2>&1
    port=
    for _ in 1 2 3 4 5 6 7 8; do
      candidate=$((20000 + RANDOM % 40000))
      if start_on "$candidate" 2>>"$base/data.log"; then port=$candidate; break; fi
    done
    [ -n "$port" ] || { echo "the server did not start:" >&2; cat "$base/data.log" >&2; false; }
    admin() { "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$base/data-socket" -p "$port" -U krv_admin "$@"; }
    admin -d postgres -c "CREATE DATABASE krv_record"
    admin -d krv_record -f "$sql" >/dev/null
    secret() { od -An -N16 -tx1 /dev/urandom | tr -d ' \n'; }
    umask 077
    : >"$base/pgpass"
    # Two stations, and a member of the owner's role (the plant's IT).
    for login in station_a:krv_station station_b:krv_station krv_it:krv_record_owner; do
      name=${login%%:*} role=${login#*:} password=$(secret)
      admin -d krv_record -c "CREATE ROLE $name LOGIN PASSWORD '$password' IN ROLE $role"
      for address in 127.0.0.1 127.0.0.2; do
        printf '%s:%s:krv_record:%s:%s\n' "$address" "$port" "$name" "$password" >>"$base/pgpass"
      done
    done
    [ ${#as_server[@]} -eq 0 ] || chown "$(id -u)" "$base/pgpass"
    printf 'port=%s\ndatabase=krv_record\npgpassfile=%s\nodbcsysini=%s\nstations=station_a station_b\nowner=krv_it\n' \
      "$port" "$base/pgpass" "$base/odbc" >>"$state"
    if [ "$cmd" = start-pair ]; then
      # The standby streams from the server as a login of the replication role, its password in a file of
      # the server's user.
      password=$(secret)
      admin -d postgres -c "CREATE ROLE krv_standby LOGIN REPLICATION PASSWORD '$password'"
      printf '127.0.0.1:%s:replication:krv_standby:%s\n' "$port" "$password" >"$base/standby.pgpass"
      mkdir -m 700 "$base/standby" "$base/standby-socket"
      touch "$base/standby.log"
      as_owner "$base/standby.pgpass" "$base/standby" "$base/standby-socket" "$base/standby.log"
      "${as_server[@]}" env PGPASSFILE="$base/standby.pgpass" "$bin/pg_basebackup" -h 127.0.0.1 -p "$port" \
        -U krv_standby -D "$base/standby" -X stream -R -c fast --no-sync >>"$base/standby.log" 2>&1
      printf "primary_conninfo = 'host=127.0.0.1 port=%s user=krv_standby passfile=''%s'' application_name=standby'\n" \
        "$port" "$base/standby.pgpass" | "${as_server[@]}" tee -a "$base/standby/postgresql.auto.conf" >/dev/null
      start_cluster standby 127.0.0.2 "$port"
      printf 'standby=127.0.0.2\n' >>"$state"
    fi
    ;;
  stop) stop_server ;;
  pause) server_ctl -m fast -w stop >/dev/null ;;
  resume) start_on "$(value port)" ;;
  kill) server_ctl -m immediate -w stop >/dev/null ;;
  promote) cluster_ctl standby -w promote >/dev/null ;;
  pause-standby) cluster_ctl standby -m fast -w stop >/dev/null ;;
  resume-standby) start_cluster standby 127.0.0.2 "$(value port)" ;;
  clear)
    "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$(value base)/data-socket" -p "$(value port)" -U krv_admin -d krv_record \
      -c "ALTER TABLE krv_record.service_line DISABLE TRIGGER USER" \
      -c "TRUNCATE krv_record.service_line, krv_record.station_login" \
      -c "ALTER TABLE krv_record.service_line ENABLE TRIGGER USER"
    ;;
  sql)
    "$bin/psql" -X -q -tA -v ON_ERROR_STOP=1 -h "$(value base)/data-socket" -p "$(value port)" -U krv_admin -d krv_record \
      -c "${3:?the SQL to run}"
    ;;
  *) echo "usage: record_server.sh start|start-pair|stop|pause|resume|clear|sql|kill|promote|pause-standby|resume-standby STATE [SQL]" >&2; exit 2 ;;
esac
