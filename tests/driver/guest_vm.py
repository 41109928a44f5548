"""The driver test guest: one virtual machine with real serial drivers.

QEMU runs Debian's kernel with an emulated 16550 UART (the guest's ttyS1,
8250 driver) and an emulated FTDI USB adapter on an xHCI controller (the
guest's ttyUSB0, ftdi_sio driver). The host ends of both lines are
pseudo-terminals, where norvisim plays the terminal. The console (ttyS0)
carries shell lines to the guest (see guest_init.sh); the QMP socket
unplugs and plugs the adapter.

A pseudo-terminal's far end counts as connected only while something holds
it open, and QEMU attaches the USB adapter only then: the bed holds both
host ends open (raw, so nothing is echoed back to the guest) except where a
case closes one on purpose.
"""
import json
import os
import re
import select
import shutil
import socket
import subprocess
import termios
import time
import tty
from pathlib import Path

KVM_BOOT_SECONDS = 15
TCG_BOOT_SECONDS = 120
END = re.compile(rb"@@END (\d+)\n")


class BedError(Exception):
    pass


def kvm_usable():
    """True when /dev/kvm opens: only then is a KVM boot worth a try."""
    try:
        fd = os.open("/dev/kvm", os.O_RDWR | os.O_CLOEXEC)
    except OSError:
        return False
    os.close(fd)
    return True


class Guest:
    def __init__(self, image_dir, work_dir, log_path):
        self.image_dir = Path(image_dir)
        self.work_dir = Path(work_dir)
        self.log = open(log_path, "a", encoding="utf-8", errors="replace")
        self.proc = None
        self.qmp_sock = None
        self.qmp_buf = b""
        self.console = b""
        self.held = {}
        self.accel = None

    # --- start and stop ----------------------------------------------------

    def boot(self):
        qemu = shutil.which("qemu-system-x86_64")
        if qemu is None:
            raise BedError("qemu-system-x86_64 is missing: install the Debian package qemu-system-x86 "
                           "(scripts/install-deps.sh does)")
        for name in ("vmlinuz", "initramfs.gz"):
            if not (self.image_dir / name).exists():
                raise BedError(f"the guest image has no {name}: run guest_image.py first")
        tries = [("kvm", KVM_BOOT_SECONDS)] if kvm_usable() else []
        tries.append(("tcg", TCG_BOOT_SECONDS))
        why = []
        for accel, seconds in tries:
            try:
                self._start(qemu, accel, seconds)
                self.accel = accel
                return
            except BedError as e:
                why.append(f"{accel}: {e}")
                self._stop_qemu()
        raise BedError("the guest did not boot; " + "; ".join(why))

    def _start(self, qemu, accel, seconds):
        self.qmp_path = self.work_dir / "qmp.sock"
        if self.qmp_path.exists():
            self.qmp_path.unlink()
        cpu = ["-accel", "kvm", "-cpu", "host"] if accel == "kvm" else ["-accel", "tcg", "-cpu", "max"]
        args = [qemu, "-nodefaults", "-display", "none", "-no-reboot", "-m", "1536", "-smp", "1", *cpu,
                "-kernel", str(self.image_dir / "vmlinuz"),
                "-initrd", str(self.image_dir / "initramfs.gz"),
                "-append", f"console=ttyS0 loglevel=3 panic=-1 bed.work={self.work_dir}",
                "-chardev", "stdio,id=console,signal=off",
                "-serial", "chardev:console",
                "-chardev", "pty,id=uart",
                "-device", "isa-serial,chardev=uart,index=1",
                "-device", "qemu-xhci,id=xhci",
                "-chardev", "pty,id=usb",
                "-device", "usb-serial,id=adapter,bus=xhci.0,chardev=usb",
                "-virtfs", "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap",
                "-virtfs", f"local,path={self.work_dir},mount_tag=work,security_model=none,multidevs=remap",
                "-qmp", f"unix:{self.qmp_path},server=on,wait=off"]
        self.log.write("qemu: " + " ".join(args) + "\n")
        self.log.flush()
        self.console = b""
        self.stderr_path = self.work_dir / f"qemu-{accel}.stderr"
        with open(self.stderr_path, "wb") as stderr:
            self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self._read_until(lambda: b"@@READY\n" in self.console, seconds, "the guest's ready line")
        failures = re.findall(rb"@@FAIL [^\n]*", self.console)
        if failures:
            raise BedError("the guest could not set up: " + b"; ".join(failures).decode())
        self.console = self.console.split(b"@@READY\n", 1)[1]
        self._qmp_connect()

    def _stop_qemu(self):
        for fd in self.held.values():
            os.close(fd)
        self.held = {}
        if self.qmp_sock is not None:
            self.qmp_sock.close()
            self.qmp_sock = None
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()
            self.proc = None

    def shutdown(self):
        self._stop_qemu()
        self.log.close()

    # --- the console -------------------------------------------------------

    def _read_until(self, done, seconds, what):
        deadline = time.monotonic() + seconds
        fd = self.proc.stdout.fileno()
        while not done():
            left = deadline - time.monotonic()
            if left <= 0:
                raise BedError(f"no {what} within {seconds} s; console: {self.console[-2000:]!r}")
            if self.proc.poll() is not None:
                said = self.stderr_path.read_text(errors="replace").strip()[-2000:]
                raise BedError(f"QEMU ended ({self.proc.returncode}) before {what}: {said or 'no message'}; "
                               f"console: {self.console[-2000:]!r}")
            ready, _, _ = select.select([fd], [], [], min(left, 0.5))
            if ready:
                chunk = os.read(fd, 65536)
                self.console += chunk
                self.log.write(chunk.decode("utf-8", "replace"))
                self.log.flush()

    def start(self, line):
        """Sends one shell line; its result is collected with finish()."""
        if "\n" in line:
            raise BedError("a guest command is one line")
        self.log.write(f"\n>>> {line}\n")
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def finish(self, seconds):
        """(status, output) of the line sent last."""
        self._read_until(lambda: END.search(self.console), seconds, "end of the guest command")
        m = END.search(self.console)
        output = self.console[:m.start()].decode("utf-8", "replace")
        self.console = self.console[m.end():]
        return int(m.group(1)), output

    def sh(self, line, seconds=60):
        self.start(line)
        return self.finish(seconds)

    def check(self, line, seconds=60):
        status, output = self.sh(line, seconds)
        if status != 0:
            raise BedError(f"guest command failed ({status}): {line}\n{output}")
        return output

    # --- QMP ---------------------------------------------------------------

    def _qmp_connect(self):
        deadline = time.monotonic() + 10
        while True:
            try:
                self.qmp_sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.qmp_sock.connect(str(self.qmp_path))
                break
            except OSError:
                self.qmp_sock.close()
                if time.monotonic() > deadline:
                    raise BedError("QEMU's QMP socket does not answer")
                time.sleep(0.05)
        self.qmp_sock.settimeout(10)
        self._qmp_reply()  # the greeting
        self.qmp("qmp_capabilities")

    def _qmp_reply(self):
        while True:
            while b"\n" not in self.qmp_buf:
                chunk = self.qmp_sock.recv(65536)
                if not chunk:
                    raise BedError("QEMU closed the QMP socket")
                self.qmp_buf += chunk
            line, self.qmp_buf = self.qmp_buf.split(b"\n", 1)
            message = json.loads(line)
            if "event" not in message:
                return message

    def qmp(self, command, **arguments):
        request = {"execute": command}
        if arguments:
            request["arguments"] = arguments
        self.qmp_sock.sendall(json.dumps(request).encode() + b"\n")
        reply = self._qmp_reply()
        if "error" in reply:
            raise BedError(f"QMP {command}: {reply['error']}")
        return reply.get("return")

    def host_end(self, label):
        """The host's pseudo-terminal of chardev `label` ("uart" or "usb")."""
        for c in self.qmp("query-chardev"):
            if c["label"] == label and c["filename"].startswith("pty:"):
                return c["filename"][4:]
        raise BedError(f"QEMU has no pseudo-terminal {label}")

    # --- the host ends -----------------------------------------------------

    def hold(self, label):
        if label in self.held:
            return
        fd = os.open(self.host_end(label), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK | os.O_CLOEXEC)
        tty.setraw(fd)
        termios.tcflush(fd, termios.TCIOFLUSH)
        self.held[label] = fd

    def release(self, label):
        fd = self.held.pop(label, None)
        if fd is not None:
            os.close(fd)

    def unplug_adapter(self):
        self.qmp("device_del", id="adapter")

    def plug_adapter(self):
        self.qmp("device_add", driver="usb-serial", id="adapter", bus="xhci.0", chardev="usb")
