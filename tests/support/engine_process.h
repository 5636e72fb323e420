// Drives build/tolvane through pipes, as a chess interface would: send lines,
// read replies with a timeout. Used by the end-to-end tests of every module.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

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
  pid_t Pid() const { return pid_; }

 private:
  // Reads lines until match accepts one; returns it (empty string on timeout).
  std::string WaitForMatch(const std::function<bool(const std::string &)> &match, int timeoutMs);

  pid_t pid_ = -1;
  int toEngine_ = -1;
  int fromEngine_ = -1;
  std::string buffer_;
  std::string workDir_;
  bool ownDir_ = false;
  int status_ = -1000;
};

// A fresh empty folder under the system's temporary directory.
std::string MakeTempDir();
// Copies the files of runtime/ (ini, books, random tables) into dir.
void CopyRuntimeFiles(const std::string &dir);
// Everything the engine wrote to its log files in workDir (empty when there are none).
std::string ReadLogs(const std::string &workDir);
