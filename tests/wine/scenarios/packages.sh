#!/usr/bin/env bash
# The installer, the uninstaller and the zip of the build.
# Usage: tests/wine/scenarios/packages.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin packages "$@"

echo "== packages"
dist="$root/dist"
installer=$(ls "$dist"/KRV-config-*-"$package_name"-setup.exe 2>/dev/null | head -n1 || true)
[ -n "$installer" ] || skip "no installer $dist/KRV-config-*-$package_name-setup.exe (scripts/windows-package.sh)"
wine "$installer" /S >/dev/null 2>&1
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
target="$user_dir/AppData/Local/Programs/KRV-config"
[ -f "$target/Conf_KRV.exe" ] && [ -f "$target/Uninstall.exe" ] &&
  cmp -s "$target/postgresql.sql" "$root/packaging/record/postgresql.sql" &&
  [ -f "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KRV-config/KRV-config.lnk" ] &&
  [ "$(wine "$target/krvctl.exe" --version 2>/dev/null | tr -d '\r')" = "krvctl $version" ]
check "installer /S: Conf_KRV.exe, krvctl.exe (it runs), postgresql.sql, uninstaller and Start-menu shortcut" $?
# While the program runs from the folder, nothing is removed: silently the uninstaller ends with exit
# code 3 (run in place, "_?=", so that its own exit code is the one seen); otherwise it asks to close the
# program, again on Retry while it still runs, and goes on once it is closed.
scenario="$scenario_work/uninstall"
mkdir -p "$scenario"
wine "$target/Conf_KRV.exe" >/dev/null 2>&1 &
drive running >/dev/null <<'SCRIPT'
window 30000
SCRIPT
wine "$target/Uninstall.exe" /S "_?=$(winepath -w "$target")" >/dev/null 2>&1
code=$?
[ "$code" = 3 ] && [ -f "$target/Conf_KRV.exe" ] && [ -f "$target/krvctl.exe" ] && [ -f "$target/Uninstall.exe" ]
check "uninstaller /S while Conf_KRV.exe runs: exit code 3, nothing removed (got $code)" $?
# The driver starts once the uninstaller's box is up: one started before the uninstaller's second
# process (it copies itself away and runs the copy) is not shown that process's windows under wine.
wine "$target/Uninstall.exe" >/dev/null 2>&1 &
timeout 30 xdotool search --sync --onlyvisible --name '^KRV-config Uninstall$' >/dev/null
drive ask <<'SCRIPT'
box retry 30000
box cancel 15000
SCRIPT
[ $? = 0 ] && [ -f "$target/Conf_KRV.exe" ] && [ -f "$target/Uninstall.exe" ]; asked=$?
wine "$target/Uninstall.exe" >/dev/null 2>&1 &
timeout 30 xdotool search --sync --onlyvisible --name '^KRV-config Uninstall$' >/dev/null
drive ask-2 <<'SCRIPT'
box retry 30000
SCRIPT
[ $? = 0 ] && drive close-program <<'SCRIPT'
window 5000
close
ended 15000
SCRIPT
# Its process ends a moment after its window.
[ $? = 0 ] && for _ in $(seq 100); do pgrep -f 'KRV-config/Conf_KRV.exe' >/dev/null || break; sleep 0.1; done &&
  drive ask-3 <<'SCRIPT'
box retry 15000
press ok 30000
sleep 3000
SCRIPT
[ $? = 0 ] && [ "$asked" = 0 ] &&
  grep -q '^box KRV-config Uninstall | KRV-config is running: Conf_KRV.exe. Close it' "$scenario/ask.out"
check "uninstaller while Conf_KRV.exe runs: asks to close it (Retry asks again, Cancel removes nothing), goes on once it is closed" $?
# The uninstaller runs from a copy of itself and removes its own file last: gone, it is done.
for _ in $(seq 300); do [ -e "$target/Uninstall.exe" ] || break; sleep 0.1; done
[ ! -e "$target/Conf_KRV.exe" ] && [ ! -e "$target/krvctl.exe" ]
check "uninstaller, once Conf_KRV.exe is closed: the program and krvctl.exe removed" $?
wineserver -k >/dev/null 2>&1 || true
wine "$installer" /S >/dev/null 2>&1
# What the program and krvctl write beside themselves: the settings file goes, the service log stays.
printf '[ComPort]\r\nName=VCP0:COM3\r\n' > "$target/K-config.ini"
printf 'time,serial\r\n' > "$target/KRV-service-log.csv"
wine "$target/Uninstall.exe" /S >/dev/null 2>&1
for _ in $(seq 300); do [ -e "$target/Uninstall.exe" ] || break; sleep 0.1; done
[ ! -e "$target/Conf_KRV.exe" ] && [ ! -e "$target/krvctl.exe" ] && [ ! -e "$target/K-config.ini" ] &&
  [ ! -e "$target/postgresql.sql" ] &&
  [ -f "$target/KRV-service-log.csv" ]
check "uninstaller /S removes the program, krvctl.exe, postgresql.sql and K-config.ini, and keeps the service log" $?
zip=$(ls "$dist"/KRV-config-*-"$package_name"-portable.zip 2>/dev/null | head -n1 || true)
[ -n "$zip" ] && [ "$(unzip -Z1 "$zip" | tr '\n' ' ')" = "Conf_KRV.exe krvctl.exe postgresql.sql " ] &&
  cmp -s <(unzip -p "$zip" postgresql.sql) "$root/packaging/record/postgresql.sql"
check "portable zip holds Conf_KRV.exe, krvctl.exe and postgresql.sql" $?

scenario_end
