#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and uses what it installed as
# a user would: burnline /map, srominfo and its snapshot on a copy of the
# installed example lab (the same output as the programs of the build tree),
# the version of srominfo and tessera, tessera's refusal without a terminal, every manual page through man with warnings on, and the
# package's control fields; every link of the installed documentation leads
# to an installed page.
#   installed_package.sh WORK SOURCE_DIR BURNLINE SROMINFO
set -uo pipefail
work=$1
source_dir=$2
build_burnline=$3
build_srominfo=$4
package=quillon-srom-tools

for tool in dpkg-deb man gzip cmp; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (apt-get install dpkg man-db gzip diffutils)"
    exit 77
  fi
done
deb=$work/package.deb
if [ ! -f "$deb" ]; then
  echo "SKIP: no package was built (see package_deb)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

root=$work/root
rm -rf "$root" "$work/run"
mkdir -p "$work/run"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
doc=$root/usr/share/doc/$package

# What the package holds.
for file in usr/bin/burnline usr/bin/tessera usr/bin/srominfo usr/bin/srompool \
            usr/share/man/man1/srompool.1.gz usr/share/bash-completion/completions/srompool \
            "usr/share/doc/$package/docs/address-pool.md" \
            usr/share/man/man1/burnline.1.gz usr/share/man/man1/tessera.1.gz \
            usr/share/man/man1/srominfo.1.gz usr/share/man/man5/srom-machine.5.gz \
            usr/share/man/man5/srom-template.5.gz \
            usr/share/bash-completion/completions/burnline \
            usr/share/bash-completion/completions/tessera \
            usr/share/bash-completion/completions/srominfo \
            "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.Debian.gz" \
            "usr/share/lintian/overrides/$package" \
            "usr/share/doc/$package/README.md" "usr/share/doc/$package/docs/burnline.md" \
            "usr/share/doc/$package/docs/srominfo.md" "usr/share/doc/$package/docs/machine-file.md" \
            "usr/share/doc/$package/examples/lab/machine.json" \
            "usr/share/doc/$package/examples/lab/templates/qs6700.txt"; do
  [ -f "$root/$file" ] || fail "the package has no /$file"
done
for program in burnline tessera srominfo srompool; do
  [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
if ! diff -r "$source_dir/examples/lab" "$doc/examples/lab" -x qs6950.srom >"$work/lab.diff"; then
  cat "$work/lab.diff"
  fail "the installed lab differs from examples/lab"
fi
[ -e "$doc/examples/lab/qs6950.srom" ] && fail "the installed lab has an image for the blank QS6950"
if listing=$(dpkg-deb -c "$deb"); then
  awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' <<<"$listing" ||
    fail "entries not owned by root/root"
else
  fail "dpkg-deb -c"
fi

# Every link of the installed documentation leads to a page that is
# installed with it.
while IFS= read -r page; do
  while IFS= read -r target; do
    case $target in http://* | https://* | mailto:* | '#'*) continue ;; esac
    [ -e "$(dirname "$page")/${target%%#*}" ] ||
      fail "${page#"$root"} links to ${target%%#*}, which is not installed"
  done < <(grep -o '\]([^)]*)' "$page" | sed 's/^](//; s/)$//')
done < <(find "$doc" -name '*.md')

# The engineers' mode of the editor is not for the production line: its word
# appears nowhere in the package, not even in the editor's program file.
# The backquotes are the page's own, not a command.
# shellcheck disable=SC2016
word=$(sed -n 's/.*Started with the word `\([a-z]*\)`.*/\1/p' "$source_dir/docs/engineering.md")
if [ -z "$word" ]; then
  fail "docs/engineering.md no longer names the editor's switch; this check needs it"
else
  [ -n "$(find "$root" -name engineering.md)" ] && fail "the engineers' page is installed"
  if grep -rlai -- "$word" "$root" >"$work/word.txt"; then
    cat "$work/word.txt"
    fail "the editor's switch appears in the package"
  fi
  # Compressed pages are searched in their text.
  for page in "$root"/usr/share/man/man*/*.gz "$doc"/*.gz; do
    gzip -dc "$page" | grep -qai -- "$word" && fail "the editor's switch appears in $page"
  done
fi

# The installed programs on copies of the installed lab give what the build
# tree's programs give on the same lab.
run_pair() {  # name, then the arguments
  local name=$1
  shift
  local side
  for side in installed build; do
    local lab=$work/run/$name-$side
    cp -r "$doc/examples/lab" "$lab"
    local program
    case "$side:$1" in
      installed:burnline) program=$root/usr/bin/burnline ;;
      installed:srominfo) program=$root/usr/bin/srominfo ;;
      build:burnline) program=$build_burnline ;;
      build:srominfo) program=$build_srominfo ;;
    esac
    (cd "$lab" && SROM_MACHINE=$lab/machine.json "$program" "${@:2}" </dev/null \
       >"$work/run/$name-$side.out" 2>"$work/run/$name-$side.err"
     echo $? >"$work/run/$name-$side.status")
  done
  local stream
  for stream in out err status; do
    if ! cmp -s "$work/run/$name-installed.$stream" "$work/run/$name-build.$stream"; then
      diff "$work/run/$name-build.$stream" "$work/run/$name-installed.$stream"
      fail "$name: the installed program's $stream differs from the build tree's"
    fi
  done
}

run_pair map burnline /map
grep -qx 'SROM #   Quillon Semiconductor   Dev Number   Bus Number' "$work/run/map-installed.out" ||
  fail "burnline /map printed no map: $(cat "$work/run/map-installed.out")"
[ "$(cat "$work/run/map-installed.status")" = 0 ] || fail "burnline /map exit status"
run_pair dump burnline /dump=2 dumpfile=dump.txt
cmp -s "$work/run/dump-installed/dump.txt" "$work/run/dump-build/dump.txt" ||
  fail "the installed burnline dumped other bytes than the build tree's"
# The two-port QS6900 board: SROM #4 of the map, as srominfo numbers it too.
run_pair info srominfo --json srom=4
[ "$(cat "$work/run/info-installed.status")" = 0 ] || fail "srominfo srom=4 exit status"

# A snapshot of the installed lab: the same report (its folder named alike
# on both sides) and the same files.
run_pair snapshot srominfo --snapshot snap
[ "$(cat "$work/run/snapshot-installed.status")" = 0 ] || fail "srominfo --snapshot exit status"
diff -r "$work/run/snapshot-installed/snap" "$work/run/snapshot-build/snap" >/dev/null ||
  fail "the installed srominfo wrote another snapshot than the build tree's"

# --version, as the package's version; answered without a terminal.
for program in srominfo tessera srompool; do
  version=$("$root/usr/bin/$program" --version </dev/null 2>&1)
  [ "$version" = "$program $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" ] ||
    fail "$program --version said: $version"
done

# The editor needs a terminal; without one it says so and ends with status 1.
message=$("$root/usr/bin/tessera" </dev/null 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] || fail "tessera without a terminal: exit status $status"
[ "$message" = "tessera: standard input and output must be a terminal" ] ||
  fail "tessera without a terminal said: $message"

# Manual pages: gzip -9n (no name, no time stamp), the source text, and no
# warning from man or groff at 80 columns.
for page in "$root"/usr/share/man/man*/*.gz; do
  name=$(basename "$page" .gz)
  gzip -dc "$page" | cmp -s - "$source_dir/docs/man/$name" || fail "$name is not docs/man/$name"
  header=$(od -An -tx1 -N8 "$page" | tr -d ' \n')
  [ "${header:6:10}" = "0000000000" ] || fail "$name.gz carries a name or a time stamp ($header)"
  if ! output=$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err"); then
    fail "man -l $name failed"
  fi
  if [ -s "$work/man.err" ]; then
    cat "$work/man.err"
    fail "man -l $name gave warnings"
  fi
  [ "$(wc -l <<<"$output")" -gt 20 ] || fail "man -l $name shows almost nothing"
  if command -v lexgrog >/dev/null 2>&1; then
    lexgrog "$page" >/dev/null || fail "the NAME section of $name cannot be read by whatis"
  fi
done

# The editor's page names it an editor, as the README and its About box do.
gzip -dc "$root/usr/share/man/man1/tessera.1.gz" | grep -q '^tessera \\- full\\-screen text\\-mode editor ' ||
  fail "tessera(1) does not call tessera an editor"

# The control fields: run-time libraries only, no development packages.
control=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$control")
echo "Depends: $depends"
for library in libpci3 libncursesw6 libpq5 libstdc++6; do
  grep -q "\\b$library\\b" <<<"$depends" || fail "Depends lacks $library"
done
grep -q -- '-dev\b' <<<"$depends" && fail "Depends names a development package"
# The completions need bash-completion, which the package recommends.
grep -q '^ Recommends: bash-completion$' <<<"$control" || fail "control does not recommend bash-completion"
# The description names each program for what it is, as the README does.
grep -q '^ Description: SROM programmer, editor and decoder ' <<<"$control" ||
  fail "the package's summary: $(grep '^ Description' <<<"$control")"
grep -q 'tessera, a full-screen text-mode editor' <<<"$control" ||
  fail "the package's description does not call tessera an editor"
grep -qi 'viewer' <<<"$control" && fail "the package's description calls a program a viewer"
for field in "Package: $package" "Section: electronics" "Priority: optional" "Maintainer: "; do
  grep -q "^ $field" <<<"$control" || fail "control has no '$field'"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the installed package works"
