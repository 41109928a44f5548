/* The transfer engine's three entries (libZumow32d.so).
 *
 * ExecZumo      runs one whole transfer described by `options` over a serial
 *               port and returns its result code (0 success; see the result
 *               code table in the docs). `owner` is the caller's main window
 *               (a QWidget* as void*) or NULL; `result` receives the
 *               transferred file's 8.3 name (at least 13 bytes) and is left
 *               untouched when the run fails before the name is known.
 *               A call made while a run is in progress returns 60 (sending)
 *               or 61 (receiving) at once.
 * AbortZumo     asks the running transfer to abort; returns 0 when none
 *               runs, 60 or 61 while one does.
 * GetZumoDllVersion
 *               copies "1.02" into `buffer` (at least 5 bytes), returns it.
 */
#ifndef ZUMOW32D_H
#define ZUMOW32D_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZUMO_API __attribute__((visibility("default")))

ZUMO_API int32_t ExecZumo(void *owner, const char *options, char *result);
ZUMO_API int32_t AbortZumo(void);
ZUMO_API char *GetZumoDllVersion(char *buffer);

#ifdef __cplusplus
}
#endif

#endif
