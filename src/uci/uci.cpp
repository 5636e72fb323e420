// The UCI front end. After "uci" the engine reads UCI commands instead of
// xboard ones, in its own loop and in the search's polls alike (the
// interpreter hands every line over). A go runs the same think as xboard's:
// StartThink and Deepen with the time control's budget and overrun rules, the
// book, the tablebases and the game history the position command built. The
// dialogue differs: "info" lines instead of thinking lines, "bestmove" instead
// of "move", no result claims, resignation or chat, and the engine never plays
// its move on its own board, since the interface sends the whole game again.
#include "uci/uci.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/polyglot.h"
#include "eval/eval.h"
#include "memory/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/threads.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "tablebase/syzygy.h"
#include "tablebase/tablebase.h"

namespace {

constexpr size_t MAX_PENDING_LINES = 16;
constexpr uint32_t INFINITE_POLL_MASK = 0x1fff;  // isready and stop answered within a few ms
constexpr uint32_t DEPTH_POLL_MASK = 0x2fff;     // as sd
constexpr uint32_t NODES_POLL_MASK = 0xff;       // a node limit overshoots by at most this
constexpr uint32_t MIN_NODES_POLL_MASK = 0x0f;   // the finest polls of several threads under a node limit
constexpr const char *EMPTY_STRING_OPTION = "<empty>";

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
// The last position command was refused: the game the interface holds is not
// the engine's, so no go is answered with a move until a position is accepted.
bool bNoPosition = false;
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

// Castling as UCI writes it: king takes own rook (e1h1) under UCI_Chess960.
int UciMoveStyle() { return nChess960 ? MOVE_TEXT_KING_TAKES_ROOK : 0; }

// Index of the move of list whose text is exactly text (letter case aside), or -1.
int ExactMove(const Move *list, int count, const std::string &text) {
  return MatchWholeMoveText(list, count, text.c_str(), UciMoveStyle());
}

// Plays a move given in UCI text on the game and records it; false when it is
// not legal here.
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
  MoveText(buf, move, UciMoveStyle());
  for (char *c = buf; *c; ++c) *c = (char)tolower((unsigned char)*c);
  return buf;
}

void Identify() {
  printf("id name %s\n", szEngineName);
  printf("id author the Tolvane authors\n");
  for (int i = 0; i < nEngineOptions; i++) {
    const EngineOption &option = EngineOptions[i];
    if (!(option.protocols & OPTION_UCI)) continue;
    switch (option.type) {
      case OPTION_SPIN:
        printf("option name %s type spin default %lld min %lld max %lld\n", option.name, option.Number(),
               option.min, option.max);
        break;
      case OPTION_CHECK:
        printf("option name %s type check default %s\n", option.name, option.Number() ? "true" : "false");
        break;
      case OPTION_STRING:
        printf("option name %s type string default %s\n", option.name,
               option.Text()[0] ? option.Text() : EMPTY_STRING_OPTION);
        break;
      case OPTION_BUTTON:
        printf("option name %s type button\n", option.name);
        break;
    }
  }
  printf("uciok\n");
  fflush(stdout);
}

// Replies of an option change: info strings, refusals and notes alike.
void OptionInfo(bool, const char *text) { InfoString("%s", text); }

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
  const EngineOption *option = FindOption(name.c_str(), OPTION_UCI);
  if (!option) {
    InfoString("unknown option: %.100s", name.c_str());
    return;
  }
  // An empty string is announced as <empty>, since a UCI line cannot end in nothing.
  if (option->type == OPTION_STRING && value && strcmp(value, EMPTY_STRING_OPTION) == 0) value = "";
  SetOptionValue(*option, value, OPTION_UCI, OptionInfo);
}

// position startpos|fen <FEN> [moves ...]: the game from its start, so that
// repetitions and the fifty-move counter count as in a game played move by move.
void SetPosition(const char *line) {
  Words words = Split(line);
  size_t i = 1;
  uint64_t setup = 0;
  int moveNumber = 1;
  if (i < words.size() && words[i] == "startpos") {
    SetStartPosition(GamePosition);
    i++;
  } else if (i < words.size() && words[i] == "fen") {
    std::string fen;
    for (i++; i < words.size() && words[i] != "moves"; ++i) fen += (fen.empty() ? "" : " ") + words[i];
    // Tried on a copy first: a refused text leaves the game's position as it was.
    Position trial;
    if (ReadFen(fen.c_str(), trial, nullptr, nChess960) != 0) {
      InfoString("bad FEN: %.200s; no position until a valid one is sent", fen.c_str());
      bNoPosition = true;
      return;
    }
    ReadFen(fen.c_str(), GamePosition, &moveNumber, nChess960);
    setup = GamePosition.sigPosition;
  } else {
    InfoString("position wants startpos or fen <FEN>; no position until a valid one is sent");
    bNoPosition = true;
    return;
  }
  bNoPosition = false;
  ClearGameHistory(moveNumber);
  SetupSignature = setup;
  if (i >= words.size()) return;
  if (words[i] != "moves") {
    InfoString("position: %.64s where moves was expected; no moves played", words[i].c_str());
    return;
  }
  for (++i; i < words.size(); ++i) {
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

// A go value: a number, digits too long for one, or no number at all.
enum class GoValue { NUMBER, OUT_OF_RANGE, NONE };

GoValue ReadGoValue(const std::string &text, long long &value) {
  if (ParseInteger(text, value)) return GoValue::NUMBER;
  size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos)
    return GoValue::OUT_OF_RANGE;
  return GoValue::NONE;
}

// Reads the go arguments; a value that makes no sense is reported. A refused
// limit (depth, nodes, movetime, mate) becomes the smallest one, and a clock
// out of range an empty clock, so that the engine moves at once rather than
// search without end; a refused increment or moves-to-go is left out.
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
      const GoValue kind = i + 1 < words.size() ? ReadGoValue(words[i + 1], value) : GoValue::NONE;
      if (kind == GoValue::NONE) {
        InfoString("go: %s wants a number; ignored", w.c_str());
        // A value that is no number (or too big for one) belongs to this reply.
        if (i + 1 < words.size() && !IsGoKeyword(words[i + 1])) ++i;
        continue;
      }
      ++i;
      // Clocks may be negative (an interface late to flag); increments may be
      // 0; the others must be positive.
      const bool clock = w == "wtime" || w == "btime";
      const bool increment = w == "winc" || w == "binc";
      const bool movesToGo = w == "movestogo";
      const bool limit = !clock && !increment && !movesToGo;  // depth, nodes, movetime, mate
      const bool mate = w == "mate";
      const std::string smallest = mate ? "searched as depth 1" : w + " 1 instead";
      if (kind == GoValue::OUT_OF_RANGE) {
        if (!clock && !limit) {
          InfoString("go: %s %.32s is out of range; ignored", w.c_str(), words[i].c_str());
          continue;
        }
        InfoString("go: %s %.32s is out of range; %s", w.c_str(), words[i].c_str(),
                   clock ? "an empty clock instead" : smallest.c_str());
        value = clock ? 0 : 1;
      } else if (limit && value <= 0) {
        InfoString("go: %s %lld makes no sense here; %s", w.c_str(), value, smallest.c_str());
        value = 1;
      } else if ((increment && value < 0) || (movesToGo && value <= 0)) {
        InfoString("go: %s %lld makes no sense here; ignored", w.c_str(), value);
        continue;
      } else if (mate) {
        InfoString("go: mate %lld is searched as depth %lld", value, 2 * Clamp(value, 1, SEARCH_MAX_PLY) - 1);
      }
      if (mate) {
        // A mate in N moves lies within 2N - 1 plies: a search that deep finds it.
        go.depth = 2 * Clamp(value, 1, SEARCH_MAX_PLY) - 1;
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
// Polls under a node limit: every thread stops within a poll of the limit, so
// several threads poll more often and together overshoot about as far as one.
uint32_t NodesPollMask(int threads) {
  uint32_t mask = NODES_POLL_MASK;
  while (mask > MIN_NODES_POLL_MASK && (uint64_t)(mask + 1) * (uint64_t)threads > NODES_POLL_MASK + 1) mask >>= 1;
  return mask;
}

// Only infinite and ponder search until stop: without a limit of its own, a
// go is played on the clock, and a missing clock of the side to move counts
// as an empty one.
void SetLimits(const GoArguments &go) {
  const int side = GamePosition.nSideToMove;
  nFixedTime = 0;
  nDepthLimited = 0;
  nMoveTimeMs = 0;
  nNodeLimit = 0;
  nLevelMoves = 0;
  nFischerInc = 0;
  nIncrement = 0;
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
  } else if (go.time[side] != NOT_GIVEN || (!nDepthLimited && !nNodeLimit)) {
    // The clock rules of the xboard time command; they need the depth limit off.
    if (nDepthLimited) InfoString("go: depth is not applied under a clock; the clock decides");
    nDepthLimited = 0;
    long long own = go.time[side];
    if (own == NOT_GIVEN) {
      InfoString("go: no %s for the side to move; searched as an empty clock", side == 0 ? "wtime" : "btime");
      own = 0;
    }
    if (go.increment[side] > 0) {
      nIncrement = (int)Clamp(go.increment[side], 0, 100000000);
      nFischerInc = (int)((long long)nIncrement * 9 / 10);
    }
    int movesToGo = go.movesToGo > 0 ? (int)Clamp(go.movesToGo, 1, 1000) : 0;
    int centiseconds = (int)Clamp(own / 10, INT_MIN, INT_MAX);
    nThinkTime = ComputeThinkBudget(centiseconds, movesToGo);
    nPollMask = PollMaskForBudget(nThinkTime);
  } else {
    if (!nDepthLimited) {
      nDepthLimited = 1;  // no time rule: only the node count (or the deepest iteration) stops it
      nDepthLimit = SEARCH_MAX_PLY;
    }
    nPollMask = DEPTH_POLL_MASK;
  }
  if (nNodeLimit) nPollMask = NodesPollMask(nThreads);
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

constexpr uint32_t CURRMOVE_AFTER_MS = 1000;  // root moves are named once a search has run this long

// Milliseconds since go, and the speed over them (0 before the first millisecond).
uint32_t SinceGo() { return TickCount() - nGoStart; }
uint64_t NodesPerSecond(uint64_t nodes, uint32_t elapsed) { return elapsed ? nodes * 1000 / elapsed : 0; }

// What the search hands the UCI front end: an info line for each new best
// line (or each of several lines), the root move being searched once the
// search has run a second; at the end, the closing info line and bestmove
// with the expected reply.
class InfoReport final : public SearchReport {
 public:
  void NewBestLine(const SearchState &s, int score, const char *marker) override {
    PrintUciInfo(s, score, marker);
  }
  void FinalMove(const SearchState &s, const Move &move, int) override {
    const uint32_t elapsed = SinceGo();
    const uint64_t nodes = SearchedNodes(s);
    char tbhits[40] = "";
    if (nEgtbAvailable || nSyzygyPieces > 0) snprintf(tbhits, sizeof tbhits, " tbhits %" PRIu64, SearchedTbHits(s));
    PvRecord pv;
    ReportedLine(s, s.currentPv, pv);
    PrintAndLog("info depth %d seldepth %d nodes %" PRIu64 " nps %" PRIu64 " hashfull %d%s time %u\n",
                s.nIterDepth, std::max(s.nSelDepth, (int)pv.count), nodes, NodesPerSecond(nodes, elapsed), HashFullPerMille(), tbhits,
                elapsed);
    SendBestMove(&move, s.currentPv.count > 0 || s.savedPv.count > 0);
  }
  void Poll(const SearchState &s) override { PollDuringSearch(s); }
  void RootMove(const SearchState &s, const Move &move, int number) override {
    if (SinceGo() < CURRMOVE_AFTER_MS) return;
    char text[16];
    printf("info depth %d currmove %s currmovenumber %d\n", s.nIterDepth, UciMoveText(text, move), number);
    fflush(stdout);
  }
};

// A book move goes out with a line of its own, so that an interface shows it
// as the engine's choice: the move as the line, scored by the static evaluation,
// since no search stands behind it.
void SendBookMove(const Move &move) {
  char text[16];
  UciMoveText(text, move);
  LogPrint("< book %s\n", text);
  InfoString("book move");
  int score = Evaluate(GamePosition, -SCORE_INFINITE, SCORE_INFINITE);
  PrintAndLog("info depth 0 score cp %d nodes 0 time %u nps 0 pv %s\n", score, SinceGo(), text);
  SendBestMove(&move, false);
}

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

// A go after a refused position: nothing to search, so bestmove 0000 (after
// stop or ponderhit when the go was infinite or ponder).
void GoWithoutPosition(const Words &words) {
  InfoString("no valid position: the last position command was refused");
  Own = OwnLimits();
  for (const std::string &w : words) {
    if (w == "ponder") nEngineMode = ENGINE_PONDERING;
    if (w == "infinite") Own.infinite = true;
  }
  if (Own.infinite && nEngineMode != ENGINE_PONDERING) nEngineMode = ENGINE_ANALYZING;
  WaitForStop();
  SendBestMove(nullptr, false);
  EndSearch();
}

void Go(const char *line) {
  if (bNoPosition) return GoWithoutPosition(Split(line));
  // Tables not yet in memory (no isready since the hash changed) come in
  // before the search's clock starts.
  TouchHashTables();
  GoArguments go = ReadGo(Split(line));
  SetLimits(go);
  nGoStart = TickCount();
  bBookAtPonderHit = false;

  Move legal[MAX_MOVES];
  int legalCount = GenerateMoves(GamePosition, legal, 0);
  if (legalCount == 0) {
    // Mated or stalemated: nothing to search; an infinite or ponder search still waits.
    printf("info depth 0 score %s nodes 0 nps 0 time %u\n", GamePosition.nInCheck ? "mate 0" : "cp 0", SinceGo());
    if (go.ponder) nEngineMode = ENGINE_PONDERING;
    else if (Own.infinite) nEngineMode = ENGINE_ANALYZING;
    WaitForStop();
    SendBestMove(nullptr, false);
    EndSearch();
    return;
  }

  Move bookMove;
  if (!go.ponder && !Own.infinite && BookMoveForThink(bookMove)) {
    SendBookMove(bookMove);
    EndSearch();
    return;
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
    SendBookMove(BookAtPonderHit);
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
  if (!Own.infinite && BookMoveForThink(BookAtPonderHit)) {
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
    // The interface waits for readyok before it starts a clock: the work a
    // hash change left to do is done now, between searches.
    if (!Busy()) TouchHashTables();
    PrintAndLog("readyok\n");
  } else if (command == "uci") {
    Identify();
  } else if (command == "quit") {
    QuitEngine(0);
  } else if (command == "stop") {
    if (Busy() && nEngineCommand != COMMAND_ABORT) nEngineCommand = COMMAND_MOVE_NOW;
  } else if (command == "ponderhit") {
    PonderHit();
  } else if (command == "perft" || command == "divide") {
    // Not UCI's own: the move generator's check, as under xboard.
    const bool number = words.size() == 2 && words[1].size() <= 2 &&
                        words[1].find_first_not_of("0123456789") == std::string::npos;
    const int depth = number ? atoi(words[1].c_str()) : 0;
    if (Busy())
      InfoString("%s is not allowed while searching; ignored", command.c_str());
    else if (depth < 1 || depth > MAX_PERFT_DEPTH)
      InfoString("%s wants a depth from 1 to %d", command.c_str(), MAX_PERFT_DEPTH);
    else
      RunPerft(depth, command == "divide");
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
    else if (command == "ucinewgame") {
      NewGame();
      TouchHashTables();
    }
    else SetOption(line);
  } else {
    InfoString("unknown command: %.64s", command.c_str());
  }
}

}  // namespace

void UciCommand() {
  // A line of its own: a search this line starts reads further lines at its polls.
  if (nLineTooLong) {
    InfoString("line longer than %d characters; ignored", MAX_LINE_LENGTH);
    return;
  }
  const std::string line = szLine;
  Execute(line.c_str());
}

void UciMain() {
  HandleCommand = UciCommand;  // the lines a search reads at its polls are UCI's too
  nXboardMode = 1;      // no prompts
  nPost = 1;
  nKibitz = 0;          // no chat lines: the interface is no chess server
  nOpponentComputer = 0;
  nComputerSide = COMPUTER_SIDE_NONE;
  LogPrint("Handling Command uci\n");
  // The prompt printed at start-up on a terminal has no line end yet: end it,
  // so that the identification starts on a line of its own.
  if (!StdinIsPipe()) printf("\n");
  Identify();
  // How the Polyglot book Tolvane.ini names went, for interfaces that never see the log.
  if (szPolyglotMessage[0]) InfoString("%s", szPolyglotMessage);
  for (;;) {
    fflush(stdout);
    // Lines held back while a search unwound come first, as they arrived.
    while (!PendingLines.empty() && !Busy()) {
      std::string line = PendingLines.front();
      PendingLines.erase(PendingLines.begin());
      Execute(line.c_str());
    }
    if (nInputEnded) QuitEngine(0);
    EndIfOutputLost();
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
  const uint32_t elapsed = SinceGo();
  PvRecord pv;
  ReportedLine(s, s.currentPv, pv);
  // The line may reach past the deepest ply this iteration searched: the table's moves.
  line.Add("info depth %d seldepth %d multipv %d score ", s.nIterDepth, std::max(s.nSelDepth, (int)pv.count),
           s.nPvIndex + 1);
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
  const uint64_t nodes = SearchedNodes(s);
  line.Add(" nodes %" PRIu64 " nps %" PRIu64 " hashfull %d", nodes, NodesPerSecond(nodes, elapsed),
           HashFullPerMille());
  if (nEgtbAvailable || nSyzygyPieces > 0) line.Add(" tbhits %" PRIu64, SearchedTbHits(s));
  line.Add(" time %u", elapsed);
  if (pv.count > 0) line.Add(" pv");
  // A mate score ends the line at the mate, as the xboard lines do; a move
  // that would not fit whole ends it too.
  for (int i = 0; i < pv.count && i < SEARCH_MAX_PLY && score + i < SCORE_MATE; i++) {
    if (line.length + 16 >= (int)sizeof line.text) break;
    line.Add(" %s", UciMoveText(text, pv.moves[i]));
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
