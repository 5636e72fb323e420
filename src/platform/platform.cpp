// POSIX side of the operating-system layer. Input is read with read(2) into a
// line buffer of our own: stdio's hidden buffer would make poll(2) blind to
// lines it had already swallowed.
#include "platform/platform.h"
#include "platform/linebuffer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/mman.h>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

const char *const szNullDevice = "/dev/null";
const char cPathSeparator = '/';
const char cFolderListSeparator = ':';
const char *const szStateFolderSource = "$XDG_STATE_HOME or $HOME";
#ifndef TOLVANE_DATA_DIR
#define TOLVANE_DATA_DIR "/usr/share/games/tolvane"
#endif

namespace {

int nStdinIsPipe = 1;
LineBuffer Input;   // bytes read from fd 0 but not yet handed out as lines
// Input holds a whole line: kept by the reading thread for InputPending's other threads.
std::atomic<bool> bLineHeld{false};

void NoteLineHeld() { bLineHeld.store(Input.HoldsLine(), std::memory_order_relaxed); }

// One read(2) into the free part of the buffer; blocks when nothing is there.
void FillBuffer() {
  if (Input.Room() == 0) return;
  for (;;) {
    ssize_t n = read(0, Input.bytes + Input.length, (size_t)Input.Room());
    if (n > 0) {
      Input.length += (int)n;
      NoteLineHeld();
      return;
    }
    if (n == 0) {
      Input.ended = 1;
      return;
    }
    if (errno == EINTR) continue;
    Input.failed = 1;
    return;
  }
}

}  // namespace

int CpuHasPopcount() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") ? 1 : 0;
}

uint32_t TickCount() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

void SetupConsole() {
  nStdinIsPipe = isatty(0) ? 0 : 1;
  setvbuf(stdout, nullptr, _IONBF, 0);
  // xboard sends SIGINT to interrupt engines that ask for it; we answer
  // "?" and commands instead. A vanished interface shows up as the end of
  // standard input, which ends the engine in order, so failed writes on a
  // broken pipe are left to that path rather than killing the process.
  signal(SIGINT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

int StdinIsPipe() { return nStdinIsPipe; }

// A whole line (or a full buffer, or the end of input) can be read without
// waiting. A partial line does not count: the search must never block on it.
int InputAvailable() {
  // A few rounds, so that the data and the hang-up behind it are both seen
  // (a last line without its line feed); bounded, so a busy writer cannot hold us.
  for (int round = 0; round < 4; round++) {
    if (Input.ReadWouldNotWait()) return 1;
    struct pollfd pfd = {0, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return 0;
    FillBuffer();  // does not block: poll said so
  }
  return Input.ReadWouldNotWait();
}

int ReadInputLine(char *buf, int size) {
  for (;;) {
    int got = Input.NextLine(buf, size);
    if (got != LINE_NEEDS_MORE) {
      NoteLineHeld();
      return got;
    }
    FillBuffer();
  }
}

int InputPending() {
  if (bLineHeld.load(std::memory_order_relaxed)) return 1;
  struct pollfd pfd = {0, POLLIN, 0};
  return poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
}

void DiscardPendingInput() {
  // Only keystrokes typed ahead on a terminal are thrown away; on a pipe the
  // interface may already have sent its first commands.
  if (!isatty(0)) return;
  tcflush(0, TCIFLUSH);
  Input.Clear();
  NoteLineHeld();
}


namespace {

struct StackCall {
  int (*fn)(void *);
  void *arg;
  int result;
};

void *RunStackCall(void *p) {
  StackCall *call = (StackCall *)p;
  call->result = call->fn(call->arg);
  return nullptr;
}

}  // namespace

namespace {

constexpr size_t HUGE_PAGE_BYTES = 2u << 20;

// Whole pages for a table of `bytes`; tables of a huge page or more are rounded
// to huge pages so the kernel can back all of them that way.
size_t TableSpan(size_t bytes) {
  size_t unit = bytes >= HUGE_PAGE_BYTES ? HUGE_PAGE_BYTES : (size_t)sysconf(_SC_PAGESIZE);
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

void *AllocateTable(size_t bytes) {
  if (bytes == 0) return nullptr;
  size_t span = TableSpan(bytes);
  if (span < HUGE_PAGE_BYTES) {
    void *p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  // Map a huge page more than needed and trim both ends to a huge-page boundary.
  size_t mapped = span + HUGE_PAGE_BYTES;
  void *raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = ((uintptr_t)raw + HUGE_PAGE_BYTES - 1) & ~(uintptr_t)(HUGE_PAGE_BYTES - 1);
  size_t head = start - (uintptr_t)raw;
  if (head) munmap(raw, head);
  if (mapped - head - span) munmap((char *)start + span, mapped - head - span);
#ifdef MADV_HUGEPAGE
  madvise((void *)start, span, MADV_HUGEPAGE);   // advice only: ordinary pages if refused
#endif
  return (void *)start;
}

void FreeTable(void *table, size_t bytes) {
  if (table) munmap(table, TableSpan(bytes));
}

void PrefaultTable(void *table, size_t bytes) {
  if (!table || bytes == 0) return;
  size_t span = TableSpan(bytes);
#ifdef MADV_POPULATE_WRITE
  // One call faults in the whole table, far cheaper than a fault per page.
  // ENOMEM means the memory is not there: touching it page by page would only
  // bring the out-of-memory killer, so the pages are left to come when used.
  if (madvise(table, span, MADV_POPULATE_WRITE) == 0 || errno == ENOMEM) return;
#endif
  // A kernel without it: a write to each page, of the byte already there.
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  volatile char *bytesOf = static_cast<volatile char *>(table);
  for (size_t i = 0; i < span; i += page) bytesOf[i] = bytesOf[i];
}

FILE *OpenRegularFile(const char *path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE *file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

int RunWithStack(int (*fn)(void *), void *arg, unsigned long stackBytes) {
  StackCall call = {fn, arg, 0};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) == 0) {
    bool started = pthread_attr_setstacksize(&attr, stackBytes) == 0 &&
                   pthread_create(&thread, &attr, RunStackCall, &call) == 0;
    pthread_attr_destroy(&attr);
    if (started) {
      pthread_join(thread, nullptr);
      return call.result;
    }
  }
  // No thread to be had: run on the ordinary stack rather than not at all.
  return fn(arg);
}

const char *InstalledDataFolder() {
  const char *folder = getenv("TOLVANE_DATA_DIR");
  return folder ? folder : TOLVANE_DATA_DIR;
}

int UserStateFolder(char *path, int size) {
  // A relative $XDG_STATE_HOME is invalid and ignored, as for every XDG folder.
  const char *state = getenv("XDG_STATE_HOME");
  const char *home = getenv("HOME");
  int n;
  if (state && state[0] == '/')
    n = snprintf(path, (size_t)size, "%s/tolvane", state);
  else if (home && home[0] == '/')
    n = snprintf(path, (size_t)size, "%s/.local/state/tolvane", home);
  else
    n = -1;
  if (n < 0 || n >= size) {
    if (size > 0) path[0] = 0;
    return 0;
  }
  return 1;
}

int MakeFolder(const char *path) {
  char partial[4096];
  size_t length = strlen(path);
  if (length == 0 || length >= sizeof partial) return 0;
  memcpy(partial, path, length + 1);
  // Parents first; failures (mostly "exists") show in the final test.
  for (size_t i = 1; i < length; i++) {
    if (partial[i] != '/') continue;
    partial[i] = 0;
    mkdir(partial, 0777);
    partial[i] = '/';
  }
  mkdir(partial, 0777);
  struct stat info;
  return stat(partial, &info) == 0 && S_ISDIR(info.st_mode);
}

bool SyzygyLibraryInit(const char *path) {
  typedef bool (*InitFunction)(const char *);
  // The library's file, found from a function only it has, then its own tb_init.
  static const InitFunction init = []() -> InitFunction {
    void *probe = dlsym(RTLD_DEFAULT, "tb_probe_wdl_impl");
    Dl_info info;
    if (!probe || !dladdr(probe, &info) || !info.dli_fname) return nullptr;
    void *library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    return reinterpret_cast<InitFunction>(dlsym(library, "tb_init"));
  }();
  return init && init(path);
}
