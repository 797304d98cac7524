/* Name look-ups that the caller may give up (POSIX). Each one runs on a thread of its own in a
 * small library of the platform layer that stays loaded for the rest of the process (linked with
 * -z nodelete), so that a look-up given up while a library of ours unloads ends in this library's
 * code, never in the unloaded one's. The library is plain C and exports these entry points only:
 * nothing in it binds to a symbol of the library that loaded it, so that library can still be
 * unloaded. A look-up of a name that is still running is joined instead of started again, so
 * that give-ups and retries keep one thread per name, however often they come. */
#ifndef ZELPLAT_LOOKUP_RESIDENT_H
#define ZELPLAT_LOOKUP_RESIDENT_H

#include <netdb.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelplatLookup ZelplatLookup;

/* Starts the system's look-up of the IPv4 addresses of name, or joins the one of that name that
 * still runs; null when no thread could be made. */
ZelplatLookup *ZelplatLookupStart(const char *name);

/* Waits up to timeout_ms for the look-up to end: 1 once it has (status is getaddrinfo's, and list,
 * when status is 0, its answer, valid until the release), 0 while it still runs. */
int ZelplatLookupWait(ZelplatLookup *lookup, uint32_t timeout_ms, int *status, const struct addrinfo **list);

/* Lets go of the look-up, ended or not: it frees itself and its answer once its thread and every
 * caller that holds it have let go. */
void ZelplatLookupRelease(ZelplatLookup *lookup);

#ifdef __cplusplus
}
#endif

#endif
