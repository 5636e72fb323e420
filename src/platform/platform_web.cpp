// WebAssembly side of the operating-system layer (built by Emscripten).
//
// The engine runs in a Web Worker (or under Node for the benchmark) on one
// thread. Its command lines come from the page by postMessage: the script
// around the module (platform_web.js) keeps them as bytes in a queue,
// and the engine takes them from there into its line buffer, as it reads
// standard input elsewhere. A worker only receives a message when it gets back
// to its event loop, so waiting for input and the search's poll both hand
// control back to it through Asyncify: the wait sleeps until a message comes,
// and the poll yields for a moment at most every POLL_YIELD_MS, which keeps
// `stop` within reach of a running search.
#include "platform/platform.h"
#include "platform/linebuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const szNullDevice = "/dev/null";
const char cPathSeparator = '/';
const char *const szStateFolderSource = "$HOME of the in-memory file system";

namespace {

// Where the build puts Tolvane.ini and the books in the module's file system.
const char *const szWebDataFolder = "/tolvane";
// The longest a search runs without letting the worker see its messages; a
// yield costs little, so `stop` arrives well inside 100 ms.
constexpr double POLL_YIELD_MS = 15.0;
// What the queue's reader answers when the input has ended (no more messages).
constexpr int QUEUE_ENDED = -1;
constexpr size_t TABLE_ALIGNMENT = 64;   // bytes of a cache line

LineBuffer Input;
double fLastYield = 0;

}  // namespace

// Copies up to room queued bytes into buf: their count, 0 when none wait,
// QUEUE_ENDED when none ever will.
EM_JS(int, WebReadQueued, (char *buf, int room), {
  return Module.tolvaneReadQueued(buf, room);
});

// Sleeps until the queue has bytes (or has ended); returns at once when it has.
EM_JS(void, WebWaitForInput, (), {
  return Asyncify.handleSleep(function(wakeUp) { Module.tolvaneWaitForInput(wakeUp); });
});

// Lets the event loop run once (so that waiting messages are queued) and comes back.
EM_JS(void, WebYield, (), {
  return Asyncify.handleSleep(function(wakeUp) { Module.tolvaneYield(wakeUp); });
});

namespace {

// Moves what the queue holds into the line buffer; never waits.
void FillBuffer() {
  if (Input.Room() == 0 || Input.ended) return;
  int n = WebReadQueued(Input.bytes + Input.length, Input.Room());
  if (n == QUEUE_ENDED) Input.ended = 1;
  else if (n > 0) Input.length += n;
}

}  // namespace

// WebAssembly has its own population-count instruction on every engine.
int CpuHasPopcount() { return 1; }

uint32_t TickCount() { return (uint32_t)(uint64_t)emscripten_get_now(); }

void SetupConsole() {
  // Each line of standard output becomes one message to the page.
  setvbuf(stdout, nullptr, _IONBF, 0);
  fLastYield = emscripten_get_now();
}

int StdinIsPipe() { return 1; }

int InputAvailable() {
  if (Input.ReadWouldNotWait()) return 1;
  double now = emscripten_get_now();
  if (now - fLastYield >= POLL_YIELD_MS) {
    WebYield();
    fLastYield = emscripten_get_now();
  }
  FillBuffer();
  return Input.ReadWouldNotWait();
}

// The page runs one search thread: no helper ever asks, and only the engine's
// own thread touches the buffer.
int InputPending() { return Input.HoldsLine() ? 1 : 0; }

int ReadInputLine(char *buf, int size) {
  for (;;) {
    int got = Input.NextLine(buf, size);
    if (got != LINE_NEEDS_MORE) return got;
    FillBuffer();
    if (!Input.ReadWouldNotWait()) {
      WebWaitForInput();
      fLastYield = emscripten_get_now();
      FillBuffer();
    }
  }
}

void DiscardPendingInput() {}  // the page's first commands are never typed ahead

// Linear memory that comes from growing it is zero already, but malloc may
// hand back a freed block, so the table is cleared here. Aligned to cache
// lines, as whole pages are elsewhere, so that no entry straddles two.
void *AllocateTable(size_t bytes) {
  if (bytes == 0) return nullptr;
  size_t span = (bytes + TABLE_ALIGNMENT - 1) / TABLE_ALIGNMENT * TABLE_ALIGNMENT;
  void *table = aligned_alloc(TABLE_ALIGNMENT, span);
  if (table) memset(table, 0, span);
  return table;
}

void FreeTable(void *table, size_t) { free(table); }

void PrefaultTable(void *, size_t) {}  // no pages to fault in linear memory

// One thread only: the stack is the module's own, sized at link time.
int RunWithStack(int (*fn)(void *), void *arg, unsigned long) { return fn(arg); }

// The module's in-memory files cannot block, but a folder or a device named as
// a data file is still refused, as elsewhere.
FILE *OpenRegularFile(const char *path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE *file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

const char *InstalledDataFolder() {
  const char *folder = getenv("TOLVANE_DATA_DIR");
  return folder ? folder : szWebDataFolder;
}

int UserStateFolder(char *path, int size) {
  const char *home = getenv("HOME");
  int n = home && home[0] == '/' ? snprintf(path, (size_t)size, "%s/.local/state/tolvane", home) : -1;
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
