; The KRV-config installer. makensis is given VERSION, EXE (the Conf_KRV.exe to install), CLI (the krvctl.exe
; of the same build), SCHEMA (the central record's schema, for the server's IT), ICON (the program's .ico, built beside it), OUTFILE and, for the 64-bit installer, WIN64.
; The program keeps K-config.ini beside itself, so it installs for the user, in a folder the user may
; write to, with no administrator rights. krvctl.exe lies beside it and shares that file and the service log.
Unicode true
!ifdef WIN64
  Target amd64-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel user

Name "KRV-config"
OutFile "${OUTFILE}"
; The program's own icon for the installer and the uninstaller; the Start-menu shortcut takes the exe's.
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\KRV-config"
InstallDirRegKey HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\KRV-config" "InstallLocation"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "KRV-config"
VIAddVersionKey "FileDescription" "KRV-config installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 The KRV-config developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KRV-config"

Section "KRV-config"
  SetOutPath "$INSTDIR"
  File "/oname=Conf_KRV.exe" "${EXE}"
  File "/oname=krvctl.exe" "${CLI}"
  File "/oname=postgresql.sql" "${SCHEMA}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\KRV-config"
  CreateShortcut "$SMPROGRAMS\KRV-config\KRV-config.lnk" "$INSTDIR\Conf_KRV.exe"
  CreateShortcut "$SMPROGRAMS\KRV-config\Uninstall KRV-config.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "KRV-config"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Conf_KRV.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The names of the installed programs that are running now, in $R1 ("" for none): Windows refuses to
; open a running program's file for writing (and to delete it).
!macro RUNNING_PROGRAM NAME
  IfFileExists "$INSTDIR\${NAME}" 0 +6
    ClearErrors
    FileOpen $0 "$INSTDIR\${NAME}" a
    IfErrors 0 +2
      StrCpy $R1 "$R1 ${NAME}"
    FileClose $0
!macroend

; Nothing is removed while Conf_KRV.exe or krvctl.exe runs from the folder: the user is asked to close
; them and try again; silently (/S) the uninstaller ends at once with exit code 3, all files kept.
Function un.onInit
  retry:
    StrCpy $R1 ""
    !insertmacro RUNNING_PROGRAM "Conf_KRV.exe"
    !insertmacro RUNNING_PROGRAM "krvctl.exe"
    StrCmp $R1 "" done
    IfSilent 0 +3
      SetErrorLevel 3
      Quit
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "KRV-config is running:$R1. Close it, then press Retry to uninstall it." IDRETRY retry
    Quit
  done:
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\Conf_KRV.exe"
  Delete "$INSTDIR\krvctl.exe"
  Delete "$INSTDIR\postgresql.sql"
  ; The settings file the program wrote beside itself goes with it. The service log, the record of what
  ; was written to which transmitter, stays, and with it the folder.
  Delete "$INSTDIR\K-config.ini"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\KRV-config\KRV-config.lnk"
  Delete "$SMPROGRAMS\KRV-config\Uninstall KRV-config.lnk"
  RMDir "$SMPROGRAMS\KRV-config"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
