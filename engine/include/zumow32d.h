/* The transfer engine's entries (libZumow32d.so; Zumow32d.dll on Windows).
 *
 * ExecZumo      runs one whole transfer described by `options` over a serial
 *               port and returns its result code (0 success; see the result
 *               code table in the docs). `owner` is the caller's main window
 *               (a QWidget* as void*; on Windows its HWND) or NULL; `result` receives the
 *               transferred file's 8.3 name (at least 13 bytes) and is left
 *               untouched when the run fails before the name is known.
 *               A call made while a run is in progress returns 60 (sending)
 *               or 61 (receiving) at once.
 * AbortZumo     asks the running transfer to abort; returns 0 when none
 *               runs, 60 or 61 while one does.
 * GetZumoDllVersion
 *               copies "1.02" into `buffer` (at least 5 bytes), returns it.
 * GetZumoRunReport
 *               copies the report of the last transfer, or of the one
 *               running, into `report`: at most `size` bytes of it, so a
 *               caller built against a shorter struct gets its own part.
 *               Returns 0, or -1 when `report` is NULL. The report is reset
 *               when a run starts and is filled also for a run that fails
 *               early; what the run did not get to stays 0 or "" (after a
 *               fault in the option string only `result` and `seconds` are
 *               set; `direction`, `pc_file` and `port_number` once the string was read;
 *               `port_device` and `port_errno` once the port was tried).
 *               A call refused with 60 or 61
 *               leaves the running run's report alone. Call it from the
 *               thread that calls ExecZumo. Not in the Windows DLL, which
 *               exports exactly the three entries above.
 *
 * On Windows the entries are __stdcall (ZUMO_CALL): the 32-bit DLL exports
 * them undecorated, so a caller binds them by plain name with
 * GetProcAddress; on x86-64 there is only the one calling convention.
 */
#ifndef ZUMOW32D_H
#define ZUMOW32D_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ZUMO_CALL __stdcall
#if defined(ZUMO_BUILDING_ENGINE)
#define ZUMO_API /* exported by name through the DLL's .def file */
#else
#define ZUMO_API __declspec(dllimport)
#endif
#else
#define ZUMO_CALL
#define ZUMO_API __attribute__((visibility("default")))
#endif

typedef struct ZumoRunReport {
    int32_t result;             /* result code of the last run; 0 before any run */
    int32_t direction;          /* 0 not known yet, 1 the PC sends, 2 the PC receives */
    char pc_file[1024];         /* the PC path of the run, "" when not known */
    char terminal_name[16];     /* the 8.3 name on the wire (sent, or announced by the terminal), "" when none */
    uint32_t records;           /* records acknowledged (sent) or stored (received) */
    uint32_t blocks_sent;       /* header and data blocks the PC sent, repeats included */
    uint32_t blocks_received;   /* blocks the PC received, repeats included */
    uint32_t refusals_sent;     /* NAKs the PC sent */
    uint32_t refusals_received; /* NAKs the terminal sent */
    uint32_t timeouts;          /* waits that ran out */
    uint32_t enquiries;         /* ENQs the PC sent */
    uint64_t bytes_sent;        /* bytes written to the line */
    uint64_t bytes_received;    /* bytes read from the line */
    double seconds;             /* wall time of the run */
    char port_device[256];      /* the device the port number named, "" when not known */
    int32_t port_errno;         /* errno of a failed port open, else 0 */
    uint32_t lines_cut;         /* sending: lines of the file longer than the record length, cut to it */
    char reason[256];           /* a failed run: what was wrong, in English; "" when the code says it all */
    int32_t port_number;        /* the COM number the options named, 0 when not known */
} ZumoRunReport;

ZUMO_API int32_t ZUMO_CALL ExecZumo(void *owner, const char *options, char *result);
ZUMO_API int32_t ZUMO_CALL AbortZumo(void);
ZUMO_API char *ZUMO_CALL GetZumoDllVersion(char *buffer);

#if !defined(_WIN32)
/* Copies the report of the last transfer (or of the one running) into `report`, at most `size`
   bytes of it; returns 0, or -1 when report is NULL. */
ZUMO_API int32_t GetZumoRunReport(ZumoRunReport *report, uint32_t size);
#endif

#ifdef __cplusplus
}
#endif

#endif
