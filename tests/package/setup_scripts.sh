#!/usr/bin/env bash
# Runs scripts/demo.sh, scripts/test.sh and scripts/package.sh on a copy of the
# scripts with apt-get, apt-cache, apt-mark, dpkg-query, cmake, ctest and
# cpack replaced by stand-ins that record what they are asked, and checks:
# which Debian packages each asks for (the demo only what the programs need),
# that apt installs without recommends and upgrades nothing that is installed
# where the repositories allow it, that each step prints one line naming the
# log that gets its whole output, and how each configures its build.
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

# The stand-ins. dpkg-query knows the packages in STUB_DIR/installed.txt.
# apt-get plans every package it is given as new, and with them libc6-dev,
# which the security archive offers at a newer version than the installed
# libc6's and which asks for its libc6's exact version: planned at that
# version, libc6 is upgraded; asked for at the installed libc6's version,
# nothing is. Its update and install print as much as apt does. apt-cache
# knows libc6-dev at both versions, or only at the newer one when the file
# STUB_DIR/no-old is there.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
package=$(eval echo "\${$#}")
grep -qx "$package" "$STUB_DIR/installed.txt" && printf 'install ok installed' && exit 0
exit 1
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_DIR/apt.calls"
simulate=false
for a in "$@"; do [ "$a" = -s ] && simulate=true; done
if $simulate; then
  pinned=false
  for a in "$@"; do
    case $a in
      -* | install) ;;
      libc6-dev=*) pinned=true; echo "Inst libc6-dev (${a#*=} Debian:12.4/stable [amd64])" ;;
      *) echo "Inst $a (1.0 Debian:12.9/stable [amd64])" ;;
    esac
  done
  if ! $pinned; then
    echo "Inst libc6-dev (2.36-9+deb12u9 Debian-Security:12/stable-security [amd64])"
    echo "Inst libc6 [2.36-9+deb12u4] (2.36-9+deb12u9 Debian-Security:12/stable-security [amd64])"
  fi
  exit 0
fi
i=0
while [ $i -lt 300 ]; do echo "Unpacking something $i ..."; i=$((i + 1)); done
STUB
cat >"$work/bin/apt-cache" <<'STUB'
#!/bin/sh
[ "$1 $2" = "madison libc6-dev" ] || exit 0
echo " libc6-dev | 2.36-9+deb12u9 | http://deb.debian.org/debian-security bookworm-security/main amd64 Packages"
[ -e "$STUB_DIR/no-old" ] ||
  echo " libc6-dev | 2.36-9+deb12u4 | http://deb.debian.org/debian bookworm/main amd64 Packages"
STUB
cat >"$work/bin/apt-mark" <<'STUB'
#!/bin/sh
echo "apt-mark $*" >>"$STUB_DIR/apt.calls"
STUB
for tool in cmake ctest cpack; do
  cat >"$work/bin/$tool" <<STUB
#!/bin/sh
echo "$tool \$*" >>"\$STUB_DIR/build.calls"
echo "-- noise from $tool"
STUB
done
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
chmod +x "$work/bin"/*

# run NAME INSTALLED COMMAND...: runs the command in the copy of the
# checkout, on a machine with the packages INSTALLED (a list), in a fresh
# stub state; its output and the calls are in $work/NAME/.
run() {
  local name=$1 installed=$2
  shift 2
  local state=$work/$name
  rm -rf "$state" "$work/tree/build" "$work/tree/build-deb" "$work/tree/demo"
  mkdir -p "$state"
  tr ' ' '\n' <<<"$installed" >"$state/installed.txt"
  [ "$name" = older ] && : >"$state/no-old"
  (cd "$work/tree" && STUB_DIR=$state PATH=$work/bin:$PATH "$@" >"$state/out" 2>"$state/err")
  echo $? >"$state/status"
  : >>"$state/apt.calls"
  : >>"$state/build.calls"
  [ -f "$work/tree/build/setup-apt.log" ] && cp "$work/tree/build/setup-apt.log" "$state/apt.log"
}
# The packages apt was asked to install by name, sorted, on one line.
installed_by() {
  grep -v ' -s ' "$work/$1/apt.calls" | sed -n 's/^apt-get .* install //p' | tr ' ' '\n' |
    grep -v '^-\|=' | sort | paste -sd' '
}

# A machine that has only what a minimal Debian has: everything is missing.
programs="cmake g++ libncurses-dev libpci-dev libpq-dev make nlohmann-json3-dev pkg-config"
run demo "" scripts/demo.sh
[ "$(installed_by demo)" = "$programs" ] || fail "the demo installs: $(installed_by demo)"
run test "" scripts/test.sh
[ "$(installed_by test)" = "bash-completion cmake dpkg-dev g++ libbenchmark-dev libgmock-dev libgtest-dev libncurses-dev libpci-dev libpq-dev lintian make man-db nlohmann-json3-dev pkg-config postgresql tmux" ] ||
  fail "the tests install: $(installed_by test)"
run package "" scripts/package.sh
[ "$(installed_by package)" = "cmake dpkg-dev g++ libncurses-dev libpci-dev libpq-dev lintian make nlohmann-json3-dev pkg-config" ] ||
  fail "the package installs: $(installed_by package)"

for name in demo test package; do
  calls=$work/$name/apt.calls
  grep -q ' upgrade\| dist-upgrade\| full-upgrade' "$calls" && fail "$name: apt upgrades: $(cat "$calls")"
  grep -v ' -s ' "$calls" | grep ' install ' | grep -qv -- '--no-install-recommends' &&
    fail "$name: apt installs recommends: $(cat "$calls")"
  grep -q '^apt-get .*update' "$calls" || fail "$name: no apt-get update"
  grep -q '^apt-get .* install .* libc6-dev=2.36-9+deb12u4$' "$calls" ||
    fail "$name: libc6-dev is not asked for at the installed libc6's version: $(cat "$calls")"
  grep -qx 'apt-mark auto libc6-dev' "$calls" || fail "$name: libc6-dev is not marked as a dependency"
done

# The demo's set-up: one line per step, naming the log that gets the step's
# whole output, and the version that keeps libc6 as it is.
expected="Updating the package lists (log: build/setup-apt.log)
Installing g++ cmake make pkg-config nlohmann-json3-dev libpci-dev libncurses-dev libpq-dev (9 new packages, at the versions of the installed libraries: libc6-dev=2.36-9+deb12u4) (log: build/setup-apt.log)
Configuring build (log: build/setup-build.log)
Building in build (log: build/setup-build.log)"
got=$(head -n 4 "$work/demo/out")
[ "$got" = "$expected" ] || fail "the demo's set-up said:
$got
expected:
$expected"
grep -q 'Unpacking\|noise' "$work/demo/out" && fail "apt's or cmake's output reached the demo's output"
[ "$(grep -c 'Unpacking something' "$work/demo/apt.log")" = 600 ] || fail "the log lacks apt's output"

# Where the repositories no longer hold libc6-dev at the installed libc6's
# version, the upgrade that cannot be avoided is named.
run older "" env SROM_SETUP=programs scripts/setup.sh build
grep -qx 'Installing .* (9 new packages; newer versions of the installed libc6, which they require) (log: build/setup-apt.log)' \
  "$work/older/out" || fail "the unavoidable upgrade: $(cat "$work/older/out")"

# On a machine that has everything, nothing is asked of apt and nothing about
# packages is said.
run ready "$programs" scripts/demo.sh
[ -s "$work/ready/apt.calls" ] && fail "apt was called with everything installed: $(cat "$work/ready/apt.calls")"
grep -q 'package' "$work/ready/out" && fail "the demo spoke of packages: $(cat "$work/ready/out")"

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
run unknown "$programs" env SROM_SETUP=everything scripts/setup.sh build
[ "$(cat "$work/unknown/status")" = 2 ] || fail "SROM_SETUP=everything was not refused"

rm -rf "$work"
if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the set-up scripts install what each use needs"
