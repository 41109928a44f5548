#!/usr/bin/env python3
"""The engine on the kernel's own serial drivers.

Boots the guest of guest_vm.py once and runs every case in it: zumow and
Dalvex from the build tree run inside the guest on /dev/ttyS1 (8250 driver,
emulated 16550) and /dev/ttyUSB0 (ftdi_sio driver, emulated USB adapter);
norvisim plays the terminal on the host ends. Each case prints one PASS or
FAIL line; the exit status is 0 only when all passed.

    driver_cases.py --image DIR --work DIR --zumow PATH --dalvex PATH
                    --norvisim PATH [CASE-NAME ...]
"""
import argparse
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from guest_vm import BedError, Guest  # noqa: E402

PORTS = {"ttyS1": "uart", "ttyUSB0": "usb"}
LATENCY_TIMER = "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer"
# A removal must end the run this soon, measured from the unplug request to
# the guest's report that the program has ended. Dalvex gets more: after the
# run it still writes its log and shuts Qt down, which takes a second of
# emulated CPU by itself.
NOTICE_SECONDS = {"zumow": 1.0, "dalvex": 3.0}
LOST_TEXT = "the serial device disappeared: check the cable or the USB adapter"


SKIPPED = 77  # CTest's skip code, as set in CMakeLists.txt


class CaseFailed(Exception):
    pass


def expect(condition, text):
    if not condition:
        raise CaseFailed(text)


def records(count, width=20):
    """`count` records of `width` characters, each one different."""
    return "".join(f"{i:0{width}d}\r\n" for i in range(count)).encode()


class Bed:
    def __init__(self, args):
        self.zumow_path = args.zumow
        self.dalvex_path = args.dalvex
        self.norvisim_path = args.norvisim
        self.work = Path(args.work)
        self.guest = Guest(args.image, self.work, self.work / "guest.log")
        self.sims = []
        self.case_dir = None
        # The sanitizer run's settings reach the programs in the guest too.
        passed = {k: os.environ[k] for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS") if k in os.environ}
        self.env = " ".join(f"{k}={shlex.quote(v)}" for k, v in passed.items())

    def start(self):
        self.guest.boot()
        self.guest.check("export PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/run/tmp TMPDIR=/run/tmp LANG=C.UTF-8")
        for label in PORTS.values():
            self.guest.hold(label)
        self.wait_for_node("ttyUSB0", present=True)

    def stop(self):
        self.end_terminals()
        self.guest.shutdown()

    def new_case(self, name):
        self.end_terminals()
        self.case_dir = self.work / name
        if self.case_dir.exists():
            shutil.rmtree(self.case_dir)
        self.case_dir.mkdir(parents=True)
        return self.case_dir

    # --- the terminal on the host end ----------------------------------------

    def terminal(self, port, *args, speed=115200):
        """norvisim on the host end of `port`, once it says it is ready.

        The host end is a pseudo-terminal: its speed means nothing, so the
        terminal runs at a rate it has a constant for."""
        trace = self.case_dir / f"trace-{len(self.sims)}.txt"
        sim = subprocess.Popen([self.norvisim_path, "--device", self.guest.host_end(PORTS[port]),
                                "--speed", str(speed), "--timeout", "20", "--trace", str(trace), *args],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        sim.trace = trace
        self.sims.append(sim)
        line = sim.stdout.readline()
        expect(line.startswith(b"ready"), f"norvisim did not get ready: {line!r}")
        return sim

    def terminal_end(self, sim, seconds=20):
        try:
            return sim.wait(seconds)
        except subprocess.TimeoutExpired:
            sim.kill()
            sim.wait()
            return None

    def end_terminals(self):
        for sim in self.sims:
            if sim.poll() is None:
                sim.send_signal(signal.SIGTERM)
                self.terminal_end(sim, 3)
            sim.stdout.close()
        self.sims = []

    def wait_for_trace(self, sim, prefix, count=1, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if sim.trace.exists():
                lines = sim.trace.read_text(errors="replace").splitlines()
                if sum(1 for line in lines if prefix in line) >= count:
                    return True
            time.sleep(0.02)
        return False

    # --- programs in the guest -----------------------------------------------

    def zumow_line(self, port, options, json_out=False, tag=""):
        out, err = self.case_dir / f"out{tag}.txt", self.case_dir / f"err{tag}.txt"
        words = " ".join(shlex.quote(w) for w in options)
        flag = "--json " if json_out else ""
        return (f"env {self.env} ZUMO_COM1=/dev/{port} {shlex.quote(self.zumow_path)} {flag}{words} "
                f">{shlex.quote(str(out))} 2>{shlex.quote(str(err))}")

    def zumow(self, port, options, json_out=False, seconds=60):
        status, _ = self.guest.sh(self.zumow_line(port, options, json_out), seconds)
        return status, (self.case_dir / "out.txt").read_text(errors="replace"), \
            (self.case_dir / "err.txt").read_text(errors="replace")

    def in_background(self, line):
        """Starts `line` in the guest; returns the shell's job number."""
        status_file = self.case_dir / f"status-{time.monotonic_ns()}"
        out = self.guest.check(f"( {line}; echo $? > {shlex.quote(str(status_file))} ) & echo $!")
        return out.strip().splitlines()[-1], status_file

    def wait_background(self, job, seconds=60):
        pid, status_file = job
        self.guest.check(f"wait {pid}", seconds)
        return int(status_file.read_text().strip())

    def wait_for_node(self, name, present, seconds=20):
        there = f"[ -e /dev/{name} ]"
        not_yet = f"[ ! -e /dev/{name} ]" if present else there
        self.guest.check(f"i=0; while {not_yet} && [ $i -lt {seconds * 20} ]; do sleep 0.05; i=$((i+1)); done; "
                         f"{there if present else '! ' + there}", seconds + 10)

    def dalvex_line(self, home, port, items):
        env = (f"DALVEX_HOME={shlex.quote(str(home))}/ DALVEX_BATCH=1 QT_QPA_PLATFORM=offscreen "
               f"XDG_CONFIG_HOME={shlex.quote(str(home.parent / 'config'))} "
               f"XDG_RUNTIME_DIR={shlex.quote(str(home.parent / 'run'))} ZUMO_COM1=/dev/{port}")
        for d in ("config", "run"):
            (home.parent / d).mkdir(mode=0o700, exist_ok=True)
        words = " ".join(shlex.quote(w) for w in items)
        err = self.case_dir / "dalvex-err.txt"
        return f"env {self.env} {env} {shlex.quote(self.dalvex_path)} {words} </dev/null >/dev/null 2>{shlex.quote(str(err))}"


# --- cases --------------------------------------------------------------------

def transfer(port, speed, direction):
    """One file each way, byte-exact, at a speed; 14400 needs termios2."""
    def case(bed):
        d = bed.case_dir
        content = records(40)
        if direction == "send":
            (d / "DATA.TXT").write_bytes(content)
            (d / "terminal").mkdir()
            sim = bed.terminal(port, "--receive", str(d / "terminal"))
            status, out, err = bed.zumow(port, [f"+b{speed}", "+F20", f'"{d / "DATA.TXT"}"'])
            got = d / "terminal" / "DATA.TXT"
        else:
            (d / "t").mkdir()
            (d / "t" / "DATA.TXT").write_bytes(content)
            (d / "pc").mkdir()
            sim = bed.terminal(port, "--send", str(d / "t" / "DATA.TXT"), "--fields", "20")
            status, out, err = bed.zumow(port, [f"+b{speed}", "+R", f'"{d / "pc" / "DATA.TXT"}"'])
            got = d / "pc" / "DATA.TXT"
        expect(status == 0, f"zumow ended with {status}: {out}{err}")
        # The terminal ends well only after the PC's last reply reached it:
        # the discard on close lost nothing.
        expect(bed.terminal_end(sim) == 0, "the terminal did not end well")
        expect(got.read_bytes() == content, "the file arrived changed")
    return case


def zumow_json(bed):
    d = bed.case_dir
    (d / "t").mkdir()
    (d / "t" / "DATA.TXT").write_bytes(records(7))
    (d / "pc").mkdir()
    sim = bed.terminal("ttyUSB0", "--send", str(d / "t" / "DATA.TXT"), "--fields", "20")
    status, out, err = bed.zumow("ttyUSB0", ["+b115200", "+R", f'"{d / "pc" / "DATA.TXT"}"'], json_out=True)
    expect(status == 0, f"zumow ended with {status}: {err}")
    report = json.loads(out)
    expect(report["code"] == 0 and report["name"] == "Er_NOERROR", f"report: {report}")
    expect(report["direction"] == "receive" and report["records"] == 7, f"report: {report}")
    expect(report["timeouts"] == 0, f"time-outs on a clean line: {report}")
    expect(bed.terminal_end(sim) == 0, "the terminal did not end well")
    expect((d / "pc" / "DATA.TXT").read_bytes() == records(7), "the file arrived changed")


def dalvex_receive_list(port):
    def case(bed):
        d = bed.case_dir
        home = d / "home"
        home.mkdir()
        (home / "IN.NOT").write_bytes(b"ORDERS.DAT;\r\n")
        (d / "t").mkdir()
        (d / "t" / "ORDERS.DAT").write_bytes(records(12, 30))
        sim = bed.terminal(port, "--send", str(d / "t" / "ORDERS.DAT"), "--fields", "30")
        status, _ = bed.guest.sh(bed.dalvex_line(home, port, ["IN.NOT", "0"]), 90)
        log = (home / "LOG.txt").read_text(errors="replace") if (home / "LOG.txt").exists() else ""
        expect(status == 0, f"Dalvex ended with {status}; log:\n{log}")
        expect("Prenos uspesno koncan." in log, f"no success in the log:\n{log}")
        expect(bed.terminal_end(sim) == 0, "the terminal did not end well")
        expect((home / "ORDERS.DAT").read_bytes() == records(12, 30), "the file arrived changed")
    return case


def second_process(port):
    """A second run on a port in use is refused with 75; the first goes on."""
    def case(bed):
        d = bed.case_dir
        (d / "DATA.TXT").write_bytes(records(30))
        (d / "terminal").mkdir()
        sim = bed.terminal(port, "--receive", str(d / "terminal"), "--reply-delay", "30")
        first = bed.in_background(bed.zumow_line(port, ["+F20", f'"{d / "DATA.TXT"}"'], tag="-first"))
        expect(bed.wait_for_trace(sim, "rx DATA"), "the first run never got under way")
        status, out, err = bed.zumow(port, ["+F20", f'"{d / "DATA.TXT"}"'])
        expect(status == 75, f"the second run ended with {status}, not 75: {err}")
        expect("in use" in err, f"zumow does not say the port is in use: {err}")
        expect(bed.wait_background(first) == 0, "the first run failed")
        expect(bed.terminal_end(sim) == 0, "the terminal did not end well")
        expect((d / "terminal" / "DATA.TXT").read_bytes() == records(30), "the file arrived changed")
    return case


MODEM_QUERY = ("python3 -c 'import fcntl,os,struct,sys,termios; "
               "fd=os.open(sys.argv[1],os.O_RDWR|os.O_NOCTTY|os.O_NONBLOCK); "
               "print(struct.unpack(\"i\",fcntl.ioctl(fd,termios.TIOCMGET,bytes(4)))[0]&termios.TIOCM_CTS)' ")


def modem_lines_answer(bed):
    """Both drivers answer the modem query with clear-to-send on, so the
    discard guarded by it really runs on open, on abort and on close (the
    transfer cases show it loses nothing)."""
    for port in PORTS:
        out = bed.guest.check(MODEM_QUERY + f"/dev/{port}")
        expect(out.strip().splitlines()[-1] != "0", f"{port}: clear-to-send is off or unanswered: {out}")


def latency_during_run(bed):
    """The adapter's latency timer is 1 while a run holds the port, and what
    it was before once the run has ended."""
    d = bed.case_dir
    before = bed.guest.check(f"cat {LATENCY_TIMER}").strip()
    (d / "DATA.TXT").write_bytes(records(20))
    (d / "terminal").mkdir()
    sim = bed.terminal("ttyUSB0", "--receive", str(d / "terminal"), "--reply-delay", "30")
    job = bed.in_background(bed.zumow_line("ttyUSB0", ["+F20", f'"{d / "DATA.TXT"}"']))
    expect(bed.wait_for_trace(sim, "rx DATA"), "the run never got under way")
    during = bed.guest.check(f"cat {LATENCY_TIMER}").strip()
    expect(bed.wait_background(job) == 0, "the run failed")
    after = bed.guest.check(f"cat {LATENCY_TIMER}").strip()
    expect(during == "1", f"latency_timer read {during} during the run")
    expect(after == before, f"latency_timer read {after} after the run, {before} before")
    expect(bed.terminal_end(sim) == 0, "the terminal did not end well")


def unplug(direction, program):
    """Pulling the adapter mid-run ends it at once with 56, leaves no
    temporary, keeps the old file, and says what happened; plugged in again,
    the next run succeeds."""
    def case(bed):
        d = bed.case_dir
        content = records(200)
        old = b"OLD CONTENT\r\n"
        (d / "pc").mkdir()
        home = d / "home"
        home.mkdir()
        if direction == "send":
            (d / "pc" / "DATA.TXT").write_bytes(content)
            (d / "terminal").mkdir()
            sim = bed.terminal("ttyUSB0", "--receive", str(d / "terminal"), "--reply-delay", "30")
            options = ["+F20", f'"{d / "pc" / "DATA.TXT"}"']
            busy = "rx DATA"
        else:
            (d / "t").mkdir()
            (d / "t" / "DATA.TXT").write_bytes(content)
            (d / "pc" / "DATA.TXT").write_bytes(old)
            (home / "DATA.TXT").write_bytes(old)
            (home / "IN.NOT").write_bytes(b"DATA.TXT;\r\n")
            sim = bed.terminal("ttyUSB0", "--send", str(d / "t" / "DATA.TXT"), "--fields", "20",
                               "--reply-delay", "30")
            options = ["+R", f'"{d / "pc" / "DATA.TXT"}"']
            busy = "tx DATA"
        if program == "zumow":
            line = bed.zumow_line("ttyUSB0", options, json_out=True)
        else:
            line = bed.dalvex_line(home, "ttyUSB0", ["IN.NOT", "0"])
        job = bed.in_background(line)
        expect(bed.wait_for_trace(sim, busy, count=3), "the run never got under way")
        bed.guest.start(f"wait {job[0]}")
        pulled = time.monotonic()
        bed.guest.unplug_adapter()
        status, _ = bed.guest.finish(90)
        took = time.monotonic() - pulled
        code = int(job[1].read_text().strip())
        try:
            if program == "zumow":
                expect(code == 56, f"zumow ended with {code}, not 56")
                report = json.loads((d / "out.txt").read_text())
                expect(report["code"] == 56 and report["name"] == "Er_PORTLOST", f"report: {report}")
                expect(report["timeouts"] == 0, f"the run waited out time-outs: {report}")
                expect(LOST_TEXT in report.get("port_error", ""), f"report: {report}")
                expect(report.get("port_device") == "/dev/ttyUSB0", f"report: {report}")
                err = (d / "err.txt").read_text(errors="replace")
                expect("zumow: Er_PORTLOST (56)" in err and f"zumow: /dev/ttyUSB0: {LOST_TEXT}" in err,
                       f"zumow said: {err}")
                received = d / "pc"
            else:
                expect(code == 1, f"Dalvex ended with {code}, not 1")
                log = (home / "LOG.txt").read_text(errors="replace")
                expect("(56)" in log and "Serijska naprava je izginila" in log, f"log:\n{log}")
                expect(LOST_TEXT in log, f"log:\n{log}")
                received = home
            expect(took < NOTICE_SECONDS[program], f"{program} ended {took:.2f} s after the removal")
            if direction == "receive":
                expect((received / "DATA.TXT").read_bytes() == old, "the old file changed")
                left = [p.name for p in received.iterdir() if p.name.startswith(".zumo-")]
                expect(not left, f"temporaries left: {left}")
        finally:
            bed.guest.plug_adapter()
            bed.wait_for_node("ttyUSB0", present=True)
        # Plugged in again: the port is free and the next run goes through.
        sim.kill()
        (d / "again").mkdir()
        (d / "ONE.TXT").write_bytes(records(3))
        again = bed.terminal("ttyUSB0", "--receive", str(d / "again"))
        status, out, err = bed.zumow("ttyUSB0", ["+F20", f'"{d / "ONE.TXT"}"'])
        expect(status == 0, f"the run after plugging in ended with {status}: {err}")
        expect(bed.terminal_end(again) == 0, "the terminal did not end well")
        expect((d / "again" / "ONE.TXT").read_bytes() == records(3), "the file arrived changed")
    return case


def far_end_closed(port):
    """Nothing holds the host end: no terminal is connected at all. Neither
    driver can tell (the emulated modem lines stay as they were, a transfer
    line ignores carrier, and the adapter stays plugged in), so the run ends
    as with a silent terminal, with the time-out code and not 56."""
    def case(bed):
        d = bed.case_dir
        (d / "DATA.TXT").write_bytes(records(2))
        bed.guest.release(PORTS[port])
        try:
            status, out, err = bed.zumow(port, ["+L1", "+F20", f'"{d / "DATA.TXT"}"'])
            expect(status == 52, f"ended with {status}, not 52: {err}")
        finally:
            bed.guest.hold(PORTS[port])
    return case


def silent_terminal(port):
    """A terminal that never answers is a time-out, not a lost port."""
    def case(bed):
        d = bed.case_dir
        (d / "DATA.TXT").write_bytes(records(2))
        (d / "terminal").mkdir()
        bed.terminal(port, "--receive", str(d / "terminal"), "--silent")
        status, out, err = bed.zumow(port, ["+L1", "+F20", f'"{d / "DATA.TXT"}"'])
        expect(status == 52, f"ended with {status}, not 52: {err}")
    return case


CASES = []
for _port in PORTS:
    for _speed in (9600, 115200, 14400):
        for _direction in ("send", "receive"):
            CASES.append((f"{_direction}_{_port}_{_speed}", transfer(_port, _speed, _direction)))
CASES += [
    ("json_ttyUSB0", zumow_json),
    ("dalvex_receive_list_ttyS1", dalvex_receive_list("ttyS1")),
    ("dalvex_receive_list_ttyUSB0", dalvex_receive_list("ttyUSB0")),
    ("second_process_ttyS1", second_process("ttyS1")),
    ("second_process_ttyUSB0", second_process("ttyUSB0")),
    ("modem_lines_answer", modem_lines_answer),
    ("latency_timer_during_run", latency_during_run),
    ("unplug_mid_send_zumow", unplug("send", "zumow")),
    ("unplug_mid_receive_zumow", unplug("receive", "zumow")),
    ("unplug_mid_receive_dalvex", unplug("receive", "dalvex")),
    ("silent_terminal_ttyS1", silent_terminal("ttyS1")),
    ("silent_terminal_ttyUSB0", silent_terminal("ttyUSB0")),
    ("far_end_closed_ttyS1", far_end_closed("ttyS1")),
    ("far_end_closed_ttyUSB0", far_end_closed("ttyUSB0")),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("image", "work", "zumow", "dalvex", "norvisim"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    chosen = [c for c in CASES if not args.cases or c[0] in args.cases]
    if not chosen:
        print(f"no such case: {' '.join(args.cases)}", file=sys.stderr)
        return 2
    if shutil.which("qemu-system-x86_64") is None:
        print("SKIP: qemu-system-x86_64 is missing; install the Debian package qemu-system-x86 "
              "(scripts/install-deps.sh does)")
        return SKIPPED
    Path(args.work).mkdir(parents=True, exist_ok=True)
    bed = Bed(args)
    started = time.monotonic()
    failed = []
    try:
        bed.start()
        print(f"guest up with {bed.guest.accel} after {time.monotonic() - started:.1f} s", flush=True)
        for name, case in chosen:
            t = time.monotonic()
            bed.new_case(name)
            try:
                case(bed)
                print(f"PASS {name} ({time.monotonic() - t:.1f} s)", flush=True)
            except CaseFailed as e:
                failed.append(name)
                print(f"FAIL {name}: {e}", flush=True)
            except (BedError, OSError, ValueError, KeyError, subprocess.SubprocessError) as e:
                failed.append(name)
                print(f"FAIL {name}: {type(e).__name__}: {e}", flush=True)
    except BedError as e:
        print(f"driver test bed: {e}", file=sys.stderr)
        traceback.print_exc()
        return 1
    finally:
        bed.stop()
    print(f"{len(chosen) - len(failed)} of {len(chosen)} driver cases passed in "
          f"{time.monotonic() - started:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
