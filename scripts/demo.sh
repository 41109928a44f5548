#!/usr/bin/env bash
# Builds everything and runs the main job: a demo transfer with a terminal.
#
# With ZUMO_COM1 naming a real port, the sample file goes to the terminal
# there. Otherwise norvisim plays the terminal on a pseudo-terminal: the
# sample is sent to it, then received back with its field definition file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}

# A ZUMO_COM1 that names no serial device is a mistake to report, not a
# reason to fall back to the simulated terminal.
if [[ -n ${ZUMO_COM1:-} && ! -c ${ZUMO_COM1} ]]; then
  echo "demo.sh: ZUMO_COM1=$ZUMO_COM1 is not a serial device (it does not exist or is not a character device);" >&2
  echo "demo.sh: plug the terminal in and name its device, or unset ZUMO_COM1 for the simulated terminal" >&2
  exit 2
fi

# Each phase says what it does. On a terminal the build shows the compiler's
# progress; otherwise its output goes to a log and a short summary is printed
# (the log's tail when it fails).
phase() { echo "== $*"; }
quietly() { # log-file command...: runs the command, its output into the log
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "failed; the whole output is in $log" >&2
    exit 1
  fi
}
phase "Checking the Debian packages the build needs"
"$top/scripts/install-deps.sh"
mkdir -p "$build"
phase "Configuring the build in $build"
quietly "$build/demo-configure.log" cmake -S "$top" -B "$build" -G Ninja
phase "Building (a first build takes a few minutes)"
started=$SECONDS
if [[ -t 1 ]]; then
  cmake --build "$build" -j"$(nproc)"
else
  quietly "$build/demo-build.log" cmake --build "$build" -j"$(nproc)"
  steps=$(grep -c '^\[[0-9]*/[0-9]*\]' "$build/demo-build.log" || true)
  if [[ $steps -eq 0 ]]; then
    echo "   already up to date"
  else
    echo "   $steps build steps in $((SECONDS - started)) s; output in $build/demo-build.log"
  fi
fi
bin=$build/bin
phase "Running the demo"

work=$(mktemp -d "${TMPDIR:-/tmp}/zumo-demo.XXXXXX")
sim=""
cleanup() { [[ -n $sim ]] && kill "$sim" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT
cp "$top/demo/STOCK.TXT" "$top/demo/STOCK.FLD" "$work/"

if [[ -n ${ZUMO_COM1:-} && -c ${ZUMO_COM1} ]]; then
  echo "Sending STOCK.TXT to the terminal on $ZUMO_COM1 ..."
  "$bin/zumow" +p1 +b115200 "$work/STOCK.TXT" -R
  exit
fi

start_sim() { # args: norvisim role arguments
  rm -f "$work/com1"
  "$bin/norvisim" --link "$work/com1" --trace "$work/terminal-trace.txt" "$@" >"$work/norvisim.out" &
  sim=$!
  for _ in $(seq 100); do grep -q '^ready' "$work/norvisim.out" 2>/dev/null && return; sleep 0.05; done
  echo "norvisim did not start" >&2; exit 1
}
export ZUMO_COM1=$work/com1

mkdir -p "$work/terminal" "$work/back"

if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  # With a display the operator's program does the work, in its window:
  # a send list, then a receive list, each run unattended from the command line.
  home=$work/dalvex
  mkdir -p "$home"
  cp "$work/STOCK.TXT" "$work/STOCK.FLD" "$home/"
  printf 'STOCK.TXT;\r\n' >"$home/DEMO.VEN"
  printf "back/(file);+T'|'\r\n" >"$home/DEMO.NOT"
  mkdir -p "$home/back"
  export DALVEX_HOME=$home XDG_CONFIG_HOME=$work/config
  echo "1. Dalvex sends STOCK.TXT to norvisim (list DEMO.VEN)"
  start_sim --receive "$work/terminal"
  "$bin/Dalvex" DEMO.VEN 0 || true
  wait "$sim"; sim=""
  cmp "$work/STOCK.TXT" "$work/terminal/STOCK.TXT" && echo "   the terminal holds a byte-exact copy"
  echo "2. Dalvex receives it back (list DEMO.NOT) into $home/back"
  start_sim --send "$work/terminal/STOCK.TXT" --fields 5,12,3
  "$bin/Dalvex" DEMO.NOT 0 || true
  wait "$sim"; sim=""
  sed 's/^/     /' "$home/back/STOCK.TXT"
  echo "   field definition file: $home/back/STOCK.FLD"
  echo "Received files: $home/back (STOCK.TXT, STOCK.FLD)"
  echo "Dalvex's log:   $home/LOG.txt"
  echo "Settings in $work/config; the terminal's trace in $work/terminal-trace.txt."
  exit
fi

echo "1. PC -> terminal: sending STOCK.TXT (fields from STOCK.FLD) to norvisim on a pseudo-terminal"
start_sim --receive "$work/terminal"
"$bin/zumow" +p1 +b115200 "$work/STOCK.TXT" -R
wait "$sim"; sim=""
cmp "$work/STOCK.TXT" "$work/terminal/STOCK.TXT" && echo "   the terminal holds a byte-exact copy: $work/terminal/STOCK.TXT"

echo "2. terminal -> PC: receiving it back as (file) into $work/back"
start_sim --send "$work/terminal/STOCK.TXT" --fields 5,12,3
"$bin/zumow" +p1 +b115200 "+T'|'" "$work/back/(file)" +R
wait "$sim"; sim=""
echo "   received records (fields separated by |):"
sed 's/^/     /' "$work/back/STOCK.TXT"
echo "   field definition file $work/back/STOCK.FLD:"
sed 's/^/     /' "$work/back/STOCK.FLD"
echo "Received files: $work/back (STOCK.TXT, STOCK.FLD)"
echo "The terminal's trace: $work/terminal-trace.txt"
echo "(zumow keeps no LOG.txt; with a display the demo runs Dalvex, which does.)"
