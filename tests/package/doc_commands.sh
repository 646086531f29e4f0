#!/usr/bin/env bash
# The commands of the README, the lab's README and the manual pages that copy
# the example lab, run twice as a reader who follows two sections does: the
# second copy is again the lab itself, not a lab inside the first.
#   doc_commands.sh SOURCE_DIR WORK
set -uo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Each example block (``` in Markdown, .nf/.fi in a page) up to its line that
# copies the lab, with the page's escapes undone, the rest of that line
# (from "&& cd" or a comment on) cut off; blocks of their own separated by a
# line "----".
copy_blocks() {
  sed 's/\\-/-/g' "$1" | awk '
    /^```/ { inside = !inside; found = 0; block = ""; next }
    /^\.nf/ { inside = 1; found = 0; block = ""; next }
    /^\.fi/ { inside = 0; next }
    inside && !found {
      if ($0 ~ /cp .*examples\/lab/) {
        line = $0
        sub(/ *&& *cd .*/, "", line)
        sub(/ *#.*/, "", line)
        print block line
        print "----"
        found = 1
        next
      }
      block = block $0 "\n"
    }'
}

checked=0
for path in "$source_dir"/README.md "$source_dir"/examples/lab/README.md "$source_dir"/docs/man/*.[0-9]; do
  page=${path#"$source_dir"/}
  block=""
  while IFS= read -r line; do
    if [ "$line" != "----" ]; then
      block+=$line$'\n'
      continue
    fi
    checked=$((checked + 1))
    # The lab is copied into WORK, from the checkout where the page names the
    # installed one.
    commands=$(sed -e "s|/tmp/lab|$work/lab|g" \
                   -e "s|/usr/share/doc/quillon-srom-tools/examples/lab|$source_dir/examples/lab|g" \
                   <<<"$block")
    block=""
    if grep -q '/tmp/\|/usr/share/doc' <<<"$(sed -e "s|$work|WORK|g" -e "s|$source_dir|SOURCE|g" <<<"$commands")"; then
      fail "$page: a copy command outside the lab: $commands"
      continue
    fi
    rm -rf "$work/lab"
    for time in first second; do
      (cd "$source_dir" && bash -e <<<"$commands") >"$work/out" 2>&1 ||
        fail "$page, run a $time time: $(cat "$work/out")"
    done
    [ -f "$work/lab/machine.json" ] || fail "$page: no lab in its place after two copies: $commands"
    [ -e "$work/lab/lab" ] && fail "$page: the second copy went into the first: $commands"
  done < <(copy_blocks "$source_dir/$page")
done
# The README's two, the lab's README, and burnline(1), srominfo(1), tessera(1).
[ "$checked" -ge 6 ] || fail "only $checked copies of the lab were found in the pages"

rm -rf "$work"
if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "$checked copies of the lab, each twice, give the lab"
