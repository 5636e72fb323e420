// The UCI front end. After "uci" the engine reads UCI commands instead of
// xboard ones, in its own loop and in the search's polls alike (the
// interpreter hands every line over). A go runs the same think as xboard's:
// StartThink and Deepen with the time control's budget and overrun rules, the
// book, the tablebases and the game history the position command built. The
// dialogue differs: "info" lines instead of thinking lines, "bestmove" instead
// of "move", no result claims, resignation or chat, and the engine never plays
// its move on its own board, since the interface sends the whole game again.
#include "shell/uci.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "book/book.h"
#include "memory/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "shell/shell.h"
#include "tablebase/tablebase.h"

int nUciMode = 0;

namespace {

// A position line of a game as long as the history can hold fits easily; a
// longer line is read to its end and refused.
constexpr size_t UCI_LINE_SIZE = 32768;
constexpr size_t MAX_PENDING_LINES = 16;
constexpr long long MIN_HASH_MB = 1, MAX_HASH_MB = 4095;
constexpr int MAX_TB_COMPRESSION = 4;      // the library's schemes: uncompressed, cp1 ... cp4
constexpr uint32_t HASH_ENTRIES_PER_MB = 65536;
constexpr uint32_t INFINITE_POLL_MASK = 0x1fff;  // isready and stop answered within a few ms
constexpr uint32_t DEPTH_POLL_MASK = 0x2fff;     // as sd
constexpr uint32_t NODES_POLL_MASK = 0xff;       // a node limit overshoots by at most this
constexpr const char *EMPTY_STRING_OPTION = "<empty>";

char szUciLine[UCI_LINE_SIZE];
int nOwnBook = 1;
uint32_t nGoStart = 0;                // tick count at the go command, for the info lines
// Lines that arrived after stop while the search was still unwinding: carried
// out once it has sent its bestmove, in order.
std::vector<std::string> PendingLines;

// The limits of the engine's own search, taken up at go or, for a ponder
// search, at ponderhit.
struct OwnLimits {
  bool infinite = false;              // until stop
  int depthLimited = 0;
  int depthLimit = 0;
};
OwnLimits Own;
bool bBookAtPonderHit = false;        // the book answered at ponderhit: play it
Move BookAtPonderHit;

using Words = std::vector<std::string>;

Words Split(const char *line) {
  Words words;
  const char *p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    if (!*p) return words;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
    words.emplace_back(start, (size_t)(p - start));
  }
}

// The text after the first word equal to word, blanks and line end trimmed;
// null when the word is not there.
const char *TextAfterWord(const char *line, const char *word, std::string &text) {
  const size_t n = strlen(word);
  for (const char *p = line; *p;) {
    while (*p == ' ' || *p == '\t') p++;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
    if ((size_t)(p - start) == n && strncmp(start, word, n) == 0) {
      while (*p == ' ' || *p == '\t') p++;
      text = p;
      while (!text.empty() && strchr(" \t\r\n", text.back())) text.pop_back();
      return text.c_str();
    }
    if (*p == '\r' || *p == '\n') p++;
  }
  return nullptr;
}

// A whole token as a decimal integer.
bool ParseInteger(const std::string &text, long long &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  value = strtoll(text.c_str(), &end, 10);
  return end && *end == 0 && errno == 0;
}

bool ParseBoolean(const std::string &text, int &value) {
  if (strcasecmp(text.c_str(), "true") == 0) value = 1;
  else if (strcasecmp(text.c_str(), "false") == 0) value = 0;
  else return false;
  return true;
}

// "info string ..." (also to the log); user text is cut so a reply stays one short line.
void InfoString(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void InfoString(const char *fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  PrintAndLog("info string %s\n", text);
}

bool Busy() { return nEngineMode != ENGINE_IDLE; }

// szLine holds a line, or the first piece of a longer one: the rest is read
// on here. False when the line did not fit and was dropped.
bool ReadWholeLine() {
  size_t n = strnlen(szLine, sizeof szLine - 1);
  memcpy(szUciLine, szLine, n);
  szUciLine[n] = 0;
  bool kept = true;
  bool ended = n > 0 && szUciLine[n - 1] == '\n';
  char piece[4096];
  while (!ended) {
    int got = ReadInputLine(piece, sizeof piece);
    if (got <= 0) break;  // the end of input ends the line too
    ended = piece[got - 1] == '\n';
    if (kept && n + (size_t)got < UCI_LINE_SIZE) {
      memcpy(szUciLine + n, piece, (size_t)got);
      n += (size_t)got;
      szUciLine[n] = 0;
    } else {
      kept = false;
    }
  }
  return kept;
}

// Index of the move of list whose text is exactly text (letter case aside), or -1.
int ExactMove(const Move *list, int count, const std::string &text) {
  int index = MatchMoveText(list, count, text.c_str());
  char exact[16];
  if (index < 0 || strlen(MoveText(exact, list[index], 0)) != text.size()) return -1;
  return index;
}

// Plays a move given in UCI text on the game and records it (the history has
// room); false when it is not legal here.
bool PlayGameMove(const std::string &text) {
  Move list[MAX_MOVES];
  int count = GenerateMoves(GamePosition, list, 0);
  int index = ExactMove(list, count, text);
  if (index < 0) return false;
  Move move = list[index];
  MakeMove(move, GamePosition);
  AppendGameHistory(move);
  return true;
}

// UCI text of a move: coordinates with a lower-case promotion letter.
const char *UciMoveText(char *buf, const Move &move) {
  MoveText(buf, move, 0);
  for (char *c = buf; *c; ++c) *c = (char)tolower((unsigned char)*c);
  return buf;
}

void Identify() {
  printf("id name %s\n", szEngineName);
  printf("id author the Tolvane authors\n");
  printf("option name Hash type spin default %u min %lld max %lld\n",
         (unsigned)(nHashEntries / HASH_ENTRIES_PER_MB), MIN_HASH_MB, MAX_HASH_MB);
  printf("option name Clear Hash type button\n");
  printf("option name Ponder type check default %s\n", nPonder ? "true" : "false");
  printf("option name OwnBook type check default %s\n", nOwnBook ? "true" : "false");
  printf("option name GaviotaTbPath type string default %s\n",
         szEgtbFolder[0] ? szEgtbFolder : EMPTY_STRING_OPTION);
  printf("option name GaviotaTbCompression type spin default %d min 0 max %d\n", nEgtbCompression,
         MAX_TB_COMPRESSION);
  printf("uciok\n");
  fflush(stdout);
}

void SetHash(const char *value) {
  long long mb = 0;
  if (!value || !ParseInteger(value, mb) || mb < MIN_HASH_MB || mb > MAX_HASH_MB) {
    InfoString("Hash wants a whole number of MB from %lld to %lld; ignored", MIN_HASH_MB, MAX_HASH_MB);
    return;
  }
  long size = HashMegabytes((long)mb);
  uint32_t entries = (uint32_t)size * HASH_ENTRIES_PER_MB;
  if (size != mb) InfoString("Hash %lld MB is rounded to %ld MB", mb, size);
  if (entries == nHashEntries) return;
  uint32_t previous = nHashEntries;
  nHashEntries = entries;
  if (AllocateHashTables()) return;
  nHashEntries = previous;
  if (AllocateHashTables())
    InfoString("Hash of %ld MB could not be allocated; keeping %u MB", size, previous / HASH_ENTRIES_PER_MB);
  else
    InfoString("no hash table could be allocated");
}

void SetTablebases() {
  InitTablebases();
  if (szEgtbFolder[0])
    InfoString("Gaviota tablebases %s", nEgtbAvailable ? "in use" : "not found: none in use");
}

// setoption name <id> [value <x>]; names ignore letter case as the protocol asks.
void SetOption(const char *line) {
  Words words = Split(line);
  if (words.size() < 3 || words[1] != "name") {
    InfoString("setoption wants: setoption name <option> [value <value>]");
    return;
  }
  std::string name;
  size_t i = 2;
  for (; i < words.size() && words[i] != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
  std::string valueText;
  const char *value = i < words.size() ? TextAfterWord(line, "value", valueText) : nullptr;
  if (value && !*value) value = nullptr;
  auto is = [&](const char *option) { return strcasecmp(name.c_str(), option) == 0; };

  if (is("Hash")) {
    SetHash(value);
  } else if (is("Clear Hash")) {
    ClearHashTables(1);
  } else if (is("Ponder") || is("OwnBook")) {
    int flag = 0;
    if (!value || !ParseBoolean(value, flag)) {
      InfoString("%s wants true or false; ignored", is("Ponder") ? "Ponder" : "OwnBook");
      return;
    }
    (is("Ponder") ? nPonder : nOwnBook) = flag;
  } else if (is("GaviotaTbPath")) {
    std::string path = value ? value : "";
    if (path == EMPTY_STRING_OPTION) path.clear();
    if (path.size() >= sizeof szEgtbFolder) {
      InfoString("GaviotaTbPath is longer than %d characters; ignored", (int)sizeof szEgtbFolder - 1);
      return;
    }
    memcpy(szEgtbFolder, path.c_str(), path.size() + 1);
    SetTablebases();
  } else if (is("GaviotaTbCompression")) {
    long long scheme = 0;
    if (!value || !ParseInteger(value, scheme) || scheme < 0 || scheme > MAX_TB_COMPRESSION) {
      InfoString("GaviotaTbCompression wants 0 to %d; ignored", MAX_TB_COMPRESSION);
      return;
    }
    nEgtbCompression = (int)scheme;
    SetTablebases();
  } else {
    InfoString("unknown option: %.100s", name.c_str());
  }
}

// position startpos|fen <FEN> [moves ...]: the game from its start, so that
// repetitions and the fifty-move counter count as in a game played move by move.
void SetPosition(const char *line) {
  Words words = Split(line);
  size_t i = 1;
  uint64_t setup = 0;
  if (i < words.size() && words[i] == "startpos") {
    SetStartPosition(GamePosition);
    i++;
  } else if (i < words.size() && words[i] == "fen") {
    std::string fen;
    for (i++; i < words.size() && words[i] != "moves"; ++i) fen += (fen.empty() ? "" : " ") + words[i];
    // Tried on a copy first: the reader also sets the material totals, which
    // must keep following the game's position when the text is refused.
    Position trial;
    int white = twWhite, black = twBlack, count = pieces;
    if (ReadFen(fen.c_str(), trial, nullptr) != 0) {
      twWhite = white;
      twBlack = black;
      pieces = count;
      InfoString("bad FEN: %.200s; the position is unchanged", fen.c_str());
      return;
    }
    ReadFen(fen.c_str(), GamePosition, nullptr);
    setup = GamePosition.sigPosition;
  } else {
    InfoString("position wants startpos or fen <FEN>; the position is unchanged");
    return;
  }
  memset(GameHistory, 0, sizeof GameHistory);
  nGameMove = 0;
  SetupSignature = setup;
  if (i >= words.size()) return;
  if (words[i] != "moves") {
    InfoString("position: %.64s where moves was expected; no moves played", words[i].c_str());
    return;
  }
  for (++i; i < words.size(); ++i) {
    if (nGameMove >= MAX_GAME_MOVES) {
      InfoString("game longer than %d half-moves: %.16s and the moves after it are not played",
                 MAX_GAME_MOVES, words[i].c_str());
      return;
    }
    if (!PlayGameMove(words[i])) {
      InfoString("illegal move in position: %.16s (the %d moves before it stand)", words[i].c_str(), nGameMove);
      return;
    }
  }
}

constexpr long long NOT_GIVEN = LLONG_MIN;

// The limits of a go command as read; NOT_GIVEN where absent.
struct GoArguments {
  long long time[2] = {NOT_GIVEN, NOT_GIVEN}, increment[2] = {NOT_GIVEN, NOT_GIVEN};
  long long movesToGo = NOT_GIVEN, moveTime = NOT_GIVEN, depth = NOT_GIVEN, nodes = NOT_GIVEN;
  bool infinite = false, ponder = false;
};

long long Clamp(long long v, long long lo, long long hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool IsGoKeyword(const std::string &w) {
  static const char *const keywords[] = {"wtime", "btime", "winc", "binc", "movestogo", "movetime",
                                         "depth", "nodes", "mate", "infinite", "ponder", "searchmoves"};
  for (const char *k : keywords)
    if (w == k) return true;
  return false;
}

// Reads the go arguments; a value that makes no sense is reported and left out.
GoArguments ReadGo(const Words &words) {
  GoArguments go;
  nSearchMoves = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string &w = words[i];
    if (w == "infinite") {
      go.infinite = true;
    } else if (w == "ponder") {
      go.ponder = true;
    } else if (w == "searchmoves") {
      for (; i + 1 < words.size() && !IsGoKeyword(words[i + 1]); ++i) {
        Move list[MAX_MOVES];
        int count = GenerateMoves(GamePosition, list, 0);
        int index = ExactMove(list, count, words[i + 1]);
        if (index < 0)
          InfoString("searchmoves: %.16s is not a legal move here; left out", words[i + 1].c_str());
        else if (FindMove(SearchMoves, nSearchMoves, list[index]) < 0)
          SearchMoves[nSearchMoves++] = list[index];
      }
    } else if (IsGoKeyword(w)) {
      long long value = 0;
      if (i + 1 >= words.size() || !ParseInteger(words[i + 1], value)) {
        InfoString("go: %s wants a number; ignored", w.c_str());
        continue;
      }
      ++i;
      // Clocks may be negative (an interface late to flag); the others must be positive.
      bool clock = w == "wtime" || w == "btime";
      bool increment = w == "winc" || w == "binc";
      if ((!clock && !increment && value <= 0) || (increment && value < 0)) {
        InfoString("go: %s %lld makes no sense here; ignored", w.c_str(), value);
        continue;
      }
      if (w == "mate") {
        // A mate in N moves lies within 2N - 1 plies: a search that deep finds it.
        go.depth = 2 * Clamp(value, 1, SEARCH_MAX_PLY) - 1;
        InfoString("go: mate %lld is searched as depth %lld", value, Clamp(go.depth, 1, SEARCH_MAX_PLY));
        continue;
      }
      long long *slot = w == "wtime" ? &go.time[0] : w == "btime" ? &go.time[1]
                      : w == "winc" ? &go.increment[0] : w == "binc" ? &go.increment[1]
                      : w == "movestogo" ? &go.movesToGo : w == "movetime" ? &go.moveTime
                      : w == "depth" ? &go.depth : &go.nodes;
      *slot = value;
    } else {
      InfoString("go: unknown word %.32s; ignored", w.c_str());
    }
  }
  return go;
}

// Sets the search limits for the engine's own search from the go arguments.
void SetLimits(const GoArguments &go) {
  const int side = GamePosition.nSideToMove;
  nFixedTime = 0;
  nDepthLimited = 0;
  nMoveTimeMs = 0;
  nNodeLimit = 0;
  nLevelMoves = 0;
  nFischerInc = 0;
  Own = OwnLimits();
  if (go.depth > 0) {
    nDepthLimited = 1;
    nDepthLimit = (int)Clamp(go.depth, 1, SEARCH_MAX_PLY);
  }
  if (go.nodes > 0) nNodeLimit = (uint64_t)go.nodes;

  if (go.infinite) {
    Own.infinite = true;
    nDepthLimited = 0;
    nNodeLimit = 0;
    nPollMask = INFINITE_POLL_MASK;
  } else if (go.moveTime > 0) {
    // Fixed time per move, with st's safety margin; depth and nodes still stop it earlier.
    nFixedTime = 1;
    nMoveTimeMs = (int)Clamp(go.moveTime, 1, INT_MAX);
    nPollMask = PollMaskForBudget(nMoveTimeMs);
  } else if (go.time[side] != NOT_GIVEN) {
    // The clock rules of the xboard time command; they need the depth limit off.
    if (nDepthLimited) InfoString("go: depth is not applied under a clock; the clock decides");
    nDepthLimited = 0;
    if (go.increment[side] > 0) nFischerInc = (int)(Clamp(go.increment[side], 0, 100000000) * 9 / 10);
    int movesToGo = go.movesToGo > 0 ? (int)Clamp(go.movesToGo, 1, 1000) : 0;
    int centiseconds = (int)Clamp(go.time[side] / 10, INT_MIN, INT_MAX);
    nThinkTime = ComputeThinkBudget(centiseconds, movesToGo);
    nPollMask = PollMaskForBudget(nThinkTime);
  } else if (nDepthLimited || nNodeLimit) {
    if (!nDepthLimited) {
      nDepthLimited = 1;  // no time rule: only the node count (or the deepest iteration) stops it
      nDepthLimit = SEARCH_MAX_PLY;
    }
    nPollMask = DEPTH_POLL_MASK;
  } else {
    Own.infinite = true;  // a go without any limit searches until stop
    nPollMask = INFINITE_POLL_MASK;
  }
  if (nNodeLimit) nPollMask = NODES_POLL_MASK;
  Own.depthLimited = nDepthLimited;
  Own.depthLimit = nDepthLimit;
}

// The deepest iteration ends a search that waits for stop without the wait
// the xboard think prints for it.
void LimitDepthUntilStop() {
  if (!nDepthLimited) nDepthLimit = SEARCH_MAX_PLY;
  nDepthLimited = 1;
}

// A search that must not end by itself (infinite, or a ponder search not yet
// hit) waits here for stop or ponderhit, answering commands.
void WaitForStop() {
  while (!StopRequested() && (nEngineMode == ENGINE_ANALYZING || nEngineMode == ENGINE_PONDERING)) {
    fflush(stdout);
    if (ReadCommandLine(1) == 1) UciCommand();
  }
}

void SendBestMove(const Move *best, bool withPonder) {
  char text[16], reply[16];
  if (!best) {
    PrintAndLog("bestmove 0000\n");
    return;
  }
  UciMoveText(text, *best);
  Move ponder;
  bool haveReply = false;
  if (withPonder) {
    Move played = *best;
    MakeMove(played, GamePosition);
    haveReply = ExpectedReply(played, ponder);
    UnmakeMove(played, GamePosition);
  }
  if (haveReply)
    PrintAndLog("bestmove %s ponder %s\n", text, UciMoveText(reply, ponder));
  else
    PrintAndLog("bestmove %s\n", text);
}

// What the search hands the UCI front end: an info line for each new best
// line; at the end, the closing info line and bestmove with the expected reply.
class InfoReport final : public SearchReport {
 public:
  void NewBestLine(const SearchState &s, int score, const char *marker) override {
    PrintUciInfo(s, score, marker);
  }
  void FinalMove(const SearchState &s, const Move &move, int) override {
    uint32_t elapsed = TickCount() - nGoStart;
    printf("info depth %d nodes %" PRIu64 " time %u nps %" PRIu64 "\n", s.nIterDepth, s.nNodes, elapsed,
           elapsed ? s.nNodes * 1000 / elapsed : 0);
    SendBestMove(&move, s.currentPv.count > 0 || s.savedPv.count > 0);
  }
  void Poll(const SearchState &s) override { PollDuringSearch(s); }
};

void EndSearch() {
  nEngineMode = ENGINE_IDLE;
  nEngineCommand = COMMAND_NONE;
  nSearchMoves = 0;
  nNodeLimit = 0;
  nMoveTimeMs = 0;
  nFixedTime = 0;
  nDepthLimited = 0;
  bBookAtPonderHit = false;
}

void Go(const char *line) {
  GoArguments go = ReadGo(Split(line));
  SetLimits(go);
  nGoStart = TickCount();
  bBookAtPonderHit = false;

  Move legal[MAX_MOVES];
  int legalCount = GenerateMoves(GamePosition, legal, 0);
  if (legalCount == 0) {
    // Mated or stalemated: nothing to search; an infinite or ponder search still waits.
    printf("info depth 0 score %s\n", GamePosition.nInCheck ? "mate 0" : "cp 0");
    if (go.ponder) nEngineMode = ENGINE_PONDERING;
    else if (Own.infinite) nEngineMode = ENGINE_ANALYZING;
    WaitForStop();
    SendBestMove(nullptr, false);
    EndSearch();
    return;
  }

  if (nOwnBook && !go.ponder && !Own.infinite && nSearchMoves == 0 && nGameMove < BOOK_MOVE_LIMIT) {
    Move bookMove;
    if (FindBookMove(bookMove)) {
      char text[16];
      LogPrint("< book %s\n", UciMoveText(text, bookMove));
      SendBestMove(&bookMove, false);
      EndSearch();
      return;
    }
  }

  if (go.ponder) {
    nEngineCommand = COMMAND_PONDER;
    LimitDepthUntilStop();
  } else if (Own.infinite) {
    nEngineMode = ENGINE_ANALYZING;
    LimitDepthUntilStop();
  }
  SearchState &s = ThinkState();
  s.report = &UciReport();
  Move rootMoves[MAX_MOVES];
  int rootCount = StartThink(rootMoves);
  const int score = Deepen(rootCount);
  WaitForStop();

  if (bBookAtPonderHit) {
    SendBestMove(&BookAtPonderHit, false);
  } else {
    // Only a legal move goes out: without a line from the search, the first
    // legal move (of those the interface allowed).
    bool searched = s.currentPv.count > 0 || s.savedPv.count > 0;
    int index = searched ? FindMove(legal, legalCount, s.bestMove) : -1;
    if (index < 0) index = nSearchMoves > 0 ? FindMove(legal, legalCount, SearchMoves[0]) : 0;
    s.report->FinalMove(s, legal[index], score);
  }
  EndSearch();
}

// The opponent played the expected move: the ponder search becomes the
// engine's own, its time counted from now. The book, while the game is
// young, answers at once instead.
void PonderHit() {
  if (nEngineMode != ENGINE_PONDERING) {
    InfoString("ponderhit without a ponder search; ignored");
    return;
  }
  nEngineMode = Own.infinite ? ENGINE_ANALYZING : ENGINE_THINKING;
  nThinkStart = TickCount();
  nPonderTime = 0;
  nDepthLimited = Own.depthLimited;
  nDepthLimit = Own.depthLimit;
  if (Own.infinite) LimitDepthUntilStop();
  if (nOwnBook && !Own.infinite && nSearchMoves == 0 && nGameMove < BOOK_MOVE_LIMIT &&
      FindBookMove(BookAtPonderHit)) {
    bBookAtPonderHit = true;
    nEngineCommand = COMMAND_ABORT;
  }
}

// Carries out one whole UCI line.
void Execute(const char *line) {
  Words words = Split(line);
  if (words.empty()) return;
  const std::string &command = words[0];
  LogPrint("Handling Command %s\n", command.c_str());
  if (command == "isready") {
    PrintAndLog("readyok\n");
  } else if (command == "uci") {
    Identify();
  } else if (command == "quit") {
    QuitEngine(0);
  } else if (command == "stop") {
    if (Busy() && nEngineCommand != COMMAND_ABORT) nEngineCommand = COMMAND_MOVE_NOW;
  } else if (command == "ponderhit") {
    PonderHit();
  } else if (command == "debug" || command == "register") {
    // Nothing to switch on, nothing to register.
  } else if (command == "position" || command == "go" || command == "ucinewgame" || command == "setoption") {
    if (Busy()) {
      // After stop the search is unwinding and the interface may already send
      // the next game's commands: they wait their turn. Otherwise the
      // protocol does not allow them during a search.
      if (StopRequested() && PendingLines.size() < MAX_PENDING_LINES)
        PendingLines.emplace_back(line);
      else
        InfoString("%s is not allowed while searching; ignored", command.c_str());
      return;
    }
    if (command == "position") SetPosition(line);
    else if (command == "go") Go(line);
    else if (command == "ucinewgame") NewGame();
    else SetOption(line);
  } else {
    InfoString("unknown command: %.64s", command.c_str());
  }
}

}  // namespace

void UciCommand() {
  if (!ReadWholeLine()) {
    InfoString("line longer than %d characters; ignored", (int)UCI_LINE_SIZE - 1);
    return;
  }
  Execute(szUciLine);
}

void UciMain() {
  nUciMode = 1;
  nXboardMode = 1;      // no prompts
  nPost = 1;
  nKibitz = 0;          // no chat lines: the interface is no chess server
  nOpponentComputer = 0;
  nComputerSide = COMPUTER_SIDE_NONE;
  LogPrint("Handling Command uci\n");
  // The xboard prompt printed at start-up has no line end yet: end it, so
  // that the identification starts on a line of its own.
  printf("\n");
  Identify();
  for (;;) {
    fflush(stdout);
    // Lines held back while a search unwound come first, as they arrived.
    while (!PendingLines.empty() && !Busy()) {
      std::string line = PendingLines.front();
      PendingLines.erase(PendingLines.begin());
      Execute(line.c_str());
    }
    if (nInputEnded) QuitEngine(0);
    if (ReadCommandLine(1) == 1) UciCommand();
  }
}

namespace {

// A line built piece by piece in a fixed buffer; what does not fit is left out.
struct LineBuilder {
  char text[2048];
  int length = 0;
  void Add(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (length >= (int)sizeof text - 1) return;
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(text + length, sizeof text - (size_t)length, fmt, args);
    va_end(args);
    if (n > 0) length = length + n < (int)sizeof text ? length + n : (int)sizeof text - 1;
  }
};

}  // namespace

void PrintUciInfo(const SearchState &s, int score, const char *marker) {
  LineBuilder line;
  char text[16];
  const uint32_t elapsed = TickCount() - nGoStart;
  line.Add("info depth %d score ", s.nIterDepth);
  if (score >= SCORE_MATE_BOUND) {
    int plies = SCORE_MATE - score;  // the engine mates in this many plies
    line.Add("mate %d", plies < 1 ? 1 : (plies + 1) / 2);
  } else if (score <= -SCORE_MATE_BOUND) {
    int plies = SCORE_MATE + score;  // the engine is mated after this many plies
    line.Add("mate -%d", plies < 2 ? 1 : plies / 2);
  } else {
    line.Add("cp %d", score);
  }
  if (marker && marker[0] == '!') line.Add(" lowerbound");
  if (marker && marker[0] == '?') line.Add(" upperbound");
  line.Add(" nodes %" PRIu64 " nps %" PRIu64 " time %u", s.nNodes, elapsed ? s.nNodes * 1000 / elapsed : 0,
           elapsed);
  if (s.currentPv.count > 0) line.Add(" pv");
  // A mate score ends the line at the mate, as the xboard lines do; a move
  // that would not fit whole ends it too.
  for (int i = 0; i < s.currentPv.count && i < SEARCH_MAX_PLY && score + i < SCORE_MATE; i++) {
    if (line.length + 16 >= (int)sizeof line.text) break;
    line.Add(" %s", UciMoveText(text, s.currentPv.moves[i]));
  }
  line.Add("\n");
  fputs(line.text, stdout);
  LogPrint("%s", line.text);
  fflush(stdout);
}

SearchReport &UciReport() {
  static InfoReport report;
  return report;
}
