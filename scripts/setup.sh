#!/usr/bin/env bash
# Installs the Debian packages that one use of the checkout needs (only those
# that are missing, without upgrading anything that is installed), then
# configures and builds into build/ (or the directory given as $1, with extra
# CMake arguments after it).
#   [SROM_SETUP=programs|tests|package] scripts/setup.sh [BUILD_DIR [CMAKE_ARGS...]]
# programs: what building and running the three programs needs (the demo);
# tests: that, and what the tests and benchmarks need (the default);
# package: that, and what building and checking the Debian package needs.
# SROM_EXTRA_PACKAGES names more packages (clang for the clang build and the
# fuzz targets, clang-format for the format check, valgrind).
# apt's whole output goes to BUILD_DIR/setup-apt.log; each step prints one line.
set -euo pipefail
cd "$(dirname "$0")/.."

programs=(g++ cmake make pkg-config nlohmann-json3-dev libpci-dev libncurses-dev)
case ${SROM_SETUP:-tests} in
  programs) packages=("${programs[@]}") ;;
  # GoogleTest and Benchmark; tmux for the terminal tests; dpkg-dev, man-db
  # and lintian for the tests of the package as it is built and installed.
  # bash-completion for the tests of the completion scripts.
  tests) packages=("${programs[@]}" libgtest-dev libgmock-dev libbenchmark-dev tmux dpkg-dev man-db
                   lintian bash-completion) ;;
  # dpkg-shlibdeps (dpkg-dev) works out the package's dependencies; lintian
  # checks it.
  package) packages=("${programs[@]}" dpkg-dev lintian) ;;
  *)
    echo "setup.sh: SROM_SETUP is programs, tests or package, not '$SROM_SETUP'" >&2
    exit 2
    ;;
esac
if [ -n "${SROM_EXTRA_PACKAGES:-}" ]; then
  read -r -a extra <<<"$SROM_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi

build_dir=${1:-build}
shift || true
mkdir -p "$build_dir"
log=$build_dir/setup-apt.log

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo)
  else
    echo "These Debian packages are needed and missing: ${missing[*]}" >&2
    echo "Install them as root: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  # step TEXT COMMAND...: one line, the command's output into the log.
  step() {
    local text=$1
    shift
    echo "$text (log: $log)"
    printf '\n$ %s\n' "$*" >>"$log"
    if ! "$@" >>"$log" 2>&1; then
      echo "setup.sh: this step failed; the end of $log:" >&2
      tail -n 20 "$log" >&2
      exit 1
    fi
  }
  : >"$log"
  apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -o Dpkg::Use-Pty=0)
  step "Updating the package lists" "${apt[@]}" update
  # What apt would do, first. A new package may ask for the exact version
  # of an installed library (a -dev package does), and apt would upgrade the
  # library to the newer version it offers (from the security archive, say).
  # Where the repositories still hold the new packages at the installed
  # library's version, they are taken at that version, and nothing that is
  # installed changes; an upgrade that cannot be avoided is named.
  simulate() { LC_ALL=C apt-get -s --no-install-recommends install "$@" 2>>"$log"; }
  plan=$(simulate "${missing[@]}") || {
    printf '%s\n' "$plan" >>"$log"
    echo "setup.sh: apt cannot install ${missing[*]}; see $log" >&2
    exit 1
  }
  printf '%s\n' "$plan" >>"$log"
  requests=("${missing[@]}")
  pins=()
  # "Inst NAME [INSTALLED] (NEW ...)" is an upgrade, "Inst NAME (NEW ...)" a
  # new package.
  while read -r _ old new; do
    while read -r other; do
      [[ " ${pins[*]} " == *" $other=$old "* ]] && continue
      if apt-cache madison "$other" 2>>"$log" | awk -F' [|] ' '{ print $2 }' | grep -qxF "$old"; then
        pins+=("$other=$old")
      fi
    done < <(awk -v version="($new" '$1 == "Inst" && $3 == version { print $2 }' <<<"$plan")
  done < <(sed -n 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\) .*/\1 \2 \3/p' <<<"$plan")
  if [ ${#pins[@]} -gt 0 ]; then
    pinned=("${missing[@]}")
    for pin in "${pins[@]}"; do
      for i in "${!pinned[@]}"; do [ "${pinned[$i]}" = "${pin%%=*}" ] && unset "pinned[$i]"; done
      pinned+=("$pin")
    done
    printf '\n$ apt-get -s install %s\n' "${pinned[*]}" >>"$log"
    if pinned_plan=$(simulate "${pinned[@]}"); then
      printf '%s\n' "$pinned_plan" >>"$log"
      plan=$pinned_plan
      requests=("${pinned[@]}")
    else
      printf '%s\n' "$pinned_plan" >>"$log"
      pins=()
    fi
  fi
  new=$(grep -c '^Inst [^ ]* (' <<<"$plan" || true)
  upgraded=$(sed -n 's/^Inst \([^ ]*\) \[.*/\1/p' <<<"$plan" | paste -sd' ')
  note="$new new package"
  [ "$new" = 1 ] || note+="s"
  [ ${#pins[@]} -gt 0 ] && note+=", at the versions of the installed libraries: ${pins[*]}"
  [ -n "$upgraded" ] && note+="; newer versions of the installed $upgraded, which they require"
  install_missing() {
    "${apt[@]}" install --no-install-recommends --no-upgrade "${requests[@]}" || return
    # The packages taken at a version are there for the missing ones, as
    # the others apt adds are: removed with them.
    local auto=()
    for pin in "${pins[@]}"; do
      [[ " ${missing[*]} " == *" ${pin%%=*} "* ]] || auto+=("${pin%%=*}")
    done
    [ ${#auto[@]} -eq 0 ] || "${as_root[@]}" apt-mark auto "${auto[@]}"
  }
  step "Installing ${missing[*]} ($note)" install_missing
fi

step_build() {
  local text=$1
  shift
  echo "$text (log: $build_dir/setup-build.log)"
  if ! "$@" >>"$build_dir/setup-build.log" 2>&1; then
    echo "setup.sh: this step failed; the end of $build_dir/setup-build.log:" >&2
    tail -n 30 "$build_dir/setup-build.log" >&2
    exit 1
  fi
}
: >"$build_dir/setup-build.log"
step_build "Configuring $build_dir" cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
step_build "Building in $build_dir" cmake --build "$build_dir" -j"$(nproc)"
