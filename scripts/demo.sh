#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and runs burnline
# on a copy of the bundled simulated lab machine (examples/lab): the SROM map,
# then a dump of SROM #1. The copy lives in demo/ and is made anew each time,
# because a simulated SROM is saved back to its file on every write.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
burnline=$PWD/build/burnline/burnline

rm -rf demo
cp -r examples/lab demo
cd demo
export SROM_MACHINE=$PWD/machine.json

echo "== burnline /map"
"$burnline" /map
echo
echo "== burnline /dump=1 dumpfile=srom1.txt"
"$burnline" /dump=1 dumpfile=srom1.txt
echo
echo "== srom1.txt (first 32 of its lines)"
head -n 32 srom1.txt
