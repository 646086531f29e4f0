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
#   MEMCHECK_EXCLUDE     ctest -E filter of flows left out under valgrind
#   MEMCHECK_OUT         directory for the logs (memcheck-logs in the build dir)
#   MEMCHECK_VALGRIND    0 skips the valgrind pass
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
filter=${MEMCHECK_FILTER:-'^(Terminals/TesseraTerminal|TesseraProgram|Terminals/EditorRoads|EveryBoard/AdapterLab|EveryRoad/BlockDialogsEndToEnd|AdapterTerminal|MachineSharing|WriteSignal)\.'}
# A program waiting for the machine names its holder by the holder's
# process name, which under valgrind is valgrind's tool, not burnline: that
# test runs in the LeakSanitizer pass only.
exclude=${MEMCHECK_EXCLUDE-'^MachineSharing\.AProgramThatMustWaitIsToldWhoHoldsTheMachine$'}
asan_dir=${MEMCHECK_ASAN_BUILD:-build-asan}
suppressions=$root/scripts/memcheck.supp
# A test's time limit: its waits are scaled, so is its limit.
test_timeout=$((120 * scale))

tools=(tmux)
[ "${MEMCHECK_VALGRIND:-1}" = 0 ] || tools+=(valgrind)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "memcheck_editor: $tool is not installed (apt-get install $tool)" >&2
    exit 2
  fi
done

mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
out=${MEMCHECK_OUT:-$build_dir/memcheck-logs}
rm -rf "$out"
mkdir -p "$out/valgrind" "$out/lsan"
# Builds (the test binary and the programs it runs) into $1 with the CMake
# arguments after it; the compiler's output goes to a file of $out.
build() {
  local dir=$1
  shift
  echo "== building $dir"
  if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" &&
    cmake --build "$dir" -j"$jobs" --target srom_tests; } >"$out/build-${dir##*/}.txt" 2>&1; then
    echo "memcheck_editor: the build in $dir failed (see $out/build-${dir##*/}.txt)" >&2
    exit 2
  fi
}
if [ "${MEMCHECK_VALGRIND:-1}" != 0 ]; then build "$build_dir"; fi

failed=0

# --- valgrind -------------------------------------------------------------
valgrind_pass() {
  echo "== valgrind: the editor's flows (ctest -R '$filter' -E '$exclude', -j$jobs, waits x$scale)"
  wrapper="valgrind --tool=memcheck --error-exitcode=99 --leak-check=full"
  wrapper+=" --show-leak-kinds=definite,indirect,possible"
  wrapper+=" --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes"
  wrapper+=" --num-callers=40 --suppressions=$suppressions --log-file=$out/valgrind/vg.%p.log"
  if ! SROM_TEST_WRAPPER="$wrapper" SROM_TEST_TIME_SCALE="$scale" SROM_TEST_TIMEOUT="$test_timeout" \
    ctest --test-dir "$build_dir" -R "$filter" ${exclude:+-E "$exclude"} -j"$jobs" \
    --output-on-failure >"$out/ctest-valgrind.txt" 2>&1; then
    echo "memcheck_editor: tests failed under valgrind (see $out/ctest-valgrind.txt)" >&2
    grep -E '^\s*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess)' "$out/ctest-valgrind.txt" >&2 || true
    failed=1
  fi
  flows=$(grep -cE 'Test +#[0-9]+: ' "$out/ctest-valgrind.txt" || true)

  # --- a scripted session: what the tests leave out ---------------------------
  # The menu commands and dialogs that no tmux test drives, in the editor
  # under valgrind on a copy of the lab: the CardBus CIS pointer, the
  # connection type, Phy Shutdown's GPR sequence, a medium deleted, the SIA
  # values of a QS6900-family medium, Save SROM, Write and the byte map of the
  # board; Create Template of a QS6601 with a BNC medium and its SIA values,
  # its byte map, and the header window's Delete. Then, without the switch,
  # Save ROM.
  session_dir=$out/session
  pane() { tmux -L "memcheck$$" "$@"; }
  screen() { pane capture-pane -p 2>/dev/null; }
  keys() { pane send-keys "$@"; }
  typed() { pane send-keys -l "$1"; }
  wait_for() {
    local i
    for ((i = 0; i < 100 * scale; ++i)); do
      if screen | grep -qF -- "$1"; then return 0; fi
      sleep 0.05
    done
    echo "  session: \"$1\" never came; the screen:" >&2
    screen >&2
    return 1
  }
  # Answers No (Escape to the tuples location) to the decoding's and the
  # template's questions until `text` shows.
  answering_no_until() {
    local i s
    for ((i = 0; i < 200 * scale; ++i)); do
      s=$(screen)
      if grep -qF -- "$1" <<<"$s"; then return 0; fi
      if grep -qF "Tuples Location" <<<"$s"; then
        keys Escape
        sleep 0.5
      elif grep -qE "Would you like|Do you want|Will Sub-System|like to have" <<<"$s"; then
        keys n
        sleep 0.5
      fi
      sleep 0.05
    done
    echo "  session: \"$1\" never came; the screen:" >&2
    screen >&2
    return 1
  }
  start_editor() {
    {
      echo "#!/bin/sh"
      echo "cd '$session_dir/lab' || exit 99"
      echo "export SROM_MACHINE='$session_dir/lab/machine.json' TERM=xterm-256color LANG=C.UTF-8"
      echo "$wrapper '$build_dir/tessera/tessera' $*"
      echo "echo \$? > '$session_dir/status'"
      echo "sleep $((30 * scale))"
    } >"$session_dir/pane.sh"
    chmod +x "$session_dir/pane.sh"
    rm -f "$session_dir/status"
    pane new-session -d -x 80 -y 25 "$session_dir/pane.sh"
    wait_for "tessera 1.0" && keys Enter && wait_for "F10 Menu"
  }
  quit_editor() {
    local i
    keys M-x
    for ((i = 0; i < 100 * scale; ++i)); do
      [ -s "$session_dir/status" ] && break
      sleep 0.05
    done
    pane kill-server 2>/dev/null || true
    if [ "$(cat "$session_dir/status" 2>/dev/null)" != 1 ]; then
      echo "  session: the editor ended with status $(cat "$session_dir/status" 2>/dev/null)" >&2
      return 1
    fi
  }
  read_device() {  # SROM number $1 of the chooser, up to the header window
    keys M-r && wait_for "Read Device" && keys r && wait_for "Available SROMs" || return 1
    local i
    for ((i = 1; i < $1; ++i)); do keys Down; done
    keys Enter
    answering_no_until "Adapters sharing SROM"
  }
  engineering_session() {
    start_editor engineermode &&
      read_device 4 &&
      # The ID block with the tuples moved to the boot ROM: the CardBus dialog.
      keys M-i && wait_for "move them to" && keys y && wait_for "CardBus..." &&
      keys M-b && wait_for "CardBus CIS Pointer" &&
      keys M-a && typed 100 && keys M-r && typed 2 && keys M-k && wait_for "Sub-System Vendor ID" &&
      keys M-k && wait_for "Adapters sharing SROM" &&
      # The adapter window: connection type, Phy Shutdown, a medium deleted,
      # the SIA values of the one left.
      keys Enter && wait_for "QS6950 Info" &&
      keys M-c && wait_for "Choose Connection Type" && keys Down Enter &&
      wait_for "TP with Nway (10BaseT)" &&
      keys M-p && wait_for "Phy Shutdown" &&
      keys M-g End BSpace BSpace BSpace BSpace && typed 00010002 && keys M-k &&
      wait_for "PhyShutdown..." &&
      keys M-f Down M-d && sleep 1 &&
      keys M-f Up Enter && wait_for "Medium: TP (10BaseT)" &&
      keys M-e && wait_for "CSR13" &&
      keys M-3 && typed 0001 && keys M-4 && typed 7f3f && keys M-5 && typed 0008 && wait_for 7f3f &&
      keys M-k && wait_for "Defined media" && keys M-k && wait_for "Adapters sharing SROM" &&
      # Save SROM, Write, the byte map.
      keys M-f && wait_for "Save SROM" && keys s && wait_for "File to save" &&
      typed "$session_dir/lab/copy.txt" && keys Enter && wait_for "Adapters sharing SROM" &&
      keys M-r && wait_for "Write" && keys Up Enter && wait_for "Are you sure you want to overwrite" &&
      keys y && wait_for "Shrink SROM?" && keys n && wait_for "Data written OK" && keys Enter &&
      keys M-r && wait_for "Byte map" && keys b && wait_for "Shrink SROM?" && keys n &&
      wait_for "ROM Contents" && keys Enter && wait_for "Adapters sharing SROM" &&
      # Create Template: a QS6601 with a BNC medium and its SIA values.
      keys M-r && wait_for "Create Template" && keys Down Enter && wait_for "Adapters sharing SROM" &&
      keys M-a && wait_for "Available Devices" && keys Down Enter && wait_for "Enter device number" &&
      typed 3 && keys Enter && answering_no_until "6601 DEVICE_NUM 3" &&
      keys Enter && wait_for "QS6601 Info" &&
      keys M-a && wait_for "Available Media" && keys Down Enter && wait_for "Medium: BNC (10Base2)" &&
      keys M-e && wait_for "CSR13" &&
      keys M-3 && typed ef09 && keys M-4 && typed 0705 && keys M-5 && typed 0006 && wait_for 0705 &&
      keys M-k && wait_for "Defined media" && keys M-k && wait_for "Adapters sharing SROM" &&
      keys M-r && wait_for "Byte map" && keys b && wait_for "ROM Contents" && keys Enter &&
      wait_for "Adapters sharing SROM" &&
      # The header window's Delete takes the controller off the template.
      keys M-d && wait_for "<empty>" &&
      quit_editor &&
      [ -s "$session_dir/lab/copy.txt" ] && [ -s "$session_dir/lab/copy.top" ]
  }
  viewer_session() {
    start_editor &&
      read_device 1 &&
      keys M-f && wait_for "Save ROM" && keys s && wait_for "File to save" &&
      typed "$session_dir/lab/viewer.txt" && keys Enter && wait_for "Adapters sharing SROM" &&
      quit_editor &&
      [ -s "$session_dir/lab/viewer.txt" ]
  }
  echo "== valgrind: a scripted session of what the tests leave out"
  rm -rf "$session_dir"
  mkdir -p "$session_dir"
  cp -r examples/lab "$session_dir/lab"
  session_ready=1
  sessions=0
  (
    cd "$session_dir/lab"
    export SROM_MACHINE=$session_dir/lab/machine.json
    # The legacy and the blank board get images the editor reads.
    echo yn | $wrapper "$build_dir/burnline/burnline" srom=3 template=templates/qs6601.txt >/dev/null
    $wrapper "$build_dir/burnline/burnline" srom=1 template=templates/qs6950-4k.txt >/dev/null
  ) || session_ready=0
  for session in engineering_session viewer_session; do
    if [ "$session_ready" -eq 1 ] && $session; then
      sessions=$((sessions + 1))
      echo "  $session: done"
    else
      echo "memcheck_editor: the scripted $session failed" >&2
      pane kill-server 2>/dev/null || true
      failed=1
    fi
  done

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
  programs=$(for p in "${!by_program[@]}"; do printf '%s %s\n' "${by_program[$p]}" "$p"; done |
    sort -rn | paste -sd, - | sed 's/,/, /g')
  echo "valgrind: $flows tests and $sessions scripted sessions, $processes processes checked" \
    "($programs), $unfinished killed by the tests"
  echo "valgrind: $errors errors, $leaked bytes definitely/indirectly/possibly lost," \
    "$in_use bytes in use at exit (all processes)"
  [ "$processes" -gt 0 ] || { echo "memcheck_editor: no process was checked" >&2; failed=1; }
}
if [ "${MEMCHECK_VALGRIND:-1}" != 0 ]; then valgrind_pass; fi

# --- LeakSanitizer --------------------------------------------------------
# LSan reports at exit on standard error, which is the tmux pane's terminal
# that no test reads, and ends the process with status 1, which is the
# editor's own status after Quit. So a report goes to a file: the test
# support's own for a program in a pane (SROM_TEST_SANITIZER_LOGS=1: the
# test that started it fails and shows the report), the script's for every
# other process (any such file fails the pass); and a leak ends the process
# with status 23, which the tests' checks of the exit status see too.
if [ "${MEMCHECK_LSAN:-1}" != 0 ]; then
  echo "== LeakSanitizer: the same flows in $asan_dir"
  build "$asan_dir" -DSROM_SANITIZE=ON
  if ! ASAN_OPTIONS="detect_leaks=1:exitcode=23:log_path=$out/lsan/asan:log_exe_name=1" \
    UBSAN_OPTIONS="log_path=$out/lsan/ubsan:log_exe_name=1:print_stacktrace=1" \
    SROM_TEST_SANITIZER_LOGS=1 SROM_TEST_TIME_SCALE=4 SROM_TEST_TIMEOUT=$((120 * 4)) \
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
  pane_reports=$(grep -c "left a sanitizer report" "$out/ctest-lsan.txt" || true)
  reports=$((reports + pane_reports))
  echo "LeakSanitizer: $lsan_flows tests, $reports processes with a report"
fi

if [ "$failed" -ne 0 ]; then
  echo "memcheck_editor: FAILED (logs in $out)" >&2
  exit 1
fi
echo "memcheck_editor: no memory errors, no leaks (logs in $out)"
