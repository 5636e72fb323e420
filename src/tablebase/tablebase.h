// Gaviota endgame tablebases through Debian's probing library.
#pragma once

#include "board/board.h"

extern int nEgtbAvailable;                // the five-piece sample answered at start-up

void InitTablebases();                    // folders, cache, self-test with log lines
// -1 not in use, 1 no answer, 0 draw, 32767-plies side to move mates, plies-32767 mated.
int ProbeTablebase(const Position &pos, int soft);
void ShutdownTablebases();
