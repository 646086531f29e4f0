#!/usr/bin/env bash
# Sets up what the programs need on a fresh Debian 12 machine (no test or
# packaging tools), builds them without the tests and benchmarks, and runs a
# production job with burnline on a copy of the bundled simulated lab
# (examples/lab): the SROM map, every board programmed from its template with
# the next addresses from addr.log, a dump, the map, log.txt and addr.log
# afterwards, and one SROM decoded by srominfo. The copy lives in demo/ and
# is made anew each time, because a simulated SROM is saved back to its file
# on every write.
set -euo pipefail
cd "$(dirname "$0")/.."
SROM_SETUP=programs scripts/setup.sh build -DSROM_TESTS=OFF -DSROM_BENCH=OFF
burnline=$PWD/build/burnline/burnline

rm -rf demo
cp -r examples/lab demo
cd demo
repo=$(cd .. && pwd)
export SROM_MACHINE=$PWD/machine.json

step() { printf '\n== %s\n' "$*"; }
run() { printf '$ burnline %s\n' "$*"; "$burnline" "$@"; }

step "The machine's SROMs before the run"
run /map

# The blank CardBus card is SROM #1 while it is blank. It gets the 1K Magic
# Packet template rearranged into its 4K part, its own address as the wake-up
# address, and its CardBus tuples. Blank SROMs are programmed without a
# question.
step "Program the blank QS6950 CardBus card"
run srom=1 template=templates/qs6950-magic.txt /magic_format /magic_ieee=self \
  /ethernet_tuples=tuples/ethernet.txt

# Now every SROM holds a valid image and the numbering follows the order in
# which the controllers were found: #1 QS6700, #2 QS6601, #3 QS6900, #4 QS6950.
# The operator's answers come from standard input here.
step "Reprogram the QS6700 (overwrite: y, keep its address: n)"
echo yn | run srom=1 template=templates/qs6700.txt

step "Replace the legacy address ROM of the QS6601 (overwrite: y)"
echo y | run srom=2 template=templates/qs6601.txt

step "Reprogram the two-port QS6900: one SROM, two controllers, two addresses"
echo yn | run srom=3 template=templates/qs6900.txt

step "Dump the QS6900's SROM"
run /dump=3 dumpfile=qs6900-dump.txt
head -n 32 qs6900-dump.txt | paste -sd' '

step "The map afterwards"
run /map

step "log.txt"
cat log.txt

step "addr.log (the next free address)"
cat addr.log

# What the editor's decoding makes of a board: srominfo reads the two-port
# QS6900's SROM (#3 in the editor's list too) as the editor would, field by
# field, without writing to it.
step "What the QS6900's SROM holds, decoded as the editor decodes it"
printf '$ srominfo srom=3\n'
"$repo/build/srominfo/srominfo" srom=3 | sed -n '1,40p'

# A board against the template it was programmed from: the same fields and
# bytes but for its own address and the checksum that follows from it. The
# QS6700 is chosen by its PCI location, which stays the same whatever the
# SROM numbers are.
step "The QS6700 against its template, but for its address"
printf '$ srominfo --diff --ignore-address templates/qs6700.txt pci=00:06.0\n'
"$repo/build/srominfo/srominfo" --diff --ignore-address templates/qs6700.txt pci=00:06.0 |
  sed -n '1,8p;$p'
