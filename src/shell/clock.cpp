// Clock and search-limit commands: st, sd, level and time. They only set the
// limit variables; the time control of the search and the think cycle read them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <climits>
#include <cstdlib>

#include "shell/shell.h"

int nThinkTime = 1000;      // ms per move; seconds while nFixedTime; -1 no limit
int nFixedTime = 0;
int nDepthLimited = 0;
int nDepthLimit = 0;
int nLevelMoves = 0;        // moves per control, 0 the whole game
int nFischerInc = 0;        // nine tenths of the increment, ms
int nClockLeft = 0;         // clock less the safety margin, ms
int nClockTime = CLOCK_UNKNOWN;  // clock of the last time command, ms
int nIncrement = 0;         // the increment as given, ms
int nMovesToGo = 0;
int nMoveTimeMs = 0;
uint64_t nNodeLimit = 0;
uint64_t nLevelNodes = 0;
int nLevelBaseMs = DEFAULT_GAME_CLOCK_MS;
int nOwnClockMs = DEFAULT_GAME_CLOCK_MS;
int nTimeSeen = 0;

namespace {
bool bOwnControlEnds = false;  // the move the own clock is budgeting ends a control of moves

// Moves of the side to move up to the next control of a level of nLevelMoves.
int MovesToControl() { return nLevelMoves - ((nGameMove / 2) % nLevelMoves); }
}  // namespace

namespace {

// Bounds that keep every sum and multiple the time control forms from a
// budget (hard limit, 4 x budget, clock + increment) inside a 32-bit int.
constexpr long long MAX_CLOCK_MS = 268435455;        // about 74 hours
constexpr long long MAX_INCREMENT_SECONDS = 100000;
constexpr long long MAX_FIXED_SECONDS = INT_MAX / 1000;
constexpr int CLOCK_MARGIN_MS = 2000;
// A level's shortest think: this part of the budget, and never more than
// LEVEL_MIN_THINK_MAX_MS, which a person waits for without impatience.
constexpr int LEVEL_MIN_THINK_DIVISOR = 5;
constexpr int LEVEL_MIN_THINK_MAX_MS = 3000;
// Polls of a level: at least NODE_POLLS_PER_CAP of them within its node cap,
// and never more often than every MIN_NODE_POLL_MASK + 1 nodes.
constexpr uint64_t NODE_POLLS_PER_CAP = 16;
constexpr uint32_t MIN_NODE_POLL_MASK = 0x1f;

const char *SkipBlanks(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

const char *SkipWord(const char *p) {
  while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
  return p;
}

// Reads the integer at *p (after blanks) like "%d" does, but saturates at the
// int range instead of overflowing. Advances *p past it; false when there is none.
bool ReadInt(const char **p, int *value) {
  const char *s = SkipBlanks(*p);
  char *end = nullptr;
  long long v = strtoll(s, &end, 10);
  if (end == s) return false;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *value = (int)v;
  *p = end;
  return true;
}

// The arguments of szLine: what follows the command word.
const char *Arguments() { return SkipWord(SkipBlanks(szLine)); }

// A limit command whose number is missing or is no number changes nothing
// and says so: a stale value kept silently could mean seconds read as ms or
// the other way round.
void RefuseArguments(bool prompt) {
  printf("Error (number expected): %s\n", szCommand);
  if (prompt) Prompt();
  LogPrint("< Refused %s: number expected\n", szCommand);
}

}  // namespace

uint32_t PollMaskForBudget(int thinkTimeMs) {
  int s = thinkTimeMs / 1000;
  if (s >= 60) return 0x7fff;
  if (s >= 30) return 0x4fff;
  if (s >= 10) return 0x2fff;
  if (s >= 5) return 0x1fff;
  if (s >= 2) return 0xfff;
  if (s >= 1) return 0x7ff;
  return 0x1ff;
}

uint32_t PollMaskForNodes(uint64_t nodes) {
  uint32_t mask = MIN_NODE_POLL_MASK;
  while (mask < 0x7fffffffu && ((uint64_t)mask + 1) * 2 * NODE_POLLS_PER_CAP <= nodes) mask = mask * 2 + 1;
  return mask;
}

int LevelMinimumThinkMs() {
  long long budget = 0;
  if (nFixedTime)
    budget = nMoveTimeMs > 0 ? (long long)nMoveTimeMs : (long long)nThinkTime * 1000;
  else if (!nDepthLimited)
    budget = nThinkTime;
  if (budget <= 0) return 0;
  return (int)std::min<long long>(budget / LEVEL_MIN_THINK_DIVISOR, LEVEL_MIN_THINK_MAX_MS);
}

int ClockCeiling() {
  if (nClockTime == CLOCK_UNKNOWN) return INT_MAX;
  return nClockTime > nMoveOverhead ? nClockTime - nMoveOverhead : 0;
}

int ComputeThinkBudget(int clockCentiseconds, int movesToGo) {
  long long clock = 0;
  if (clockCentiseconds > 0) {
    clock = std::clamp<long long>((long long)clockCentiseconds * 10, 0, MAX_CLOCK_MS);
  } else {
    LogPrint("Clock is negative = %d!\n", clockCentiseconds);
  }
  long long left = clock - CLOCK_MARGIN_MS;
  int divisor = 60;
  if (left <= 0) {
    left = 0;
  } else if (left > 120000) {
    divisor = 40;  // more than two minutes left: plan for 40 more moves
  }
  nClockLeft = (int)left;
  nClockTime = (int)clock;

  long long budget;
  if (nFischerInc != 0) {
    budget = nFischerInc + left / divisor;
  } else if (movesToGo > 0) {
    nMovesToGo = movesToGo;
    budget = left / movesToGo;
  } else if (nLevelMoves > 0) {
    // Each side has made half the plies (rounded down) of this control's moves.
    nMovesToGo = MovesToControl();
    budget = left / nMovesToGo;
  } else {
    budget = left / divisor;
  }
  // The increment arrives only after the move is made: the budget may lean on
  // it, but never past what the clock holds now, and to no more than half of
  // the clock while the increment is the larger.
  if (nIncrement > clock) budget = std::min(budget, clock / 2);
  budget = std::min<long long>(budget, ClockCeiling());
  return (int)std::clamp<long long>(budget, 0, INT_MAX);
}

void CommandSt() {
  int seconds;
  const char *p = Arguments();
  if (!ReadInt(&p, &seconds)) return RefuseArguments(true);
  // A negative time would read as "never stop" to an unsigned comparison.
  nThinkTime = (int)std::clamp<long long>(seconds, 0, MAX_FIXED_SECONDS);
  nFixedTime = 1;
  nDepthLimited = 0;
  nPollMask = 0x2fff;
  LogPrint("< Finished st\n");
  Prompt();
}

void CommandSd() {
  int depth;
  const char *p = Arguments();
  if (!ReadInt(&p, &depth)) return RefuseArguments(true);
  nDepthLimit = depth;
  nDepthLimited = 1;
  nFixedTime = 0;
  nPollMask = 0x2fff;
  LogPrint("< Finished sd\n");
  Prompt();
}

void CommandLevel() {
  // level <moves> <base> <increment>; the time command sends the real clock
  // before every move, and until the first one comes the base time is the clock.
  // All three fields must be there: the base time in either form (minutes or
  // minutes:seconds) begins with a digit.
  const char *p = Arguments();
  int moves, increment, minutes, seconds = 0;
  const bool prompt = nEngineMode != ENGINE_THINKING;
  if (!ReadInt(&p, &moves)) return RefuseArguments(prompt);
  p = SkipBlanks(p);
  if (!isdigit((unsigned char)*p) || !ReadInt(&p, &minutes)) return RefuseArguments(prompt);
  if (*p == ':' && isdigit((unsigned char)p[1])) {
    ++p;
    ReadInt(&p, &seconds);
  }
  p = SkipWord(p);
  if (!ReadInt(&p, &increment)) return RefuseArguments(prompt);
  const long long base = (long long)minutes * 60000 + std::clamp(seconds, 0, 59) * 1000LL;
  nLevelBaseMs = (int)std::clamp<long long>(base, 0, MAX_CLOCK_MS);
  nOwnClockMs = nLevelBaseMs;
  nTimeSeen = 0;
  nLevelMoves = moves > 0 ? moves : 0;
  nIncrement = (int)(std::clamp<long long>(increment, 0, MAX_INCREMENT_SECONDS) * 1000);
  nFischerInc = nIncrement / 10 * 9;
  nFixedTime = 0;
  nDepthLimited = 0;
  if (nEngineMode != ENGINE_THINKING) Prompt();
  LogPrint("< Finished level, nFischerInc = %d, nLevelMoves = %d\n", nFischerInc, nLevelMoves);
}

void CommandTime() {
  int clock;
  const char *p = Arguments();
  if (!ReadInt(&p, &clock)) return RefuseArguments(true);
  nTimeSeen = 1;
  int budget = ComputeThinkBudget(clock);
  // Under st, nThinkTime holds the seconds per move: interfaces send time
  // before every move in that mode too, and a millisecond budget read as
  // seconds would make the engine think a thousand times too long.
  if (!nFixedTime) {
    nThinkTime = budget;
    nPollMask = PollMaskForBudget(nThinkTime);
  }
  Prompt();
  LogPrint("< Finished time -- nThinkTime = %d, nGameMove = %d\n", nThinkTime, nGameMove);
}

void ResetOwnClock() {
  nOwnClockMs = nLevelBaseMs;
  nTimeSeen = 0;
}

void BudgetFromOwnClock() {
  if (nTimeSeen || nFixedTime || nDepthLimited) return;
  nThinkTime = ComputeThinkBudget(nOwnClockMs / 10);
  bOwnControlEnds = nLevelMoves > 0 && MovesToControl() == 1;
  nPollMask = PollMaskForBudget(nThinkTime);
  LogPrint("no time command: own clock %d ms, nThinkTime = %d\n", nOwnClockMs, nThinkTime);
}

void ChargeOwnClock(int elapsedMs) {
  if (nTimeSeen || nFixedTime || nDepthLimited) return;
  long long clock = (long long)nOwnClockMs - std::max(elapsedMs, 0) + nIncrement;
  // The move that ends a control brings the next control's time.
  if (bOwnControlEnds) clock += nLevelBaseMs;
  nOwnClockMs = (int)std::clamp<long long>(clock, 0, MAX_CLOCK_MS);
}
