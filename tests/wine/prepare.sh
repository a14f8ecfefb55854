#!/usr/bin/env bash
# Before the wine scenarios (CTest's wine.prepare): a fresh folder for them, the pty stand-in built, and one
# wine prefix they all share, made in a private X server.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

missing=$(wine_tools_present) || skip "$missing"
rm -rf "$work"
wine_env "$work"
trap cleanup EXIT
private_x "$work"
wine_prefix_init
# A program that crashes ends at once with wine's backtrace in its log, instead of waiting on the crash
# dialog until the scenario's time-out.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
wineserver -w 2>/dev/null || true
if [ "$wine_runs_32" = 1 ]; then
  echo "wine prefix ready ($(wine --version)); this machine runs 32-bit programs: the i686 build runs under 32-bit wine"
else
  echo "wine prefix ready ($(wine --version)); this machine runs no 32-bit programs ($wine_why_not_32): the x86_64 build stands in for the i686 one"
fi
touch "$work/prepared"
