// Helpers for the Polyglot book tests: positions from FEN or moves, move
// codes written by hand, and book files written entry by entry.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "book/polyglot.h"

class PolyglotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }
  void TearDown() override { ClosePolyglotBook(); }
};

inline Position PositionOf(const std::string &fen) {
  Position pos;
  EXPECT_EQ(ReadFen(fen.c_str(), pos, nullptr), 0) << fen;
  return pos;
}

// Plays the legal move written as text ("e2e4", "e7e8q", "e1g1") on pos; the
// move as made, or a record with nFrom == nTo when text is not legal there.
inline Move PlayText(Position &pos, const std::string &text) {
  Move list[MAX_MOVES];
  int count = GenerateMoves(pos, list, 0);
  for (int i = 0; i < count; i++) {
    char mine[16];
    std::string written = MoveText(mine, list[i], 0);
    std::transform(written.begin(), written.end(), written.begin(), ::tolower);
    if (written != text) continue;
    Move move = list[i];
    MakeMove(move, pos);
    return move;
  }
  ADD_FAILURE() << text << " is not legal here";
  return Move{};
}

inline std::string LowerMoveText(const Move &move) {
  char text[16];
  std::string written = MoveText(text, move, 0);
  std::transform(written.begin(), written.end(), written.begin(), ::tolower);
  return written;
}

// The format's move code of "e2e4", "e7e8q" or, for castling, "e1h1" as the format writes it.
inline uint16_t CodeOf(const std::string &text) {
  auto square = [](const char *s) { return (s[1] - '1') * 8 + (s[0] - 'a'); };
  int code = square(text.c_str()) << 6 | square(text.c_str() + 2);
  if (text.size() > 4) code |= (int)(std::string("nbrq").find(text[4]) + 1) << 12;
  return (uint16_t)code;
}

inline void WriteBigEndian(std::vector<uint8_t> &bytes, uint64_t value, int count) {
  for (int i = count - 1; i >= 0; i--) bytes.push_back((uint8_t)(value >> (8 * i)));
}

// Writes the entries as a book file, sorted by key as the format asks unless told otherwise.
inline void WriteBook(const std::string &path, std::vector<PolyglotEntry> entries, bool sort = true) {
  if (sort)
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PolyglotEntry &a, const PolyglotEntry &b) { return a.key < b.key; });
  std::vector<uint8_t> bytes;
  for (const PolyglotEntry &e : entries) {
    WriteBigEndian(bytes, e.key, 8);
    WriteBigEndian(bytes, e.move, 2);
    WriteBigEndian(bytes, e.weight, 2);
    WriteBigEndian(bytes, e.learn, 4);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              (std::streamsize)bytes.size());
}

// Every entry of a book file, in file order; the bytes of a partial last entry are left out.
inline std::vector<PolyglotEntry> ReadBookFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<PolyglotEntry> entries;
  uint8_t bytes[POLYGLOT_ENTRY_BYTES];
  while (in.read(reinterpret_cast<char *>(bytes), sizeof bytes)) entries.push_back(DecodePolyglotEntry(bytes));
  return entries;
}
