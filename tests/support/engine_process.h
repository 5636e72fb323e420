// Drives the engine through pipes, as a chess interface would: send lines,
// read replies with a timeout. Used by the end-to-end tests of every module.
// engine_process.cpp holds what every platform shares; starting the process
// and moving bytes live in engine_process_posix.cpp (fork, Unix pipes) and
// engine_process_win.cpp (CreateProcess, anonymous pipes as WinBoard makes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class EngineProcess {
 public:
  // Starts the engine in workDir (a fresh temporary folder when empty).
  // extraIni, when not empty, is written as workDir/Tolvane.ini first.
  // The engine sees no installed data folder unless env ("NAME=value" entries,
  // set in the engine's environment) names one with TOLVANE_DATA_DIR.
  explicit EngineProcess(const std::string &workDir = "", const std::string &ini = "",
                         const std::vector<std::string> &env = {});
  ~EngineProcess();

  void Send(const std::string &line);              // appends the newline
  void CloseInput();                               // end of input for the engine
  void CloseOutput();                              // stop reading: the engine's output has no reader
  // Next line (without newline); false on timeout or end of output.
  bool ReadLine(std::string &line, int timeoutMs = 5000);
  // Reads lines until one contains text; returns it (empty string on timeout).
  std::string WaitFor(const std::string &text, int timeoutMs = 5000);
  // Reads lines until one starts with prefix.
  std::string WaitForPrefix(const std::string &prefix, int timeoutMs = 5000);
  // Every line that arrives within ms milliseconds.
  std::vector<std::string> Collect(int ms);
  // Waits for the process to end; returns its exit status, or -1000 on timeout.
  int Wait(int timeoutMs = 5000);
  const std::string &WorkDir() const { return workDir_; }

 private:
  void Start();   // starts the engine in workDir_ with its standard streams on our pipes
  void Stop();    // closes our pipes; an engine still running after 2 s is killed
  // Appends what the engine wrote to buffer_, waiting at most timeoutMs:
  // 1 when something came, 0 on timeout, -1 when the engine's output has ended.
  int ReadMore(int timeoutMs);

  // Reads lines until match accepts one; returns it (empty string on timeout).
  std::string WaitForMatch(const std::function<bool(const std::string &)> &match, int timeoutMs);

  // The process and our ends of its pipes: a pid and file descriptors on
  // POSIX, handles on Windows; -1 when there is none.
  intptr_t process_ = -1;
  intptr_t toEngine_ = -1;
  intptr_t fromEngine_ = -1;
  std::string buffer_;
  std::string workDir_;
  std::vector<std::string> env_;  // "NAME=value" entries for the engine's environment
  bool ownDir_ = false;
  int status_ = -1000;
};

// A fresh empty folder under the system's temporary directory.
std::string MakeTempDir();
// Removes a folder made by MakeTempDir. Windows lets go of a finished engine's
// working folder a moment after the process ends, so a refusal is tried again
// for a short while before the folder is left behind.
void RemoveTempDir(const std::string &dir);
// Copies the files of runtime/ (ini, books, random tables) into dir.
void CopyRuntimeFiles(const std::string &dir);
// Everything the engine wrote to its log files in workDir (empty when there are none).
std::string ReadLogs(const std::string &workDir);
// The FEN of an eval reply with its two counters written as WriteFen writes
// them ("0 0"), for tests that compare the position alone with a referee's WriteFen.
std::string FenAsWriteFen(const std::string &fen);
