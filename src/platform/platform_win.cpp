// Windows side of the operating-system layer (built by MinGW-w64).
//
// Standard input is read into a buffer of our own, as on POSIX, and a line
// counts as available only when it is whole. How we learn that bytes wait
// depends on what standard input is:
//   - an anonymous pipe that answers PeekNamedPipe (WinBoard, Arena, any
//     program that starts us with CreatePipe): the poll asks the pipe how
//     many bytes wait and reads only those, so it never blocks;
//   - anything else (a console, a file, a Unix pipe seen through Wine, where
//     PeekNamedPipe fails with ERROR_NOT_SUPPORTED): a reader thread blocks
//     in ReadFile and appends what it gets to the buffer, and the poll only
//     looks at the buffer. The thread touches nothing but the buffer; the
//     engine and its search stay on one thread.
#include "platform/platform.h"
#include "platform/linebuffer.h"
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

const char *const szNullDevice = "NUL";
const char cPathSeparator = '\\';
const char cFolderListSeparator = ';';
const char *const szStateFolderSource = "%LOCALAPPDATA%";

namespace {

HANDLE StdinHandle = INVALID_HANDLE_VALUE;
int nStdinIsPipe = 1;
int nStdinIsConsole = 0;
InputKind nInputKind = INPUT_STREAM;  // how ReadFile's answers are read (JudgeRead)
int nInputDetected = 0;     // DetectInput has run
int nUseReaderThread = 0;   // 0: PeekNamedPipe serves the poll
int nReaderStarted = 0;
int nReaderDone = 0;        // the reader thread met the end of input or an error and left

// Bytes read from standard input but not yet handed out as lines. In the
// reader-thread mode every access holds BufferLock; the thread only appends,
// the engine only takes from the front.
LineBuffer Input;
// Input holds a whole line: kept wherever the buffer changes, for InputPending's other threads.
std::atomic<bool> bLineHeld{false};
SRWLOCK BufferLock = SRWLOCK_INIT;
CONDITION_VARIABLE BufferChanged = CONDITION_VARIABLE_INIT;

struct Locked {
  Locked() {
    if (nUseReaderThread) AcquireSRWLockExclusive(&BufferLock);
  }
  ~Locked() {
    if (nUseReaderThread) ReleaseSRWLockExclusive(&BufferLock);
  }
};

// Appends bytes to the buffer, dropping the CR of each CR LF, as a text-mode
// read would: console lines and lines from Windows programs end in CR LF.
// A CR at the very end stays until the next piece shows what follows it.
void Append(const char *bytes, int count) {
  for (int i = 0; i < count; i++) {
    char c = bytes[i];
    if (c == '\n' && Input.length > 0 && Input.bytes[Input.length - 1] == '\r') {
      Input.bytes[Input.length - 1] = '\n';
      continue;
    }
    Input.bytes[Input.length++] = c;
  }
}

static_assert(WIN_ERROR_HANDLE_EOF == ERROR_HANDLE_EOF && WIN_ERROR_BROKEN_PIPE == ERROR_BROKEN_PIPE &&
                  WIN_ERROR_NO_DATA == ERROR_NO_DATA,
              "JudgeRead's error numbers are Windows' own");

// What a ReadFile (or a failed PeekNamedPipe, as ok 0) brought, into the buffer.
void TakeRead(BOOL ok, DWORD got, const char *chunk) {
  switch (JudgeRead(ok != 0, got, ok ? 0 : GetLastError(), nInputKind)) {
    case READ_GOT_BYTES:
      Append(chunk, (int)got);
      bLineHeld.store(Input.HoldsLine(), std::memory_order_relaxed);
      break;
    case READ_GOT_NOTHING: break;
    case READ_AT_END: Input.ended = 1; break;
    case READ_FAILED: Input.failed = 1; break;
  }
}

// One ReadFile of at most want bytes into the buffer (the pipe mode's
// reads; want is never more than the free room).
void ReadIntoBuffer(DWORD want) {
  char chunk[sizeof Input.bytes];
  DWORD got = 0;
  BOOL ok = ReadFile(StdinHandle, chunk, want, &got, nullptr);
  TakeRead(ok, got, chunk);
}

DWORD WINAPI ReaderThread(void *) {
  char chunk[sizeof Input.bytes];
  for (;;) {
    AcquireSRWLockExclusive(&BufferLock);
    while (Input.Room() == 0) SleepConditionVariableSRW(&BufferChanged, &BufferLock, INFINITE, 0);
    DWORD room = (DWORD)Input.Room();
    ReleaseSRWLockExclusive(&BufferLock);

    DWORD got = 0;
    BOOL ok = ReadFile(StdinHandle, chunk, room, &got, nullptr);

    AcquireSRWLockExclusive(&BufferLock);
    TakeRead(ok, got, chunk);
    bool done = Input.ended || Input.failed;
    if (done) nReaderDone = 1;
    WakeAllConditionVariable(&BufferChanged);
    ReleaseSRWLockExclusive(&BufferLock);
    if (done) return 0;
  }
}

void StartReader() {
  if (!nUseReaderThread || nReaderStarted) return;
  nReaderStarted = 1;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, ReaderThread, nullptr, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
    return;
  }
  AcquireSRWLockExclusive(&BufferLock);
  Input.failed = 1;
  nReaderDone = 1;
  ReleaseSRWLockExclusive(&BufferLock);
}

// Takes the standard-input handle and decides how it is polled. Run by the
// console set-up, and by the first read if nobody set the console up.
void DetectInput() {
  // A reader thread still waiting on the old input keeps it: the thread
  // cannot be called back from its ReadFile.
  if (nReaderStarted) {
    AcquireSRWLockExclusive(&BufferLock);
    bool busy = !nReaderDone;
    ReleaseSRWLockExclusive(&BufferLock);
    if (busy) return;
  }
  nInputDetected = 1;
  nReaderStarted = 0;
  nReaderDone = 0;
  Input = LineBuffer();
  bLineHeld.store(false, std::memory_order_relaxed);
  StdinHandle = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (StdinHandle != INVALID_HANDLE_VALUE && StdinHandle != nullptr && GetConsoleMode(StdinHandle, &mode)) {
    // A console: window and mouse events would only clutter the input queue.
    nStdinIsPipe = 0;
    nStdinIsConsole = 1;
    nInputKind = INPUT_CONSOLE;
    SetConsoleMode(StdinHandle, mode & ~(DWORD)(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(StdinHandle);
    // A key press says nothing about a whole line, and a read in line mode
    // waits for Enter: the reader thread waits instead of the search.
    nUseReaderThread = 1;
  } else {
    nStdinIsPipe = 1;
    nStdinIsConsole = 0;
    DWORD avail = 0;
    nUseReaderThread = !(GetFileType(StdinHandle) == FILE_TYPE_PIPE &&
                         PeekNamedPipe(StdinHandle, nullptr, 0, nullptr, &avail, nullptr));
    // A Windows pipe ends with ERROR_BROKEN_PIPE and may bring a zero-byte
    // write; on anything else, a Unix pipe under Wine included (which
    // PeekNamedPipe cannot ask), a read of 0 bytes is the end.
    nInputKind = nUseReaderThread ? INPUT_STREAM : INPUT_PIPE;
  }
}

void EnsureInput() {
  if (!nInputDetected) DetectInput();
}

}  // namespace

int CpuHasPopcount() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") ? 1 : 0;
}

uint32_t TickCount() {
  // The 64-bit counter does not wrap after 49 days; callers take differences
  // of the low 32 bits, as on POSIX.
  return (uint32_t)GetTickCount64();
}

void SetupConsole() {
  DetectInput();
  // Replies leave at once and byte for byte as on POSIX: no CR is added.
  _setmode(_fileno(stdout), _O_BINARY);
  setvbuf(stdout, nullptr, _IONBF, 0);
  // Ctrl+C (and Ctrl+Break's default) must not end a thinking engine.
  signal(SIGINT, SIG_IGN);
  SetConsoleCtrlHandler(nullptr, TRUE);
}

int StdinIsPipe() { return nStdinIsPipe; }

int InputAvailable() {
  EnsureInput();
  if (nUseReaderThread) {
    StartReader();
    Locked lock;
    return Input.ReadWouldNotWait();
  }
  // A few rounds, as on POSIX, so that data and the end behind it are both seen.
  for (int round = 0; round < 4; round++) {
    if (Input.ReadWouldNotWait()) return 1;
    DWORD avail = 0;
    if (!PeekNamedPipe(StdinHandle, nullptr, 0, nullptr, &avail, nullptr)) {
      TakeRead(FALSE, 0, nullptr);  // the writer has gone: the end of input, seen by the next read
      return 1;
    }
    if (avail == 0) return 0;
    DWORD room = (DWORD)Input.Room();
    ReadIntoBuffer(avail < room ? avail : room);  // does not block: the bytes are there
  }
  return Input.ReadWouldNotWait();
}

int InputPending() {
  if (bLineHeld.load(std::memory_order_relaxed)) return 1;
  // The reader thread's bytes are in the buffer already; a pipe's wait in it.
  if (!nInputDetected || nUseReaderThread) return 0;
  DWORD avail = 0;
  return PeekNamedPipe(StdinHandle, nullptr, 0, nullptr, &avail, nullptr) && avail > 0;
}

int ReadInputLine(char *buf, int size) {
  EnsureInput();
  StartReader();
  Locked lock;
  for (;;) {
    int got = Input.NextLine(buf, size);
    if (got != LINE_NEEDS_MORE) {
      bLineHeld.store(Input.HoldsLine(), std::memory_order_relaxed);
      if (nUseReaderThread) WakeAllConditionVariable(&BufferChanged);  // room again for the thread
      return got;
    }
    if (nUseReaderThread)
      SleepConditionVariableSRW(&BufferChanged, &BufferLock, INFINITE, 0);
    else
      ReadIntoBuffer((DWORD)Input.Room());
  }
}

void DiscardPendingInput() {
  // Only keys typed ahead on a console are thrown away; a pipe's first
  // commands may already be waiting.
  EnsureInput();
  if (!nStdinIsConsole) return;
  FlushConsoleInputBuffer(StdinHandle);
  Locked lock;
  Input.Clear();
  bLineHeld.store(false, std::memory_order_relaxed);
}

// No folder is fixed at build time on Windows: the engine's files lie beside
// tolvane.exe, wherever the zip was unpacked, and an interface may start it in
// another folder (WinBoard without /fd). TOLVANE_DATA_DIR still names one when
// set (empty: none).
const char *InstalledDataFolder() {
  const char *folder = getenv("TOLVANE_DATA_DIR");
  if (folder) return folder;
  static char own[MAX_PATH] = "";
  static int looked = 0;
  if (!looked) {
    looked = 1;
    DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
    char *name = n > 0 && n < sizeof own ? strrchr(own, '\\') : nullptr;
    if (name)
      *name = 0;  // the folder without its last separator, as the installed folder is given
    else
      own[0] = 0;  // a path too long for the buffer names no folder
  }
  return own;
}

int UserStateFolder(char *path, int size) {
  const char *local = getenv("LOCALAPPDATA");
  int n = local && local[0] ? snprintf(path, (size_t)size, "%s\\Tolvane", local) : -1;
  if (n < 0 || n >= size) {
    if (size > 0) path[0] = 0;
    return 0;
  }
  return 1;
}

int MakeFolder(const char *path) {
  char partial[MAX_PATH];
  size_t length = strlen(path);
  if (length == 0 || length >= sizeof partial) return 0;
  memcpy(partial, path, length + 1);
  // Parents first; failures (mostly "exists") show in the final test.
  for (size_t i = 1; i < length; i++) {
    if (partial[i] != '\\' && partial[i] != '/') continue;
    const char separator = partial[i];
    partial[i] = 0;
    CreateDirectoryA(partial, nullptr);
    partial[i] = separator;
  }
  CreateDirectoryA(partial, nullptr);
  const DWORD attributes = GetFileAttributesA(partial);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

// VirtualAlloc hands out zeroed pages; large pages would need a privilege a
// chess interface does not give, so ordinary ones serve.
void *AllocateTable(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeTable(void *table, size_t) {
  if (table) VirtualFree(table, 0, MEM_RELEASE);
}

void PrefaultTable(void *table, size_t bytes) {
  if (!table) return;
  // Committed pages are demand-zero: a write to each, of the byte already
  // there, brings them in now.
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize ? info.dwPageSize : 4096;
  volatile char *bytesOf = static_cast<volatile char *>(table);
  for (size_t i = 0; i < bytes; i += page) bytesOf[i] = bytesOf[i];
}

namespace {

struct StackCall {
  int (*fn)(void *);
  void *arg;
  int result;
};

DWORD WINAPI RunStackCall(void *p) {
  StackCall *call = (StackCall *)p;
  call->result = call->fn(call->arg);
  return 0;
}

}  // namespace

FILE *OpenRegularFile(const char *path) {
  // A named pipe or a device (CON, a COM port) could block the open or never end.
  struct _stat64 status;
  if (_stat64(path, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return nullptr;
  return fopen(path, "rb");
}

int RunWithStack(int (*fn)(void *), void *arg, unsigned long stackBytes) {
  StackCall call = {fn, arg, 0};
  HANDLE thread = CreateThread(nullptr, stackBytes, RunStackCall, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return call.result;
  }
  // No thread to be had: run on the ordinary stack rather than not at all.
  return fn(arg);
}

// The build compiles the Syzygy library's tb_init as fathom_tb_init, beside the Gaviota library's tb_init.
extern "C" bool fathom_tb_init(const char *path);

bool SyzygyLibraryInit(const char *path) { return fathom_tb_init(path); }
