// The UCI front end: a second protocol beside the xboard one, chosen when
// the first command the engine reads is "uci". It drives the same think
// machinery (search, time control, book, tablebases, game history); only the
// dialogue differs.
#pragma once

#include "search/search.h"

[[noreturn]] void UciMain();              // identification, then the UCI command loop
void UciCommand();                        // carry out the UCI line begun in szLine (idle or in a search poll)
// One "info depth ... seldepth ... multipv ... score ... pv ..." line for a root line
// (s.nPvIndex, 0 the best); marker "!" or "?" marks a fail-high (lower bound) or fail-low
// (upper bound). Nodes, nps, hashfull, tbhits (with tablebases) and time come with it.
void PrintUciInfo(const SearchState &s, int score, const char *marker);
SearchReport &UciReport();                // the UCI front end's report to the search
