// What the fuzz targets share: a failure that names the target and stops the
// run where the fuzzer can report it, a temporary folder that goes when the
// run ends normally, and an engine log written nowhere.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/config.h"

namespace fuzz {

// The target's name in its failure lines and folder names: each target defines it.
extern const char *const TARGET;

[[noreturn]] inline void Fail(const char *what) {
  fprintf(stderr, "%s: %s\n", TARGET, what);
  abort();
}

// Makes /tmp/tolvane-TARGET-XXXXXX, removed at exit, and works in it when enter
// is set (the engine writes its logs and reads its files from the working folder).
inline std::string MakeTempFolder(bool enter) {
  static std::string folder;
  std::string pattern = std::string("/tmp/tolvane-") + TARGET + "-XXXXXX";
  if (!mkdtemp(&pattern[0]) || (enter && chdir(pattern.c_str()) != 0)) Fail("no temporary folder");
  folder = pattern;
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return folder;
}

// Logs to /dev/null from the working folder: the log is named by the start
// time, so every name the next seconds could produce points there.
inline void OpenLogToNowhere() {
  mkdir("logs", 0755);
  const long long now = (long long)time(nullptr);
  for (long long t = now - 2; t < now + 30; t++) {
    char name[64];
    snprintf(name, sizeof name, "logs/Tolvane-%lld.log", t);
    unlink(name);
    if (symlink("/dev/null", name) != 0) Fail("cannot link the log to /dev/null");
  }
  nLog = 1;
  OpenLog();
}

}  // namespace fuzz
