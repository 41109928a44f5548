#!/usr/bin/env python3
"""Blocks per second on a USB serial adapter: the guest's ttyUSB0.

Boots the driver test guest (tests/driver) and measures, on its emulated
FTDI adapter (ftdi_sio), 30-byte records at 115200 bit/s:
  engine, low latency     zumow as built: it asks the driver for
                          ASYNC_LOW_LATENCY (latency timer 1 ms)
  engine, flag refused    zumow with TIOCSSERIAL refused (no_low_latency.c
                          preloaded) and the flag cleared: the driver's
                          default latency
  snw, flag on / off      the minimal stop-and-wait program of peers.sh
                          on the same port, with the flag set or cleared
                          before it starts
norvisim (or snw's receiver) runs on the host end of the adapter's line.
Times are taken inside the guest around the program alone; the marginal
rate is (big - small records) / (big - small wall time). Medians of --reps.

    guest_usb.py --bin BUILD/bin --image GUEST_DIR [--reps N]
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "driver"))
from bench import Peers, make_file  # noqa: E402
from guest_vm import Guest  # noqa: E402

SIZES = (100, 2000)
SPEED = 115200
LATENCY_TIMER = "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer"
# Sets (1) or clears (0) ASYNC_LOW_LATENCY on a port: TIOCGSERIAL, flags
# at offset 16 of struct serial_struct, TIOCSSERIAL.
SET_FLAG = ("python3 -c 'import fcntl,os,struct,sys; fd=os.open(sys.argv[1],os.O_RDWR|os.O_NOCTTY|os.O_NONBLOCK); "
            "b=bytearray(fcntl.ioctl(fd,0x541E,bytes(72))); f=struct.unpack_from(\"i\",b,16)[0]; "
            "f=f|8192 if sys.argv[2]==\"1\" else f&~8192; struct.pack_into(\"i\",b,16,f); "
            "fcntl.ioctl(fd,0x541F,bytes(b))' /dev/ttyUSB0 ")
TIMED = "t0=$(date +%s%N); {cmd}; rc=$?; t1=$(date +%s%N); echo TIME $rc $(( (t1 - t0) / 1000 ))"


class Run:
    def __init__(self, args, work):
        self.bin = Path(args.bin).resolve()
        self.work = work
        self.guest = Guest(args.image, work, work / "guest.log")
        self.peers = Peers(os.path.abspath(args.peers), str(work))
        if self.peers.missing:
            sys.exit("guest_usb: " + self.peers.missing)
        self.shim = work / "no_low_latency.so"
        subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", str(self.shim),
                               str(HERE / "no_low_latency.c"), "-ldl"])
        self.rows = {}

    def timed(self, cmd, seconds=300):
        out = self.guest.check(TIMED.format(cmd=cmd), seconds)
        line = [x for x in out.splitlines() if x.startswith("TIME ")][-1].split()
        return int(line[1]), int(line[2]) / 1e6

    def data(self, records):
        path = self.work / f"D{records}.TXT"
        if not path.exists():
            make_file(str(path), records)
        return path

    def snw_data(self, records):
        path = self.work / f"snw{records}.txt"
        if not path.exists():
            lines = self.data(records).read_bytes().split(b"\r\n")[:records]
            path.write_bytes(b"".join(line[:29] + b"\n" for line in lines))
        return path

    def record(self, key, ok, wall):
        if not ok:
            print(f"# FAILED {key}", file=sys.stderr)
            return
        self.rows.setdefault(key, []).append(wall)

    def engine(self, direction, low_latency, records):
        host = self.guest.host_end("usb")
        run = Path(tempfile.mkdtemp(dir=self.work))
        src = self.data(records)
        if direction == "send":
            sim_args = ["--receive", str(run)]
            options = f'+b{SPEED} +F30 "{src}"'
            got = run / src.name
        else:
            sim_args = ["--send", str(src), "--fields", "30"]
            options = f'+b{SPEED} +R "{run / "pc" / src.name}"'
            (run / "pc").mkdir()
            got = run / "pc" / src.name
        sim = subprocess.Popen([str(self.bin / "norvisim"), "--device", host, "--speed", str(SPEED),
                                "--timeout", "30", *sim_args], stdout=subprocess.PIPE)
        sim.stdout.readline()
        self.guest.check(SET_FLAG + "0")
        preload = "" if low_latency else f"LD_PRELOAD={self.shim} "
        rc, wall = self.timed(f"{preload}ZUMO_COM1=/dev/ttyUSB0 {self.bin / 'zumow'} {options} >/dev/null 2>&1")
        sim.wait(30)
        ok = rc == 0 and sim.returncode == 0 and got.read_bytes() == src.read_bytes()
        self.record(("engine", direction, low_latency, records), ok, wall)

    def snw(self, low_latency, records):
        host = self.guest.host_end("usb")
        run = Path(tempfile.mkdtemp(dir=self.work))
        out = run / "out.txt"
        fd = os.open(host, os.O_RDWR | os.O_NOCTTY)
        receiver = subprocess.Popen([self.peers.snw, "recv", str(out)], stdin=fd, stdout=fd,
                                    stderr=subprocess.DEVNULL)
        os.close(fd)
        time.sleep(0.05)  # its raw mode is set before the first block
        self.guest.check(SET_FLAG + ("1" if low_latency else "0"))
        self.guest.check(f"stty -F /dev/ttyUSB0 {SPEED} raw -echo")
        src = self.snw_data(records)
        rc, wall = self.timed(f"{self.peers.snw} send {src} lines </dev/ttyUSB0 >/dev/ttyUSB0 2>/dev/null")
        receiver.wait(30)
        ok = rc == 0 and receiver.returncode == 0 and out.read_bytes() == src.read_bytes()
        self.record(("snw", low_latency, records), ok, wall)
        self.guest.check(SET_FLAG + "0")

    def med(self, key):
        xs = self.rows.get(key)
        return statistics.median(xs) if xs else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True, help="directory holding zumow and norvisim")
    ap.add_argument("--image", required=True, help="the driver test guest (tests/driver/guest_image.py)")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--peers", default=os.environ.get("ZUMO_BENCH_PEERS", str(HERE.parent.parent / "shared" / "bench")),
                    help="folder of peers.sh (snw); default $ZUMO_BENCH_PEERS or ../shared/bench")
    args = ap.parse_args()
    # Inside the build tree: the guest sees the host's /tmp hidden by its own.
    work = Path(tempfile.mkdtemp(prefix="guest-usb.", dir=Path(args.bin).resolve().parent))
    r = Run(args, work)
    started = time.time()
    r.guest.boot()
    r.guest.hold("usb")
    r.guest.check("export PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/tmp; "
                  "i=0; while [ ! -e /dev/ttyUSB0 ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; "
                  "[ -e /dev/ttyUSB0 ]", 60)
    latency = r.guest.check(f"cat {LATENCY_TIMER}").strip()
    try:
        for _ in range(args.reps):
            for n in SIZES:
                for low in (True, False):
                    r.engine("send", low, n)
                    r.engine("recv", low, n)
                    r.snw(low, n)
    finally:
        r.guest.shutdown()
    small, big = SIZES
    print(f"# guest ttyUSB0 ({r.guest.accel}), {SPEED} bit/s, 30-byte records, {args.reps} reps, "
          f"latency_timer {latency} without the flag; {time.time() - started:.0f} s")
    print()
    print("| who | low-latency flag | whole s, " + str(big) + " records | marginal blocks/s | ms per block | "
          "blocks/s against snw (same flag) |")
    print("|---|---|---|---|---|---|")
    rates = {}
    for who in (("snw",), ("engine", "send"), ("engine", "recv")):
        for low in (True, False):
            w1, w0 = r.med(who + (low, big)), r.med(who + (low, small))
            rates[who + (low,)] = (big - small) / (w1 - w0) if w1 and w0 and w1 > w0 else None
    for who, name in ((("snw",), "snw"), (("engine", "send"), "engine, PC sends"),
                      (("engine", "recv"), "engine, PC receives")):
        for low in (True, False):
            m, ref, w1 = rates[who + (low,)], rates[("snw", low)], r.med(who + (low, big))
            ratio = f"{m / ref:.2f}" if m and ref and who != ("snw",) else "-"
            print(f"| {name} | {'on' if low else 'off'} | {w1 or 0:.3f} | {m or 0:,.0f} | "
                  f"{1000 / m if m else 0:.3f} | {ratio} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
