#!/usr/bin/env python3
"""Fault-injection soak: many transfers each way through norvisim's fault
model (corrupted, dropped and inserted bytes in both directions).

Every transfer must either deliver a byte-exact file and report success, or
end with a result code, leave no partial output on the PC and leave an
existing PC file untouched. No crash (signal), no hang (each transfer has a
hard time limit). Prints the counts; exits 1 when any rule was broken.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

OLD = b"OLD CONTENT THAT MUST SURVIVE A FAILED TRANSFER\r\n"


def make_file(path, records, length, seed):
    r = random.Random(seed)
    # Every byte value a record may carry, control codes of the framing included.
    with open(path, "wb") as f:
        for _ in range(records):
            f.write(bytes(r.choice(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \x10\x02\x03\x05")
                          for _ in range(length)) + b"\r\n")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def one(args, direction, i):
    """Runs transfer i; returns (outcome, violations list)."""
    work = tempfile.mkdtemp(prefix="zumo-soak.")
    try:
        rnd = random.Random(args.seed * 100003 + i * 2 + (direction == "recv"))
        records = rnd.randint(1, args.records)
        length = 12
        pc, term = os.path.join(work, "pc"), os.path.join(work, "term")
        os.makedirs(pc)
        os.makedirs(term)
        src = os.path.join(work, "SRC.TXT")
        make_file(src, records, length, rnd.random())
        faults = ["--corrupt", str(args.corrupt), "--drop", str(args.drop), "--insert", str(args.insert),
                  "--seed", str(rnd.getrandbits(31)), "--timeout", "10"]
        if args.keep:
            faults += ["--trace", os.path.join(work, "norvisim.trace")]
        link = os.path.join(work, "com1")
        existing = direction == "recv" and i % 2 == 0
        target = os.path.join(pc, "DATA.TXT")
        if direction == "send":
            shutil.copy(src, target)
            sim_cmd = [args.norvisim, "--link", link, "--receive", term] + faults
            cmd = [args.zumow, "+p1", "+b115200", "+L%d" % args.time_out, "+F%d" % length, "DATA.TXT", "-R"]
        else:
            if existing:
                with open(target, "wb") as f:
                    f.write(OLD)
            sim_cmd = [args.norvisim, "--link", link, "--send", src, "--fields", str(length)] + faults
            cmd = [args.zumow, "+p1", "+b115200", "+L%d" % args.time_out, "+R", target]
        sim = subprocess.Popen(sim_cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if not sim.stdout.readline().startswith(b"ready"):
            sim.kill()
            sim.wait()
            return "norvisim-failed-to-start", ["norvisim did not start: %s" % sim.stdout.read().decode(errors="replace")]
        bad = []
        env = dict(os.environ, ZUMO_COM1=link)
        if args.keep:
            env["ZUMO_TRACE"] = "1"
        try:
            z = subprocess.run(cmd, cwd=pc, env=env, capture_output=True,
                               timeout=args.limit)
            rc, name = z.returncode, z.stdout.decode(errors="replace").strip()
            if args.keep:
                with open(os.path.join(work, "zumow.out"), "wb") as f:
                    f.write(z.stdout + z.stderr)
        except subprocess.TimeoutExpired:
            rc, name = None, "HANG"
            bad.append("zumow did not end within %d s" % args.limit)
        try:
            sim.wait(30)
        except subprocess.TimeoutExpired:
            sim.kill()
            sim.wait()
        if rc is not None and rc < 0:
            bad.append("zumow died by signal %d" % -rc)
        want = read(src)
        files = sorted(os.listdir(pc))
        if direction == "send":
            if read(target) != want:
                bad.append("the PC's file changed")
            if rc == 0 and read(os.path.join(term, "DATA.TXT")) != want:
                bad.append("success reported but the terminal has no exact copy")
        else:
            fld = os.path.join(pc, "DATA.FLD")
            if rc == 0:
                if read(target) != want:
                    bad.append("success reported but the file is not byte-exact")
            else:
                if existing and read(target) != OLD:
                    bad.append("failed transfer changed the existing file")
                if not existing and os.path.exists(target):
                    bad.append("failed transfer left output %s" % files)
                if os.path.exists(fld):
                    bad.append("failed transfer left a definition file")
                extra = [f for f in files if f not in ("DATA.TXT",)]
                if extra:
                    bad.append("failed transfer left %s" % extra)
        outcome = "delivered" if rc == 0 else ("hang" if rc is None else name or "rc%d" % rc)
        if (bad or rc != 0) and args.keep:
            keep = os.path.join(args.keep, "%s-%d" % (direction, i))
            shutil.copytree(work, keep, dirs_exist_ok=True)
        return outcome, [f"{direction} #{i} ({records} records): {b}" for b in bad]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", required=True, help="directory holding zumow and norvisim")
    ap.add_argument("--transfers", type=int, default=200, help="transfers each way (default 200)")
    ap.add_argument("--records", type=int, default=20, help="most records in one file (default 20)")
    ap.add_argument("--corrupt", type=float, default=0.01)
    ap.add_argument("--drop", type=float, default=0.002)
    ap.add_argument("--insert", type=float, default=0.001)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--time-out", type=int, default=3, help="engine time-out +L in seconds (default 3)")
    ap.add_argument("--limit", type=int, default=300, help="seconds before a transfer counts as hung")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--keep", help="copy the work directory (with both ends' traces) of each violation "
                    "and each undelivered transfer here")
    args = ap.parse_args()
    args.zumow = os.path.join(args.bin, "zumow")
    args.norvisim = os.path.join(args.bin, "norvisim")
    started = time.time()
    counts = {"send": collections.Counter(), "recv": collections.Counter()}
    violations = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(one, args, d, i): d for i in range(args.transfers) for d in ("send", "recv")}
        for f in concurrent.futures.as_completed(futures):
            outcome, bad = f.result()
            counts[futures[f]][outcome] += 1
            violations.extend(bad)
    print("soak: %d transfers each way, corrupt %.3g drop %.3g insert %.3g per byte each direction, "
          "%.0f s" % (args.transfers, args.corrupt, args.drop, args.insert, time.time() - started))
    for d in ("send", "recv"):
        c = counts[d]
        rest = ", ".join(f"{k} {v}" for k, v in sorted(c.items()) if k != "delivered")
        print(f"  {d}: delivered {c['delivered']}" + (f", {rest}" if rest else ""))
    print(f"  violations: {len(violations)}")
    for v in violations:
        print("    " + v)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
