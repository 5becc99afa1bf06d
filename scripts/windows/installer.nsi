; Tarnwick's Windows installer: a per-user install (no administrator
; rights) into %LOCALAPPDATA%\Programs\Tarnwick, a Start-menu entry with the
; program's icon that opens the demo working folder, and an uninstaller
; that leaves the user's settings, history and demo folder unless asked.
; Silent: "tarnwick-setup-X.exe /S [/D=FOLDER]"; "uninstall.exe /S" keeps
; the user's files, "uninstall.exe /S /PURGE" removes them too.
; Made by scripts/windows/pack.sh: makensis -DVERSION= -DSTAGE= -DOUTFILE=
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "FileFunc.nsh"

Name "Tarnwick ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tarnwick"
InstallDirRegKey HKCU "Software\Tarnwick" "InstallDir"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick"
!define DEMO "$LOCALAPPDATA\tarnwick\demo"

!define MUI_ICON "${STAGE}\tarnwick.ico"
!define MUI_UNICON "${STAGE}\tarnwick.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "Tarnwick"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "Tarnwick のインストーラ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Tarnwick developers"

Section "Tarnwick" SecMain
    SectionIn RO
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r /x demo "${STAGE}\*.*"
    ; The demo folder is the user's: made once, never overwritten.
    SetOverwrite off
    SetOutPath "${DEMO}"
    File "${STAGE}\demo\Tarnwick.ini"
    File "${STAGE}\demo\afiedt.buf"
    File "${STAGE}\demo\demo.db"
    SetOverwrite on
    SetOutPath "${DEMO}"
    CreateDirectory "$SMPROGRAMS\Tarnwick"
    CreateShortcut "$SMPROGRAMS\Tarnwick\Tarnwick.lnk" "$INSTDIR\tarnwick.exe" '"${DEMO}\afiedt.buf"' \
        "$INSTDIR\tarnwick.ico" 0 SW_SHOWNORMAL "" "Tarnwick: Oracle SQL の編集と実行"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKCU "Software\Tarnwick" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tarnwick"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarnwick developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarnwick.ico"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.Tarnwick" UnMain
    SectionIn RO
    SetShellVarContext current
    Delete "$SMPROGRAMS\Tarnwick\Tarnwick.lnk"
    RMDir "$SMPROGRAMS\Tarnwick"
    RMDir /r "$INSTDIR\plugins"
    RMDir /r "$INSTDIR\translations"
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\qt.conf"
    Delete "$INSTDIR\tarnwick.ico"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE.txt"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\Tarnwick"
SectionEnd

; Off unless chosen (or /PURGE on a silent uninstall): the user's settings
; and history (%APPDATA%\tarnwick, %LOCALAPPDATA%\tarnwick with the demo
; folder and recovery copies) and the saved passwords stay.
Section /o "un.設定と履歴 (デモフォルダー、SQL 履歴、復元用コピー)" UnUserData
    RMDir /r "$LOCALAPPDATA\tarnwick"
    RMDir /r "$APPDATA\tarnwick"
SectionEnd

Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PURGE" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${UnUserData} ${SF_SELECTED}
    ${EndIf}
FunctionEnd
