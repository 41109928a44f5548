#!/usr/bin/env python3
"""Builds the driver test guest: a kernel and an initramfs, cached.

The kernel comes from Debian's linux-image-amd64 package, fetched with
`apt-get download` and unpacked with `dpkg-deb -x` into the build folder; it
is never installed on this machine. The initramfs holds busybox-static, the
modules the cases need (the 9p shares, the USB host controller and the USB
serial adapter driver; the 16550 driver is built into the kernel) in the
order their dependencies ask for, and guest_init.sh as /init.

    guest_image.py OUTPUT_DIR

leaves OUTPUT_DIR/vmlinuz and OUTPUT_DIR/initramfs.gz. A second call with
the same inputs does nothing; the downloaded package stays in
OUTPUT_DIR/debs, so a rebuild needs no network.
"""
import gzip
import hashlib
import io
import os
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
META_PACKAGE = "linux-image-amd64"
BUSYBOX = Path("/bin/busybox")
# What the guest loads; their dependencies are added from modules.dep.
MODULES = ["virtio_pci", "9pnet_virtio", "9p", "xhci_pci", "usbserial", "ftdi_sio"]


def fail(text):
    print("guest_image: " + text, file=sys.stderr)
    sys.exit(1)


# depmod lives in sbin, which a user's PATH may lack.
TOOL_PATH = os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"])


def need_tool(name, package):
    found = shutil.which(name, path=TOOL_PATH)
    if found is None:
        fail(f"{name} is missing: install the Debian package {package} (scripts/install-deps.sh does)")
    return found


def run(args, cwd=None):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"{' '.join(args)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout


def kernel_names():
    """The kernel packages the meta package depends on, as apt knows them."""
    done = subprocess.run(["apt-cache", "depends", META_PACKAGE], capture_output=True, text=True)
    return [line.split(":", 1)[1].strip() for line in done.stdout.splitlines()
            if line.strip().startswith("Depends:") and "linux-image-" in line]


def kernel_package(debs):
    """The .deb of the kernel the meta package points at, downloaded once."""
    have = sorted(debs.glob("linux-image-*-amd64_*.deb"))
    if have:
        return have[-1]
    need_tool("apt-get", "apt")
    names = kernel_names()
    if not names and os.geteuid() == 0:
        run(["apt-get", "update", "-qq"])  # a machine that never read the archive's lists
        names = kernel_names()
    if not names:
        fail(f"apt-cache knows no kernel behind {META_PACKAGE}: run apt-get update (as root)")
    debs.mkdir(parents=True, exist_ok=True)
    run(["apt-get", "download", names[0]], cwd=debs)
    have = sorted(debs.glob("linux-image-*-amd64_*.deb"))
    if not have:
        fail(f"apt-get download {names[0]} left no package in {debs}")
    return have[-1]


def module_order(tree, release, wanted):
    """Module files, each after everything it depends on."""
    moddir = tree / "lib" / "modules" / release
    if not (moddir / "modules.dep").exists():
        run([need_tool("depmod", "kmod"), "-b", str(tree), release])
    deps = {}
    for line in (moddir / "modules.dep").read_text().splitlines():
        path, _, rest = line.partition(":")
        deps[path] = rest.split()
    by_name = {Path(p).name.split(".ko")[0].replace("-", "_"): p for p in deps}
    order, seen = [], set()

    def visit(path):
        if path in seen:
            return
        seen.add(path)
        for d in deps[path]:
            visit(d)
        order.append(path)

    for name in wanted:
        if name not in by_name:
            fail(f"the kernel {release} has no module {name}")
        visit(by_name[name])
    return [moddir / p for p in order]


def cpio_newc(entries):
    """A newc archive of (name, mode, data) entries; directories have data None."""
    out = io.BytesIO()
    ino = 1
    for name, mode, data in entries + [("TRAILER!!!", 0, b"")]:
        body = data or b""
        nameb = name.encode() + b"\0"
        fields = [0x070701, ino, mode, 0, 0, 1 if data is not None else 2, 0, len(body), 0, 0, 0, 0,
                  len(nameb), 0]
        header = b"%06X" % fields[0] + b"".join(b"%08X" % f for f in fields[1:])
        out.write(header + nameb)
        out.write(b"\0" * (-(110 + len(nameb)) % 4))
        out.write(body)
        out.write(b"\0" * (-len(body) % 4))
        ino += 1
    return out.getvalue()


def inputs_digest(deb):
    h = hashlib.sha256()
    for p in (Path(__file__).resolve(), HERE / "guest_init.sh", BUSYBOX):
        h.update(p.read_bytes())
    h.update(deb.name.encode())
    h.update(" ".join(MODULES).encode())
    return h.hexdigest()


def main():
    if len(sys.argv) != 2:
        fail("usage: guest_image.py OUTPUT_DIR")
    if shutil.which("qemu-system-x86_64") is None:
        print("SKIP: qemu-system-x86_64 is missing, so no guest is needed; install the Debian package "
              "qemu-system-x86 (scripts/install-deps.sh does)")
        sys.exit(77)
    out = Path(sys.argv[1]).resolve()
    out.mkdir(parents=True, exist_ok=True)
    if not BUSYBOX.exists():
        fail(f"{BUSYBOX} is missing: install the Debian package busybox-static (scripts/install-deps.sh does)")
    need_tool("dpkg-deb", "dpkg")
    need_tool("depmod", "kmod")
    deb = kernel_package(out / "debs")
    digest = inputs_digest(deb)
    stamp = out / "image.stamp"
    if stamp.exists() and stamp.read_text() == digest and (out / "vmlinuz").exists() \
            and (out / "initramfs.gz").exists():
        return

    tree = out / "kernel"
    if tree.exists():
        shutil.rmtree(tree)
    run(["dpkg-deb", "-x", str(deb), str(tree)])
    releases = sorted(p.name for p in (tree / "lib" / "modules").iterdir())
    if len(releases) != 1:
        fail(f"{deb.name} holds {len(releases)} kernel releases, expected one")
    release = releases[0]
    modules = module_order(tree, release, MODULES)

    entries = [(d, 0o040755, None) for d in ("bin", "dev", "proc", "sys", "host", "modules")]
    entries.append(("bin/busybox", 0o100755, BUSYBOX.read_bytes()))
    entries.append(("bin/sh", 0o120777, b"busybox"))
    entries.append(("init", 0o100755, (HERE / "guest_init.sh").read_bytes()))
    for m in modules:
        entries.append(("modules/" + m.name, 0o100644, m.read_bytes()))
    entries.append(("modules/load.list", 0o100644, "".join(m.name + "\n" for m in modules).encode()))

    shutil.copyfile(tree / "boot" / f"vmlinuz-{release}", out / "vmlinuz.new")
    with open(out / "initramfs.gz.new", "wb") as f:
        f.write(gzip.compress(cpio_newc(entries), compresslevel=1))
    os.replace(out / "vmlinuz.new", out / "vmlinuz")
    os.replace(out / "initramfs.gz.new", out / "initramfs.gz")
    shutil.rmtree(tree)
    stamp.write_text(digest)


if __name__ == "__main__":
    main()
