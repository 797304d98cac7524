/* zeltcp_close_probe: a host of the real library in plain C that links nothing of ours, as any
 * host program would be: it loads the library by file name and finds the exports by name. The
 * tests run it in a process of its own, so that an unload that never returns, or code of the
 * library that runs after it, fails the test instead of hanging or crashing it.
 *
 * A round: loads the library (unless it is loaded), opens channel 0 ("open 0"; zeltcp.ini comes
 * from the current folder), then as asked sends a frame and connects peers, waits until the go
 * file exists (or holds for a time), makes one call, CAN_Exit, CANext_Exit(0) or the unload of
 * the library, and prints "<call> <milliseconds that call took>"; then what the options ask.
 *   --send              sends the frame 0x123 (3 bytes) after the opening: "send <result>"
 *   --peers <n> <port>  connects n peers to the channel's listening port on 127.0.0.1, each
 *                       sends one frame; the frames are read: "peers <frames read>". The peers
 *                       stay connected until the process ends.
 *   --hold <ms>         with "-" for the go file: waits that long instead
 *   --no-open           loads the library without opening a channel
 *   --gone              after an unload: "gone 1" when the library is no longer loaded, else
 *                       "gone 0"
 *   --bind-udp <port>   after the call: "bind-udp 0" when this host can bind that UDP port, else
 *                       "bind-udp -1"
 *   --counts            after the call: "counts threads=<n> handles=<n>" of this process
 *   --rounds <n>        n rounds, each after "round <i>"; after an unload the round's protocol
 *                       file zeltcp.txt, if any, is kept as zeltcp-<i>.txt
 * After the rounds:
 *   --settle <ms>       waits that long: "settled threads=<n> handles=<n>"
 *   --reload            after an unload: loads the library again and opens channel 0:
 *                       "reload <result>"
 *   --alive <ms>        lives that long on and says so: "alive <ms>"
 * Usage: zeltcp_close_probe <library> CAN_Exit|CANext_Exit|unload <go file>|- [options]
 * Exit code: 0 done; 1 an opening failed, no go file within 60 s, or a peer's frame missing;
 * 2 bad command line; 3 library or export missing. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>
#define CALL __stdcall
typedef SOCKET Socket;
#define NO_SOCKET INVALID_SOCKET
#else
#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#define CALL
typedef int Socket;
#define NO_SOCKET (-1)
#endif

#pragma pack(push, 1)
typedef struct {
  uint32_t id;
  uint8_t xtd;
  uint8_t dlc;
  uint8_t rtr;
  uint8_t reserved;
  uint8_t data[8];
} MsgTx;
typedef struct {
  uint32_t id;
  uint8_t xtd;
  uint8_t dlc;
  uint8_t rtr;
  uint8_t reserved;
  uint8_t data[8];
  uint64_t time_stamp;
} MsgRx;
#pragma pack(pop)

typedef int32_t(CALL *VoidCall)(void);
typedef int32_t(CALL *ChannelCall)(uint8_t);
typedef int32_t(CALL *SendCall)(uint8_t, MsgTx *);
typedef int32_t(CALL *ReadCall)(uint8_t, int32_t, MsgRx *);

enum { kMaxPeers = 1000 };

/* ---- what this host needs of its system */

#if defined(_WIN32)
typedef HMODULE Library;

static Library LoadLib(const char *path) { return LoadLibraryA(path); }
static void UnloadLib(Library library) { FreeLibrary(library); }
static void *Find(Library library, const char *name) { return (void *)GetProcAddress(library, name); }
static int Loaded(const char *path) { return GetModuleHandleA(path) != NULL; }
static const char *LoadError(void) {
  static char text[32];
  snprintf(text, sizeof text, "error %lu", (unsigned long)GetLastError());
  return text;
}
static void SleepMs(unsigned ms) { Sleep(ms); }
static int64_t NowMs(void) { return (int64_t)GetTickCount64(); }
static int Exists(const char *path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
static void CloseSock(Socket s) { closesocket(s); }
static int StartSockets(void) {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
static long Threads(void) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return -1;
  }
  long count = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
      ++count;
    }
  }
  CloseHandle(snapshot);
  return count;
}
/* The system's list of every process's handles (GetProcessHandleCount says 0 under Wine). */
typedef struct {
  ULONG process;
  BYTE type;
  BYTE flags;
  USHORT value;
  PVOID object;
  ULONG access;
} HandleEntry;
typedef struct {
  ULONG count;
  HandleEntry entries[1];
} HandleList;
typedef LONG(WINAPI *QuerySystem)(ULONG what, PVOID out, ULONG size, PULONG needed);
static long Handles(void) {
  enum { kSystemHandleInformation = 16 };
  const QuerySystem query =
      (QuerySystem)(void *)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
  if (query == NULL) {
    return -1;
  }
  long count = -1;
  for (ULONG size = 1U << 16; (count < 0) && (size <= (1U << 26)); size *= 2U) {
    HandleList *list = malloc(size);
    if (list == NULL) {
      break;
    }
    ULONG needed = 0;
    if (query(kSystemHandleInformation, list, size, &needed) == 0) {
      count = 0;
      for (ULONG i = 0; i < list->count; ++i) {
        count += (list->entries[i].process == GetCurrentProcessId()) ? 1 : 0;
      }
    }
    free(list);
  }
  return count;
}
#else
typedef void *Library;

static Library LoadLib(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void UnloadLib(Library library) { dlclose(library); }
static void *Find(Library library, const char *name) { return dlsym(library, name); }
static int Loaded(const char *path) {
  void *still = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (still != NULL) {
    dlclose(still);
    return 1;
  }
  return 0;
}
static const char *LoadError(void) {
  const char *text = dlerror();
  return text != NULL ? text : "unknown";
}
static void SleepMs(unsigned ms) {
  struct timespec ts = {(time_t)(ms / 1000U), (long)(ms % 1000U) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}
static int64_t NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}
static int Exists(const char *path) { return access(path, F_OK) == 0; }
static void CloseSock(Socket s) { close(s); }
static int StartSockets(void) { return 1; }
static long Entries(const char *folder) {
  DIR *dir = opendir(folder);
  if (dir == NULL) {
    return -1;
  }
  long count = 0;
  for (struct dirent *entry = readdir(dir); entry != NULL; entry = readdir(dir)) {
    if (entry->d_name[0] != '.') {
      ++count;
    }
  }
  closedir(dir);
  return count;
}
static long Threads(void) { return Entries("/proc/self/task"); }
static long Handles(void) { return Entries("/proc/self/fd") - 1; /* without the one of the listing */ }
#endif

/* ---- the host */

typedef struct {
  const char *path;
  const char *how;
  const char *go;
  int send;
  int peers;
  unsigned peer_port;
  unsigned hold_ms;
  int no_open;
  int gone;
  unsigned bind_udp;
  int counts;
  unsigned rounds;
  int settle;
  unsigned settle_ms;
  int reload;
  unsigned alive_ms;
} Options;

typedef struct {
  Library library;
  VoidCall can_exit;
  ChannelCall ext_init;
  ChannelCall ext_exit;
  SendCall ext_send;
  ReadCall ext_read;
} Driver;

static Socket g_peers[kMaxPeers];
static int g_peer_count;

static void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void Say(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  printf("\n");
  fflush(stdout);
}

/* Loads the library and finds the exports that the options use; 0, or the exit code. */
static int Load(Driver *driver, const Options *options) {
  memset(driver, 0, sizeof *driver);
  driver->library = LoadLib(options->path);
  if (driver->library == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", options->path, LoadError());
    return 3;
  }
  driver->can_exit = (VoidCall)Find(driver->library, "CAN_Exit");
  driver->ext_init = (ChannelCall)Find(driver->library, "CANext_Init");
  driver->ext_exit = (ChannelCall)Find(driver->library, "CANext_Exit");
  driver->ext_send = (SendCall)Find(driver->library, "CANext_Send_Msg");
  driver->ext_read = (ReadCall)Find(driver->library, "CANext_Read_Msg_Timeout");
  const int channel = !options->no_open || (strcmp(options->how, "CANext_Exit") == 0);
  if ((channel && (!driver->ext_init || !driver->ext_exit || !driver->ext_send || !driver->ext_read)) ||
      ((strcmp(options->how, "CAN_Exit") == 0) && !driver->can_exit)) {
    fprintf(stderr, "export missing\n");
    return 3;
  }
  return 0;
}

static void Counts(const char *what) { Say("%s threads=%ld handles=%ld", what, Threads(), Handles()); }

/* Whether this host can bind the UDP port (on every address, as the channel does). */
static int CanBindUdp(unsigned port) {
  const Socket s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == NO_SOCKET) {
    return 0;
  }
  struct sockaddr_in at;
  memset(&at, 0, sizeof at);
  at.sin_family = AF_INET;
  at.sin_port = htons((uint16_t)port);
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  const int bound = bind(s, (const struct sockaddr *)&at, sizeof at) == 0;
  CloseSock(s);
  return bound;
}

/* Connects n peers to the channel's listening port, each with one frame; the frames read. */
static int ConnectPeers(const Driver *driver, int n, unsigned port) {
  for (int i = 0; (i < n) && (g_peer_count < kMaxPeers); ++i) {
    const Socket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == NO_SOCKET) {
      break;
    }
    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (const struct sockaddr *)&to, sizeof to) != 0) {
      CloseSock(s);
      break;
    }
    /* A CAN frame: type 'C', identifier 0x200 + i (little-endian), flags, DLC, 8 bytes. */
    const uint32_t id = 0x200U + (uint32_t)i;
    const char frame[15] = {'C', (char)(id & 0xFFU), (char)(id >> 8), 0, 0, 0, 1, (char)i};
    g_peers[g_peer_count++] = s;
    if (send(s, frame, sizeof frame, 0) != (int)sizeof frame) {
      break;
    }
  }
  int read = 0;
  const int64_t give_up = NowMs() + 20000;
  while ((read < n) && (NowMs() < give_up)) {
    MsgRx msg;
    if (driver->ext_read(0U, 100, &msg) == 0) {
      ++read;
    }
  }
  return read;
}

static int WaitForGo(const Options *options) {
  if (strcmp(options->go, "-") == 0) {
    SleepMs(options->hold_ms);
    return 1;
  }
  const int64_t give_up = NowMs() + 60000;
  while (!Exists(options->go)) {
    if (NowMs() >= give_up) {
      return 0;
    }
    SleepMs(5U);
  }
  return 1;
}

static int Round(const Options *options, Driver *driver, unsigned round) {
  const int unload = strcmp(options->how, "unload") == 0;
  if (options->rounds > 1U) {
    Say("round %u", round);
  }
  if (driver->library == NULL) {
    const int loaded = Load(driver, options);
    if (loaded != 0) {
      return loaded;
    }
  }
  if (!options->no_open) {
    if (driver->ext_init(0U) != 0) {
      fprintf(stderr, "CANext_Init failed\n");
      return 1;
    }
    Say("open 0");
  }
  if (options->send) {
    MsgTx msg;
    memset(&msg, 0, sizeof msg);
    msg.id = 0x123U;
    msg.dlc = 3U;
    msg.data[0] = 1U;
    msg.data[1] = 2U;
    msg.data[2] = 3U;
    Say("send %d", (int)driver->ext_send(0U, &msg));
  }
  if (options->peers > 0) {
    const int read = ConnectPeers(driver, options->peers, options->peer_port);
    Say("peers %d", read);
    if (read != options->peers) {
      return 1;
    }
  }
  if (!WaitForGo(options)) {
    fprintf(stderr, "no go file\n");
    return 1;
  }
  const int64_t start = NowMs();
  if (strcmp(options->how, "CAN_Exit") == 0) {
    (void)driver->can_exit();
  } else if (strcmp(options->how, "CANext_Exit") == 0) {
    (void)driver->ext_exit(0U);
  } else {
    UnloadLib(driver->library);
    driver->library = NULL;
  }
  Say("%s %lld", options->how, (long long)(NowMs() - start));
  if (unload && options->gone) {
    Say("gone %d", Loaded(options->path) ? 0 : 1);
  }
  if (options->bind_udp != 0U) {
    Say("bind-udp %d", CanBindUdp(options->bind_udp) ? 0 : -1);
  }
  if (options->counts) {
    Counts("counts");
  }
  if (unload && (options->rounds > 1U) && Exists("zeltcp.txt")) {
    char kept[32];
    snprintf(kept, sizeof kept, "zeltcp-%u.txt", round);
    remove(kept);
    (void)rename("zeltcp.txt", kept);
  }
  return 0;
}

static int Usage(const char *why) {
  fprintf(stderr,
          "%s\nusage: zeltcp_close_probe <library> CAN_Exit|CANext_Exit|unload <go file>|- [--send] "
          "[--peers <n> <port>] [--hold <ms>] [--no-open] [--gone] [--bind-udp <port>] [--counts] "
          "[--rounds <n>] [--settle <ms>] [--reload] [--alive <ms>]\n",
          why);
  return 2;
}

static unsigned Number(const char *text) { return (unsigned)strtoul(text, NULL, 10); }

int main(int argc, char **argv) {
  if (argc < 4) {
    return Usage("too few arguments");
  }
  Options options;
  memset(&options, 0, sizeof options);
  options.path = argv[1];
  options.how = argv[2];
  options.go = argv[3];
  options.rounds = 1U;
  if (strcmp(options.how, "CAN_Exit") != 0 && strcmp(options.how, "CANext_Exit") != 0 &&
      strcmp(options.how, "unload") != 0) {
    return Usage("unknown call");
  }
  const int unload = strcmp(options.how, "unload") == 0;
  for (int i = 4; i < argc; ++i) {
    const char *arg = argv[i];
    const int more = i + 1 < argc;
    if (strcmp(arg, "--send") == 0) {
      options.send = 1;
    } else if (strcmp(arg, "--peers") == 0 && i + 2 < argc) {
      options.peers = (int)Number(argv[++i]);
      options.peer_port = Number(argv[++i]);
    } else if (strcmp(arg, "--hold") == 0 && more) {
      options.hold_ms = Number(argv[++i]);
    } else if (strcmp(arg, "--no-open") == 0) {
      options.no_open = 1;
    } else if (strcmp(arg, "--gone") == 0 && unload) {
      options.gone = 1;
    } else if (strcmp(arg, "--bind-udp") == 0 && more) {
      options.bind_udp = Number(argv[++i]);
    } else if (strcmp(arg, "--counts") == 0) {
      options.counts = 1;
    } else if (strcmp(arg, "--rounds") == 0 && more) {
      options.rounds = Number(argv[++i]);
    } else if (strcmp(arg, "--settle") == 0 && more) {
      options.settle = 1;
      options.settle_ms = Number(argv[++i]);
    } else if (strcmp(arg, "--reload") == 0 && unload) {
      options.reload = 1;
    } else if (strcmp(arg, "--alive") == 0 && more) {
      options.alive_ms = Number(argv[++i]);
    } else {
      fprintf(stderr, "unknown option: %s\n", arg);
      return 2;
    }
  }
  if ((options.rounds == 0U) || (options.peers > kMaxPeers) || (options.peers > 0 && options.no_open)) {
    return Usage("bad option value");
  }
  if (!StartSockets()) {
    fprintf(stderr, "no sockets\n");
    return 1;
  }
  Driver driver;
  memset(&driver, 0, sizeof driver);
  for (unsigned round = 1U; round <= options.rounds; ++round) {
    const int failed = Round(&options, &driver, round);
    if (failed != 0) {
      return failed;
    }
  }
  if (options.settle) {
    SleepMs(options.settle_ms);
    Counts("settled");
  }
  if (options.reload) {
    const int loaded = Load(&driver, &options);
    if (loaded != 0) {
      return loaded;
    }
    if (driver.ext_init == NULL) {
      fprintf(stderr, "export missing\n");
      return 3;
    }
    Say("reload %d", (int)driver.ext_init(0U));
  }
  if (options.alive_ms > 0U) {
    /* Code of the library that still ran after its unload would end this process meanwhile. */
    SleepMs(options.alive_ms);
    Say("alive %u", options.alive_ms);
  }
  for (int i = 0; i < g_peer_count; ++i) {
    CloseSock(g_peers[i]);
  }
  return 0;
}
