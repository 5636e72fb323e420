// The opening book: a tournament book held in memory and a main book read at
// each probe, both depth-first trees of 2-byte move records, recognised by a
// two-half signature over a board of the book's own.
#pragma once

#include <cstdint>

extern char szBookFrom[3];                // answer: from-square name ("E2"), empty when none
extern char szBookTo[3];                  // answer: to-square name
extern char szBookFen[256];               // position to probe, written by the caller
extern int32_t BookRandom1[1120], BookRandom2[1120];
extern int nBookAvailable;                // both random tables were read

void LoadBookFiles();                     // random1.bin, random2.bin, tourbook.bin
void ProbeBook();                         // reads szBookFen, answers in szBookFrom/szBookTo
void BookMakeMove(int fromCell, int toCell);
void BookSignature();
