// The xboard front end: the command interpreter with the engine's modes, the
// think cycle's xboard side, thinking lines and the main loop. It stands on the
// shared floor, shell/shell.h, and never on the UCI front end.
#pragma once

#include "platform/config.h"
#include "search/search.h"

// ---- Command interpreter ----
void Interpret();                         // carry out szCommand / szLine
void RefuseCommand();                     // "%s command not handled while engine is %s"
// The pongs held back while the engine thought on its own move or a deferred
// command waited, in order; called by the main loop once the think is over (its
// move sent, before any ponder search starts); nothing while a command still waits.
void SendHeldPongs();

// ---- Think cycle ----
void Think();                             // book move or search, move sent, ponder prepared

// ---- What the search reports ----
// One xboard thinking line for s; final: the think's last, which may also go to the server.
// Move-text style of the moves xboard reads: castling as O-O / O-O-O in
// Chess960, as xboard itself sends it there.
inline int XboardMoveStyle() { return nChess960 ? MOVE_TEXT_CASTLE_OO : 0; }
// A search score as xboard's thinking lines give it: mate in N moves 100000 + N,
// mated in N -100000 - N, any other score as it is.
int XboardScore(int score);
void PrintThinking(const SearchState &s, int score, int side, const char *marker, int final);
SearchReport &XboardReport();             // the xboard front end's report to the search

// ---- Main loop ----
[[noreturn]] void MainLoop();             // think when due, else read and carry out commands
