// A started engine in xboard mode with a small hash table, and the helpers
// the shell's end-to-end tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace shelltest {

constexpr const char *SMALL_INI = "hashsize=1\n";
constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";

class Engine {
 public:
  explicit Engine(const std::string &ini = SMALL_INI, bool xboard = true) : process_("", ini) {
    // The banner ends with its own "feature done=0" before the first prompt.
    EXPECT_NE(process_.WaitFor("feature done=0", 10000), "");
    std::string blank;
    process_.ReadLine(blank);  // the banner's last, empty line
    if (xboard) {
      process_.Send("xboard");
      process_.Send("nopost");  // thinking lines only where a test asks for them
      Sync();                   // past the prompt printed before xboard arrived
    }
  }

  void Send(const std::string &line) { process_.Send(line); }

  // Every line up to the reply to a marker word, which every mode answers
  // (as an illegal move, or refused with the word while thinking).
  std::vector<std::string> Sync(int timeoutMs = 10000) {
    std::string marker = "sync" + std::to_string(++syncCount_);
    process_.Send(marker);
    std::vector<std::string> lines;
    std::string line;
    while (process_.ReadLine(line, timeoutMs)) {
      if (line.find(marker) != std::string::npos) return lines;
      lines.push_back(line);
    }
    ADD_FAILURE() << "no reply to " << marker;
    return lines;
  }

  // The lines up to the next move line, that line included (the last line is
  // empty when no move came within timeoutMs of the line before).
  std::vector<std::string> UntilMove(int timeoutMs) {
    std::vector<std::string> lines;
    std::string line;
    while (process_.ReadLine(line, timeoutMs)) {
      lines.push_back(line);
      if (line.rfind("move ", 0) == 0) return lines;
    }
    lines.push_back("");
    return lines;
  }

  // Sends line and returns what it printed before the next marker.
  std::vector<std::string> Ask(const std::string &line) {
    process_.Send(line);
    return Sync();
  }

  // The FEN of the game's position, from the eval command, counters as WriteFen writes them.
  std::string Fen() {
    process_.Send("eval");
    std::string line = process_.WaitForPrefix("static evaluation of ", 10000);
    size_t end = line.find(" = ", 21);
    if (line.empty() || end == std::string::npos) return "";
    return FenAsWriteFen(line.substr(21, end - 21));
  }

  EngineProcess &Process() { return process_; }

 private:
  EngineProcess process_;
  int syncCount_ = 0;
};

inline bool Contains(const std::vector<std::string> &lines, const std::string &text) {
  for (const auto &l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

inline int CountContaining(const std::vector<std::string> &lines, const std::string &text) {
  int n = 0;
  for (const auto &l : lines)
    if (l.find(text) != std::string::npos) n++;
  return n;
}


// Lines up to and including the first one that starts with prefix.
inline std::vector<std::string> LinesUntil(EngineProcess &engine, const std::string &prefix) {
  std::vector<std::string> lines;
  std::string line;
  while (engine.ReadLine(line, 10000)) {
    lines.push_back(line);
    if (line.rfind(prefix, 0) == 0) break;
  }
  return lines;
}

}  // namespace shelltest
