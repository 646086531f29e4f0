#!/usr/bin/env bash
# The robustness figures: every fuzz target built with AddressSanitizer and
# UndefinedBehaviorSanitizer (as CI builds them), each run from a work
# corpus seeded with its corpus in fuzz/corpus/NAME and with every image,
# template and machine file of the checkout that it reads, for FUZZ_RUNS
# inputs or FUZZ_SECONDS seconds, whichever comes first, FUZZ_JOBS targets at
# once. An input that crashed a target, leaked or timed out is kept in
# fuzz/corpus/NAME as crash-*, a regression case that CI then runs. One
# summary table at the end; then the editor's memory check, when
# scripts/memcheck_editor.sh is there. Not part of CI: the full budget takes
# about half an hour per batch of targets.
#
#   scripts/robustness.sh [--build DIR] [--table FILE] [TARGET...]
#
#   --build DIR    the build directory (default build-fuzz, or $FUZZ_BUILD)
#   --table FILE   the summary table is written to FILE too ($FUZZ_TABLE)
#   TARGET         only these targets (names as in fuzz/, with or without _fuzz)
#
# Environment: FUZZ_RUNS (default 10000000), FUZZ_SECONDS (default 1800),
# FUZZ_JOBS (default 6), FUZZ_TIMEOUT (seconds one input may take before it
# counts as a hang, default 10), FUZZ_BUILD_JOBS (default 4).
#
# Exit status: 0 when no target crashed, 1 when one did (its input is in
# fuzz/corpus/NAME), 2 on a usage or build problem.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${FUZZ_BUILD:-build-fuzz}
table_file=${FUZZ_TABLE:-}
runs=${FUZZ_RUNS:-10000000}
seconds=${FUZZ_SECONDS:-1800}
jobs=${FUZZ_JOBS:-6}
timeout=${FUZZ_TIMEOUT:-10}
build_jobs=${FUZZ_BUILD_JOBS:-4}
only=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=${2:?--build needs a directory}; shift 2 ;;
    --table) table_file=${2:?--table needs a file}; shift 2 ;;
    -h|--help) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "robustness.sh: unknown option $1" >&2; exit 2 ;;
    *) only+=("${1%_fuzz}"); shift ;;
  esac
done
for n in "$runs" "$seconds" "$jobs" "$timeout" "$build_jobs"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "robustness.sh: $n is not a positive number" >&2; exit 2; }
done
case $table_file in ''|/*) ;; *) table_file=$root/$table_file ;; esac

if ! command -v clang++ >/dev/null 2>&1; then
  echo "robustness.sh: clang is needed (SROM_EXTRA_PACKAGES=\"clang libclang-rt-14-dev\" scripts/setup.sh)" >&2
  exit 2
fi

echo "== building the fuzz targets into $build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSROM_FUZZ=ON -DSROM_TESTS=OFF -DSROM_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
mkdir -p "$build"
if ! cmake --build "$build" -j"$build_jobs" >"$build/robustness-build.log" 2>&1; then
  tail -n 30 "$build/robustness-build.log" >&2
  echo "robustness.sh: the build failed; see $build/robustness-build.log" >&2
  exit 2
fi

work=$root/$build/robustness
case $build in /*) work=$build/robustness ;; esac
mkdir -p "$work"

# --- Seeds from the checkout -------------------------------------------------
# The image text files of the checkout (board SROMs, templates, tuples).
image_files() {
  find examples tests -type f \( -name '*.srom' -o -path '*/templates/*.txt' -o -path '*/tuples/*' \) \
    -not -path '*/build*' | sort
}
machine_files() {
  find examples tests -type f -name '*.json' -not -path '*/build*' | sort
}

# Writes the seeds of target $1 from the checkout's files into directory $2.
seed_from_checkout() {
  local name=$1 dir=$2 file base
  case $name in
    image_text)
      while read -r file; do cp "$file" "$dir/checkout-$(echo "$file" | tr / _)"; done < <(image_files)
      ;;
    machine_file)
      # Each machine file as it is, and with the image files it names
      # attached (the target's input format: machine text, then NUL, name,
      # NUL, text for each image).
      while read -r file; do
        base=checkout-$(echo "$file" | tr / _)
        cp "$file" "$dir/$base"
        python3 - "$file" "$dir/$base-with-images" <<'EOF' || true
import json, os, sys
path, out = sys.argv[1], sys.argv[2]
text = open(path, 'rb').read()
parts = [text]
try:
    sroms = json.loads(text).get('sroms', {})
except ValueError:
    sroms = {}
for srom in sroms.values():
    image = srom.get('image') if isinstance(srom, dict) else None
    if not isinstance(image, str) or '/' in image:
        continue
    name = os.path.join(os.path.dirname(path), image)
    if os.path.isfile(name):
        parts += [image.encode(), open(name, 'rb').read()]
if len(parts) > 1:
    open(out, 'wb').write(b'\0'.join(parts))
EOF
      done < <(machine_files)
      ;;
    rom_form|leaf_codec)
      # The images as bytes, behind the target's choice bytes: every
      # controller model, at the size of the image; the leaf codec on each
      # controller's leaf as the controller table points to it. The file
      # names go as arguments: the program itself is Python's standard input.
      local files=()
      mapfile -t files < <(image_files)
      python3 - "$name" "$dir" "${files[@]}" <<'EOF' || true
import os, sys
name, out = sys.argv[1], sys.argv[2]
for path in sys.argv[3:]:
    data = []
    for token in open(path, 'rb').read().split():
        try:
            value = int(token, 16)
        except ValueError:
            continue
        if 0 <= value <= 255:
            data.append(value)
    if len(data) not in (128, 512):
        continue
    big = len(data) == 512
    image = bytes(data)
    base = os.path.join(out, 'checkout-' + path.replace('/', '_'))
    for model in range(8):
        if name == 'rom_form':
            open(f'{base}-{model}', 'wb').write(bytes([(model << 1) | big]) + image)
            continue
        count = min(max(image[19], 1), 8)
        for c in range(count):
            entry = 26 + 3 * c
            offset = image[entry + 1] | (image[entry + 2] << 8)
            layout = (2 if big else 0) | (1 if b'magic' in path.encode() else 0)
            head = bytes([model, offset & 255, offset >> 8, layout])
            open(f'{base}-{model}-{c}', 'wb').write(head + image)
EOF
      ;;
  esac
}

max_len_of() {
  case $1 in
    key_decoder) echo 513 ;;
    machine_file) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# --- One target --------------------------------------------------------------
# Runs target $1 and leaves its figures in $work/$1/result (one line:
# executed seconds exec/s corpus cov crashes).
run_target() {
  local name=$1 binary=$root/$build/fuzz/${1}_fuzz
  local dir=$work/$name
  rm -rf "$dir/artifacts" "$dir/result"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name"/. "$dir/corpus"/
  seed_from_checkout "$name" "$dir/corpus"

  local start end status=0
  start=$(date +%s)
  "$binary" -runs="$runs" -max_total_time="$seconds" -max_len="$(max_len_of "$name")" \
    -timeout="$timeout" -rss_limit_mb=4096 -print_final_stats=1 -print_pcs=0 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1 || status=$?
  end=$(date +%s)

  # Every crash, leak, timeout or out-of-memory input, kept as a regression
  # case under a name that says what it did.
  local crashes=0 artifact kind hash
  mkdir -p "fuzz/corpus/$name"
  for artifact in "$dir/artifacts"/*; do
    [ -f "$artifact" ] || continue
    kind=$(basename "$artifact" | cut -d- -f1)
    case $kind in crash|leak|timeout|oom) ;; *) continue ;; esac  # slow-unit-*: only slow
    hash=$(sha1sum "$artifact" | cut -c1-16)
    if [ "$kind" = crash ]; then
      cp "$artifact" "fuzz/corpus/$name/crash-$hash"
    else
      cp "$artifact" "fuzz/corpus/$name/crash-$kind-$hash"
    fi
    crashes=$((crashes + 1))
  done
  # A target that stopped with an error without leaving an input (it could
  # not start) counts as a crash too.
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi

  local executed rate cov corpus
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
  # A run that crashed prints no final statistics: its last status line.
  [ -n "$executed" ] || executed=$(grep -aoE '^#[0-9]+' "$dir/log" | tail -n 1 | tr -d '#')
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -n 1)
  cov=$(grep -aoE '^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+cov: [0-9]+' "$dir/log" | tail -n 1 | sed 's/.*cov: //')
  corpus=$(find "$dir/corpus" -type f | wc -l)
  # libFuzzer's own rate is in whole seconds of its run; a run shorter than
  # one second shows 0 there.
  if [[ ${executed:-} =~ ^[0-9]+$ ]] && [ "$end" -gt "$start" ]; then
    rate=$((executed / (end - start)))
  fi
  echo "${executed:-?} $((end - start)) ${rate:-?} $corpus ${cov:-?} $crashes" >"$dir/result"
}

# --- All targets, FUZZ_JOBS at once -----------------------------------------
targets=()
for binary in "$build"/fuzz/*_fuzz; do
  [ -x "$binary" ] || continue
  name=$(basename "$binary")
  name=${name%_fuzz}
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "robustness.sh: no fuzz target to run in $build/fuzz" >&2
  exit 2
fi

echo "== running ${targets[*]}: $runs inputs or $seconds s each, $jobs at once"
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "   $name started $(date +%T), log in $work/$name/log"
  run_target "$name" &
  running=$((running + 1))
done
wait || true

# --- The summary -------------------------------------------------------------
summary=$work/summary.txt
{
  printf '%-14s %12s %8s %8s %8s %7s %8s\n' target inputs seconds exec/s corpus cov crashes
  for name in "${targets[@]}"; do
    read -r executed took rate corpus cov crashes <"$work/$name/result" || {
      executed=? took=? rate=? corpus=? cov=? crashes=1; }
    printf '%-14s %12s %8s %8s %8s %7s %8s\n' "$name" "$executed" "$took" "$rate" "$corpus" "$cov" "$crashes"
  done
} >"$summary"
echo "== summary ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, FUZZ_JOBS=$jobs)"
cat "$summary"
if [ -n "$table_file" ]; then
  mkdir -p "$(dirname "$table_file")"
  cp "$summary" "$table_file"
fi

crashed=0
for name in "${targets[@]}"; do
  read -r _ _ _ _ _ crashes <"$work/$name/result" 2>/dev/null || crashes=1
  if [ "$crashes" != 0 ]; then
    crashed=1
    echo "!! $name: see $work/$name/log; the inputs are in fuzz/corpus/$name/crash-*"
  fi
done

if [ -x scripts/memcheck_editor.sh ] || [ -f scripts/memcheck_editor.sh ]; then
  echo "== the editor's memory check"
  bash scripts/memcheck_editor.sh || crashed=1
fi
exit "$crashed"
