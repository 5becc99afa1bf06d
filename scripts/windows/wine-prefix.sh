#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests and the window test run in, once:
# a 64-bit prefix whose Japanese Windows fonts (MS Gothic, MS UI Gothic,
# Meiryo, Yu Gothic, MS Shell Dlg, Tahoma for the title bars) are Debian's
# IPA fonts, so Japanese text shows as it would on a Japanese Windows.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:?WINEPREFIX must be set}
export WINEDEBUG=-all
stamp=$WINEPREFIX/.tarnwick-ready
[[ -f $stamp ]] && exit 0
mkdir -p "$WINEPREFIX"
# No Mono or Gecko installers: nothing here needs them and there is no network.
WINEDLLOVERRIDES='mscoree,mshtml=' wineboot -i >/dev/null 2>&1
wineserver -w
gothic=IPAGothic
pgothic=IPAPGothic
for face in "MS Gothic" "ＭＳ ゴシック" "MS UI Gothic" "Meiryo" "メイリオ" "Meiryo UI" "Yu Gothic" "游ゴシック" "Yu Gothic UI"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "$gothic" /f >/dev/null
done
for face in "MS PGothic" "ＭＳ Ｐゴシック"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "$pgothic" /f >/dev/null
done
# Title bars and dialogs draw with Tahoma / MS Shell Dlg: Japanese falls back to IPA Gothic.
for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null
done
wineserver -w
touch "$stamp"
