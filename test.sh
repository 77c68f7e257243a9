#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with ctest.
# The tests that open no window run first under the address and undefined
# behaviour sanitizers (QUILLON_SANITIZE=0 skips them); the full run comes last,
# so its summary ends the output. Either failing fails the script.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/scripts/dependencies.sh"
quillon_install_missing
quillon_environment
sanitized=0
if [ "${QUILLON_SANITIZE:-1}" != 0 ]; then
  "$here/scripts/sanitize.sh" "$here/build/sanitize" || sanitized=$?
fi
# The benchmarks are built too, so they keep compiling; .ci/run turns warnings into errors.
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BENCHMARKS=ON \
  -DQUILLON_WARNINGS_AS_ERRORS="${QUILLON_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$here/build" -j2
cd "$here/build"
status=0
if [ -z "${DISPLAY:-}" ]; then
  # The tests' verdict is ctest's own exit code: xvfb-run may still fail to
  # clean up its folder while the web engine's helpers end. Its complaints are
  # shown only when ctest did not run, so ctest's summary stays the last output.
  xvfb_log="$(mktemp)"
  ctest_status="$(mktemp)"
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh -c 'ctest --output-on-failure "$@" 2>&1; echo $? >"$0"' "$ctest_status" "$@" 2>"$xvfb_log" \
    || status=$?
  if [ -s "$ctest_status" ]; then
    status="$(cat "$ctest_status")"
  else
    cat "$xvfb_log" >&2
    [ "$status" -ne 0 ] || status=1
  fi
  rm -f "$xvfb_log" "$ctest_status"
else
  ctest --output-on-failure "$@" || status=$?
fi
[ "$sanitized" -eq 0 ] || exit "$sanitized"
exit "$status"
