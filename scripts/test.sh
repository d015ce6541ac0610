#!/usr/bin/env bash
# Builds the project (installing what is missing) and runs every test.
#
#   scripts/test.sh              the whole suite, in build/
#   scripts/test.sh --sanitize   the whole suite again, built with
#                                AddressSanitizer and UndefinedBehaviorSanitizer
#                                in build-sanitize/; a test stops at its first error
#
# Most tests spend their time waiting for another process (a second
# workstation, a lock), so more tests run at once than there are processors.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
cores=$(nproc 2>/dev/null || echo 2)
tests_at_once=$((cores * 2))

if [ "${1:-}" = "--sanitize" ]; then
  shift
  "$top/scripts/setup.sh" --packages-only
  cd "$top"
  "$top/scripts/configure.sh" build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVO_SANITIZE=ON -DQUELVO_BENCH=OFF >/dev/null
  cmake --build build-sanitize -j "$cores"
  # A test process touches every page of the memory it has freed while that
  # memory waits in quarantine: 16 MB (not 256) keeps recent frees guarded
  # and takes a third off the suite's processor time.
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0:quarantine_size_mb=16
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  cd build-sanitize
  ctest --output-on-failure -j "$tests_at_once" "$@"
  exit 0
fi

"$top/scripts/setup.sh"
cd "$top/build"
ctest --output-on-failure -j "$tests_at_once" "$@"
