// The configuration file Tolvane.ini, the engine's identification and the log.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "platform/config.h"
#include "platform/platform.h"

const char *const szEngineName = "Tolvane 0.85n-64";
const char *const szBuildDate = "(12/12/12)";

constexpr uint32_t DEFAULT_HASH_ENTRIES = 8388608;  // 128 MiB of 16-byte entries
constexpr int CONFIG_PIECE_SIZE = 256;              // bytes of a line read at once, its end included

int nLog = 0;
int nKibitz = 0;
int nResign = 0;
uint64_t nHashEntries = DEFAULT_HASH_ENTRIES;
int nEgtbCompression = 4;
char szEgtbFolder[260] = "";
char szBookFile[4096] = "";
int nBestBookMove = 0;
int nMoveOverhead = DEFAULT_MOVE_OVERHEAD_MS;
int nThreads = 1;
int nMultiPv = 1;
int nLimitStrength = 0;
int nChess960 = 0;
int nLevelElo = LEVEL_ELO_MAX;
char szSyzygyPath[4096] = "";
int nSyzygyProbeDepth = SYZYGY_PROBE_DEPTH_MIN;
int nSyzygy50MoveRule = 1;
int nSyzygyProbeLimit = SYZYGY_PROBE_LIMIT_MAX;

namespace {

FILE *LogFile = nullptr;

// The configuration file that was read, for the log.
char szConfigPath[4096] = "";

// A refused hashsize= value and the entries in force when it was read, kept
// until the log exists to say so.
int nRefusedHash = 0;
char szRefusedHash[32] = "";
uint64_t nRefusedHashKept = 0;
// The same for a refused egtbcompressiontype= value and the scheme kept.
int nRefusedEgtbCompression = 0;
char szRefusedEgtbCompression[32] = "";
int nRefusedEgtbCompressionKept = 0;

// The value's text up to its line end, cut to fit, for the log.
void KeepValueText(const char *value, char *text, size_t size) {
  size_t n = 0;
  while (value[n] && value[n] != '\n' && value[n] != '\r' && n < size - 1) n++;
  memcpy(text, value, n);
  text[n] = 0;
}

// A moveoverhead= value that is no number from 0 to MAX_MOVE_OVERHEAD_MS, kept
// until the log exists to say what was used instead.
char szRefusedOverhead[32] = "";
// The same for a multipv= value that is no number from 1 to MAX_MULTI_PV, and a
// threads= value that is no number from 1 to MAX_THREADS.
char szRefusedMultiPv[32] = "";
char szRefusedThreads[32] = "";

// A limitstrength= value other than 0 or 1, and an elo= value that is no
// number from LEVEL_ELO_MIN to LEVEL_ELO_MAX, kept for the log.
char szRefusedLimitStrength[32] = "";
char szRefusedElo[32] = "";

// The same for the Syzygy settings that are out of their ranges.
char szRefusedSyzygyDepth[32] = "";
char szRefusedSyzygyLimit[32] = "";
char szRefusedSyzygyRule[32] = "";

// Decimal integer at the start of text, clamped into int; 0 when there is none.
long ReadNumber(const char *text, long low, long high) {
  errno = 0;
  long value = strtol(text, nullptr, 10);
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

void SetHashSize(const char *value) {
  long megabytes = HashMegabytes(ReadNumber(value, LONG_MIN, LONG_MAX));
  if (megabytes >= MIN_HASH_MB && megabytes <= MAX_HASH_MB) {
    nHashEntries = (uint64_t)megabytes * HASH_ENTRIES_PER_MB;
    return;
  }
  // 0 MB leaves no table and more than MAX_HASH_MB is more than the engine
  // takes: the line is ignored and the table keeps the size it had.
  nRefusedHash = 1;
  nRefusedHashKept = nHashEntries;
  KeepValueText(value, szRefusedHash, sizeof szRefusedHash);
}

// The library knows the schemes 0 to EGTB_COMPRESSION_MAX only; any other
// value is refused and the scheme in force kept, as a refused hash size is.
void SetEgtbCompression(const char *value) {
  long scheme = ReadNumber(value, LONG_MIN, LONG_MAX);
  if (scheme >= 0 && scheme <= EGTB_COMPRESSION_MAX) {
    nEgtbCompression = (int)scheme;
    return;
  }
  nRefusedEgtbCompression = 1;
  nRefusedEgtbCompressionKept = nEgtbCompression;
  KeepValueText(value, szRefusedEgtbCompression, sizeof szRefusedEgtbCompression);
}

// A whole number from low to high for setting: a larger or smaller one is
// brought into that range, and a line without a number leaves the setting as
// it is. Unless the value was used as written, its text is kept in refused
// until the log exists to say what was used instead.
void SetClampedNumber(const char *value, int &setting, long low, long high, char (&refused)[32]) {
  char *end = nullptr;
  errno = 0;
  const long asWritten = strtol(value, &end, 10);
  const bool number = end != value;
  if (number) setting = (int)std::clamp<long>(asWritten, low, high);
  if (number && asWritten == setting) {
    refused[0] = 0;
    return;
  }
  KeepValueText(value, refused, sizeof refused);
}

// 0 or 1, alone on its line (blanks after it aside); anything else leaves
// the setting as it was.
void SetSwitch(const char *value, int &setting, char (&refused)[32]) {
  const size_t n = strcspn(value, " \t\r\n");
  if (n == 1 && (value[0] == '0' || value[0] == '1') && value[strspn(value + 1, " \t\r\n") + 1] == 0) {
    setting = value[0] == '1';
    refused[0] = 0;
    return;
  }
  KeepValueText(value, refused, sizeof refused);
}

bool KeyIs(const char *line, const char *key) { return strncasecmp(line, key, strlen(key)) == 0; }

// A file path, to the end of its line however many pieces the line took
// (what does not fit is left out), ending at the first CR or LF; blanks inside
// are kept, blanks around it are not. line holds the key and the first piece.
void ReadPathValue(const char *line, size_t keyLength, FILE *file, char *path, size_t size) {
  // fgets fills a piece to the brim only when the line goes on; a zero byte ends the piece early.
  auto endsLine = [](const char *piece) { return strchr(piece, '\n') || strlen(piece) + 1 < CONFIG_PIECE_SIZE; };
  snprintf(path, size, "%s", line + keyLength);
  size_t n = strlen(path);
  bool ended = endsLine(line);
  char piece[CONFIG_PIECE_SIZE];
  while (!ended && fgets(piece, sizeof piece, file)) {
    ended = endsLine(piece);
    if (n + 1 < size) n += (size_t)snprintf(path + n, size - n, "%s", piece);
    if (n >= size) n = size - 1;
  }
  // A CR is line end too, as in a file written on Windows.
  n = strcspn(path, "\r\n");
  path[n] = 0;
  while (n > 0 && strchr(" \t", path[n - 1])) path[--n] = 0;
  size_t start = strspn(path, " \t");
  memmove(path, path + start, n - start + 1);
}

}  // namespace

bool SetEgtbFolder(const char *text) {
  char folders[sizeof szEgtbFolder];
  size_t length = 0;
  const char *p = text;
  for (;;) {
    // One folder: up to the next ';' or the line end, blanks around it left out.
    while (*p == ' ' || *p == '\t') p++;
    const char *start = p;
    while (*p && *p != ';' && *p != '\n' && *p != '\r') p++;
    const char *end = p;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) end--;
    if (end > start && *start == '"') start++;
    if (end > start && end[-1] == '"') end--;
    size_t n = (size_t)(end - start);
    if (n > 0) {
      size_t separator = length > 0 ? 1 : 0;
      if (length + separator + n >= sizeof folders) return false;
      if (separator) folders[length++] = ';';
      memcpy(folders + length, start, n);
      length += n;
    }
    if (*p != ';') break;
    p++;
  }
  memcpy(szEgtbFolder, folders, length);
  szEgtbFolder[length] = 0;
  return true;
}

long HashMegabytes(long n) {
  if (n <= 0) return 0;
  if ((n & (n - 1)) == 0) return n;
  long half = n / 2;
  long size = 1;
  while (size < half) size <<= 1;
  return size;
}

void ReadConfiguration(const char *path) {
  nLog = 0;
  nKibitz = 0;
  nResign = 0;
  nHashEntries = DEFAULT_HASH_ENTRIES;
  nEgtbCompression = 4;
  szEgtbFolder[0] = 0;
  szBookFile[0] = 0;
  nBestBookMove = 0;
  nMoveOverhead = DEFAULT_MOVE_OVERHEAD_MS;
  szRefusedOverhead[0] = 0;
  nThreads = 1;
  szRefusedThreads[0] = 0;
  nMultiPv = 1;
  nChess960 = 0;
  szRefusedMultiPv[0] = 0;
  nLimitStrength = 0;
  nLevelElo = LEVEL_ELO_MAX;
  szRefusedLimitStrength[0] = 0;
  szRefusedElo[0] = 0;
  szSyzygyPath[0] = 0;
  nSyzygyProbeDepth = SYZYGY_PROBE_DEPTH_MIN;
  nSyzygy50MoveRule = 1;
  nSyzygyProbeLimit = SYZYGY_PROBE_LIMIT_MAX;
  szRefusedSyzygyDepth[0] = 0;
  szRefusedSyzygyLimit[0] = 0;
  szRefusedSyzygyRule[0] = 0;
  nRefusedHash = 0;
  szRefusedHash[0] = 0;
  nRefusedEgtbCompression = 0;
  szRefusedEgtbCompression[0] = 0;

  FILE *file = fopen(path, "r");
  if (!file) {
    printf("Tolvane.ini initialization file not found!\n");
    szConfigPath[0] = 0;
    return;
  }
  snprintf(szConfigPath, sizeof szConfigPath, "%s", path);
  // Pieces of at most 255 characters: a longer line is read as several lines.
  char line[CONFIG_PIECE_SIZE];
  while (fgets(line, sizeof line, file) && line[0] != 0) {
    if (KeyIs(line, "logfile=")) {
      nLog = line[8] == '1';
    } else if (KeyIs(line, "kibitz=")) {
      nKibitz = line[7] == '1';
    } else if (KeyIs(line, "resign=")) {
      nResign = (int)ReadNumber(line + 7, INT_MIN, INT_MAX);
    } else if (KeyIs(line, "hashsize=")) {
      SetHashSize(line + 9);
    } else if (KeyIs(line, "egtbcompressiontype=")) {
      SetEgtbCompression(line + 20);
    } else if (KeyIs(line, "egtbfolder=")) {
      SetEgtbFolder(line + 11);
    } else if (KeyIs(line, "bookfile=")) {
      ReadPathValue(line, 9, file, szBookFile, sizeof szBookFile);
    } else if (KeyIs(line, "bestbookmove=")) {
      nBestBookMove = line[13] == '1';
    } else if (KeyIs(line, "moveoverhead=")) {
      SetClampedNumber(line + 13, nMoveOverhead, 0, MAX_MOVE_OVERHEAD_MS, szRefusedOverhead);
    } else if (KeyIs(line, "threads=")) {
      SetClampedNumber(line + 8, nThreads, 1, MAX_THREADS, szRefusedThreads);
    } else if (KeyIs(line, "multipv=")) {
      SetClampedNumber(line + 8, nMultiPv, 1, MAX_MULTI_PV, szRefusedMultiPv);
    } else if (KeyIs(line, "limitstrength=")) {
      SetSwitch(line + 14, nLimitStrength, szRefusedLimitStrength);
    } else if (KeyIs(line, "chess960=")) {
      nChess960 = line[9] == '1';
    } else if (KeyIs(line, "elo=")) {
      SetClampedNumber(line + 4, nLevelElo, LEVEL_ELO_MIN, LEVEL_ELO_MAX, szRefusedElo);
    } else if (KeyIs(line, "syzygypath=")) {
      ReadPathValue(line, 11, file, szSyzygyPath, sizeof szSyzygyPath);
    } else if (KeyIs(line, "syzygyprobedepth=")) {
      SetClampedNumber(line + 17, nSyzygyProbeDepth, SYZYGY_PROBE_DEPTH_MIN, SYZYGY_PROBE_DEPTH_MAX,
                       szRefusedSyzygyDepth);
    } else if (KeyIs(line, "syzygy50moverule=")) {
      SetSwitch(line + 17, nSyzygy50MoveRule, szRefusedSyzygyRule);
    } else if (KeyIs(line, "syzygyprobelimit=")) {
      SetClampedNumber(line + 17, nSyzygyProbeLimit, 0, SYZYGY_PROBE_LIMIT_MAX, szRefusedSyzygyLimit);
    }
  }
  fclose(file);
}

namespace {

// Opens <folder>/Tolvane-<start>.log, creating the folder; the name tried is left in name.
FILE *OpenLogIn(const char *folder, long long start, char *name, size_t size) {
  int n = snprintf(name, size, "%s%cTolvane-%lld.log", folder, cPathSeparator, start);
  if (n < 0 || (size_t)n >= size || !MakeFolder(folder)) return nullptr;
  return fopen(name, "w+");
}

// The working directory is the engine's own when it holds a Tolvane.ini: an
// interface that starts the engine elsewhere (gnome-chess starts it in its
// own working directory) gets no logs/ folder made there.
bool WorkingDirectoryIsOwn() {
  FILE *file = fopen("Tolvane.ini", "r");
  if (!file) return false;
  fclose(file);
  return true;
}

}  // namespace

void OpenLog() {
  if (!nLog) return;
  long long start = (long long)time(nullptr);
  char name[4200];
  // logs/ in the working directory when it is the engine's own and can be
  // written (an installed engine may be started in a read-only folder);
  // otherwise the user's state folder.
  const bool own = WorkingDirectoryIsOwn();
  LogFile = own ? OpenLogIn("logs", start, name, sizeof name) : nullptr;
  const char *why = own ? "logs/ in the working directory cannot be written"
                        : "the working directory holds no Tolvane.ini";
  bool moved = false;
  char folder[4096] = "";
  if (!LogFile) {
    moved = true;
    if (UserStateFolder(folder, sizeof folder - 5)) {
      const char logs[] = {cPathSeparator, 'l', 'o', 'g', 's', 0};
      strcat(folder, logs);
      LogFile = OpenLogIn(folder, start, name, sizeof name);
    }
  }
  if (!LogFile) {
    // Said on standard output, as the missing Tolvane.ini is: there is no log to say it in.
    nLog = 0;
    if (folder[0])
      printf("No log: %s, and %s cannot be written\n", why, folder);
    else
      printf("No log: %s, and no usable %s names a state folder\n", why, szStateFolderSource);
    return;
  }
  LogPrint("log=%d, kibitz=%d, resign=%d, hashsize=%llu, egtbcomp=%d, egtbfolder=%s\n", nLog,
           nKibitz, nResign, (unsigned long long)(nHashEntries / HASH_ENTRIES_PER_MB), nEgtbCompression, szEgtbFolder);
  LogPrint("log file: %s%s%s%s\n", name, moved ? " (" : "", moved ? why : "", moved ? ")" : "");
  const char *installed = InstalledDataFolder();
  LogPrint("configuration: %s, installed data folder: %s\n", szConfigPath[0] ? szConfigPath : "none",
           installed[0] ? installed : "none");
  LogPrint("moveoverhead=%d\n", nMoveOverhead);
  if (szRefusedOverhead[0])
    LogPrint("moveoverhead=%s is no number from 0 to %d ms: %d is used\n", szRefusedOverhead,
             MAX_MOVE_OVERHEAD_MS, nMoveOverhead);
  if (nThreads != 1 || szRefusedThreads[0]) LogPrint("threads=%d\n", nThreads);
  if (szRefusedThreads[0])
    LogPrint("threads=%s is no number from 1 to %d: %d is used\n", szRefusedThreads, MAX_THREADS, nThreads);
  if (nMultiPv != 1 || szRefusedMultiPv[0]) LogPrint("multipv=%d\n", nMultiPv);
  if (szRefusedMultiPv[0])
    LogPrint("multipv=%s is no number from 1 to %d: %d is used\n", szRefusedMultiPv, MAX_MULTI_PV,
             nMultiPv);
  if (nLimitStrength || szRefusedLimitStrength[0] || szRefusedElo[0])
    LogPrint("limitstrength=%d, elo=%d\n", nLimitStrength, nLevelElo);
  if (szRefusedLimitStrength[0])
    LogPrint("limitstrength=%s is neither 0 nor 1: %d is used\n", szRefusedLimitStrength, nLimitStrength);
  if (szRefusedElo[0])
    LogPrint("elo=%s is no number from %d to %d: %d is used\n", szRefusedElo, LEVEL_ELO_MIN, LEVEL_ELO_MAX,
             nLevelElo);
  if (szSyzygyPath[0] || szRefusedSyzygyDepth[0] || szRefusedSyzygyLimit[0] || szRefusedSyzygyRule[0])
    LogPrint("syzygypath=%s, syzygyprobedepth=%d, syzygy50moverule=%d, syzygyprobelimit=%d\n", szSyzygyPath,
             nSyzygyProbeDepth, nSyzygy50MoveRule, nSyzygyProbeLimit);
  if (szRefusedSyzygyDepth[0])
    LogPrint("syzygyprobedepth=%s is no number from %d to %d: %d is used\n", szRefusedSyzygyDepth,
             SYZYGY_PROBE_DEPTH_MIN, SYZYGY_PROBE_DEPTH_MAX, nSyzygyProbeDepth);
  if (szRefusedSyzygyLimit[0])
    LogPrint("syzygyprobelimit=%s is no number from 0 to %d: %d is used\n", szRefusedSyzygyLimit,
             SYZYGY_PROBE_LIMIT_MAX, nSyzygyProbeLimit);
  if (szRefusedSyzygyRule[0])
    LogPrint("syzygy50moverule=%s is neither 0 nor 1: %d is used\n", szRefusedSyzygyRule, nSyzygy50MoveRule);
  if (nRefusedHash)
    LogPrint("hashsize=%s refused (the table must come out between %lld and %lld MB), keeping %llu MB\n",
             szRefusedHash, MIN_HASH_MB, MAX_HASH_MB, (unsigned long long)(nRefusedHashKept / HASH_ENTRIES_PER_MB));
  if (nRefusedEgtbCompression)
    LogPrint("egtbcompressiontype=%s refused (the tablebase library knows schemes 0 to %d), keeping %d\n",
             szRefusedEgtbCompression, EGTB_COMPRESSION_MAX, nRefusedEgtbCompressionKept);
}

void LogPrint(const char *fmt, ...) {
  if (!nLog || !LogFile) return;
  va_list args;
  va_start(args, fmt);
  vfprintf(LogFile, fmt, args);
  va_end(args);
  // Flushed at once, so that the log can be followed while the engine runs.
  fflush(LogFile);
}

void PrintAndLog(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vprintf(fmt, args);
  va_end(args);
  fflush(stdout);
  if (!nLog || !LogFile) return;
  va_start(args, fmt);
  vfprintf(LogFile, fmt, args);
  va_end(args);
  // Flushed at once, so that the log can be followed while the engine runs.
  fflush(LogFile);
}

void CloseLog() {
  if (LogFile) fclose(LogFile);
  LogFile = nullptr;
}
