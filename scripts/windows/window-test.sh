#!/usr/bin/env bash
# The installed Windows program as a user meets it, under Wine on a virtual
# display (Xvfb, openbox): the installer runs silently; Tarnwick starts as
# SQL*Plus for Windows starts its editor, on a Shift-JIS, CR LF afiedt.buf in
# a folder with a Japanese name and blanks, logged on to the demo database;
# 実行/結果 (Alt+R) opens the result window with the demo's rows; closing the
# windows writes the buffer back, which must be the bytes it was read with.
# Screenshots (window-start.png, window-result.png) go to OUT-DIR.
# Usage: scripts/windows/window-test.sh OUT-DIR   (after scripts/windows.sh package)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(cd "${1:-.}" && pwd)
export WINEPREFIX=${WINEPREFIX:?} WINEDEBUG=-all
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$top/build-win/CMakeCache.txt")
setup=$out/tarnwick-setup-$version.exe
[[ -f $setup ]] || { echo "window test: $setup is missing (scripts/windows.sh package)" >&2; exit 1; }
"$top/scripts/windows/wine-prefix.sh"

fail() { echo "window test: $*" >&2; exit 1; }

# The installer, silently, per user (no administrator).
wine "$setup" /S
wineserver -w
appdata=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
exe_win="$appdata\\Programs\\Tarnwick\\tarnwick.exe"
exe_unix=$(winepath -u "$exe_win")
[[ -f $exe_unix ]] || fail "the installer did not put tarnwick.exe at $exe_win"
demo_unix=$(winepath -u "$appdata\\tarnwick\\demo")
[[ -f $demo_unix/demo.db ]] || fail "the installer did not make the demo folder $demo_unix"

# A working folder such as a user's: a Japanese name with blanks.
work_unix=$(winepath -u 'C:\users\Public\SQL 作業 フォルダー')
rm -rf "$work_unix" && mkdir -p "$work_unix"
cp "$demo_unix/demo.db" "$demo_unix/Tarnwick.ini" "$work_unix/"
printf -- '-- 社員の一覧（テスト）\r\nSELECT EMPNO, ENAME, SAL FROM EMP ORDER BY EMPNO\r\n/\r\n' |
    iconv -f UTF-8 -t CP932 >"$work_unix/afiedt.buf"
cp "$work_unix/afiedt.buf" "$out/afiedt.buf.before"
buffer_win=$(winepath -w "$work_unix/afiedt.buf")

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
trap 'kill $xvfb $wm 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 & wm=$!
sleep 1

# As SQL*Plus does: in its working folder, the buffer's full path as the argument.
(cd "$work_unix" && wine "$exe_win" "$buffer_win") & app=$!
main=
for _ in $(seq 60); do
    main=$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -1) && [[ -n $main ]] && break
    sleep 1
done
[[ -n $main ]] || { import -window root "$out/window-start.png"; fail "no Tarnwick window within 60 s"; }
sleep 3
import -window root "$out/window-start.png"

before=$(xdotool search --onlyvisible --name . 2>/dev/null | sort)
xdotool windowactivate --sync "$main" key --clearmodifiers alt+r
result=
for _ in $(seq 30); do
    sleep 1
    result=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name . 2>/dev/null | sort) | head -1)
    [[ -n $result ]] && break
done
sleep 3
import -window root "$out/window-result.png"
[[ -n $result ]] || fail "実行/結果 opened no window within 30 s (see window-result.png)"
title=$(xdotool getwindowname "$result")
echo "window test: result window: $title"
[[ $title == 実行結果* ]] || fail "the new window is \"$title\", not the result window"

# Close the result window, then the main window, as a user does.
xdotool windowactivate --sync "$result" key --clearmodifiers alt+F4 || true
sleep 2
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4 || true
for _ in $(seq 30); do
    kill -0 "$app" 2>/dev/null || break
    sleep 1
done
kill -0 "$app" 2>/dev/null && { import -window root "$out/window-close.png"; fail "Tarnwick still runs 30 s after its window was closed (window-close.png)"; }
cmp "$out/afiedt.buf.before" "$work_unix/afiedt.buf" ||
    fail "the buffer was not written back byte for byte"
echo "window test: installed, started on '$buffer_win', 実行/結果 shown, buffer written back unchanged"
