#!/usr/bin/env bash
# Runs scripts/demo.sh, scripts/test.sh and scripts/package.sh on a copy of the
# scripts with apt-get, dpkg-query, cmake, ctest and cpack replaced by
# stand-ins that record what they are asked, and checks: which Debian packages
# each asks for (the demo only what the programs need), that apt installs
# without recommends and upgrades nothing by itself, that each step prints one
# line naming the log that gets apt's whole output, and how each configures
# its build.
#   setup_scripts.sh SOURCE_DIR WORK
set -uo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tree" "$work/bin"
cp -r "$source_dir/scripts" "$work/tree/"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The stand-ins. dpkg-query knows the packages in installed.txt; apt-get
# plans every package it is given as new, and one installed library as
# upgraded, as a -dev package of a newer point release asks for; it prints
# as much as apt does.
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
package=$(eval echo "\${$#}")
grep -qx "$package" "$STUB_DIR/installed.txt" && printf 'install ok installed' && exit 0
exit 1
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$STUB_DIR/apt.calls"
simulate=false
for a in "$@"; do [ "$a" = -s ] && simulate=true; done
if $simulate; then
  for a in "$@"; do
    case $a in -*|install) ;; *) echo "Inst $a (1.0 Debian:12.9/stable [amd64])" ;; esac
  done
  echo "Inst libc6 [2.36-9+deb12u4] (2.36-9+deb12u9 Debian:12.9/stable [amd64])"
  exit 0
fi
i=0
while [ $i -lt 300 ]; do echo "Unpacking something $i ..."; i=$((i + 1)); done
EOF
for tool in cmake ctest cpack; do
  cat >"$work/bin/$tool" <<EOF
#!/bin/sh
echo "$tool \$*" >>"\$STUB_DIR/build.calls"
echo "-- noise from $tool"
EOF
done
cat >"$work/bin/id" <<'EOF'
#!/bin/sh
echo 0
EOF
chmod +x "$work/bin"/*

# run NAME SCRIPT: runs the script in a fresh stub state; its output and the
# calls are in $work/NAME.*.
run() {
  local name=$1 script=$2
  local state=$work/$name
  rm -rf "$state" "$work/tree/build" "$work/tree/build-deb" "$work/tree/demo"
  mkdir -p "$state"
  cp "$work/installed.txt" "$state/installed.txt"
  (cd "$work/tree" && STUB_DIR=$state PATH=$work/bin:$PATH "scripts/$script" \
     >"$state/out" 2>"$state/err")
  : >>"$state/apt.calls"
  : >>"$state/build.calls"
}
# The packages apt was asked to install, sorted, on one line.
installed_by() {
  grep -v ' -s ' "$work/$1/apt.calls" | sed -n 's/.* install //p' | tr ' ' '\n' | grep -v '^-' |
    sort | paste -sd' '
}

# A machine that has only what a minimal Debian has: everything is missing.
: >"$work/installed.txt"
programs="cmake g++ libncurses-dev libpci-dev make nlohmann-json3-dev pkg-config"
run demo demo.sh
[ "$(installed_by demo)" = "$programs" ] || fail "the demo installs: $(installed_by demo)"
run test test.sh
[ "$(installed_by test)" = "cmake dpkg-dev g++ libbenchmark-dev libgmock-dev libgtest-dev libncurses-dev libpci-dev lintian make man-db nlohmann-json3-dev pkg-config tmux" ] ||
  fail "the tests install: $(installed_by test)"
run package package.sh
[ "$(installed_by package)" = "cmake dpkg-dev g++ libncurses-dev libpci-dev lintian make nlohmann-json3-dev pkg-config" ] ||
  fail "the package installs: $(installed_by package)"

for name in demo test package; do
  calls=$work/$name/apt.calls
  grep -q ' upgrade\| dist-upgrade\| full-upgrade' "$calls" && fail "$name: apt upgrades: $(cat "$calls")"
  grep -v ' -s ' "$calls" | grep ' install ' | grep -qv -- '--no-install-recommends' &&
    fail "$name: apt installs recommends: $(cat "$calls")"
  grep -q '^apt-get .*update' "$calls" || fail "$name: no apt-get update"
done

# The demo's set-up: one line per step, naming the log that gets the
# step's whole output, and the upgrade that apt cannot avoid.
expected="Updating the package lists (log: build/setup-apt.log)
Installing g++ cmake make pkg-config nlohmann-json3-dev libpci-dev libncurses-dev: 7 packages with what they need; newer versions of installed libc6, which they require (log: build/setup-apt.log)
Configuring build (log: build/setup-build.log)
Building in build (log: build/setup-build.log)"
got=$(head -n 4 "$work/demo/out")
[ "$got" = "$expected" ] || fail "the demo's set-up said:
$got
expected:
$expected"
grep -q 'Unpacking\|noise' "$work/demo/out" && fail "apt's or cmake's output reached the demo's output"

# On a machine that has everything, nothing is asked of apt and nothing about
# packages is said.
tr ' ' '\n' <<<"$programs" >"$work/installed.txt"
run ready demo.sh
[ -s "$work/ready/apt.calls" ] && fail "apt was called with everything installed: $(cat "$work/ready/apt.calls")"
grep -q 'package' "$work/ready/out" && fail "the demo spoke of packages: $(cat "$work/ready/out")"

# The log keeps apt's whole output.
: >"$work/installed.txt"
rm -rf "$work/tree/build"
(cd "$work/tree" && STUB_DIR=$work/demo PATH=$work/bin:$PATH SROM_SETUP=programs \
   scripts/setup.sh build >/dev/null 2>&1)
[ "$(grep -c 'Unpacking something' "$work/tree/build/setup-apt.log")" = 600 ] ||
  fail "the log lacks apt's output"

# How each configures: the demo without tests and benchmarks, the tests with
# them (also in a folder the demo configured), the package without either.
grep -q '^cmake -S \. -B build .*-DSROM_TESTS=OFF -DSROM_BENCH=OFF' "$work/demo/build.calls" ||
  fail "the demo's configuration: $(cat "$work/demo/build.calls")"
grep -q '^cmake -S \. -B build .*-DSROM_TESTS=ON -DSROM_BENCH=ON' "$work/test/build.calls" ||
  fail "the tests' configuration: $(cat "$work/test/build.calls")"
grep -q '^ctest --test-dir build ' "$work/test/build.calls" || fail "test.sh ran no ctest"
grep -q '^cmake -S \. -B build-deb .*-DSROM_TESTS=OFF -DSROM_BENCH=OFF' "$work/package/build.calls" ||
  fail "the package's configuration: $(cat "$work/package/build.calls")"

# A set that does not exist is refused.
(cd "$work/tree" && SROM_SETUP=everything PATH=$work/bin:$PATH scripts/setup.sh build \
   >/dev/null 2>"$work/unknown.err")
[ $? = 2 ] || fail "SROM_SETUP=everything was not refused"

rm -rf "$work"
if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the set-up scripts install what each use needs"
