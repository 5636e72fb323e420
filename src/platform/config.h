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
extern uint32_t nHashEntries;             // transposition-table entries (16 bytes each)
extern int nEgtbCompression;              // compression scheme handed to the tablebase library
extern char szEgtbFolder[260];            // tablebase folders, separated by ';'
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
