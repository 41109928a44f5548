// statvfs() for the Windows build: only the free space a caller may use.
#pragma once
#pragma GCC system_header

struct statvfs {
    unsigned long f_frsize;
    unsigned long long f_bavail;
};

int statvfs(const char *path, struct statvfs *out);
