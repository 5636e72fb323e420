/*
 * Points descriptor 0 at a pipe's read end and keeps a duplicate of the old input, which the
 * destructor puts back after closing the writer.
 */
#include "support/stdin_pipe.h"

#include <unistd.h>

StdinPipe::StdinPipe() {
  int p[2];
  if (pipe(p) != 0) return;
  saved_ = dup(0);
  dup2(p[0], 0);
  close(p[0]);
  writer_ = p[1];
}

StdinPipe::~StdinPipe() {
  Close();
  if (saved_ >= 0) {
    dup2((int)saved_, 0);
    close((int)saved_);
  }
}

bool StdinPipe::Write(const std::string &text) {
  return writer_ >= 0 && write((int)writer_, text.data(), text.size()) == (ssize_t)text.size();
}

void StdinPipe::Close() {
  if (writer_ >= 0) close((int)writer_);
  writer_ = -1;
}
