#!/usr/bin/env bash
# The leak cycles under valgrind: 1000 module life cycles from the main build's test, with
# any definitely or indirectly lost block (or any memory error) failing the run.
#   scripts/valgrind.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
test=$build/tests/reliability_LeakCycles_test
[ -x "$test" ] || { echo "valgrind.sh: $test is not built" >&2; exit 2; }
echo "== valgrind: 1000 module life cycles"
# The test counts blocks through its own operator new; valgrind must leave that one alone.
GREMMEL_LEAK_CYCLES=1000 valgrind -q --soname-synonyms=somalloc=nouserintercepts --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --error-exitcode=1 "$test" --gtest_brief=1
