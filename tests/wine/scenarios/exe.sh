#!/usr/bin/env bash
# The exes of the build: format, imports (each one Windows 7 exports), PE versions, manifest, resources.
# Usage: tests/wine/scenarios/exe.sh ARCH WINDOWS   (i686 win7, x86_64 win10)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scenario_begin exe "$@" --not-as-stand-in

exe="$root/build/windows-$arch/bin/Conf_KRV.exe"
dump=$("$arch-w64-mingw32-objdump" -p "$exe")
format=$([ "$arch" = i686 ] && echo pei-i386 || echo pei-x86-64)
# One file: nothing imported but the system's own DLLs (no C++ runtime, no threads DLL beside it).
others=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'a-z' 'A-Z' |
         grep -vxE 'KERNEL32.DLL|USER32.DLL|GDI32.DLL|COMCTL32.DLL|COMDLG32.DLL|ADVAPI32.DLL|WINMM.DLL|MSVCRT.DLL|BCRYPT.DLL|ODBC32.DLL|SETUPAPI.DLL' || true)
grep -q "file format $format" <<<"$dump" && grep -q 'Subsystem.*Windows GUI' <<<"$dump" && [ -z "$others" ] &&
  grep -q dpiAware "$exe" && strings -el "$exe" | grep -qx 'Conf_KRV.exe'
check "Conf_KRV.exe ($arch): $format, a GUI program importing only system DLLs${others:+ (also: $others)}, manifest and version resource" $?
# The resource tree's types (RT_ICON 3, RT_GROUP_ICON 14) and their ids: icon group 1 over the seven sizes.
icons=$(sed -n '/The .rsrc Resource Directory/,$p' <<<"$dump" | awk '/^[0-9a-f]+   Entry/ { type = $4 }
  /^[0-9a-f]+     Entry/ { n[type]++; if (type == "0x00000e," && $4 == "0x000001,") group = 1 }
  END { print (group ? "group 1" : "no group 1") ", " n["0x000003,"] + 0 " icons" }')
got=""; [ "$icons" = "group 1, 7 icons" ] || got=" (got $icons)"
[ -z "$got" ]
check "Conf_KRV.exe ($arch): the program icon, group 1 over 7 sizes$got" $?
# Windows 7 SP1 and newer: every import in the list of what Windows 7 exports, and the PE header's
# subsystem and OS version 6.1.
for program in Conf_KRV krvctl; do
  dump=$("$arch-w64-mingw32-objdump" -p "$exe_dir/$program.exe")
  imports=$(awk '/DLL Name:/ { dll = toupper($3); next } /^[ \t]*$/ { dll = "" }
                 dll && /^\t[0-9a-f]+\t/ { print dll, $3 }' <<<"$dump" | sort -u)
  unlisted=$(comm -23 <(printf '%s\n' "$imports") <(grep -v '^#' "$root/tests/wine/windows7-imports.txt" | sort -u) |
             tr '\n' ' ')
  versions=$(awk '$1 ~ /^M(ajor|inor)(Subsystem|OSystem)Version$/ { printf "%s ", $2 }' <<<"$dump")
  [ -n "$imports" ] && [ -z "$unlisted" ] && [ "$versions" = "6 1 6 1 " ]
  # The result before the message's own command substitution resets $?.
  result=$?
  check "$program.exe ($arch): $(wc -l <<<"$imports") imports, each exported by Windows 7${unlisted:+ (not: $unlisted)}; PE OS and subsystem version 6.1 (got $versions)" "$result"
done

scenario_end
