# The Windows program under wine against the device simulator: what `./run --windows` and the wine
# scenarios (tests/wine) both set up. Sourced, not run.
#   wine_prefix_env WORK the prefix under WORK, quiet, without the .NET and browser installers' prompts
#   wine_env WORK        wine_prefix_env, the pty stand-in built for both of wine's loaders, and the
#                        64-bit loader called directly where this machine runs no 32-bit programs
#   private_x DIR        a private X server (its display's number in DIR/display), DISPLAY set to it, its
#                        process added to the array pids for the caller to end
#   wine_prefix_init     make the prefix (once; about half a minute)
#   wine_line TTY        the simulator's TTY as COM3, listed as the adapter's VCP port, with a wine
#                        server that has the stand-in preloaded
#   wine_lines TTY...    as wine_line, each TTY a port of its own: COM3, COM4 and on
#   wine_run EXE ARG...  the program on that line
#   wine_arch            the build to run: i686, or x86_64 where 32-bit programs cannot run

wine_prefix_env() {
  mkdir -p "$1"  # wine makes its prefix, but not the folders above it
  export WINEPREFIX="$1/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
}

private_x() {
  local _
  rm -f "$1/display"
  exec 5> "$1/display"
  Xvfb -displayfd 5 -screen 0 1920x1200x24 -nolisten tcp >"$1/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$1/display")"
}

wine_env() {
  local work="$1" lib_dir
  lib_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  wine_prefix_env "$work"
  # The test-only stand-in for a UART's modem and line status on the simulator's pseudo-terminal, for the
  # 64-bit loader (and the wine server) and for the 32-bit loader; each skips the other's.
  local src="$lib_dir/../tests/wine/pty_uart_shim.c"
  if [ ! "$work/pty_uart_shim64.so" -nt "$src" ] || [ ! "$work/pty_uart_shim32.so" -nt "$src" ]; then
    cc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$work/pty_uart_shim64.so" "$src" -ldl || return 1
    cc -m32 -shared -fPIC -O2 -Wall -Wextra -Werror -o "$work/pty_uart_shim32.so" "$src" -ldl ||
      { echo "wine: no 32-bit C compiler (gcc-multilib, scripts/install-deps.sh)" >&2; return 1; }
  fi
  wine_shim="$work/pty_uart_shim64.so $work/pty_uart_shim32.so"

  # Whether this machine runs 32-bit programs at all. Where it does not (IA-32 emulation off, or a
  # hypervisor without 32-bit user mode), the wine command (which prefers the 32-bit loader once that is
  # installed) fails for every program: the 64-bit loader is called directly.
  printf 'int main(void) { return 0; }\n' | cc -m32 -x c -o "$work/probe32" -
  wine_runs_32=0
  wine_why_not_32=$("$work/probe32" 2>&1) && wine_runs_32=1
  if [ "${KRV_WINE_NO_32:-0}" = 1 ]; then  # to try the other way on a machine that runs both
    wine_runs_32=0 wine_why_not_32="KRV_WINE_NO_32=1"
  fi
  if [ "$wine_runs_32" = 0 ]; then
    wine_why_not_32=$(sed 's/.*: //' <<<"$wine_why_not_32")
    mkdir -p "$work/bin"
    local name
    for name in wine wine-stable; do
      printf '#!/bin/sh\nWINELOADER=/usr/lib/wine/wine64 exec /usr/lib/wine/wine64 "$@"\n' > "$work/bin/$name"
      chmod +x "$work/bin/$name"
    done
    export PATH="$work/bin:$PATH"
  fi
}

wine_arch() {
  if [ "$wine_runs_32" = 1 ]; then echo i686; else echo x86_64; fi
}

wine_prefix_init() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  wineboot --init >/dev/null 2>&1
  wineserver -w 2>/dev/null || true
}

wine_line() {
  wine_lines "$1"
}

wine_lines() {
  # COM3 on are the simulator's lines. The serial-port list is rebuilt at each start of the wine server
  # and lists wine's ports as \Device\SerialN; the adapter's driver lists itself as a VCP device, so the
  # values are added while a persistent server runs, and the search goes the registry way.
  local tty com=3
  for tty in "$@"; do
    wine reg add 'HKLM\Software\Wine\Ports' /v "COM$com" /t REG_SZ /d "$tty" /f >/dev/null
    com=$((com + 1))
  done
  # The prefix is shared: ports an earlier run added beyond these (up to COM20, the most a scenario uses)
  # are taken away again.
  for ((; com <= 20; com++)); do
    wine reg delete 'HKLM\Software\Wine\Ports' /v "COM$com" /f >/dev/null 2>&1 || true
  done
  wineserver -k >/dev/null 2>&1 || true
  # The server carries out flushes and purges, so it needs the stand-in too.
  LD_PRELOAD="$wine_shim" wineserver -p >/dev/null 2>&1
  com=3
  for tty in "$@"; do
    wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\VCP$((com - 3))" /t REG_SZ /d "COM$com" /f >/dev/null
    com=$((com + 1))
  done
}

wine_run() {
  LD_PRELOAD="$wine_shim" wine "$@"
}
