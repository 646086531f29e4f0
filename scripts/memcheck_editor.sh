#!/usr/bin/env bash
# The editor's end-to-end flows (the tmux tests, with the burnline and
# srominfo runs they make) under valgrind's memcheck, then under
# LeakSanitizer in the sanitized build. Fails when any process shows a
# memory error or a definite, indirect or possible leak.
#   scripts/memcheck_editor.sh [BUILD_DIR]
# BUILD_DIR: a RelWithDebInfo build to use (default build-memcheck, made
# here). Settings from the environment:
#   MEMCHECK_JOBS        tests run at once (4)
#   MEMCHECK_TIME_SCALE  factor of the tests' waits under valgrind (40)
#   MEMCHECK_FILTER      ctest -R filter of the flows
#   MEMCHECK_OUT         directory for the logs (memcheck-logs in the build dir)
#   MEMCHECK_LSAN        0 skips the LeakSanitizer pass
#   MEMCHECK_ASAN_BUILD  the sanitized build (build-asan, made here if missing)
# Needs valgrind (apt-get install valgrind, or SROM_EXTRA_PACKAGES=valgrind
# scripts/setup.sh) and tmux.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_dir=${1:-build-memcheck}
jobs=${MEMCHECK_JOBS:-4}
scale=${MEMCHECK_TIME_SCALE:-40}
filter=${MEMCHECK_FILTER:-'^(Terminals/TesseraTerminal|TesseraProgram|Terminals/EditorRoads|EveryBoard/AdapterLab|BlockDialogsEndToEnd|AdapterTerminal|MachineSharing|WriteSignal)\.'}
asan_dir=${MEMCHECK_ASAN_BUILD:-build-asan}
suppressions=$root/scripts/memcheck.supp
# A test's time limit: its waits are scaled, so is its limit.
test_timeout=$((120 * scale))

for tool in valgrind tmux; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "memcheck_editor: $tool is not installed (apt-get install $tool)" >&2
    exit 2
  fi
done

echo "== building $build_dir"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSROM_TEST_TIMEOUT="$test_timeout" \
  >/dev/null
cmake --build "$build_dir" -j"$jobs" --target srom_tests >/dev/null
build_dir=$(cd "$build_dir" && pwd)
out=${MEMCHECK_OUT:-$build_dir/memcheck-logs}
rm -rf "$out"
mkdir -p "$out/valgrind" "$out/lsan"

failed=0

# --- valgrind -------------------------------------------------------------
echo "== valgrind: the editor's flows (ctest -R '$filter', -j$jobs, waits x$scale)"
wrapper="valgrind --tool=memcheck --error-exitcode=99 --leak-check=full"
wrapper+=" --show-leak-kinds=definite,indirect,possible"
wrapper+=" --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes"
wrapper+=" --num-callers=40 --suppressions=$suppressions --log-file=$out/valgrind/vg.%p.log"
if ! SROM_TEST_WRAPPER="$wrapper" SROM_TEST_TIME_SCALE="$scale" \
  ctest --test-dir "$build_dir" -R "$filter" -j"$jobs" --output-on-failure \
  >"$out/ctest-valgrind.txt" 2>&1; then
  echo "memcheck_editor: tests failed under valgrind (see $out/ctest-valgrind.txt)" >&2
  grep -E '^\s*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess)' "$out/ctest-valgrind.txt" >&2 || true
  failed=1
fi
flows=$(grep -cE 'Test +#[0-9]+: ' "$out/ctest-valgrind.txt" || true)

# One log per process. A process that the tests kill with SIGKILL (a power
# cut, or a program that must wait) leaves a log without a summary.
processes=0 unfinished=0 errors=0 leaked=0 in_use=0
declare -A by_program=()
for log in "$out"/valgrind/vg.*.log; do
  [ -e "$log" ] || continue
  program=$(sed -n 's/^==[0-9]*== Command: \([^ ]*\).*/\1/p' "$log" | head -1)
  program=${program##*/}
  if ! grep -q 'ERROR SUMMARY:' "$log"; then
    unfinished=$((unfinished + 1))
    echo "  unfinished (killed): $log ($program)"
    continue
  fi
  processes=$((processes + 1))
  by_program[$program]=$((${by_program[$program]:-0} + 1))
  e=$(sed -n 's/.*ERROR SUMMARY: \([0-9,]*\) errors.*/\1/p' "$log" | tail -1 | tr -d ,)
  bytes=0
  for kind in 'definitely lost' 'indirectly lost' 'possibly lost'; do
    b=$(sed -n "s/.*$kind: \([0-9,]*\) bytes.*/\1/p" "$log" | tail -1 | tr -d ,)
    bytes=$((bytes + ${b:-0}))
  done
  u=$(sed -n 's/.*in use at exit: \([0-9,]*\) bytes.*/\1/p' "$log" | tail -1 | tr -d ,)
  in_use=$((in_use + ${u:-0}))
  if [ "${e:-0}" -ne 0 ] || [ "$bytes" -ne 0 ]; then
    echo "  $log ($program): ${e:-0} errors, $bytes bytes lost" >&2
    failed=1
  fi
  errors=$((errors + ${e:-0}))
  leaked=$((leaked + bytes))
done
echo "valgrind: $flows flows, $processes processes checked ($(for p in "${!by_program[@]}"; do
  printf '%s %s ' "${by_program[$p]}" "$p"; done)), $unfinished killed by the tests"
echo "valgrind: $errors errors, $leaked bytes definitely/indirectly/possibly lost," \
  "$in_use bytes in use at exit (all processes)"
[ "$processes" -gt 0 ] || { echo "memcheck_editor: no process was checked" >&2; failed=1; }

# --- LeakSanitizer --------------------------------------------------------
# LSan reports at exit on standard error, which is the tmux pane's terminal
# that no test reads: the report goes to files instead (one per process
# that has one), and any such file fails the pass.
if [ "${MEMCHECK_LSAN:-1}" != 0 ]; then
  echo "== LeakSanitizer: the same flows in $asan_dir"
  cmake -S . -B "$asan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSROM_SANITIZE=ON >/dev/null
  cmake --build "$asan_dir" -j"$jobs" --target srom_tests >/dev/null
  if ! ASAN_OPTIONS="detect_leaks=1:log_path=$out/lsan/asan:log_exe_name=1" \
    LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="log_path=$out/lsan/ubsan:log_exe_name=1:print_stacktrace=1" \
    SROM_TEST_TIME_SCALE=4 \
    ctest --test-dir "$asan_dir" -R "$filter" -j"$jobs" --output-on-failure \
    >"$out/ctest-lsan.txt" 2>&1; then
    echo "memcheck_editor: tests failed in the sanitized build (see $out/ctest-lsan.txt)" >&2
    failed=1
  fi
  lsan_flows=$(grep -cE 'Test +#[0-9]+: ' "$out/ctest-lsan.txt" || true)
  reports=0
  for report in "$out"/lsan/*; do
    [ -e "$report" ] || continue
    reports=$((reports + 1))
    echo "  $report:" >&2
    grep -E 'ERROR|SUMMARY|runtime error' "$report" | head -5 >&2 || true
    failed=1
  done
  echo "LeakSanitizer: $lsan_flows flows, $reports processes with a report"
fi

if [ "$failed" -ne 0 ]; then
  echo "memcheck_editor: FAILED (logs in $out)" >&2
  exit 1
fi
echo "memcheck_editor: no memory errors, no leaks (logs in $out)"
