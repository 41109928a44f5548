#!/usr/bin/env bash
# One test of the Windows engine under Wine: wine_case.sh CASE
#
# CTest sets:
#   ZUMO_WINDOWS_BIN  folder with Zumow32d.dll, zumow.exe and zumo_caller.exe
#   NORVISIM          the terminal simulator (a Linux program)
#   ZUMO_WINE_ROOT    where the Wine prefix and the cases' folders live
#
# COM1 of the prefix is the registry value HKLM\Software\Wine\Ports\COM1,
# naming the link norvisim makes to its pseudo-terminal; Wine reads it
# when it starts, so every case starts its own Wine session and ends it.
# Every wait is bounded: a hung engine or terminal fails the case.
set -euo pipefail

case_name=${1:?usage: wine_case.sh CASE}
root=${ZUMO_WINE_ROOT:?}
bin=${ZUMO_WINDOWS_BIN:-}
export WINEPREFIX=$root/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
link=$root/com1
work=$root/$case_name
sim_pid=

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

finish() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
}

# norvisim ARGS...: the terminal on a fresh pty behind $link.
start_terminal() {
  rm -f "$link"
  "$NORVISIM" --link "$link" --trace "$work/trace.txt" "$@" >"$work/norvisim.out" 2>&1 &
  sim_pid=$!
  disown "$sim_pid"
  for _ in $(seq 100); do
    grep -q '^ready' "$work/norvisim.out" 2>/dev/null && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "norvisim not ready: $(cat "$work/norvisim.out")"
}

# on_windows PROGRAM ARGS...: runs a program of the build under Wine on a
# virtual display; its output in $work/out.txt, its status in $status.
on_windows() {
  local program=$1
  shift
  status=0
  (cd "$work" && timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" \
     wine "$bin/$program" "$@" >"$work/out.txt" 2>"$work/err.txt") || status=$?
  tr -d '\r' <"$work/out.txt" >"$work/out.lf" && mv "$work/out.lf" "$work/out.txt"
}

value() { sed -n "s/^$1=//p" "$work/out.txt" | head -1; }

expect() { # KEY VALUE
  local got
  got=$(value "$1")
  [[ $got == "$2" ]] || fail "$1 is '$got', expected '$2' (output: $(tr '\n' ' ' <"$work/out.txt"))"
}

near() { # A B: within 30 pixels of each other
  local d=$(($1 - $2))
  ((d >= -30 && d <= 30))
}

expect_status() {
  [[ $status -eq $1 ]] || fail "status $status, expected $1; out: $(cat "$work/out.txt"); err: $(tail -5 "$work/err.txt")"
}

# A data file of COUNT records of five fields, different in every record.
make_data() { # FILE COUNT
  local i
  : >"$1"
  for ((i = 1; i <= $2; i++)); do
    printf '%05dArticle %04d%03d\r\n' "$i" "$i" $((i % 1000)) >>"$1"
  done
}

if [[ $case_name == prefix ]]; then
  # Created once per test run; the first start of a prefix is the slow one.
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$root"
  timeout 600 xvfb-run -a wineboot --init >"$root/prefix.log" 2>&1 || fail "wineboot: $(tail -5 "$root/prefix.log")"
  timeout 120 wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$link" /f >>"$root/prefix.log" 2>&1 ||
    fail "wine reg add: $(tail -5 "$root/prefix.log")"
  wineserver -w
  exit 0
fi
if [[ $case_name == cleanup ]]; then
  wineserver -k >/dev/null 2>&1 || true
  exit 0
fi

trap finish EXIT
rm -rf "$work"
mkdir -p "$work/terminal"

case $case_name in
send-9600 | send-115200)
  speed=${case_name#send-}
  make_data "$work/STOCK.TXT" 120
  printf 'file\tSTOCK.TXT\r\nfields\t5 12 3\r\n' >"$work/STOCK.FLD"
  start_terminal --speed "$speed" --receive "$work/terminal"
  on_windows zumow.exe +p1 "+b$speed" +V0 STOCK.TXT
  expect_status 0
  [[ $(head -1 "$work/out.txt") == STOCK.TXT ]] || fail "printed $(cat "$work/out.txt")"
  cmp "$work/STOCK.TXT" "$work/terminal/STOCK.TXT" || fail "the terminal's copy differs"
  ;;
receive-9600 | receive-115200)
  speed=${case_name#receive-}
  make_data "$work/terminal/LIST.TXT" 80
  start_terminal --speed "$speed" --send "$work/terminal/LIST.TXT" --fields 5,12,3
  on_windows zumow.exe +p1 "+b$speed" +V0 +R "(file)"
  expect_status 0
  cmp "$work/terminal/LIST.TXT" "$work/LIST.TXT" || fail "the received file differs"
  [[ -f $work/LIST.FLD ]] || fail "no LIST.FLD beside the received file"
  ;;
receive-replace | receive-append)
  # An older file of that name is replaced whole, or kept with the new
  # records after it (+A); either way through a temporary beside it, and
  # the leftover temporary of a killed run is swept away.
  make_data "$work/terminal/LIST.TXT" 30
  make_data "$work/LIST.TXT" 2
  cp "$work/LIST.TXT" "$work/old.txt"
  printf 'stale' >"$work/.zumo-k1ll3d"
  start_terminal --send "$work/terminal/LIST.TXT" --fields 5,12,3
  append=()
  [[ $case_name == receive-append ]] && append=(+A)
  on_windows zumow.exe +p1 +V0 "${append[@]}" +R "(file)"
  expect_status 0
  if [[ $case_name == receive-append ]]; then
    cat "$work/old.txt" "$work/terminal/LIST.TXT" | cmp - "$work/LIST.TXT" || fail "not the old records and the new"
  else
    cmp "$work/terminal/LIST.TXT" "$work/LIST.TXT" || fail "the received file differs"
  fi
  leftovers=$(cd "$work" && ls -A | grep '^\.zumo-' || true)
  [[ -z $leftovers ]] || fail "left behind: $leftovers"
  ;;
silent-terminal)
  make_data "$work/STOCK.TXT" 3
  start_terminal --receive "$work/terminal" --silent
  on_windows zumow.exe +p1 +L1 +V0 +F5,12,3 STOCK.TXT
  expect_status 52
  ;;
port-zero)
  on_windows zumow.exe +p0 +V0 +R X.TXT
  expect_status 75
  ;;
port-lost)
  # The terminal's end of the line goes away mid-transfer (its process is
  # killed, the pseudo-terminal hangs up): the run ends with Er_PORTLOST,
  # not with the time-out it would reach 30 s later.
  make_data "$work/STOCK.TXT" 400
  start_terminal --receive "$work/terminal" --reply-delay 50
  (for _ in $(seq 300); do
     grep -q '^rx DATA 0000 3$' "$work/trace.txt" 2>/dev/null && break
     sleep 0.1
   done
   kill -9 "$sim_pid") &
  on_windows zumow.exe +p1 +L30 +V0 +F5,12,3 STOCK.TXT
  expect_status 56
  ;;
posix-calls)
  on_windows zumo_windows_unit.exe .
  expect_status 0
  grep -q '^checks=[1-9][0-9]* failed=0$' "$work/out.txt" || fail "$(cat "$work/out.txt")"
  ;;
version)
  on_windows zumo_caller.exe version
  expect_status 0
  expect bound 3
  expect version 1.02
  expect same-buffer 1
  expect idle-abort 0
  ;;
abort-timer)
  make_data "$work/STOCK.TXT" 400
  start_terminal --receive "$work/terminal" --reply-delay 50
  on_windows zumo_caller.exe abort-timer 1500 +p1 +V1 +F5,12,3 STOCK.TXT
  expect_status 0
  expect abort-answer 60
  expect code 90
  expect dialog-after gone
  ;;
reenter)
  make_data "$work/terminal/LIST.TXT" 60
  start_terminal --send "$work/terminal/LIST.TXT" --fields 5,12,3 --reply-delay 50
  on_windows zumo_caller.exe reenter 800 "+p1 +F5,12,3 OTHER.TXT" +p1 +V1 +R "(file)"
  expect_status 0
  expect inner-code 61
  expect inner-result UNTOUCHED
  expect code 0
  expect result LIST.TXT
  cmp "$work/terminal/LIST.TXT" "$work/LIST.TXT" || fail "the received file differs"
  ;;
quit-during-run)
  make_data "$work/STOCK.TXT" 400
  start_terminal --receive "$work/terminal" --reply-delay 50
  on_windows zumo_caller.exe quit 1000 +p1 +V1 +F5,12,3 STOCK.TXT
  expect_status 0
  expect code 90
  expect quit-after 5
  ;;
counter-dialog-abort)
  make_data "$work/STOCK.TXT" 400
  start_terminal --receive "$work/terminal" --reply-delay 50
  on_windows zumo_caller.exe click-abort 1500 "counter.bmp" +p1 +V1 +F5,12,3 STOCK.TXT
  expect_status 0
  expect dialog found
  expect dialog-visible 1
  expect dialog-owner caller
  # At its template place near the owner; Wine measures it from the
  # owner's frame rather than its client area, so allow for the frame.
  near "$(value dialog-left)" "$(value template-left)" || fail "left edge $(value dialog-left), template $(value template-left)"
  near "$(value dialog-top)" "$(value template-top)" || fail "top edge $(value dialog-top), template $(value template-top)"
  expect caption "Pr. na  TERMIN."
  expect file-name STOCK.TXT
  expect abort-button Abort
  [[ $(value counter) =~ ^[0-9]{5}\ /\ 00400$ ]] || fail "counter reads '$(value counter)'"
  expect code 90
  expect dialog-after gone
  ;;
dialog-off-screen)
  # X and Y place the window on the screen, even partly off it.
  make_data "$work/STOCK.TXT" 400
  start_terminal --receive "$work/terminal" --reply-delay 50
  on_windows zumo_caller.exe click-abort 1500 "none.bmp" +p1 +V1 +X-20 +Y0 +F5,12,3 STOCK.TXT
  expect_status 0
  expect dialog found
  expect dialog-left -20
  expect dialog-top 0
  expect code 90
  ;;
bar-dialog-abort)
  make_data "$work/STOCK.TXT" 400
  start_terminal --receive "$work/terminal" --reply-delay 50
  on_windows zumo_caller.exe click-abort 2000 "bar.bmp" +p1 +V2 +X30 +Y150 +F5,12,3 STOCK.TXT
  expect_status 0
  expect dialog found
  expect dialog-left 30
  expect dialog-top 150
  expect caption "Pr. na  TERMIN."
  expect screenshot saved
  [[ -s $work/bar.bmp ]] || fail "no screenshot"
  # Part of the bar done (dark blue), the rest still white, and the
  # percentage drawn over it; nothing of the system's own colours.
  (($(value bar-white) > 0)) || fail "no white part: $(tr '\n' ' ' <"$work/out.txt")"
  (($(value bar-blue) > 0)) || fail "no done part: $(tr '\n' ' ' <"$work/out.txt")"
  expect code 90
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($case_name)"
