// The configuration file Tolvane.ini, the engine's identification and the log.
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

int nLog = 0;
int nKibitz = 0;
int nResign = 0;
uint32_t nHashEntries = DEFAULT_HASH_ENTRIES;
int nEgtbCompression = 4;
char szEgtbFolder[260] = "";

namespace {

FILE *LogFile = nullptr;

// The configuration file that was read, for the log.
char szConfigPath[4096] = "";

// A refused hashsize= value and the entries in force when it was read, kept
// until the log exists to say so.
int nRefusedHash = 0;
char szRefusedHash[32] = "";
uint32_t nRefusedHashKept = 0;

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
  if (megabytes >= 1 && megabytes < 4096) {
    nHashEntries = (uint32_t)megabytes * 65536u;
    return;
  }
  // 0 MB leaves no table and 4096 MB or more does not fit the 32-bit entry
  // count: the line is ignored and the table keeps the size it had.
  nRefusedHash = 1;
  nRefusedHashKept = nHashEntries;
  size_t n = 0;
  while (value[n] && value[n] != '\n' && value[n] != '\r' && n < sizeof szRefusedHash - 1) n++;
  memcpy(szRefusedHash, value, n);
  szRefusedHash[n] = 0;
}

void SetEgtbFolder(const char *value) {
  strncpy(szEgtbFolder, value, sizeof szEgtbFolder - 1);
  szEgtbFolder[sizeof szEgtbFolder - 1] = 0;
  char *end = strrchr(szEgtbFolder, '\n');
  if (end) *end = 0;
  // A file written on Windows ends its lines with CR LF; the CR is line end too.
  end = strchr(szEgtbFolder, '\r');
  if (end) *end = 0;
  end = strchr(szEgtbFolder, ' ');
  if (end) *end = 0;
}

bool KeyIs(const char *line, const char *key) { return strncasecmp(line, key, strlen(key)) == 0; }

}  // namespace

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
  nRefusedHash = 0;
  szRefusedHash[0] = 0;

  FILE *file = fopen(path, "r");
  if (!file) {
    printf("Tolvane.ini initialization file not found!\n");
    szConfigPath[0] = 0;
    return;
  }
  snprintf(szConfigPath, sizeof szConfigPath, "%s", path);
  // Pieces of at most 255 characters: a longer line is read as several lines.
  char line[256];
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
      nEgtbCompression = (int)ReadNumber(line + 20, INT_MIN, INT_MAX);
    } else if (KeyIs(line, "egtbfolder=")) {
      SetEgtbFolder(line + 11);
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

}  // namespace

void OpenLog() {
  if (!nLog) return;
  long long start = (long long)time(nullptr);
  char name[4200];
  // logs/ in the working directory; where that cannot be written (an installed
  // engine started in a read-only folder), the user's state folder.
  LogFile = OpenLogIn("logs", start, name, sizeof name);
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
    printf("No log: neither logs/ in the working directory nor %s can be written\n",
           folder[0] ? folder : "a state folder (no HOME)");
    return;
  }
  LogPrint("log=%d, kibitz=%d, resign=%d, hashsize=%d, egtbcomp=%d, egtbfolder=%s\n", nLog,
           nKibitz, nResign, (int)nHashEntries, nEgtbCompression, szEgtbFolder);
  LogPrint("log file: %s%s\n", name, moved ? " (logs/ in the working directory cannot be written)" : "");
  const char *installed = InstalledDataFolder();
  LogPrint("configuration: %s, installed data folder: %s\n", szConfigPath[0] ? szConfigPath : "none",
           installed[0] ? installed : "none");
  if (nRefusedHash)
    LogPrint("hashsize=%s refused (the table must come out between 1 and 4095 MB), keeping %u entries\n",
             szRefusedHash, nRefusedHashKept);
}

void LogPrint(const char *fmt, ...) {
  if (!nLog || !LogFile) return;
  va_list args;
  va_start(args, fmt);
  vfprintf(LogFile, fmt, args);
  va_end(args);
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
}

void CloseLog() {
  if (LogFile) fclose(LogFile);
  LogFile = nullptr;
}
