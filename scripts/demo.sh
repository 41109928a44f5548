#!/usr/bin/env bash
# Builds everything and runs the main job: a demo transfer with a terminal.
#
# With ZUMO_COM1 naming a real port, the sample file goes to the terminal
# there. Otherwise norvisim plays the terminal on a pseudo-terminal: the
# sample is sent to it, then received back with its field definition file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
bin=$build/bin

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
  echo "The log is $home/LOG.txt; settings in $work/config; files in $work."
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
echo "Files are in $work (the terminal's trace: terminal-trace.txt)."
