// The settings table both protocols offer in the interface's dialog, and the
// code that applies each setting.
#include "shell/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "book/polyglot.h"
#include "memory/hash.h"
#include "shell/shell.h"
#include "tablebase/syzygy.h"
#include "tablebase/tablebase.h"

int nOwnBook = 1;
int nAnalyseMode = 0;

namespace {

constexpr long long MAX_RESIGN = 30000;       // centipawns; below 500 the engine never resigns

// A reply with printf formatting, cut to one short line.
void Reply(OptionReply reply, bool refused, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void Reply(OptionReply reply, bool refused, const char *fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  reply(refused, text);
}

bool ApplyHash(long long mb, const char *, OptionReply reply) { return SetHashMegabytes(mb, reply); }

// Taken up when the next think starts its helpers.
bool ApplyThreads(long long threads, const char *, OptionReply) {
  nThreads = (int)threads;
  return true;
}

bool ApplyClearHash(long long, const char *, OptionReply) {
  TouchHashTables();
  ClearHashTables(1);
  return true;
}

bool ApplyPonder(long long on, const char *, OptionReply) {
  nPonder = (int)on;
  return true;
}

bool ApplyOwnBook(long long on, const char *, OptionReply) {
  nOwnBook = (int)on;
  return true;
}

void SetUpTablebases(OptionReply reply) {
  InitTablebases();
  if (!szEgtbFolder[0]) return;
  if (nEgtbAvailable || nEgtbPiecesFound == 0)
    Reply(reply, false, "Gaviota tablebases %s", nEgtbAvailable ? "in use" : "missing: none in use");
  else
    Reply(reply, false,
          "Gaviota tablebases found up to %d pieces, not %d: none in use (the engine uses only a whole set up to %d)",
          nEgtbPiecesFound, TB_MAX_PIECES, TB_MAX_PIECES);
}

bool ApplyTablebasePath(long long, const char *text, OptionReply reply) {
  return SetTablebaseFolders(text, reply);
}

bool ApplyTablebaseCompression(long long scheme, const char *, OptionReply reply) {
  nEgtbCompression = (int)scheme;
  SetUpTablebases(reply);
  return true;
}

bool ApplySyzygyPath(long long, const char *text, OptionReply reply) { return SetSyzygyFolders(text, reply); }

bool ApplySyzygyProbeDepth(long long depth, const char *, OptionReply) {
  nSyzygyProbeDepth = (int)depth;
  return true;
}

bool ApplySyzygy50MoveRule(long long on, const char *, OptionReply) {
  nSyzygy50MoveRule = (int)on;
  return true;
}

bool ApplySyzygyProbeLimit(long long pieces, const char *, OptionReply) {
  nSyzygyProbeLimit = (int)pieces;
  return true;
}

// A new Polyglot book is opened at once, so that the reply says whether it can be used.
bool ApplyAnalyseMode(long long on, const char *, OptionReply) {
  nAnalyseMode = (int)on;
  return true;
}

bool ApplyBookFile(long long, const char *text, OptionReply reply) {
  if (strlen(text) >= sizeof szBookFile) {
    Reply(reply, true, "BookFile is longer than %d characters; ignored", (int)sizeof szBookFile - 1);
    return false;
  }
  snprintf(szBookFile, sizeof szBookFile, "%s", text);
  UsePolyglotBook(szBookFile);
  if (szPolyglotMessage[0]) Reply(reply, false, "%s", szPolyglotMessage);
  return true;
}

bool ApplyBestBookMove(long long on, const char *, OptionReply) {
  nBestBookMove = (int)on;
  return true;
}

bool ApplyMoveOverhead(long long ms, const char *, OptionReply) {
  nMoveOverhead = (int)ms;
  return true;
}

// A running search takes the new count from its next iteration on, so that
// an analysis shows more or fewer lines without starting again.
bool ApplyMultiPv(long long lines, const char *, OptionReply) {
  nMultiPv = (int)lines;
  ThinkState().nMultiPv = nMultiPv;
  return true;
}

// The next position command reads its FEN and moves as the new setting says.
bool ApplyChess960(long long on, const char *, OptionReply) {
  nChess960 = (int)on;
  return true;
}

bool ApplyResign(long long centipawns, const char *, OptionReply) {
  nResign = (int)centipawns;
  return true;
}

bool ApplyKibitz(long long on, const char *, OptionReply) {
  nKibitz = (int)on;
  return true;
}

// The log opens a new file when switched on and closes it when switched off.
bool ApplyLog(long long on, const char *, OptionReply reply) {
  if (on && !nLog) {
    nLog = 1;
    OpenLog();
    if (!nLog) Reply(reply, false, "no log can be written");
  } else if (!on && nLog) {
    LogPrint("log switched off\n");
    CloseLog();
    nLog = 0;
  }
  return true;
}

// Taken up when the next think starts.
bool ApplyLimitStrength(long long on, const char *, OptionReply) {
  nLimitStrength = (int)on;
  return true;
}

bool ApplyLevelElo(long long elo, const char *, OptionReply) {
  nLevelElo = (int)elo;
  return true;
}

long long HashNumber() { return nHashEntries / HASH_ENTRIES_PER_MB; }
long long ThreadsNumber() { return nThreads; }
long long PonderNumber() { return nPonder; }
long long OwnBookNumber() { return nOwnBook; }
long long AnalyseModeNumber() { return nAnalyseMode; }
long long CompressionNumber() { return nEgtbCompression; }
long long ResignNumber() { return nResign; }
long long KibitzNumber() { return nKibitz; }
long long LogNumber() { return nLog; }
long long LimitStrengthNumber() { return nLimitStrength; }
long long LevelEloNumber() { return nLevelElo; }
long long BestBookMoveNumber() { return nBestBookMove; }
long long MoveOverheadNumber() { return nMoveOverhead; }
long long MultiPvNumber() { return nMultiPv; }
long long Chess960Number() { return nChess960; }
const char *TablebasePathText() { return szEgtbFolder; }
const char *SyzygyPathText() { return szSyzygyPath; }
long long SyzygyProbeDepthNumber() { return nSyzygyProbeDepth; }
long long Syzygy50MoveRuleNumber() { return nSyzygy50MoveRule; }
long long SyzygyProbeLimitNumber() { return nSyzygyProbeLimit; }
const char *BookFileText() { return szBookFile; }

constexpr unsigned BOTH = OPTION_UCI | OPTION_XBOARD;

// The refusal of a rating names its range.
static_assert(LEVEL_ELO_MIN == 800 && LEVEL_ELO_MAX == 1950, "ELO_WANTS names the range of ratings");
constexpr const char *ELO_WANTS = "a rating from 800 to 1950";

}  // namespace

const EngineOption EngineOptions[] = {
    // name, type, min, max, wants, protocols, between searches, number, text, apply
    // xboard sets the hash size with its own memory command, sent before every
    // game, which would overrule a Hash option of its engine dialog.
    {"Hash", OPTION_SPIN, MIN_HASH_MB, MAX_HASH_MB, HASH_MB_RANGE_TEXT, OPTION_UCI, true,
     HashNumber, nullptr, ApplyHash},
    // xboard sets the threads with its own cores command.
    {"Threads", OPTION_SPIN, 1, MAX_THREADS, THREADS_WANTS, OPTION_UCI, true, ThreadsNumber,
     nullptr, ApplyThreads},
    {"Clear Hash", OPTION_BUTTON, 0, 0, "", BOTH, true, nullptr, nullptr, ApplyClearHash},
    {"Ponder", OPTION_CHECK, 0, 1, "", OPTION_UCI, false, PonderNumber, nullptr, ApplyPonder},
    {"OwnBook", OPTION_CHECK, 0, 1, "", BOTH, false, OwnBookNumber, nullptr, ApplyOwnBook},
    {"BookFile", OPTION_STRING, 0, 0, "", BOTH, false, nullptr, BookFileText, ApplyBookFile},
    // UCI's convention for an interface's analysis; an xboard user switches
    // OwnBook off instead (its analyze mode never asks the book anyway).
    {"UCI_AnalyseMode", OPTION_CHECK, 0, 1, "", OPTION_UCI, false, AnalyseModeNumber, nullptr, ApplyAnalyseMode},
    {"BestBookMove", OPTION_CHECK, 0, 1, "", BOTH, false, BestBookMoveNumber, nullptr, ApplyBestBookMove},
    {"GaviotaTbPath", OPTION_STRING, 0, 0, "", OPTION_UCI, true, nullptr, TablebasePathText,
     ApplyTablebasePath},
    {"GaviotaTbCompression", OPTION_SPIN, 0, EGTB_COMPRESSION_MAX, "0 to 4", OPTION_UCI, true,
     CompressionNumber, nullptr, ApplyTablebaseCompression},
    // xboard sets the folders with its own egtpath syzygy command.
    {"SyzygyPath", OPTION_STRING, 0, 0, "", OPTION_UCI, true, nullptr, SyzygyPathText, ApplySyzygyPath},
    {"SyzygyProbeDepth", OPTION_SPIN, SYZYGY_PROBE_DEPTH_MIN, SYZYGY_PROBE_DEPTH_MAX, "1 to 100 plies", BOTH, true,
     SyzygyProbeDepthNumber, nullptr, ApplySyzygyProbeDepth},
    {"Syzygy50MoveRule", OPTION_CHECK, 0, 1, "", BOTH, true, Syzygy50MoveRuleNumber, nullptr,
     ApplySyzygy50MoveRule},
    {"SyzygyProbeLimit", OPTION_SPIN, 0, SYZYGY_PROBE_LIMIT_MAX, "0 to 7 pieces", BOTH, true,
     SyzygyProbeLimitNumber, nullptr, ApplySyzygyProbeLimit},
    {"Move Overhead", OPTION_SPIN, 0, MAX_MOVE_OVERHEAD_MS, "0 to 5000 ms", BOTH, false, MoveOverheadNumber,
     nullptr, ApplyMoveOverhead},
    {"MultiPV", OPTION_SPIN, 1, MAX_MULTI_PV, "1 to 256 lines", BOTH, false, MultiPvNumber, nullptr,
     ApplyMultiPv},
    {"Resign", OPTION_SPIN, 0, MAX_RESIGN, "centipawns from 0 to 30000", OPTION_XBOARD, false, ResignNumber,
     nullptr, ApplyResign},
    {"Kibitz", OPTION_CHECK, 0, 1, "", OPTION_XBOARD, false, KibitzNumber, nullptr, ApplyKibitz},
    // Every search thread reads the log flag (the hash statistics): it changes between searches.
    {"Log", OPTION_CHECK, 0, 1, "", OPTION_XBOARD, true, LogNumber, nullptr, ApplyLog},
    // The strength level: UCI's own names, which interfaces show as a rating
    // slider, and plainer ones in xboard's dialog.
    {"UCI_LimitStrength", OPTION_CHECK, 0, 1, "", OPTION_UCI, false, LimitStrengthNumber, nullptr,
     ApplyLimitStrength},
    {"UCI_Elo", OPTION_SPIN, LEVEL_ELO_MIN, LEVEL_ELO_MAX, ELO_WANTS, OPTION_UCI, false, LevelEloNumber, nullptr,
     ApplyLevelElo},
    {"Limit Strength", OPTION_CHECK, 0, 1, "", OPTION_XBOARD, false, LimitStrengthNumber, nullptr,
     ApplyLimitStrength},
    {"Elo", OPTION_SPIN, LEVEL_ELO_MIN, LEVEL_ELO_MAX, ELO_WANTS, OPTION_XBOARD, false, LevelEloNumber, nullptr,
     ApplyLevelElo},
    // xboard picks Chess960 with its variant command instead.
    {"UCI_Chess960", OPTION_CHECK, 0, 1, "", OPTION_UCI, true, Chess960Number, nullptr, ApplyChess960},
};
const int nEngineOptions = (int)(sizeof EngineOptions / sizeof EngineOptions[0]);

const EngineOption *FindOption(const char *name, OptionProtocol protocol) {
  for (const EngineOption &option : EngineOptions)
    if ((option.protocols & protocol) && strcasecmp(option.name, name) == 0) return &option;
  return nullptr;
}

bool SetOptionValue(const EngineOption &option, const char *value, OptionProtocol protocol, OptionReply reply) {
  long long number = 0;
  if (option.type == OPTION_SPIN || option.type == OPTION_CHECK) {
    bool ok = value != nullptr;
    if (ok && option.type == OPTION_CHECK && protocol == OPTION_UCI) {
      ok = strcasecmp(value, "true") == 0 || strcasecmp(value, "false") == 0;
      number = strcasecmp(value, "true") == 0;
    } else if (ok) {
      char *end = nullptr;
      errno = 0;
      number = strtoll(value, &end, 10);
      ok = end != value && *end == 0 && errno == 0 && number >= option.min && number <= option.max;
    }
    if (!ok) {
      const char *wants = option.type == OPTION_SPIN ? option.wants
                          : protocol == OPTION_UCI   ? "true or false"
                                                     : "0 or 1";
      Reply(reply, true, "%s wants %s; ignored", option.name, wants);
      return false;
    }
  }
  return option.Apply(number, value ? value : "", reply);
}

namespace {

// Says that a table of size MB cannot be had, and what stays.
void RefuseTableSize(long size, OptionReply reply) {
  if (HashTable)
    Reply(reply, true, "Hash of %ld MB cannot be allocated: the system refused the memory; keeping %llu MB", size,
          (unsigned long long)(nHashEntries / HASH_ENTRIES_PER_MB));
  else
    Reply(reply, true, "Hash of %ld MB cannot be allocated: the system refused the memory", size);
}

// A transposition table of size MB beside caches of the given slots, brought
// into memory now. With the caches' sizes unchanged the old table stays,
// contents and all, unless the new one can be had; new cache sizes allocate
// all three afresh, and the old sizes come back when that fails.
bool ResizeTables(long size, uint32_t evalSlots, uint32_t pawnSlots, OptionReply reply) {
  const uint64_t entries = (uint64_t)size * HASH_ENTRIES_PER_MB;
  bool ok = true;
  if (evalSlots != EvalCacheSlots() || pawnSlots != PawnCacheSlots()) {
    const uint64_t previous = nHashEntries;
    const uint32_t previousEval = EvalCacheSlots(), previousPawn = PawnCacheSlots();
    nHashEntries = entries;
    SetCacheSlots(evalSlots, pawnSlots);
    if (!AllocateHashTables()) {
      nHashEntries = previous;
      SetCacheSlots(previousEval, previousPawn);
      AllocateHashTables();
      RefuseTableSize(size, reply);
      ok = false;
    }
  } else if (entries != nHashEntries && !ResizeHashTable(entries)) {
    RefuseTableSize(size, reply);
    ok = false;
  }
  // The new table's pages come into memory now, not inside the next timed search.
  TouchHashTables();
  return ok;
}

// The largest power of two of megabytes at most mb (0 below 1).
long PowerOfTwoBelow(long mb) {
  long size = 1;
  while (size * 2 <= mb) size *= 2;
  return mb >= 1 ? size : 0;
}

}  // namespace

bool SetHashMegabytes(long long mb, OptionReply reply) {
  if (mb < MIN_HASH_MB || mb > MAX_HASH_MB) {
    Reply(reply, true, "Hash wants a whole number of MB from %lld to %lld; ignored", MIN_HASH_MB, MAX_HASH_MB);
    return false;
  }
  long size = HashMegabytes((long)mb);
  if (size != mb) Reply(reply, false, "Hash %lld MB is rounded to %ld MB", mb, size);
  return ResizeTables(size, EvalCacheSlots(), PawnCacheSlots(), reply);
}

MemorySplit SplitMemory(long long mb) {
  if (mb < MIN_MEMORY_MB) mb = MIN_MEMORY_MB;
  MemorySplit split;
  // The caches take up to a quarter and an eighth, never more than their usual
  // sizes; the table gets a power of two of what is left.
  split.evalMb = std::min<long>(PowerOfTwoBelow((long)(mb / 4)), EVAL_HASH_SLOTS / CACHE_SLOTS_PER_MB);
  split.pawnMb = std::min<long>(PowerOfTwoBelow((long)(mb / 8)), PAWN_HASH_SLOTS / CACHE_SLOTS_PER_MB);
  const long long rest = std::min<long long>(mb - split.evalMb - split.pawnMb, MAX_HASH_MB);
  split.hashMb = HashMegabytes((long)rest);
  return split;
}

bool SetMemoryMegabytes(long long mb, OptionReply reply) {
  if (mb < MIN_MEMORY_MB)
    Reply(reply, false, "memory %lld MB is below the working minimum of %lld MB; using %lld MB", mb, MIN_MEMORY_MB,
          MIN_MEMORY_MB);
  const MemorySplit split = SplitMemory(mb);
  if (!ResizeTables(split.hashMb, (uint32_t)split.evalMb * CACHE_SLOTS_PER_MB,
                    (uint32_t)split.pawnMb * CACHE_SLOTS_PER_MB, reply))
    return false;
  Reply(reply, false, "memory %lld MB: hash table %ld MB, evaluation cache %ld MB, pawn cache %ld MB",
        std::max<long long>(mb, MIN_MEMORY_MB), split.hashMb, split.evalMb, split.pawnMb);
  return true;
}

bool SetTablebaseFolders(const char *text, OptionReply reply) {
  if (strlen(text) >= sizeof szEgtbFolder || !SetEgtbFolder(text)) {
    Reply(reply, true, "GaviotaTbPath is longer than %d characters; ignored", (int)sizeof szEgtbFolder - 1);
    return false;
  }
  SetUpTablebases(reply);
  return true;
}

bool SetSyzygyFolders(const char *text, OptionReply reply) {
  if (strlen(text) >= sizeof szSyzygyPath) {
    Reply(reply, true, "SyzygyPath is longer than %d characters; ignored", (int)sizeof szSyzygyPath - 1);
    return false;
  }
  snprintf(szSyzygyPath, sizeof szSyzygyPath, "%s", text);
  SetUpSyzygy(szSyzygyPath);
  if (szSyzygyMessage[0]) Reply(reply, false, "%s", szSyzygyMessage);
  return true;
}
