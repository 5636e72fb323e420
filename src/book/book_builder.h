// The book builder: turns text files of opening lines into book files and
// writes the two random tables. Used by tools/bookbuild and the book tests;
// the engine itself never links it in. Needs InitAttackTables() first.
//
// Text format, one line per row: moves in coordinate notation (e2e4 e7e5 g1f3,
// castling as the king's move e1g1, promotions with their letter e7e8q), an
// optional '#' comment to the end of the row, and a trailing '?' on a move
// when the engine must not choose it (the line still serves transpositions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How one book file is built.
struct BookBuildOptions {
  bool bTournament = false;              // end with the 0xFF 0xFF marker
  std::vector<std::string> avoid;        // rows whose comment contains one of these: no move playable
};

// Tree records for the rows of text; 0, or -1 with error naming the row ("row 7: illegal move e2e5").
int BuildBookFromText(const std::string &text, const BookBuildOptions &options,
                      std::vector<uint8_t> &book, std::string &error);
// The same from a file to a file.
int BuildBookFile(const std::string &textPath, const std::string &bookPath,
                  const BookBuildOptions &options, std::string &error);
// Avoid list: one text per row, rows starting with '#' and empty rows skipped.
int ReadAvoidList(const std::string &path, std::vector<std::string> &avoid, std::string &error);

// The contents of random1.bin and random2.bin: 1120 little-endian 32-bit numbers
// each, from a fixed seed, so every rebuild gives the same files.
void MakeBookRandomFiles(std::vector<uint8_t> &random1, std::vector<uint8_t> &random2);
int WriteBookRandomFiles(const std::string &folder, std::string &error);

// Everything the engine reads, from the sources in sourceFolder (openings.txt with
// avoid.txt for the main book, tourbook.txt for the tournament book) into outFolder.
int BuildAllBooks(const std::string &sourceFolder, const std::string &outFolder, std::string &error);
