// Basic services every module may use: the engine's identification, the
// configuration read from Tolvane.ini and the log. A leaf header: it includes
// nothing of the engine, so every floor above takes these from here.
#pragma once

#include <cstdint>

// ---- Identification ----
extern const char *const szEngineName;    // "Tolvane 0.85n-64"
extern const char *const szBuildDate;     // "(12/12/12)"

// ---- Configuration (Tolvane.ini, read once at start-up) ----
// logfile=1 writes a log; kibitz=1 sends the kibitz lines; resign= centipawns (below 500: never).
extern int nLog, nKibitz, nResign;
extern uint64_t nHashEntries;             // transposition-table entries (16 bytes each)
constexpr uint32_t HASH_ENTRIES_PER_MB = 65536;  // 16-byte entries in a megabyte of table
// Sizes of the transposition table in MB that the engine takes. A 64-bit build
// takes up to a terabyte (whatever the system can give, it is refused past
// that); a 32-bit one (WebAssembly) what its address space can index.
constexpr long long MIN_HASH_MB = 1;
constexpr long long MAX_HASH_MB = sizeof(void *) >= 8 ? 1048576 : 4095;
// The same range in words, for the replies that refuse a size outside it.
constexpr const char *HASH_MB_RANGE_TEXT =
    sizeof(void *) >= 8 ? "a whole number of MB from 1 to 1048576" : "a whole number of MB from 1 to 4095";
extern int nEgtbCompression;              // compression scheme handed to the tablebase library
constexpr int EGTB_COMPRESSION_MAX = 4;   // the library's schemes: 0 uncompressed, cp1 ... cp4
extern char szEgtbFolder[260];            // tablebase folders, separated by ';'
// bookfile= a Polyglot book to probe before the own books ("" none); bestbookmove=1 plays
// its heaviest move instead of a weighted random one. Both are UCI options too.
extern char szBookFile[4096];
extern int nBestBookMove;
// moveoverhead= ms kept back from the clock for the move's way to the interface
// (pipes, adapter, network): no move may use the last of the clock.
extern int nMoveOverhead;
constexpr int DEFAULT_MOVE_OVERHEAD_MS = 50, MAX_MOVE_OVERHEAD_MS = 5000;
// threads= search threads of a think (1 to MAX_THREADS); also the UCI option
// Threads and xboard's cores command.
extern int nThreads;
// The WebAssembly build cannot start threads: one is all it has. The texts
// name the range in the replies that refuse a larger number.
#ifdef TOLVANE_SINGLE_THREAD
constexpr int MAX_THREADS = 1;
constexpr const char *THREADS_WANTS = "a whole number from 1 to 1";
constexpr const char *THREADS_AT_MOST = "at most 1 search thread";
#else
constexpr int MAX_THREADS = 256;
constexpr const char *THREADS_WANTS = "a whole number from 1 to 256";
constexpr const char *THREADS_AT_MOST = "at most 256 search threads";
#endif
// multipv= root lines each iteration searches and reports, 1 to MAX_MULTI_PV
// (1: one line, the plain search). A UCI and xboard option too.
extern int nMultiPv;
constexpr int MAX_MULTI_PV = 256;
// limitstrength=1 plays at the rating elo= names instead of full strength;
// also the UCI options UCI_LimitStrength and UCI_Elo and xboard's dialog.
// Ratings are on the scale GUIs show beside UCI_Elo; LEVEL_ELO_MAX is the
// full engine's own measured rating, at which a level is the full engine.
extern int nLimitStrength, nLevelElo;
// The game is Chess960: FEN castling fields of any rooks (Shredder-FEN or
// X-FEN), castling written as the protocol's variant wants it, no opening
// books. chess960=1 starts UCI_Chess960 on; under xboard, variant
// fischerandom sets it and new clears it.
extern int nChess960;
constexpr int LEVEL_ELO_MIN = 800, LEVEL_ELO_MAX = 1950;
// Syzygy tablebases: syzygypath= the folders of the tables ("" none; separated by
// cFolderListSeparator, platform/platform.h); syzygyprobedepth= the least remaining
// depth at which the search probes; syzygy50moverule=0 counts wins and losses the
// fifty-move rule spoils as wins and losses; syzygyprobelimit= the most pieces a
// probed position has. Also the UCI options SyzygyPath, SyzygyProbeDepth,
// Syzygy50MoveRule and SyzygyProbeLimit, xboard's egtpath syzygy and its dialog.
extern char szSyzygyPath[4096];
extern int nSyzygyProbeDepth, nSyzygy50MoveRule, nSyzygyProbeLimit;
constexpr int SYZYGY_PROBE_DEPTH_MIN = 1, SYZYGY_PROBE_DEPTH_MAX = 100;
constexpr int SYZYGY_PROBE_LIMIT_MAX = 7;   // the largest Syzygy tables hold 7 pieces
// Sets szEgtbFolder from a folder list as egtbfolder= takes it: the rest of the
// line, blanks around each folder left out and the double quotes around a
// folder taken off (so C:\Program Files\... fits with or without them);
// folders are separated by ';'. False, and nothing changed, when it does not fit.
bool SetEgtbFolder(const char *text);
void ReadConfiguration(const char *path); // the Tolvane.ini FindDataFile chose, in normal use
// Megabytes of table for a hash size: a power of two as given, anything else the
// smallest power of two not below half of it; 0 when nothing fits.
long HashMegabytes(long n);

// ---- Log ----
// logs/Tolvane-<time>.log (logs\ on Windows) while nLog; where logs/ cannot be
// written, in the user's state folder. The configuration, the log file and the
// data folders are its first lines.
void OpenLog();
void LogPrint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));  // only while nLog
// A reply that also goes to the log: printed, flushed, then logged like LogPrint.
void PrintAndLog(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void CloseLog();                          // closes the log if one is open
