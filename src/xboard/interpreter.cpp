// The command interpreter: one protocol command per call, run by the main
// loop between searches and by the search at its poll points. It never waits
// for input and never touches the search's own copies; a command that would
// change the game under a running search is deferred until the search unwinds.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "book/book.h"
#include "eval/eval.h"
#include "memory/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "tablebase/tablebase.h"
#include "xboard/xboard.h"

namespace {

bool Busy() { return nEngineMode != ENGINE_IDLE; }
bool Searching() { return nEngineMode == ENGINE_THINKING || nEngineMode == ENGINE_PONDERING; }

// A command that changes the game while a search runs: stop the search and
// come back to this same line once it has unwound. True when deferred.
bool Defer(int command) {
  if (!Busy() || nCommandPending) return false;
  nEngineCommand = command;
  nCommandPending = 1;
  return true;
}

// Refusal followed by the prompt, the usual answer of a refused command.
void Refuse() {
  RefuseCommand();
  Prompt();
}

// Text after the command word and one separator, where the arguments begin.
const char *Arguments() {
  const char *p = szLine;
  while (*p == ' ' || *p == '\t') p++;
  while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') p++;
  if (*p == ' ' || *p == '\t') p++;
  return p;
}

// The number after the command word, read as "%d" would; whole says the
// number must also be the whole word (a depth of "3x" is no depth).
bool ReadNumber(int *value, bool whole) {
  const char *p = Arguments();
  while (*p == ' ' || *p == '\t') p++;
  char *end = nullptr;
  long v = strtol(p, &end, 10);
  if (end == p) return false;
  if (whole && *end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') return false;
  if (v < INT_MIN || v > INT_MAX) return false;
  *value = (int)v;
  return true;
}

// While pondering, the expected reply stands on the board as the last record.
bool PonderReplyOnBoard() { return nEngineMode == ENGINE_PONDERING && PonderMoveOnBoard(); }

// The expected reply is the engine's guess, not part of the game: commands
// that act on the game's position take it back first. Returns the record it
// occupied (zeros when there was none).
Move DropPonderReply() {
  Move record{};
  if (!PonderReplyOnBoard()) return record;
  LogPrint("Backing out the pondering move\n");
  record = GameHistory[nGameMove - 1];
  UnmakeMove(PonderMove, GamePosition);
  DropLastGameRecord();
  return record;
}

// Same, for a command that also ends the ponder search built on the reply.
void StopPondering() {
  if (nEngineMode != ENGINE_PONDERING) return;
  DropPonderReply();
  nEngineCommand = COMMAND_ABORT;
}

// The settings of the options table, as engine-defined options for xboard's dialog.
void AnnounceOptions() {
  for (int i = 0; i < nEngineOptions; i++) {
    const EngineOption &option = EngineOptions[i];
    if (!(option.protocols & OPTION_XBOARD)) continue;
    switch (option.type) {
      case OPTION_SPIN:
        printf("feature option=\"%s -spin %lld %lld %lld\"\n", option.name, option.Number(), option.min,
               option.max);
        break;
      case OPTION_CHECK:
        printf("feature option=\"%s -check %d\"\n", option.name, option.Number() ? 1 : 0);
        break;
      case OPTION_STRING:
        printf("feature option=\"%s -string %s\"\n", option.name, option.Text());
        break;
      case OPTION_BUTTON:
        printf("feature option=\"%s -button\"\n", option.name);
        break;
    }
  }
}

// What an option, memory or egtpath brought, in xboard's forms: a refusal as
// an error line, a note as a comment line.
void XboardReply(bool refused, const char *text) {
  if (refused)
    PrintAndLog("Error (%s): %s\n", text, szCommand);
  else
    PrintAndLog("# %s\n", text);
}

// Prompt after a command that a search may meet, as post does.
void PromptUnlessSearching() {
  if (!Searching()) Prompt();
}

void CommandProtover() {
  int version = 0;
  if (ReadNumber(&version, false) && version == 2) {
    printf("feature done=0\n");
    printf("feature setboard=1 playother=1 draw=1\n");
    printf("feature sigint=0 sigterm=0 reuse=0 analyze=1\n");
    printf("feature variants=\"normal,fischerandom\"\n");
    printf("feature myname=\"%s\"\n", szEngineName);
    printf("feature ping=1 memory=1 smp=1 egt=\"gaviota,syzygy\"\n");
    AnnounceOptions();
    printf("feature done=1\n");
    fflush(stdout);
  }
  Prompt();
  LogPrint("< Finished protover\n");
}

void CommandNew() {
  if (Defer(COMMAND_ABORT)) return;
  NewGame();
  nChess960 = 0;  // variant fischerandom, if wanted, follows new
  TouchHashTables();  // a fresh hash size comes into memory now, not in the first think
  nComputerSide = 1;
  nFischerInc = 0;
  nIncrement = 0;
  ResetOwnClock();
  if (nEngineMode != ENGINE_ANALYZING) Prompt();
  LogPrint("< Finished new\n");
  nCommandPending = 0;
}

void CommandSetboard() {
  if (Defer(COMMAND_ABORT)) return;
  nCommandPending = 0;
  if (strlen(szLine) <= 10) {
    printf("Invalid command: %s\n", szCommand);
    Prompt();
    return;
  }
  NewGame();
  const char *fen = Arguments();
  int moveNumber = 1;
  if (ReadFen(fen, GamePosition, &moveNumber, nChess960) != 0) {
    printf("Error parsing FEN %s\nstarting new game\n", fen);
    NewGame();
    Prompt();
    return;
  }
  ClearGameHistory(moveNumber);
  SetupSignature = GamePosition.sigPosition;
  nComputerSide = COMPUTER_SIDE_NONE;
  if (nEngineMode != ENGINE_ANALYZING) Prompt();
  LogPrint("< Finished setboard\n");
}

void CommandPerft(int divide) {
  if (Busy()) return Refuse();
  int depth = 0;
  if (!ReadNumber(&depth, true) || depth < 1 || depth > MAX_PERFT_DEPTH) {
    printf("Error (depth must be 1 to %d): %s\n", MAX_PERFT_DEPTH, szCommand);
    Prompt();
    return;
  }
  RunPerft(depth, divide);
  Prompt();
}

void CommandEval() {
  if (Busy()) return Refuse();
  nEvalVerbose = 1;
  int score;
  if (PopCount(GamePosition.bbAll) <= 5)
    score = ProbeTablebase(GamePosition, 0);
  else
    score = Evaluate(GamePosition, -SCORE_INFINITE, SCORE_INFINITE);
  printf("score = %d\n", score);
  int whiteScore = GamePosition.nSideToMove ? -score : score;
  char fen[128];
  WriteGameFen(fen);
  printf("static evaluation of %s = %d, sig = %016" PRIX64 "\n", fen, whiteScore,
         ComputeSignature(GamePosition));
  Prompt();
  LogPrint("< Finished eval\n");
  nEvalVerbose = 0;
}

// white / black: the side to move is set by hand. The en-passant chance
// belonged to the side that no longer moves, and a flip that would leave the
// side not to move in check would let a king be taken, so that is refused.
void CommandSetSide(int side) {
  if (nEngineMode == ENGINE_ANALYZING) return Refuse();
  Position &pos = GamePosition;
  StopPondering();
  if (pos.nSideToMove != side && InCheck(pos, side ^ 1)) {
    printf("Error (the side not to move would be in check): %s\n", szCommand);
    Prompt();
    return;
  }
  if (Searching()) nEngineCommand = COMMAND_ABORT;
  if (pos.nSideToMove != side) {
    pos.nSideToMove = side;
    pos.nEpSquare = NO_EP_SQUARE;
    pos.nInCheck = InCheck(pos, side);
    pos.sigPosition = ComputeSignature(pos);
    ASSERT_POSITION(pos);
    // The recorded moves no longer lead here, so undo could only unmake them
    // into a board with the wrong side to move: the edited position becomes
    // the game's starting position, as a set-up position would.
    ClearGameHistory(GameMoveNumber());
    SetupSignature = pos.sigPosition;
  }
  nComputerSide = side ^ 1;
  Prompt();
  LogPrint("< Finished %s\n", side == 0 ? "white" : "black");
}

void CommandUndo() {
  if (nGameMove == 0) {
    printf("No moves to undo!\n");
    if (nEngineMode != ENGINE_ANALYZING) Prompt();
    nCommandPending = 0;
    return;
  }
  if (Defer(COMMAND_MOVE_NOW)) return;
  if (nEngineCommand == COMMAND_PONDER && nGameMove >= 2) {
    // The search this undo stopped sent its move and already made the
    // expected reply to ponder on. The reply is the engine's own guess, not a
    // played move: it goes first, then the move the undo is meant for.
    UnmakeMove(GameHistory[nGameMove - 1], GamePosition);
    DropLastGameRecord();
    nEngineCommand = COMMAND_NONE;
    nEngineMode = ENGINE_IDLE;
  }
  UnmakeMove(GameHistory[nGameMove - 1], GamePosition);
  DropLastGameRecord();
  nComputerSide = COMPUTER_SIDE_NONE;
  if (nEngineMode != ENGINE_ANALYZING) Prompt();
  LogPrint("< Finished undo\n");
  nCommandPending = 0;
}

// The expected reply the engine ponders on (or is about to) stands on the board.
bool GuessOnBoard() {
  return (nEngineMode == ENGINE_PONDERING || nEngineCommand == COMMAND_PONDER) && PonderMoveOnBoard();
}

// remove: the user takes back his move and the engine's, and plays on with the
// same colours. The two half-moves go as two undos take them; the engine keeps
// its side, so that it answers the user's next move.
void CommandRemove() {
  // A think for the engine's own move plays that move first; it counts.
  if (nEngineMode == ENGINE_THINKING && Defer(COMMAND_MOVE_NOW)) return;
  int played = nGameMove - (GuessOnBoard() ? 1 : 0);
  if (played < 2) {
    if (nEngineMode != ENGINE_ANALYZING) Prompt();
    LogPrint("< remove: fewer than two half-moves played, nothing removed\n");
    nCommandPending = 0;
    return;
  }
  if (Defer(COMMAND_MOVE_NOW)) return;
  if (nEngineCommand == COMMAND_PONDER && PonderMoveOnBoard()) {
    // The search this remove stopped sent its move and made the expected
    // reply to ponder on: the guess goes first, as for undo.
    UnmakeMove(GameHistory[nGameMove - 1], GamePosition);
    DropLastGameRecord();
    nEngineCommand = COMMAND_NONE;
    nEngineMode = ENGINE_IDLE;
  }
  for (int i = 0; i < 2; i++) {
    UnmakeMove(GameHistory[nGameMove - 1], GamePosition);
    DropLastGameRecord();
  }
  if (nEngineMode != ENGINE_ANALYZING) Prompt();
  LogPrint("< Finished remove\n");
  nCommandPending = 0;
}

// ping N: pong N once every command before it is done. Pondering and analysis
// do not count; a think for the engine's own move does (the pong follows the
// move), and so does a deferred command still waiting for its search to stop.
constexpr size_t MAX_HELD_PONGS = 64;
std::vector<std::string> HeldPongs;

void CommandPing() {
  std::string number = Arguments();
  while (!number.empty() && strchr(" \t\r\n", number.back())) number.pop_back();
  if (number.size() > 32) number.resize(32);
  if ((nEngineMode == ENGINE_THINKING || nCommandPending) && HeldPongs.size() < MAX_HELD_PONGS) {
    HeldPongs.push_back(number);
    return;
  }
  PrintAndLog("pong %s\n", number.c_str());
  PromptUnlessSearching();
}

// memory N: the engine's tables together in N megabytes, from the interface's
// memory setting.
void CommandMemory() {
  int mb = 0;
  if (!ReadNumber(&mb, true) || mb < MIN_HASH_MB) {
    printf("Error (memory wants a size in MB, at least %lld): %s\n", MIN_HASH_MB, szCommand);
    PromptUnlessSearching();
    return;
  }
  if (Defer(COMMAND_MOVE_NOW)) return;
  nCommandPending = 0;
  SetMemoryMegabytes(mb, XboardReply);
  PromptUnlessSearching();
  LogPrint("< Finished memory\n");
}

// cores N: the search threads, from the interface's cores setting; the next
// think starts that many.
void CommandCores() {
  int threads = 0;
  if (!ReadNumber(&threads, true) || threads < 1) {
    printf("Error (cores wants a number of threads, at least 1): %s\n", szCommand);
    PromptUnlessSearching();
    return;
  }
  if (threads > MAX_THREADS) {
    XboardReply(false, THREADS_AT_MOST);
    threads = MAX_THREADS;
  }
  nThreads = threads;
  PromptUnlessSearching();
  LogPrint("< Finished cores, %d threads\n", nThreads);
}

// egtpath gaviota PATH: the Gaviota folders, the rest of the line as
// egtbfolder= takes it; egtpath syzygy PATH: the Syzygy folders, as
// SyzygyPath takes them.
void CommandEgtpath() {
  const char *type = Arguments();
  while (*type == ' ' || *type == '\t') type++;
  const char *path = type;
  while (*path && *path != ' ' && *path != '\t' && *path != '\n' && *path != '\r') path++;
  const bool gaviota = path - type == 7 && strncmp(type, "gaviota", 7) == 0;
  const bool syzygy = path - type == 6 && strncmp(type, "syzygy", 6) == 0;
  if (!gaviota && !syzygy) {
    printf("Error (only gaviota and syzygy tablebases): %s\n", szCommand);
    PromptUnlessSearching();
    return;
  }
  if (Defer(COMMAND_MOVE_NOW)) return;
  nCommandPending = 0;
  if (gaviota) {
    SetTablebaseFolders(path, XboardReply);
  } else {
    // The folders without the blanks around them and the line end.
    std::string folders = path;
    while (!folders.empty() && strchr(" \t\r\n", folders.back())) folders.pop_back();
    folders.erase(0, folders.find_first_not_of(" \t"));
    SetSyzygyFolders(folders.c_str(), XboardReply);
  }
  PromptUnlessSearching();
  LogPrint("< Finished egtpath\n");
}

// option NAME[=VALUE]: a setting from xboard's dialog (a button has no value).
void CommandOption() {
  std::string text = Arguments();
  while (!text.empty() && strchr("\r\n", text.back())) text.pop_back();
  size_t equals = text.find('=');
  std::string name = text.substr(0, equals);
  while (!name.empty() && strchr(" \t", name.back())) name.pop_back();
  const EngineOption *option = FindOption(name.c_str(), OPTION_XBOARD);
  if (!option) {
    printf("Error (unknown option): %.100s\n", name.c_str());
    PromptUnlessSearching();
    return;
  }
  if (option->betweenSearches && Defer(COMMAND_MOVE_NOW)) return;
  nCommandPending = 0;
  std::string value = equals == std::string::npos ? "" : text.substr(equals + 1);
  SetOptionValue(*option, equals == std::string::npos ? nullptr : value.c_str(), OPTION_XBOARD, XboardReply);
  PromptUnlessSearching();
  LogPrint("< Finished option\n");
}

void CommandResult() {
  if (nEngineMode == ENGINE_ANALYZING) return RefuseCommand();
  if (Searching()) nEngineCommand = COMMAND_ABORT;
  nComputerSide = COMPUTER_SIDE_NONE;
  Prompt();
  LogPrint("< Finished result\n");
  if (nKibitz) printf("tellics kibitz Good Game!\n");
}

// variant fischerandom plays Chess960 until the next new, variant normal
// standard chess; other variants are not played and pass as before.
void CommandVariant() {
  const char *name = Arguments();
  auto named = [name](const char *variant) {
    size_t n = strlen(variant);
    return strncmp(name, variant, n) == 0 && (name[n] == 0 || name[n] == ' ' || name[n] == '\n' || name[n] == '\r');
  };
  if (named("fischerandom")) nChess960 = 1;
  if (named("normal")) nChess960 = 0;
  if (nEngineMode != ENGINE_THINKING) Prompt();
  LogPrint("< Finished variant, Chess960 %s\n", nChess960 ? "on" : "off");
}

void CommandAnalyze() {
  // The tables are cleared, which no search thread may see happen: a running
  // search (pondering, or the analysis itself) stops first.
  if (Defer(COMMAND_ABORT)) return;
  StopPondering();  // analyse the game's position, not the guessed reply
  nEngineMode = ENGINE_ANALYZING;
  nThinkTime = -1;
  nPollMask = 0x7fff;
  ClearHashTables(1);
  LogPrint("< Finished analyze\n");
}

// The wing (MF_CASTLE_K or _Q) of castling written O-O or O-O-O, with
// letters or zeros, as xboard sends it in Chess960; 0 for any other word.
int CastlingWing(const char *word) {
  if (strcmp(word, "O-O") == 0 || strcmp(word, "0-0") == 0) return MF_CASTLE_K;
  if (strcmp(word, "O-O-O") == 0 || strcmp(word, "0-0-0") == 0) return MF_CASTLE_Q;
  return 0;
}

// The castling move of the wing word names, or -1.
int MatchCastling(const Move *list, int count, const char *word) {
  const int wing = CastlingWing(word);
  for (int i = 0; wing && i < count; ++i)
    if (list[i].nFlags & wing) return i;
  return -1;
}

// A word written as a coordinate move (e2e4, e7e8q), legal or not; in
// Chess960 castling as O-O or O-O-O too.
bool HasMoveShape(const char *word) {
  if (nChess960 && CastlingWing(word)) return true;
  auto file = [](char c) { return (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'H'); };
  auto rank = [](char c) { return c >= '1' && c <= '8'; };
  size_t n = strlen(word);
  if (n != 4 && n != 5) return false;
  if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
  return n == 4 || strchr("qrbnkQRBNK", word[4]) != nullptr;
}

// The opponent's move, or a word that is no command.
void MoveInput() {
  LogPrint("In move handling with %s\n", szCommand);
  if (nEngineMode == ENGINE_THINKING) return RefuseCommand();
  if (nEngineMode == ENGINE_ANALYZING && !nCommandPending) {
    nComputerSide = COMPUTER_SIDE_NONE;
    nEngineCommand = COMMAND_MOVE_NOW;
    nCommandPending = 1;
    return;
  }
  LogPrint("We just got a move -- nSideToMove = %d, nEngineMode == %d, nEngineCommand = %d\n",
           GamePosition.nSideToMove, nEngineMode.load(), nEngineCommand.load());

  // While pondering, the expected reply stands on the board: take it back so
  // the opponent's real move is matched in the position it was played in.
  bool backedOut = PonderReplyOnBoard();
  Move ponderRecord = DropPonderReply();

  Move list[MAX_MOVES];
  int count = GenerateMoves(GamePosition, list, 0);
  // Chess960 castling comes as O-O (xboard's own form) or king takes rook.
  int index = nChess960 ? MatchCastling(list, count, szCommand) : -1;
  if (index < 0) index = MatchWholeMoveText(list, count, szCommand, nChess960 ? MOVE_TEXT_KING_TAKES_ROOK : 0);
  if (index < 0) {
    if (HasMoveShape(szCommand))
      PrintAndLog("Illegal move: %s\n", szCommand);  // the form xboard takes back a move on
    else
      PrintAndLog("< Illegal move/command:%s\n", szCommand);
    // Nothing changes: put the expected reply back so the ponder search and
    // the game agree again, and a later move backs it out only once.
    if (backedOut) {
      MakeMove(PonderMove, GamePosition);
      AppendGameHistory(ponderRecord);
    }
  } else {
    Move move = list[index];
    MakeMove(move, GamePosition);
    char text[16];
    MoveText(text, move, XboardMoveStyle());
    LogPrint("< move accepted: %s, nFifty=%d\n", text, GamePosition.nFifty);
    LogPrint("pieces = %d, twWhite = %d, twBlack = %d\n", GamePosition.nPieces, GamePosition.twWhite, GamePosition.twBlack);
    AppendGameHistory(move);
    ClaimDraw();
    if (nEngineMode == ENGINE_PONDERING) {
      if (IdenticalMove(move, PonderMove)) {
        LogPrint("Ponder hit!\n");
        nPonderTime = (int)(uint32_t)(TickCount() - nThinkStart);
        nEngineMode = ENGINE_THINKING;
        // The book answers at once: the ponder search stops and the next
        // think plays the book's move.
        Move bookMove;
        if (BookMoveForThink(bookMove)) {
          nEngineCommand = COMMAND_ABORT;
          nBookMove = 1;
        }
      } else {
        LogPrint("No Ponder hit!\n");
        nEngineCommand = COMMAND_MOVE_NOW;
      }
    }
  }
  if (nEngineMode != ENGINE_ANALYZING && nEngineMode != ENGINE_PONDERING) Prompt();
  nCommandPending = 0;
}

// Words that are accepted and ignored.
const char *const IgnoredWords[] = {"otim",     "random", "accepted", "rejected", "usermove", "name",
                                    "ics",      "pause",  "resume",   "rating",   "edit"};

bool Is(const char *word) { return strcmp(szCommand, word) == 0; }

}  // namespace

void SendHeldPongs() {
  // Called between thinks: a think still THINKING here has sent its move and
  // only prepared a ponder search, which must not hold the pongs back.
  if (nCommandPending) return;
  for (const std::string &number : HeldPongs) PrintAndLog("pong %s\n", number.c_str());
  HeldPongs.clear();
}

void RefuseCommand() {
  const char *mode = nEngineMode == ENGINE_ANALYZING ? "analyzing" : "thinking";
  PrintAndLog("%s command not handled while engine is %s\n", szCommand, mode);
}

void Interpret() {
  if (nLineTooLong) {
    // Nothing of it runs: a cut line could be a different command.
    PrintAndLog("Error (line longer than %d characters): %s\n", MAX_LINE_LENGTH, szCommand);
    PromptUnlessSearching();
    return;
  }
  LogPrint("Handling Command %s\n", szCommand);
  if (Is("protover")) {
    CommandProtover();
  } else if (Is("xboard")) {
    nXboardMode = 1;
  } else if (Is("new")) {
    CommandNew();
  } else if (Is("setboard") || Is("loadfen")) {
    CommandSetboard();
  } else if (Is("perft") || Is("divide")) {
    CommandPerft(Is("divide"));
  } else if (Is("eval")) {
    CommandEval();
  } else if (Is("quit")) {
    QuitEngine(0);
  } else if (Is("exit")) {
    // exit leaves analysis mode; anywhere else there is nothing to leave (quit ends the engine).
    if (nEngineMode != ENGINE_ANALYZING) {
      PromptUnlessSearching();
      LogPrint("< exit outside analysis: ignored\n");
      return;
    }
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_ABORT;
    nComputerSide = COMPUTER_SIDE_NONE;
  } else if (Is("go")) {
    if (Busy()) return Refuse();
    nComputerSide = GamePosition.nSideToMove;
    LogPrint("< Finished go\n");
  } else if (Is("force")) {
    if (nEngineMode == ENGINE_ANALYZING) return Refuse();
    if (Searching()) nEngineCommand = COMMAND_ABORT;
    nComputerSide = COMPUTER_SIDE_NONE;
    Prompt();
    LogPrint("< Finished force\n");
  } else if (Is("white")) {
    CommandSetSide(0);
  } else if (Is("black")) {
    CommandSetSide(1);
  } else if (Is("playother")) {
    if (nEngineMode == ENGINE_ANALYZING) return Refuse();
    StopPondering();  // the side not to move in the game, not after the guessed reply
    if (Searching()) nEngineCommand = COMMAND_ABORT;
    nComputerSide = GamePosition.nSideToMove ^ 1;
    Prompt();
    LogPrint("< Finished playother\n");
  } else if (Is("?")) {
    if (nEngineMode == ENGINE_PONDERING || nEngineMode == ENGINE_ANALYZING) return Refuse();
    if (nEngineMode == ENGINE_THINKING) nEngineCommand = COMMAND_MOVE_NOW;
    Prompt();
    LogPrint("< Finished ?\n");
  } else if (Is("hint")) {
    if (nEngineMode == ENGINE_ANALYZING) return Refuse();
    Prompt();
    LogPrint("< hint not supported\n");
  } else if (Is("st")) {
    CommandSt();
  } else if (Is("sd")) {
    CommandSd();
  } else if (Is("level")) {
    CommandLevel();
  } else if (Is("time")) {
    CommandTime();
  } else if (Is("undo")) {
    CommandUndo();
  } else if (Is("remove")) {
    CommandRemove();
  } else if (Is("ping")) {
    CommandPing();
  } else if (Is("memory")) {
    CommandMemory();
  } else if (Is("cores")) {
    CommandCores();
  } else if (Is("egtpath")) {
    CommandEgtpath();
  } else if (Is("option")) {
    CommandOption();
  } else if (Is("post") || Is("nopost")) {
    if (nEngineMode == ENGINE_ANALYZING) return Refuse();
    nPost = Is("post");
    if (!Searching()) Prompt();
    LogPrint("< Finished %s\n", szCommand);
  } else if (Is("result")) {
    CommandResult();
  } else if (Is("analyze")) {
    CommandAnalyze();
  } else if (Is(".")) {
    if (nEngineMode == ENGINE_ANALYZING) printf("update command not implemented\n");
    LogPrint("< Finished .\n");
  } else if (Is("hard") || Is("easy")) {
    nPonder = Is("hard");
    Prompt();
    LogPrint("< Finished %s\n", szCommand);
  } else if (Is("variant")) {
    CommandVariant();
  } else if (Is("computer")) {
    nOpponentComputer = 1;
    Prompt();
    LogPrint("< Finished computer\n");
  } else {
    for (const char *word : IgnoredWords) {
      if (Is(word)) {
        if (nEngineMode != ENGINE_THINKING) Prompt();
        LogPrint("< %s not supported\n", szCommand);
        return;
      }
    }
    MoveInput();
  }
}
