#!/usr/bin/env bash
# Sources the bash completions and checks what they offer for a table of
# command lines: burnline's keywords as it spells them (each once, the Magic
# Packet values only after /magic_format), SROM numbers from the map of the
# machine in SROM_MACHINE, file names; srominfo's options, SROM numbers, file
# names and the folder of --snapshot; for tessera only --help and --version,
# as its first argument.
#   completion.sh SOURCE_DIR BURNLINE SROMINFO WORK
set -uo pipefail
source_dir=$1
burnline=$2
srominfo=$3
work=$4

rm -rf "$work"
mkdir -p "$work"
cp -r "$source_dir/examples/lab" "$work/lab"
# A second machine with one board, to see that the numbers follow SROM_MACHINE.
mkdir -p "$work/one"
cp "$source_dir/examples/lab/qs6700.srom" "$work/one/"
cat >"$work/one/machine.json" <<'JSON'
{ "controllers": [ { "bus": 0, "device": 6, "function": 0, "device_id": "0009",
                     "revision": "12", "io_base": "e000", "srom": "qs6700" } ],
  "sroms": { "qs6700": { "part": "93LC46B", "image": "qs6700.srom" } } }
JSON

for file in burnline srominfo tessera; do
  # shellcheck source=/dev/null
  source "$source_dir/completions/$file" || { echo "FAIL: $file does not load"; exit 1; }
done

failures=0
# complete MACHINE PROGRAM LINE: the replies for LINE with the cursor at its
# end, sorted, on one line.
complete_line() {
  local machine=$1 program=$2 line=$3 function
  COMP_LINE=$line
  COMP_POINT=${#line}
  # Words as bash splits them, "=" included as a word break.
  local split=${line//=/ = }
  read -r -a COMP_WORDS <<<"$split"
  [[ $line == *" " || $line == *= ]] && COMP_WORDS+=("")
  COMP_WORDS[0]=$program
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  function=$(complete -p "$(basename "${line%% *}")" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
  (cd "$work/lab" && SROM_MACHINE=$machine "$function" && printf '%s\n' "${COMPREPLY[@]}") |
    sed '/^$/d' | sort | paste -sd' '
}

lab=$work/lab/machine.json
one=$work/one/machine.json
# machine | program | command line | expected replies
while IFS='|' read -r machine program line expected; do
  [ -z "$line" ] && continue
  case $machine in lab) machine=$lab ;; one) machine=$one ;; esac
  case $program in burnline) program=$burnline ;; srominfo) program=$srominfo ;; esac
  got=$(complete_line "$machine" "$program" "$line")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$line': expected [$expected], got [$got]"
    failures=$((failures + 1))
  else
    echo "ok: '$line' -> [$got]"
  fi
done <<'TABLE'
lab|burnline|burnline /ma|/magic_format /map
lab|burnline|burnline /MA|/magic_format /map
lab|burnline|burnline /n|/nolog
lab|burnline|burnline /nolog /n|
lab|burnline|burnline n|nocrc
lab|burnline|burnline /magic_i|
lab|burnline|burnline /magic_format /magic_|/magic_cmd= /magic_ieee=
lab|burnline|burnline /magic_format /magic_ieee=s|self
lab|burnline|burnline /dump=1 /du|
lab|burnline|burnline /dump=1 d|dumpfile=
lab|burnline|burnline srom=|1 2 3 4
lab|burnline|burnline SROM=|1 2 3 4
lab|burnline|burnline /dump=|1 2 3 4
one|burnline|burnline srom=|1
lab|burnline|burnline template=templates/qs67|templates/qs6700.top templates/qs6700.txt
lab|burnline|burnline /magic_format /ethernet_tuples=tuples/|tuples/ethernet.txt
lab|burnline|burnline /dump=2 dumpfile=qs66|qs6601.srom
lab|srominfo|srominfo --|--help --json --rebuild --snapshot --version
lab|srominfo|srominfo --json --|--rebuild
lab|srominfo|srominfo --s|--snapshot
lab|srominfo|srominfo --snapshot t|templates tuples
lab|srominfo|srominfo --snapshot templates/ |
lab|srominfo|srominfo --v|--version
lab|srominfo|srominfo srom=|1 2 3 4
one|srominfo|srominfo srom=|1
lab|srominfo|srominfo templates/qs6601.|templates/qs6601.top templates/qs6601.txt
lab|srominfo|srominfo --rebuild addr.m|addr.max
lab|tessera|tessera |
lab|tessera|tessera -|--help --version
lab|tessera|tessera --v|--version
lab|tessera|tessera --help |
TABLE

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
