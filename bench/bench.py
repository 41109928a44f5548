#!/usr/bin/env python3
"""Transfer benchmarks: the engine (zumow) against norvisim, and XMODEM
(lrzsz sx/rx) as the stop-and-wait peer, side by side in one run.

Every process is timed with wait4(): wall time from the monotonic clock,
user+system CPU and peak RSS of that child alone. Each figure is the median
of --reps runs; repetitions are the outer loop so machine noise spreads over
all cases. Every transfer is checked byte for byte; a failed one is reported
and left out of the medians.

Cases
  pty      a socat pseudo-terminal pair, no speed limit: blocks per second,
           engine (norvisim --device on the far end) and XMODEM (sx | rx).
  line     norvisim's line model (--baud): line efficiency = the line time
           of every byte both ways (10 bits each) / measured wall time.
  idle     norvisim answers each block after 20 ms: zumow's CPU share.
  scale    records 100 .. 32,767 on norvisim's own pty: time and peak RSS.
  peer     the engine and snw (the minimal stop-and-wait program that
           ../shared/bench/peers.sh holds, or the folder $ZUMO_BENCH_PEERS
           names) on the same links with the same 30-byte records: a socat
           pty pair, a direct pty pair and the line emulator of peers.sh at
           115200 and 9600 bit/s; blocks/s and CPU per MB of each side.
  many     1, 2, 4, 8 and 16 zumow transfers at once, each against its own
           norvisim with its line model at 115200 and 9600: aggregate
           records/s against N x one transfer, CPU per transfer.
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import tty

RECORD = 30  # bytes of one record; the file holds RECORD + CR LF per line
# Links of the peer case and their small and big record counts.
PEER_SIZES = (("socat", (100, 10000)), ("direct", (100, 10000)), ("emu115200", (100, 1000)), ("emu9600", (10, 100)))
# Line speed and records of each transfer in the many case.
MANY_SIZES = ((115200, 200), (9600, 20))
LIMIT = 600  # seconds before a hung process is killed


class Timed:
    """One child process, timed from its start to its reaping."""

    def __init__(self, cmd, cwd, env=None, tty=None, stdout=None, preload=None, fd=None, peak_rss=None):
        """peak_rss: the peak_rss launcher; the peak memory is then the
        program's own, not the interpreter's it was forked from."""
        e = dict(os.environ if env is None else env)
        self.rss_file = None
        if peak_rss:
            self.rss_file = os.path.join(cwd, ".peak_rss")
            cmd = [peak_rss, self.rss_file] + list(cmd)
        if preload:
            e["LD_PRELOAD"] = preload
        if fd is not None:
            fd = os.dup(fd)
        elif tty:
            fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
        self.t0 = time.monotonic()
        self.p = subprocess.Popen(cmd, cwd=cwd, env=e,
                                  stdin=fd if fd is not None else subprocess.DEVNULL,
                                  stdout=fd if fd is not None else (stdout or subprocess.DEVNULL),
                                  stderr=subprocess.PIPE if stdout is None else subprocess.STDOUT)
        if fd is not None:
            os.close(fd)
        self.timer = threading.Timer(LIMIT, self.kill)
        self.timer.start()

    def kill(self):
        try:
            os.kill(self.p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def finish(self):
        _, status, ru = os.wait4(self.p.pid, 0)
        self.t1 = time.monotonic()
        self.timer.cancel()
        self.p.returncode = os.waitstatus_to_exitcode(status)
        self.err = self.p.stderr.read().decode(errors="replace") if self.p.stderr else ""
        self.rc = self.p.returncode
        self.wall = self.t1 - self.t0
        self.cpu = ru.ru_utime + ru.ru_stime
        self.maxrss_kb = ru.ru_maxrss
        if self.rss_file:
            try:
                with open(self.rss_file) as f:
                    self.maxrss_kb = int(f.read())
                os.unlink(self.rss_file)
            except (OSError, ValueError):
                self.maxrss_kb = None
        return self


class Norvisim:
    """norvisim on its own pty (link) or on a device; waits for "ready"."""

    def __init__(self, exe, args, work, trace=False):
        # The trace (two flushed lines a block) is only needed for the line
        # byte counts of the line model; it would slow the far end elsewhere.
        self.trace = os.path.join(work, "trace.txt")
        if os.path.exists(self.trace):
            os.unlink(self.trace)
        traced = ["--trace", self.trace] if trace else []
        self.p = subprocess.Popen([exe] + args + traced, cwd=work,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = self.p.stdout.readline().decode()
        if not line.startswith("ready"):
            self.p.kill()
            raise RuntimeError("norvisim did not start: " + line)

    def wait(self, seconds=30):
        """Exit code (-1 when killed); self.cpu holds its user+system CPU."""
        deadline = time.monotonic() + seconds
        self.cpu = None
        while True:
            pid, status, ru = os.wait4(self.p.pid, os.WNOHANG)
            if pid == self.p.pid:
                self.p.returncode = rc = os.waitstatus_to_exitcode(status)
                self.cpu = ru.ru_utime + ru.ru_stime
                break
            if time.monotonic() >= deadline:
                self.p.kill()
                self.p.wait()
                rc = -1
                break
            time.sleep(0.01)
        self.out = self.p.stdout.read().decode(errors="replace")
        return rc

    def line_bytes(self):
        if not os.path.exists(self.trace):
            return None
        with open(self.trace) as f:
            for line in f:
                if line.startswith("line in "):
                    w = line.split()
                    return int(w[2]), int(w[4])
        return None


class LinkPair:
    """Two pty links, ttyA and ttyB in `work`, joined by the program `cmd`
    makes of their paths; it is ended by close()."""

    def __init__(self, cmd, work):
        self.a = os.path.join(work, "ttyA")
        self.b = os.path.join(work, "ttyB")
        for p in (self.a, self.b):
            if os.path.lexists(p):
                os.unlink(p)
        self.p = subprocess.Popen(cmd(self.a, self.b), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists(self.a) and os.path.exists(self.b):
                return
            time.sleep(0.01)
        self.close()
        raise RuntimeError("link %s did not come up" % cmd("A", "B")[0])

    def close(self):
        self.p.terminate()
        self.p.wait()


def SocatPair(work):
    """A socat pseudo-terminal pair, no speed limit."""
    return LinkPair(lambda a, b: ["socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b], work)


def LineEmu(script, work, baud):
    """The line emulator of peers.sh: a relay that delivers each byte after
    its line time at `baud`."""
    return LinkPair(lambda a, b: [sys.executable, script, a, b, str(baud)], work)


def heredoc(script, name):
    """The text peers.sh writes into $W/name with a quoted here-document."""
    lines = open(script).read().split("\n")
    start = None
    for i, line in enumerate(lines):
        if start is None and line.startswith('cat > "$W/%s" <<' % name):
            start = i + 1
        elif start is not None and line == "EOF":
            return "\n".join(lines[start:i]) + "\n"
    return None


class Peers:
    """snw and the line emulator, built from peers.sh into the work folder;
    `missing` says why they are not there."""

    def __init__(self, folder, work):
        self.snw = self.emu = None
        self.missing = None
        script = os.path.join(folder, "peers.sh")
        if not os.path.isfile(script):
            self.missing = "no peers.sh in %s (set ZUMO_BENCH_PEERS to its folder)" % folder
            return
        snw_c, emu = heredoc(script, "snw.c"), heredoc(script, "lineemu.py")
        if snw_c is None or emu is None:
            self.missing = "%s holds no snw.c or lineemu.py" % script
            return
        with open(os.path.join(work, "snw.c"), "w") as f:
            f.write(snw_c)
        self.emu = os.path.join(work, "lineemu.py")
        with open(self.emu, "w") as f:
            f.write(emu)
        self.snw = os.path.join(work, "snw")
        if subprocess.call(["cc", "-O2", "-o", self.snw, os.path.join(work, "snw.c")]) != 0:
            self.snw = None
            self.missing = "building snw failed"


def make_file(path, records, seed=1):
    r = random.Random(seed)
    alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-"
    with open(path, "wb") as f:
        for _ in range(records):
            f.write(bytes(r.choice(alphabet) for _ in range(RECORD)) + b"\r\n")


def cpu_times():
    """The machine's CPU time so far from /proc/stat: (all, stolen), in ticks.
    Stolen time is what the host gave other guests while this one wanted to
    run; wake-ups wait for it, so every figure here moves with it."""
    try:
        with open("/proc/stat") as f:
            fields = [int(x) for x in f.readline().split()[1:]]
    except (OSError, ValueError):
        return None
    return sum(fields[:8]), fields[7] if len(fields) > 7 else 0


def same(a, b):
    try:
        with open(a, "rb") as x, open(b, "rb") as y:
            return x.read() == y.read()
    except OSError:
        return False


class Bench:
    def __init__(self, bindir, reps, work):
        self.zumow = os.path.join(bindir, "zumow")
        self.norvisim = os.path.join(bindir, "norvisim")
        self.reps = reps
        self.work = work
        self.rows = {}  # key -> list of dicts
        self.failures = []
        self.shim = os.path.join(work, "ptyfix.so")
        here = os.path.dirname(os.path.abspath(__file__))
        subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", self.shim,
                               os.path.join(here, "ptyfix.c"), "-ldl"])
        self.peak_rss = os.path.join(work, "peak_rss")
        subprocess.check_call(["cc", "-O2", "-o", self.peak_rss, os.path.join(here, "peak_rss.c")])
        self.files = {}

    def data(self, records):
        if records not in self.files:
            d = os.path.join(self.work, "data%d" % records)
            os.makedirs(d, exist_ok=True)
            make_file(os.path.join(d, "DATA.TXT"), records)
            self.files[records] = os.path.join(d, "DATA.TXT")
        return self.files[records]

    def fresh(self, name):
        d = os.path.join(self.work, name)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        return d

    def record(self, key, ok, **values):
        if ok:
            self.rows.setdefault(key, []).append(values)
        else:
            self.failures.append((key, values))

    # -- the engine --------------------------------------------------------

    def engine(self, key, direction, records, sim_args=(), baud=115200, socat=False, kind=None, run=None):
        """One engine transfer; direction "send" (PC to terminal) or "recv".
        kind: None (norvisim's own pty), "socat", or an emulated line
        ("emu115200", "emu9600") with norvisim on its far end."""
        src = self.data(records)
        run = self.fresh(run or "run")
        term = os.path.join(run, "term")
        pc = os.path.join(run, "pc")
        os.makedirs(term)
        os.makedirs(pc)
        link = None
        if socat or kind == "socat":
            link = SocatPair(run)
            where, port = ["--device", link.b], link.a
        elif kind and kind.startswith("emu"):
            link = LineEmu(self.peers.emu, run, int(kind[3:]))
            where, port = ["--device", link.b], link.a
        else:
            where, port = ["--link", os.path.join(run, "com1")], os.path.join(run, "com1")
        try:
            if direction == "send":
                shutil.copy(src, os.path.join(pc, "DATA.TXT"))
                sim = Norvisim(self.norvisim, where + ["--receive", term] + list(sim_args), run,
                               trace="--baud" in sim_args)
                cmd = [self.zumow, "+p1", "+b%d" % baud, "+F%d" % RECORD, "DATA.TXT", "-R"]
                got, want = os.path.join(term, "DATA.TXT"), src
            else:
                sim = Norvisim(self.norvisim, where + ["--send", src, "--fields", str(RECORD)]
                               + list(sim_args), run, trace="--baud" in sim_args)
                cmd = [self.zumow, "+p1", "+b%d" % baud, "+R", os.path.join(pc, "DATA.TXT")]
                got, want = os.path.join(pc, "DATA.TXT"), src
            env = dict(os.environ, ZUMO_COM1=port)
            z = Timed(cmd, pc, env=env, peak_rss=self.peak_rss if key[0] == "scale" else None).finish()
            simrc = sim.wait()
        finally:
            if link:
                link.close()
        ok = z.rc == 0 and simrc == 0 and same(got, want)
        nbytes = sim.line_bytes()
        self.record(key, ok, wall=z.wall, cpu=z.cpu, rss=z.maxrss_kb, simcpu=sim.cpu,
                    line=(nbytes[0] + nbytes[1]) if nbytes else None)
        if not ok:
            print("# FAILED %s rc=%s sim=%s %s %s" % (key, z.rc, simrc, z.err.strip(),
                                                     sim.out.strip()), file=sys.stderr)

    # -- the peer: XMODEM-CRC with 128-byte blocks --------------------------

    def xmodem(self, key, records):
        src = self.data(records)
        run = self.fresh("run")
        dst = os.path.join(run, "dst")
        os.makedirs(dst)
        link = SocatPair(run)
        try:
            s = Timed(["sx", "-q", "DATA.TXT"], os.path.dirname(src), tty=link.a, preload=self.shim)
            time.sleep(0.3)
            r = Timed(["rx", "-c", "-q", "DATA.TXT"], dst, tty=link.b, preload=self.shim)
            r.finish()
            s.finish()
        finally:
            link.close()
        got = os.path.join(dst, "DATA.TXT")
        n = os.path.getsize(src)
        ok = s.rc == 0 and r.rc == 0 and os.path.exists(got)
        if ok:
            with open(got, "rb") as f:
                body = f.read()
            with open(src, "rb") as f:
                want = f.read()
            ok = body[:n] == want and body[n:].strip(b"\x1a") == b""
        wall = max(s.t1, r.t1) - r.t0
        self.record(key, ok, wall=wall, cpu=s.cpu, rcpu=r.cpu, blocks=(n + 127) // 128)
        if not ok:
            print("# FAILED %s rc=%s/%s" % (key, s.rc, r.rc), file=sys.stderr)

    # -- the minimal stop-and-wait program, same records --------------------

    def snw_file(self, records):
        """The engine's records as snw lines: 29 characters and LF, so each
        block carries 30 bytes as the engine's does."""
        path = os.path.join(self.work, "snw%d.txt" % records)
        if not os.path.exists(path):
            with open(self.data(records), "rb") as f, open(path, "wb") as o:
                for line in f.read().split(b"\r\n")[:records]:
                    o.write(line[:29] + b"\n")
        return path

    def snw(self, key, records, kind):
        src = self.snw_file(records)
        run = self.fresh("run")
        out = os.path.join(run, "out.txt")
        link, fds = None, []
        try:
            if kind == "socat":
                link = SocatPair(run)
                ends = {"tty": link.a}, {"tty": link.b}
            elif kind == "direct":
                master, slave = os.openpty()
                for fd in (master, slave):
                    tty.setraw(fd)
                fds = [master, slave]
                ends = {"fd": slave}, {"fd": master}
            else:
                link = LineEmu(self.peers.emu, run, int(kind[3:]))
                ends = {"tty": link.a}, {"tty": link.b}
            r = Timed([self.peers.snw, "recv", out], run, **ends[1])
            time.sleep(0.05)  # its raw mode is set before the first block
            s = Timed([self.peers.snw, "send", src, "lines"], run, **ends[0])
            s.finish()
            r.finish()
        finally:
            for fd in fds:
                os.close(fd)
            if link:
                link.close()
        ok = s.rc == 0 and r.rc == 0 and same(out, src)
        self.record(key, ok, wall=max(s.t1, r.t1) - s.t0, cpu=s.cpu, simcpu=r.cpu)
        if not ok:
            print("# FAILED %s rc=%s/%s %s %s" % (key, s.rc, r.rc, s.err.strip(), r.err.strip()), file=sys.stderr)

    # -- many terminals at once -------------------------------------------------

    def many(self, key, n, records, baud):
        """n transfers (PC sends) at once, each zumow against its own
        norvisim with its line model; every file checked."""
        src = self.data(records)
        sims, runs = [], []
        for i in range(n):
            run = self.fresh("many%d" % i)
            os.makedirs(os.path.join(run, "term"))
            os.makedirs(os.path.join(run, "pc"))
            shutil.copy(src, os.path.join(run, "pc", "DATA.TXT"))
            sims.append(Norvisim(self.norvisim, ["--link", os.path.join(run, "com1"), "--receive",
                                                 os.path.join(run, "term"), "--baud", str(baud)], run))
            runs.append(run)
        t0 = time.monotonic()
        zs = [Timed([self.zumow, "+p1", "+b%d" % baud, "+F%d" % RECORD, "DATA.TXT", "-R"],
                    os.path.join(run, "pc"), env=dict(os.environ, ZUMO_COM1=os.path.join(run, "com1")))
              for run in runs]
        for z in zs:
            z.finish()
        wall = max(z.t1 for z in zs) - t0
        ok = all(z.rc == 0 for z in zs)
        for sim, run in zip(sims, runs):
            ok = sim.wait() == 0 and ok
            ok = ok and same(os.path.join(run, "term", "DATA.TXT"), src)
        self.record(key, ok, wall=wall, cpu=statistics.mean(z.cpu for z in zs),
                    one=statistics.median(z.wall for z in zs))
        if not ok:
            print("# FAILED %s %s" % (key, [z.rc for z in zs]), file=sys.stderr)

    # -- figures -------------------------------------------------------------

    def med(self, key, field):
        xs = [r[field] for r in self.rows.get(key, []) if r.get(field) is not None]
        return statistics.median(xs) if xs else None

    def spread(self, key, field):
        xs = [r[field] for r in self.rows.get(key, []) if r.get(field) is not None]
        return (min(xs), max(xs)) if xs else (None, None)


def fmt(x, p=2):
    if x is None:
        return "-"
    return f"{x:,.{p}f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True, help="directory holding zumow and norvisim")
    ap.add_argument("--reps", type=int, default=5, help="repetitions on the pty (default 5)")
    ap.add_argument("--line-reps", type=int, default=3, help="repetitions on the line model (default 3)")
    ap.add_argument("--cases", default="pty,line,idle,scale,peer,many")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--peers", default=os.environ.get("ZUMO_BENCH_PEERS",
                                                      os.path.join(here, "..", "..", "shared", "bench")),
                    help="folder of peers.sh (snw, line emulator); default $ZUMO_BENCH_PEERS or ../shared/bench")
    ap.add_argument("--many", default="1,2,4,8,16", help="transfers at once in the many case")
    args = ap.parse_args()
    cases = set(args.cases.split(","))
    work = tempfile.mkdtemp(prefix="zumo-bench.")
    b = Bench(args.bin, args.reps, work)
    b.peers = Peers(os.path.abspath(args.peers), work)
    if "peer" in cases and b.peers.missing:
        print("# snw rows skipped: " + b.peers.missing)
    counts = [int(x) for x in args.many.split(",")]
    started = time.time()
    cpu_start = cpu_times()
    print("# zumo bench %s, nproc=%d, load %s" % (time.strftime("%Y-%m-%d %H:%M:%S"), os.cpu_count(),
                                                 open("/proc/loadavg").read().split()[:3]))
    try:
        for rep in range(max(args.reps, args.line_reps)):
            if rep < args.reps and "pty" in cases:
                for n in (100, 10000):
                    b.engine(("pty", "send", n), "send", n, socat=True)
                    b.engine(("pty", "recv", n), "recv", n, socat=True)
                    b.xmodem(("pty", "xmodem", n), n)
            if rep < args.reps and "scale" in cases:
                for n in (100, 1000, 10000, 32767):
                    b.engine(("scale", "send", n), "send", n)
                    b.engine(("scale", "recv", n), "recv", n)
            if rep < args.line_reps and "line" in cases:
                for baud, small, big in ((115200, 100, 2000), (9600, 30, 300)):
                    for d in ("send", "recv"):
                        for n in (small, big):
                            b.engine(("line", baud, d, n), d, n, sim_args=["--baud", str(baud)], baud=baud)
            if rep < args.reps and "peer" in cases:
                for kind, sizes in PEER_SIZES:
                    if kind.startswith("emu") and rep >= args.line_reps:
                        continue
                    if kind.startswith("emu") and not b.peers.emu:
                        continue
                    for n in sizes:
                        engine_kind = None if kind == "direct" else kind
                        baud = int(kind[3:]) if kind.startswith("emu") else 115200
                        b.engine(("peer", kind, "send", n), "send", n, kind=engine_kind, baud=baud)
                        b.engine(("peer", kind, "recv", n), "recv", n, kind=engine_kind, baud=baud)
                        if b.peers.snw:
                            b.snw(("peer", kind, "snw", n), n, kind)
            if rep < args.line_reps and "many" in cases:
                for baud, n_records in MANY_SIZES:
                    for n in counts:
                        b.many(("many", baud, n), n, n_records, baud)
            if rep < args.line_reps and "idle" in cases:
                for d in ("send", "recv"):
                    b.engine(("idle", d), d, 100, sim_args=["--reply-delay", "20"])
    finally:
        shutil.rmtree(work, ignore_errors=True)

    out = []
    p = out.append
    p("")
    p("## Results (medians; min-max in parentheses)")
    p("")
    if "pty" in cases:
        p("### Blocks per second over a socat pty pair, 10,000 records of 30 bytes (320,000-byte file)")
        p("")
        p("| who | whole transfer s | blocks | blocks/s whole | marginal blocks/s (10,000 - 100 records) | ms per block | CPU s (PC side) |")
        p("|---|---|---|---|---|---|---|")
        for who in ("send", "recv", "xmodem"):
            big, small = ("pty", who, 10000), ("pty", who, 100)
            w1, w0 = b.med(big, "wall"), b.med(small, "wall")
            if who == "xmodem":
                n1, n0 = (320000 + 127) // 128, (3200 + 127) // 128
                name = "XMODEM-CRC (sx / rx -c), 128-byte blocks"
            else:
                n1, n0 = 10000 + 1, 100 + 1  # records + the header block
                name = "engine, PC sends" if who == "send" else "engine, PC receives"
            lo, hi = b.spread(big, "wall")
            marg = (n1 - n0) / (w1 - w0) if w1 and w0 and w1 > w0 else None
            p(f"| {name} | {fmt(w1, 3)} ({fmt(lo, 3)}-{fmt(hi, 3)}) | {n1} | {fmt(n1 / w1 if w1 else None, 0)} | "
              f"{fmt(marg, 0)} | {fmt(1000 / marg if marg else None, 3)} | {fmt(b.med(big, 'cpu'), 3)} |")
        p("")
    if "line" in cases:
        p("### Line efficiency with norvisim's line model (10 bits a byte, every byte both ways)")
        p("")
        p("| line | direction | records | bytes on the line | line time s | wall s | efficiency | marginal efficiency |")
        p("|---|---|---|---|---|---|---|---|")
        for baud, small, big in ((115200, 100, 2000), (9600, 30, 300)):
            for d in ("send", "recv"):
                kb, ks = ("line", baud, d, big), ("line", baud, d, small)
                for n, k in ((small, ks), (big, kb)):
                    by, w = b.med(k, "line"), b.med(k, "wall")
                    lt = by * 10 / baud if by else None
                    eff = lt / w if lt and w else None
                    marg = "-"
                    if n == big:
                        b1, b0, w1, w0 = b.med(kb, "line"), b.med(ks, "line"), b.med(kb, "wall"), b.med(ks, "wall")
                        if None not in (b1, b0, w1, w0) and w1 > w0:
                            marg = fmt((b1 - b0) * 10 / baud / (w1 - w0), 4)
                    p(f"| {baud} | {d} | {n} | {fmt(by, 0)} | {fmt(lt, 3)} | {fmt(w, 3)} | {fmt(eff, 4)} | {marg} |")
        p("")
    if "idle" in cases:
        p("### CPU of zumow while the terminal answers each block after 20 ms (100 records)")
        p("")
        p("| direction | wall s | CPU s | CPU share of wall |")
        p("|---|---|---|---|")
        for d in ("send", "recv"):
            w, c = b.med(("idle", d), "wall"), b.med(("idle", d), "cpu")
            share = (c / w * 100) if w and c is not None else None
            p(f"| {d} | {fmt(w, 3)} | {fmt(c, 4)} | {fmt(share, 2)} % |")
        p("")
    if "peer" in cases:
        p("### The engine and snw on the same links, 30-byte records (medians)")
        p("")
        p("Blocks: records + 1 (the engine's header, snw's empty last block). Marginal = big minus small "
          "file. CPU per MB: CPU s of the big file per MB of records (30 bytes each); PC side = zumow "
          "(snw: its sender), far side = norvisim (snw: its receiver).")
        p("")
        p("| link | who | records | whole s | marginal blocks/s | ms per block | CPU s/MB PC side | "
          "CPU s/MB far side | blocks/s against snw |")
        p("|---|---|---|---|---|---|---|---|---|")
        for kind, (small, big) in PEER_SIZES:
            rates = {}
            for who in ("send", "recv", "snw"):
                k1, k0 = ("peer", kind, who, big), ("peer", kind, who, small)
                w1, w0 = b.med(k1, "wall"), b.med(k0, "wall")
                rates[who] = (big - small) / (w1 - w0) if w1 and w0 and w1 > w0 else None
            for who in ("send", "recv", "snw"):
                k1 = ("peer", kind, who, big)
                w1, lo_hi = b.med(k1, "wall"), b.spread(k1, "wall")
                if w1 is None:
                    continue
                mb = big * RECORD / 1e6
                c, sc = b.med(k1, "cpu"), b.med(k1, "simcpu")
                m = rates[who]
                ratio = m / rates["snw"] if m and rates.get("snw") and who != "snw" else None
                name = {"send": "engine, PC sends", "recv": "engine, PC receives", "snw": "snw"}[who]
                p(f"| {kind} | {name} | {big} | {fmt(w1, 3)} ({fmt(lo_hi[0], 3)}-{fmt(lo_hi[1], 3)}) | {fmt(m, 0)} | "
                  f"{fmt(1000 / m if m else None, 3)} | {fmt(c / mb if c is not None else None, 3)} | "
                  f"{fmt(sc / mb if sc is not None else None, 3)} | {fmt(ratio, 2)} |")
        p("")
    if "many" in cases:
        p("### Transfers at once, each zumow against its own norvisim with its line model (PC sends)")
        p("")
        p("| line | at once | records each | wall s (all) | aggregate records/s | N x one transfer | "
          "aggregate / (N x one) | CPU s per transfer | CPU share of one transfer's wall |")
        p("|---|---|---|---|---|---|---|---|---|")
        for baud, n_records in MANY_SIZES:
            one = b.med(("many", baud, 1), "wall")
            for n in counts:
                k = ("many", baud, n)
                w, c = b.med(k, "wall"), b.med(k, "cpu")
                if w is None:
                    continue
                agg = n * n_records / w
                ref = n * n_records / one if one else None
                share = c / b.med(k, "one") * 100 if c is not None and b.med(k, "one") else None
                p(f"| {baud} | {n} | {n_records} | {fmt(w, 3)} | {fmt(agg, 1)} | {fmt(ref, 1)} | "
                  f"{fmt(agg / ref if ref else None, 3)} | {fmt(c, 4)} | {fmt(share, 2)} % |")
        p("")
    if "scale" in cases:
        p("### Time and peak memory against record count (norvisim's own pty, no line model)")
        p("")
        p("| direction | records | wall s | ms per record | marginal ms per record (vs 100) | CPU s | max RSS KiB |")
        p("|---|---|---|---|---|---|---|")
        for d in ("send", "recv"):
            w0 = b.med(("scale", d, 100), "wall")
            for n in (100, 1000, 10000, 32767):
                k = ("scale", d, n)
                w = b.med(k, "wall")
                m = (w - w0) / (n - 100) * 1000 if w and w0 and n > 100 else None
                p(f"| {d} | {n} | {fmt(w, 3)} | {fmt(w / n * 1000 if w else None, 4)} | {fmt(m, 4)} | "
                  f"{fmt(b.med(k, 'cpu'), 3)} | {fmt(b.med(k, 'rss'), 0)} |")
        p("")
    cpu_end = cpu_times()
    steal = ""
    if cpu_start and cpu_end and cpu_end[0] > cpu_start[0]:
        steal = "; CPU time stolen by the host %.1f %%" % (100.0 * (cpu_end[1] - cpu_start[1]) / (cpu_end[0] - cpu_start[0]))
    p(f"Transfers: {sum(len(v) for v in b.rows.values())} verified, {len(b.failures)} failed; "
      f"bench took {time.time() - started:.0f} s; load at end {open('/proc/loadavg').read().split()[:3]}{steal}.")
    print("\n".join(out))
    return 1 if b.failures else 0


if __name__ == "__main__":
    sys.exit(main())
