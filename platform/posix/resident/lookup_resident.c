#include "lookup_resident.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Design Notes
 * - One detached thread per running look-up runs getaddrinfo, then marks the look-up done and
 *   wakes its waiters. The look-ups still running are in one list, so that a start of the same
 *   name joins the running one.
 * - One lock guards the list and every look-up's fields. A look-up counts its users (its thread
 *   while it runs, and each caller until it lets go); the last one to let go frees it.
 * - Nothing here calls back into the code that started a look-up. */

struct ZelplatLookup {
  ZelplatLookup *next; /* in the running list */
  char *name;
  pthread_cond_t ended;
  int users;
  int done;
  int status;
  struct addrinfo *list;
};

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static ZelplatLookup *g_running; /* guarded by g_lock */

static void Unlink(ZelplatLookup *lookup) {
  for (ZelplatLookup **at = &g_running; *at != NULL; at = &(*at)->next) {
    if (*at == lookup) {
      *at = lookup->next;
      lookup->next = NULL;
      return;
    }
  }
}

static void Free(ZelplatLookup *lookup) {
  if (lookup->list != NULL) {
    freeaddrinfo(lookup->list);
  }
  pthread_cond_destroy(&lookup->ended);
  free(lookup->name);
  free(lookup);
}

/* Drops one user; the caller holds g_lock. True when that was the last one. */
static int DropUser(ZelplatLookup *lookup) { return --lookup->users == 0; }

static void *Run(void *raw) {
  ZelplatLookup *lookup = raw;
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  struct addrinfo *list = NULL;
  const int status = getaddrinfo(lookup->name, NULL, &hints, &list);
  pthread_mutex_lock(&g_lock);
  Unlink(lookup);
  lookup->done = 1;
  lookup->status = status;
  lookup->list = (status == 0) ? list : NULL;
  pthread_cond_broadcast(&lookup->ended);
  const int last = DropUser(lookup);
  pthread_mutex_unlock(&g_lock);
  if (last) {
    Free(lookup);
  }
  return NULL;
}

static ZelplatLookup *New(const char *name) {
  ZelplatLookup *lookup = calloc(1, sizeof *lookup);
  if (lookup == NULL) {
    return NULL;
  }
  lookup->name = strdup(name);
  pthread_condattr_t attributes;
  int made = (lookup->name != NULL) && (pthread_condattr_init(&attributes) == 0);
  if (made) {
    made = (pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0) &&
           (pthread_cond_init(&lookup->ended, &attributes) == 0);
    pthread_condattr_destroy(&attributes);
  }
  if (!made) {
    free(lookup->name);
    free(lookup);
    return NULL;
  }
  return lookup;
}

static int StartThread(ZelplatLookup *lookup) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return 0;
  }
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  const int created = pthread_create(&id, &attributes, &Run, lookup);
  pthread_attr_destroy(&attributes);
  return created == 0;
}

ZelplatLookup *ZelplatLookupStart(const char *name) {
  pthread_mutex_lock(&g_lock);
  for (ZelplatLookup *running = g_running; running != NULL; running = running->next) {
    if (strcmp(running->name, name) == 0) {
      ++running->users;
      pthread_mutex_unlock(&g_lock);
      return running;
    }
  }
  ZelplatLookup *lookup = New(name);
  if (lookup != NULL) {
    lookup->users = 2; /* its thread and the caller */
    lookup->next = g_running;
    g_running = lookup;
    if (!StartThread(lookup)) {
      Unlink(lookup);
      Free(lookup);
      lookup = NULL;
    }
  }
  pthread_mutex_unlock(&g_lock);
  return lookup;
}

int ZelplatLookupWait(ZelplatLookup *lookup, uint32_t timeout_ms, int *status, const struct addrinfo **list) {
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += (time_t)(timeout_ms / 1000U);
  deadline.tv_nsec += (long)(timeout_ms % 1000U) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&g_lock);
  while (!lookup->done) {
    if (pthread_cond_timedwait(&lookup->ended, &g_lock, &deadline) == ETIMEDOUT) {
      break;
    }
  }
  const int done = lookup->done;
  if (done) {
    *status = lookup->status;
    *list = lookup->list;
  }
  pthread_mutex_unlock(&g_lock);
  return done;
}

void ZelplatLookupRelease(ZelplatLookup *lookup) {
  pthread_mutex_lock(&g_lock);
  const int last = DropUser(lookup);
  pthread_mutex_unlock(&g_lock);
  if (last) {
    Free(lookup);
  }
}
