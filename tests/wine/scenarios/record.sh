#!/usr/bin/env bash
# The central record from the Windows program: krvctl.exe writes the transmitter, and the line it logs
# reaches the record tests' private PostgreSQL server through wine's odbc32, the machine's unixODBC and the
# server's ODBC driver (64-bit, as the machine's ODBC is). The login's password comes from the server's
# password file, never from the connection string.
# Usage: tests/wine/scenarios/record.sh ARCH WINDOWS   (x86_64 win10)
#   KRV_TEST_RECORD_SERVER, KRV_TEST_RECORD_SCRIPT: the running server's state and its script (CTest's
#   fixture record_server)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin record "$@"

server="${KRV_TEST_RECORD_SCRIPT:-}" state="${KRV_TEST_RECORD_SERVER:-}"
[ -x "$server" ] && [ -f "$state" ] || skip "no record server running (ctest starts one: record_server_start)"
"$server" clear "$state"
port=$(sed -n 's/^port=//p' "$state")
connection="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=krv_record;Uid=station_a"
PGPASSFILE=$(sed -n 's/^pgpassfile=//p' "$state")
export PGPASSFILE
# The driver registered as the docs tell IT to, its connection logs off (wine's odbc32 reaches unixODBC).
ODBCSYSINI=$(sed -n 's/^odbcsysini=//p' "$state")
[ -z "$ODBCSYSINI" ] || export ODBCSYSINI

echo "== the central record: krvctl.exe's write reaches a PostgreSQL server through ODBC"
start_line record
krvctl save save --port COM3 "$(winepath -w "$scenario/unit.krv")" &&
  KRV_RECORD="$connection" krvctl write write --port COM3 --yes "$(winepath -w "$scenario/unit.krv")" &&
  KRV_RECORD="$connection" krvctl status record status && grep -q '^waiting lines: 0' "$scenario/status.out" &&
  [ "$("$server" sql "$state" "SELECT serial_number FROM krv_record.service_line")" = 61001 ] &&
  [ "$("$server" sql "$state" "SELECT line FROM krv_record.service_line")" = \
    "$(tail -n 1 "$scenario/app/KRV-service-log.csv" | tr -d '\r')" ]
check "krvctl.exe write: its logged line on the PostgreSQL server as logged, nothing waiting (wine's odbc32)" $?
end_scenario

scenario_end
