#!/usr/bin/env bash
# Loads the bash completions with bash-completion, as an installed system
# does, and checks what they offer for a table of command lines: burnline's
# keywords as it spells them (each once, the Magic Packet values only after
# /magic_format, an SROM chosen by number or by pci=, not both), the PCI
# locations of pci= from the machine in SROM_MACHINE or from sysfs, file
# names; srominfo's options, its keywords, locations, file names and the
# folder of --snapshot; for tessera only --help and --version, as its first
# argument; srompool's commands, their options, the decision of settle and
# the folder of import. No SROM number is offered, and completing touches no board: the
# SROM images stay byte for byte as they were, the simulated machine's trace
# shows no access to a CSR9, burnline is never run and srominfo only to list
# the locations.
#   completion.sh SOURCE_DIR BURNLINE SROMINFO WORK
set -uo pipefail
source_dir=$1
burnline=$(realpath "$2")
srominfo=$(realpath "$3")
work=$4

loader=""
for candidate in /usr/share/bash-completion/bash_completion /etc/bash_completion; do
  [ -r "$candidate" ] && loader=$candidate && break
done
if [ -z "$loader" ]; then
  echo "SKIP: bash-completion is not installed (apt-get install bash-completion)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/bin"
cp -r "$source_dir/examples/lab" "$work/lab"
# A second machine with one board, to see that the locations follow
# SROM_MACHINE.
mkdir -p "$work/one"
cp "$source_dir/examples/lab/qs6700.srom" "$work/one/"
cat >"$work/one/machine.json" <<'JSON'
{ "controllers": [ { "bus": 0, "device": 6, "function": 0, "device_id": "0009",
                     "revision": "12", "io_base": "e000", "srom": "qs6700" } ],
  "sroms": { "qs6700": { "part": "93LC46B", "image": "qs6700.srom" } } }
JSON
# The real machine's sysfs, as far as completion reads it: three controllers
# of the family, a function of another vendor, another device of the vendor,
# and a controller in domain 1 (which no handle can name).
sys=$work/sys
add_function() {
  mkdir -p "$sys/$1"
  echo "$2" >"$sys/$1/vendor"
  echo "$3" >"$sys/$1/device"
}
add_function 0000:00:06.0 0x1011 0x0009
add_function 0000:00:0b.0 0x1011 0x0014
add_function 0000:01:04.0 0x1011 0x0019
add_function 0000:00:1f.3 0x8086 0x7a50
add_function 0000:03:00.0 0x1011 0x0046
add_function 0001:00:02.0 0x1011 0x0019

# The programs as completion would find them, each logging how it was run.
for program in burnline srominfo; do
  real=$burnline
  [ "$program" = srominfo ] && real=$srominfo
  cat >"$work/bin/$program" <<SHIM
#!/usr/bin/env bash
printf '%s\n' "$program \$*" >>"$work/runs.txt"
exec "$real" "\$@"
SHIM
  chmod +x "$work/bin/$program"
done
: >"$work/runs.txt"
export PATH=$work/bin:$PATH
export SROM_MACHINE_TRACE=$work/trace.jsonl

# shellcheck source=/dev/null
source "$loader" || { echo "FAIL: bash-completion does not load"; exit 1; }
for file in srominfo burnline tessera srompool; do
  # shellcheck source=/dev/null
  source "$source_dir/completions/$file" || { echo "FAIL: $file does not load"; exit 1; }
done
# shellcheck disable=SC2034 # read by the completion scripts
_quillon_srom_pci_devices=$sys

# Outside a completion bash refuses compopt: record the options instead.
options_set=""
compopt() {
  local option
  while (($#)); do
    [ "$1" = -o ] && shift && options_set+=" ($1)"
    shift
  done
}

failures=0
# complete MACHINE PROGRAM LINE: the replies for LINE with the cursor at its
# end, sorted, on one line, then the options the completion set.
complete_line() {
  local machine=$1 program=$2 line=$3 function
  function=$(complete -p "${line%% *}" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
  # The command as it was typed: the path of the program.
  line=$program${line#"${line%% *}"}
  COMP_LINE=$line
  COMP_POINT=${#line}
  # Words as bash splits them: "=" and ":" break words and are words of
  # their own; a line that ends in a blank has an empty word at its end.
  local split=${line//=/ = }
  split=${split//:/ : }
  read -r -a COMP_WORDS <<<"$split"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  options_set=""
  (
    cd "$work/lab" || exit 1
    if [ "$machine" = sysfs ]; then unset SROM_MACHINE; else export SROM_MACHINE=$machine; fi
    "$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd' ' | tr -d '\n'
    printf '%s\n' "$options_set"
  ) | sed 's/^ //'
}

lab=$work/lab/machine.json
one=$work/one/machine.json
# machine | program | command line | expected replies and options
while IFS='|' read -r machine program line expected; do
  [ -z "$line" ] && continue
  case $machine in lab) machine=$lab ;; one) machine=$one ;; esac
  case $program in burnline) program=$work/bin/burnline ;; srominfo) program=srominfo ;; esac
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
lab|burnline|burnline /magic_format /magic_|/magic_cmd= /magic_ieee= (nospace)
lab|burnline|burnline /magic_format /magic_ieee=s|self
lab|burnline|burnline /dump=1 /du|
lab|burnline|burnline /dump=1 d|dumpfile= (nospace)
lab|burnline|burnline s|srom= (nospace)
lab|burnline|burnline p|pci= (nospace)
lab|burnline|burnline srom=|
lab|burnline|burnline SROM=|
lab|burnline|burnline /dump=|
lab|burnline|burnline pci=|00:06.0 00:0b.0 01:04.0 01:05.0 02:00.0
lab|burnline|burnline PCI=01|01:04.0 01:05.0
lab|burnline|burnline pci=01:|04.0 05.0
lab|burnline|burnline pci=01:0|04.0 05.0
lab|burnline|burnline /dump pci=02|02:00.0
lab|burnline|burnline pci=07|
one|burnline|burnline pci=|00:06.0
sysfs|burnline|burnline pci=|00:06.0 00:0b.0 01:04.0
lab|burnline|burnline srom=2 p|
lab|burnline|burnline /dump=2 p|
lab|burnline|burnline pci=00:06.0 s|
lab|burnline|burnline pci=00:06.0 /d|/dump
lab|burnline|burnline pci=00:06.0 p|
lab|burnline|burnline template=templates/qs67|templates/qs6700.top templates/qs6700.txt (filenames)
lab|burnline|burnline /magic_format /ethernet_tuples=tuples/|tuples/ethernet.txt (filenames)
lab|burnline|burnline /dump=2 dumpfile=qs66|qs6601.srom (filenames)
lab|srominfo|srominfo --|--diff --help --json --list-pci --rebuild --snapshot --version
lab|srominfo|srominfo --d|--diff
lab|srominfo|srominfo --diff --|--ignore-address --json
lab|srominfo|srominfo --diff qs6700.srom p|pci= (nospace)
lab|srominfo|srominfo --diff srom=1 pci=01:0|04.0 05.0
lab|srominfo|srominfo --diff srom=1 pci=00:06.0 |
lab|srominfo|srominfo --json --|--rebuild
lab|srominfo|srominfo --s|--snapshot
lab|srominfo|srominfo --l|--list-pci
lab|srominfo|srominfo --list-pci |
lab|srominfo|srominfo --list-pci --|
lab|srominfo|srominfo --snapshot t|templates tuples (filenames)
lab|srominfo|srominfo --snapshot templates/ |
lab|srominfo|srominfo --v|--version
lab|srominfo|srominfo s|srom= (nospace)
lab|srominfo|srominfo sr|srom= (nospace)
lab|srominfo|srominfo p|pci= (nospace)
lab|srominfo|srominfo |README.md addr.log addr.max machine.json pci= qs6601.srom qs6700.srom qs6900.srom srom= templates tuples (filenames)
lab|srominfo|srominfo srom=|
lab|srominfo|srominfo srom=1 |
lab|srominfo|srominfo pci=|00:06.0 00:0b.0 01:04.0 01:05.0 02:00.0
lab|srominfo|srominfo --json pci=02:|00.0
lab|srominfo|srominfo --rebuild out.txt pci=00:0|06.0 0b.0
one|srominfo|srominfo pci=|00:06.0
sysfs|srominfo|srominfo pci=0|00:06.0 00:0b.0 01:04.0
lab|srominfo|srominfo qs6700.srom s|
lab|srominfo|srominfo qs6700.srom p|
lab|srominfo|srominfo templates/qs6601.|templates/qs6601.top templates/qs6601.txt (filenames)
lab|srominfo|srominfo --rebuild addr.m|addr.max (filenames)
lab|tessera|tessera |
lab|tessera|tessera -|--help --version
lab|tessera|tessera --v|--version
lab|tessera|tessera --help |
lab|srompool|srompool |create import init list settle status
lab|srompool|srompool -|--db --help --version
lab|srompool|srompool st|status
lab|srompool|srompool --db x s|settle status
lab|srompool|srompool create line1 --|--db --first --max --token-order
lab|srompool|srompool create line1 --first |
lab|srompool|srompool list line1 --|--csv --db --json --since --station
lab|srompool|srompool settle line1 02-00-5e-10-00-00 |free used
lab|srompool|srompool import line1 t|templates tuples (filenames)
TABLE

# Nothing was written to any SROM: the images are the bundled ones and the
# blank part still has no image file.
for image in "$source_dir"/examples/lab/*.srom; do
  if ! cmp -s "$image" "$work/lab/${image##*/}"; then
    echo "FAIL: completing changed ${image##*/}"
    failures=$((failures + 1))
  fi
done
if [ -e "$work/lab/qs6950.srom" ]; then
  echo "FAIL: completing created qs6950.srom (an SROM was written)"
  failures=$((failures + 1))
fi
# Every machine that was loaded saw no CSR9 access, so no SROM was clocked.
if [ ! -s "$work/trace.jsonl" ]; then
  echo "FAIL: no simulated machine was loaded; the trace is empty"
  failures=$((failures + 1))
elif grep -v '"csr9_reads":0,"csr9_writes":0,' "$work/trace.jsonl"; then
  echo "FAIL: a completion accessed a CSR9"
  failures=$((failures + 1))
fi
# burnline never ran, srominfo only to list the locations.
if grep -v '^srominfo --list-pci$' "$work/runs.txt"; then
  echo "FAIL: completion ran more than srominfo --list-pci"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
