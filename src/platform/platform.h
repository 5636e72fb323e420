// The operating-system layer: clock ticks, input polling without blocking,
// console or pipe, folders, and the large stack the engine runs on. Each
// platform has its own source for it: platform.cpp (POSIX) and
// platform_win.cpp (Windows); the build picks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

int CpuHasPopcount();                 // 1 when the processor counts bits in one instruction
uint32_t TickCount();                 // milliseconds from a monotonic clock (wraps at 2^32)
void SetupConsole();                  // detect console/pipe, unbuffered stdout, ignore SIGINT
int StdinIsPipe();                    // 1 when standard input is not a terminal
// Non-zero when a whole line, a full buffer or the end of input can be read
// without waiting; a partial line does not count, so a search never blocks on it.
int InputAvailable();
// Non-zero when input has come that no line read has taken yet: a whole line
// waiting, or bytes that the system holds. Unlike InputAvailable it may be
// asked from any thread, reads nothing, and the end of input does not count.
int InputPending();
// Read one line (at most size-1 characters, newline kept) waiting for it.
// Returns the number of bytes stored, 0 at end of input, -1 on a read error.
// A longer line is returned in pieces; the rest comes with the next call.
int ReadInputLine(char *buf, int size);
void DiscardPendingInput();           // drop keys typed ahead on a terminal (never a pipe's commands)
// Zeroed memory for a large table straight from the system (no clearing pass), on
// huge pages where the system offers them: fewer page faults and TLB misses for
// tables probed at random. Null when it cannot be had; give it back with FreeTable.
void *AllocateTable(size_t bytes);
void FreeTable(void *table, size_t bytes);
// Brings every page of a table from AllocateTable into memory now, contents
// unchanged, so that no later access pays for its first touch.
void PrefaultTable(void *table, size_t bytes);
// Opens path for reading in binary when it is a regular file; null otherwise.
// The kind of file is checked without waiting: a pipe, a device or a folder
// named as a data file is refused, where a plain open could block for ever.
FILE *OpenRegularFile(const char *path);
extern const char cPathSeparator;     // between a folder and a file name in the paths we build
// Between the folders of a folder list (SyzygyPath): ':' as POSIX search paths
// have it, ';' on Windows, where ':' is part of a drive name.
extern const char cFolderListSeparator;
extern const char *const szNullDevice;  // a file that swallows output
// The stack every search thread runs on: a search frame takes about 17 KB, a
// quiescence frame about 12.5 KB, and a line reaches 128 plies and more.
constexpr unsigned long SEARCH_STACK_BYTES = 16ul * 1024 * 1024;
// The Syzygy probing library's set-up (its tb_init; path "" lets its tables go).
// The Gaviota library names its own set-up tb_init too, and the engine's calls
// of that name reach Gaviota's; this one is taken from the Syzygy library
// itself where both are shared libraries, and under the name the Windows build
// gives its built-in copy. False when the set-up failed or was not found.
bool SyzygyLibraryInit(const char *path);
// Run fn(arg) on a thread with the given stack size and return its result.
int RunWithStack(int (*fn)(void *), void *arg, unsigned long stackBytes);
// Folder of the installed data files (Tolvane.ini, books), "" when there is none:
// $TOLVANE_DATA_DIR when set (empty: none), else the folder fixed at build time
// (POSIX) or the executable's own folder (Windows).
const char *InstalledDataFolder();
// Per-user folder for what the engine writes ($XDG_STATE_HOME/tolvane, else
// ~/.local/state/tolvane) into path; 0 when no such folder can be named or it does not fit.
int UserStateFolder(char *path, int size);
extern const char *const szStateFolderSource;  // what UserStateFolder names it from, for messages
// Creates the folder and any missing parents; 1 when it exists afterwards.
int MakeFolder(const char *path);
