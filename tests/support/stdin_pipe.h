// A pipe put in place of the process's standard input for the platform
// layer's line reader, restored when the object goes.
#pragma once

#include <cstdint>
#include <string>

class StdinPipe {
 public:
  StdinPipe();   // also tells the platform layer what its standard input now is
  ~StdinPipe();
  bool Ok() const { return writer_ != -1; }
  bool Write(const std::string &text);   // false when not all of it was written
  void Close();                          // end of input for the reader

 private:
  intptr_t writer_ = -1;   // our end: a file descriptor on POSIX, a handle on Windows
  intptr_t saved_ = -1;    // the standard input we replaced
};
