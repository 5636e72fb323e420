// Helpers for the book tests: a temporary folder with our random tables, hand-made
// book files, and a probe that returns every candidate in coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/book_builder.h"
#include "support/engine_process.h"

constexpr int BOOK_FROM_END = 0x80;    // from-byte: last move of a line
constexpr int BOOK_FROM_LAST = 0x40;   // from-byte: last alternative at its ply
constexpr int BOOK_TO_PLAY = 0x40;   // to-byte: playable

// One record written as a move ("e2e4") with its flag bits.
struct Rec {
  const char *move;
  int fromBits;
  int toBits;
};

inline int Square6(const char *s) { return 8 * (s[1] - '1') + (s[0] - 'a'); }

inline std::vector<uint8_t> Records(const std::vector<Rec> &recs) {
  std::vector<uint8_t> bytes;
  for (const Rec &r : recs) {
    bytes.push_back((uint8_t)(Square6(r.move) | r.fromBits));
    bytes.push_back((uint8_t)(Square6(r.move + 2) | r.toBits));
  }
  return bytes;
}

// A book holding exactly one line, every move playable.
inline std::vector<uint8_t> SingleLine(const std::vector<std::string> &moves) {
  std::vector<Rec> recs;
  for (size_t i = 0; i < moves.size(); i++)
    recs.push_back({moves[i].c_str(), BOOK_FROM_LAST | (i + 1 == moves.size() ? BOOK_FROM_END : 0), BOOK_TO_PLAY});
  return Records(recs);
}

inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              (std::streamsize)bytes.size());
}

inline const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

class BookFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    std::string error;
    ASSERT_EQ(WriteBookRandomFiles(dir_, error), 0) << error;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const char *name) const { return dir_ + "/" + name; }

  // Writes the books (no tournament book when tour is empty) and loads them.
  void Load(const std::vector<uint8_t> &main, const std::vector<uint8_t> &tour = {}) {
    WriteBytes(Path("mainbook.bin"), main);
    if (!tour.empty()) WriteBytes(Path("tourbook.bin"), tour);
    LoadBookFilesFrom(dir_.c_str());
  }

  // Candidates of a probe as "e2e4" texts, in the order found; answer gets the chosen move.
  std::vector<std::string> Probe(const std::string &fen, std::string *answer = nullptr) {
    snprintf(szBookFen, sizeof szBookFen, "%s", fen.c_str());
    szBookFrom[0] = szBookTo[0] = 0;
    ProbeBook();
    std::vector<std::string> moves;
    for (int i = 0; i < nBookCandidates; i++) {
      const BookCandidate &c = BookCandidates[i];
      char text[5] = {(char)('a' + c.nFromCell / 10), (char)('0' + c.nFromCell % 10),
                      (char)('a' + c.nToCell / 10), (char)('0' + c.nToCell % 10), 0};
      moves.push_back(text);
    }
    if (answer) {
      *answer = std::string(szBookFrom) + szBookTo;
      for (char &ch : *answer) ch = (char)tolower((unsigned char)ch);
    }
    return moves;
  }

  std::string dir_;
};

using Moves = std::vector<std::string>;
