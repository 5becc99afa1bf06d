#!/usr/bin/env bash
# Makes the demo working directory when it is missing and prints its path on
# standard output:
#   scripts/demo.sh [DIR]     (DIR defaults to $XDG_DATA_HOME/tarnwick/demo,
#                              that is ~/.local/share/tarnwick/demo)
# It holds "Tarnwick.ini" (logon SCOTT/, a user without a password, and
# ConnectString sqlite:demo.db), demo.db, the demo database written by
# tarnwick-demo-db, which the project's build makes (scripts/build.sh), and
# "afiedt.buf", a short text of example statements in the form of an SQL*Plus
# edit buffer (CP932, CR LF, a closing "/" line): scripts/run.sh starts
# Tarnwick on it as SQL*Plus would, so the editor opens with the examples and
# writes the text back there when it closes. A file that exists is never
# replaced: a user's own settings, database and text stay as they are.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
dir=${1:-$data/tarnwick/demo}
tool=${TARNWICK_DEMO_DB_TOOL:-$top/build/src/oracle/sqlite/tarnwick-demo-db}

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

if [ ! -e "$dir/Tarnwick.ini" ]; then
    # The settings file is CP932 with CR LF lines; this one is plain ASCII.
    # Written aside and linked into place, so an existing file is never
    # overwritten, not even by a second run at the same moment.
    tmp=$(mktemp "$dir/.Tarnwick.ini.XXXXXX")
    printf '[Environment]\r\nSCOTT/\r\nsqlite:demo.db\r\nwStrSQL\r\n' > "$tmp"
    chmod 644 "$tmp"
    ln "$tmp" "$dir/Tarnwick.ini" 2> /dev/null || true
    rm -f "$tmp"
fi

# Writes standard input, as CP932 with CR LF lines, to $dir/NAME when that
# file is missing; aside first and linked into place, like the settings.
write_once() {
    local tmp
    tmp=$(mktemp "$dir/.$1.XXXXXX")
    iconv -f UTF-8 -t CP932 | sed 's/$/\r/' > "$tmp"
    chmod 644 "$tmp"
    ln "$tmp" "$dir/$1" 2> /dev/null || true
    rm -f "$tmp"
}

if [ ! -e "$dir/afiedt.buf" ]; then
    write_once afiedt.buf <<'SQL'
-- Tarnwick のデモです。SQLite のデモデータベース demo.db に SCOTT で接続します。
-- 実行/結果(R) を押すと、下の SELECT 文の結果が表示されます。
-- ｺﾝﾊﾟｲﾙ(O) は文をチェックします。ﾃｰﾌﾞﾙ(T) は表のレイアウトを、
-- SQL履歴(I) は実行した文の履歴を表示します。
-- 他の例です。"--" を消し、下の文と入れ替えてお試しください。
--   SELECT * FROM DEPT
--   UPDATE EMP SET SAL = SAL WHERE DEPTNO = 10
--   SELECT * FROM EMPX     (表名の誤り: ｺﾝﾊﾟｲﾙ で誤りの場所が選択されます)
SELECT EMPNO, ENAME, JOB, HIREDATE, SAL, DEPTNO
  FROM EMP
 ORDER BY EMPNO
/
SQL
fi

if [ ! -e "$dir/demo.db" ]; then
    if [ ! -x "$tool" ]; then
        echo "demo.sh: $tool is missing; build the project first (scripts/build.sh)" >&2
        exit 1
    fi
    "$tool" "$dir/demo.db" >&2
fi

printf '%s\n' "$dir"
