#!/usr/bin/env bash
# The command line on the same line.
# Usage: tests/wine/scenarios/krvctl.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin krvctl "$@"

echo "== krvctl.exe (the transmitter KRV-61, serial 61001)"
start_line krvctl
krvctl version --version && grep -q "$version" "$scenario/version.out"
check "krvctl.exe --version: $version" $?
krvctl ports ports && grep -qP '^VCP0:COM3\tSB-7740R answers' "$scenario/ports.out"
check "krvctl.exe ports: the adapter found through the registry (VCP0:COM3)" $?
krvctl read --port COM3 read && grep -q KRV-61 "$scenario/read.out" && grep -q 61001 "$scenario/read.out" &&
  grep -q KRV-TEST "$scenario/read.out"
check "krvctl.exe --port COM3 read: the device panel's text with KRV-61, 61001 and KRV-TEST" $?
end_scenario

scenario_end
