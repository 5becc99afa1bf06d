#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# Usage: scripts/test.sh [plain|asan|tsan]
#   asan: AddressSanitizer + UBSan build, every test
#   tsan: ThreadSanitizer build, the tests labelled worker (threads meet there)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-plain}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$flavour"
dir=build
[ "$flavour" = plain ] || dir=build-$flavour
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$top/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Qt's libraries are not built with ThreadSanitizer: their own internal
# locking is invisible to it, so only accesses from our code are checked.
export TSAN_OPTIONS=ignore_noninstrumented_modules=1:second_deadlock_stack=1
labels=()
[ "$flavour" = tsan ] && labels=(-L worker)
# The files of the source tree as git sees them, build trees left out (an
# ignored file counts too: a test must not write one either).
tree_state() {
    git -C "$top" status --porcelain=v1 --untracked-files=all --ignored=matching 2>/dev/null |
        grep -Ev '^.. "?build[^/]*/' || true
}
before=$(tree_state)
status=0
ctest --test-dir "$top/$dir" --output-on-failure -j 2 "${labels[@]}" || status=$?
# Tests write only in scratch folders: the tree is as the run found it.
after=$(tree_state)
if [ "$before" != "$after" ]; then
    echo "The test run changed the source tree (git status before and after):" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    status=1
fi
exit $status
