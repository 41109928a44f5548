#!/bin/sh
# /init of the driver test guest (busybox). Loads the modules, mounts the
# host's root read-only and the work share writable at the same path inside
# it, then serves commands on the console: one shell line in, its output,
# then "@@END <status>". Everything from there on runs chrooted in the
# host's root, so the build tree's programs find their libraries.
export PATH=/bin
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
while read -r m; do insmod "/modules/$m" || echo "@@FAIL insmod $m"; done < /modules/load.list

work=
for word in $(cat /proc/cmdline); do
    case "$word" in bed.work=*) work=${word#bed.work=} ;; esac
done
share="trans=virtio,version=9p2000.L,msize=512000"
mount -t 9p -o "$share,ro,cache=loose" hostroot /host || echo "@@FAIL mount hostroot"
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
# Scratch space for the guest's programs (HOME and TMPDIR point into it);
# over /run, not /tmp, so a build tree under the host's /tmp stays visible.
mount -t tmpfs run /host/run
mkdir -p /host/run/tmp /host/run/lock
# Last, so no mount above hides it.
mkdir -p "/host$work" 2>/dev/null
mount -t 9p -o "$share,rw" work "/host$work" || echo "@@FAIL mount work"
dmesg -n 1

stty -F /dev/ttyS0 raw -echo
echo "@@READY"
exec chroot /host /bin/sh -c '
    cd /run/tmp
    while IFS= read -r line; do
        eval "$line" </dev/null
        echo "@@END $?"
    done' </dev/ttyS0 >/dev/ttyS0 2>&1
