// Standard output is the protocol channel, and the probing libraries print
// on it (and on standard error) on some of their paths: while one sets up, its
// output goes to the null device instead.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"

struct QuietStdio {
  int savedOut = -1, savedErr = -1;
  QuietStdio() {
    int nul = open(szNullDevice, O_WRONLY);
    if (nul < 0) return;
    fflush(stdout);
    fflush(stderr);
    savedOut = dup(1);
    savedErr = dup(2);
    if (savedOut >= 0) dup2(nul, 1);
    if (savedErr >= 0) dup2(nul, 2);
    close(nul);
  }
  ~QuietStdio() {
    fflush(stdout);
    fflush(stderr);
    if (savedOut >= 0) { dup2(savedOut, 1); close(savedOut); }
    if (savedErr >= 0) { dup2(savedErr, 2); close(savedErr); }
  }
};

