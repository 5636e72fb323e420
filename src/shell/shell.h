// The floor both protocol front ends stand on: command lines, the state they
// share between commands, clock and limit commands, game-end claims, the think
// cycle's common pieces and the search's poll points. The xboard front end is
// xboard/xboard.h, the UCI one uci/uci.h; configuration and log live on the
// platform floor, platform/config.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include "board/board.h"
#include "platform/config.h"
#include "search/search.h"

// ---- Command lines ----
// The longest command line taken whole, newline included: a UCI position line of
// some 200,000 half-moves, many times the longest game the rules allow. A longer
// line is read to its end and refused whole, so that no line can eat the memory.
constexpr int MAX_LINE_LENGTH = 1 << 20;
extern char szLine[MAX_LINE_LENGTH + 1];  // last input line, whole, newline included
extern char szCommand[256];               // its first word (cut at 255 characters)
// The last line read was longer than MAX_LINE_LENGTH: szLine is empty and
// szCommand holds the start of its first word; the front end refuses it.
extern int nLineTooLong;
extern int nXboardMode;                   // set by the xboard command
// 1 line read (or a line refused as too long), 0 nothing (or an empty/blank line),
// -1 end of input. With wait set the end of input ends the engine as quit does;
// a read error ends it with -1. A line is read whole, however it arrives.
int ReadCommandLine(int wait);
// Standard input has ended while a search polled: a think for the engine's own
// move finishes and sends its move, then the main loop ends the engine.
extern int nInputEnded;
// Standard output can no longer be written (its reader has gone): no answer can
// arrive, so the engine ends in order, as at the end of input. Otherwise nothing.
void EndIfOutputLost();
// "> " where a person types the commands: standard input is a terminal and the
// xboard command has not come.
void Prompt();

// ---- Engine modes and pending commands (the mode and the command are the search's, search.h) ----
constexpr int COMPUTER_SIDE_NONE = 15;   // nComputerSide when the engine plays neither side
extern int nComputerSide;                 // 0 White, 1 Black, or COMPUTER_SIDE_NONE
extern int nCommandPending;               // current line deferred until the search unwinds
// post: thinking output; hard: ponder; computer: the opponent is a program.
extern int nPost, nPonder, nOpponentComputer;

// ---- Game history: GameHistory, nGameMove and their records are the board's ----
void NewGame();                           // start position, empty history, fresh tables
// Perft of the game's position at depth 1 to MAX_PERFT_DEPTH, printed as
// "perft D = N in time MS" (divide: each root move's count first).
void RunPerft(int depth, int divide);
constexpr int MAX_PERFT_DEPTH = 10;

// ---- The front end's command handler ----
// Carries out the command line just read into szLine and szCommand, idle or at
// a poll of a running search: the interpreter of the protocol in use. Set when
// the protocol is chosen, before the first line is carried out.
using CommandHandler = void (*)();
extern CommandHandler HandleCommand;
[[noreturn]] void QuitEngine(int status); // free tables, close log, shut tablebases, exit

// ---- Clock and search limits ----
// Budget in ms (seconds under st, -1 none); st in force; sd in force and its depth.
extern int nThinkTime, nFixedTime, nDepthLimited, nDepthLimit;
// Moves per control (0 whole game); nine tenths of the increment, ms; clock less the
// safety margin, ms; moves left to the next control under a level.
extern int nLevelMoves, nFischerInc, nClockLeft, nMovesToGo;
// The engine's clock at the last time command, ms (CLOCK_UNKNOWN before the first);
// the increment per move as the interface gave it, ms.
extern int nClockTime, nIncrement;
constexpr int CLOCK_UNKNOWN = -1;
// The longest a move may take on the clock: the clock less the move overhead, at
// least 0; INT_MAX while no clock is known.
int ClockCeiling();
extern int nMoveTimeMs;                   // fixed time per move in ms while nFixedTime (0: st's seconds)
extern uint64_t nNodeLimit;               // the search stops after this many nodes (0: no limit)
// The node cap of the strength level the running think plays at (0: full strength).
extern uint64_t nLevelNodes;
// Without a time command the engine keeps its own clock: the level's base time
// (DEFAULT_GAME_CLOCK_MS before any level), less what its moves took, plus the
// increment, plus the base again at each control. A time command overrules it
// until the next level or new game.
constexpr int DEFAULT_GAME_CLOCK_MS = 300000;  // five minutes for the game
extern int nLevelBaseMs, nOwnClockMs, nTimeSeen;
void ResetOwnClock();                     // a new game: the own clock back to the level's base time
// At the start of a think on the engine's own move: the budget from the own
// clock, unless a time command, st or sd is in force.
void BudgetFromOwnClock();
void ChargeOwnClock(int elapsedMs);       // after that move: the own clock less what it took
// The st, sd, level and time rows of the interpreter. A missing or non-numeric
// argument gets "Error (number expected): <word>" and changes nothing.
void CommandSt();
void CommandSd();
void CommandLevel();
void CommandTime();
// Budget in ms for a clock of t centiseconds (sets nClockLeft, and nMovesToGo under a level).
// movesToGo, when above 0, is the interface's own count of moves to the next control.
int ComputeThinkBudget(int clockCentiseconds, int movesToGo = 0);
uint32_t PollMaskForBudget(int thinkTimeMs);  // longer budgets poll input less often
uint32_t PollMaskForNodes(uint64_t nodes);    // polls often enough to stop near a cap of nodes
// The shortest think of a level's move, in ms: a small part of the budget, so
// that a level that has searched its nodes never answers in a flash; 0 without a clock.
int LevelMinimumThinkMs();
// The longest the move on the clock may take, overruns included, in ms: half of the
// clock less its margin plus nine tenths of the increment, never past the clock less
// the move overhead.
int64_t HardTimeLimit();
bool CheckTime(const SearchState &s);     // at a poll of the running search: true, it may go on

// ---- Game-end rules ----
// sig, the signature of GamePosition, occurred twice before in GameHistory.
int IsRepetition(uint64_t sig);
int IsInsufficientMaterial(const Position &pos);  // kings and one lone minor piece
// After a move was made and recorded: prints (and logs) the first draw claim that
// holds, repetition, fifty-move, insufficient material; returns 1 if one did.
int ClaimDraw();

// ---- Think cycle ----
// Last known score (shown when a think ends without one); the last move came from the
// book (so no pondering); hopeless moves in a row towards resigning.
extern int nLastScore, nBookMove, nResignCount;
extern uint32_t nThinkStart;              // TickCount at the start of the think
extern int nPonderTime;                   // ms pondered before a ponder hit, not charged to the clock
extern Move PonderMove;                   // the expected reply a ponder search runs on
// The think cycle's search record, kept from one think to the next (see search.h).
SearchState &ThinkState();
constexpr int BOOK_MOVE_LIMIT = 60;       // the book is asked only in the first 60 half-moves
// The book's move for GamePosition, when legal there: the Polyglot book's when one is
// in use and has the position, else the own books'.
bool FindBookMove(Move &move);
// The book's move for a think of the engine's own on GamePosition, as both
// protocols ask it at the start of a think and at a ponder hit: the book in use
// (OwnBook), the whole root to choose from, and the game young; then FindBookMove.
bool BookMoveForThink(Move &move);
// Opens the Polyglot book name, found as the data files are ("" closes the book);
// szPolyglotMessage says how it went.
void UsePolyglotBook(const char *name);
// Fresh search state for a think: thinking, pondering after COMMAND_PONDER, or analysing as
// set; returns the legal root moves.
int StartThink(Move *rootMoves);
int Deepen(int rootCount);                // iterative deepening until a stop rule holds; last score
// The reply the search expects to played, which stands on GamePosition; false when there is none.
bool ExpectedReply(const Move &played, Move &reply);
// The expected reply stands on the board as the last recorded move, the game's position after it.
bool PonderMoveOnBoard();
void PlayOnBoard(Move &move);             // makes move on GamePosition and records it (sigAfter set)
void TakeBackLast(const Move &move);      // unmakes the last recorded move and clears its record

// ---- What the search reports, and its polls ----
// At a poll point: reads a waiting line and carries it out (HandleCommand), and asks CheckTime.
// A level that has searched its nodes waits here, answering commands: a ponder
// search for the opponent's move, its own think for LevelMinimumThinkMs.
void PollDuringSearch(const SearchState &s);
