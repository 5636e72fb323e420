// EngineProcess on POSIX: fork and exec with Unix pipes.
#include "support/engine_process.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

void EngineProcess::Start() {
  // Writing to an engine that has exited then fails in write() instead of killing the test
  // program.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);  // anything on stderr would reach the GUI too: tests see it
    // The child must drop its copy of in[1], or it would never see end of input on its own stdin.
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    if (chdir(workDir_.c_str()) != 0) _exit(127);
    // An installed package must not leak its files into the tests.
    setenv("TOLVANE_DATA_DIR", "", 1);
    // Applied after the blank data folder, so an entry can override it. The split is at the first
    // '=': "A=b=c" sets A to "b=c".
    for (const std::string &entry : env_) {
      size_t eq = entry.find('=');
      if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
    execl(TOLVANE_BINARY, TOLVANE_BINARY, (char *)nullptr);
    // _exit skips the exit handlers and stdio buffers copied from the test program.
    _exit(127);
  }
  // Holding out[1] open here would keep the end of the engine's output from ever showing.
  close(in[0]);
  close(out[1]);
  process_ = pid;
  toEngine_ = in[1];
  fromEngine_ = out[0];
}

// End of input comes first, as a request to quit; the kill follows only after 2 s, and the last
// waitpid reaps the process.
void EngineProcess::Stop() {
  CloseInput();
  if (process_ > 0 && status_ == -1000) {
    if (Wait(2000) == -1000) {
      kill((pid_t)process_, SIGKILL);
      waitpid((pid_t)process_, nullptr, 0);
    }
  }
  if (fromEngine_ >= 0) close((int)fromEngine_);
  fromEngine_ = -1;
}

void EngineProcess::Send(const std::string &line) {
  if (toEngine_ < 0) return;
  std::string s = line + "\n";
  const char *p = s.data();
  size_t left = s.size();
  // write() may accept only part of a long line, so the loop sends the remainder.
  while (left > 0) {
    ssize_t n = write((int)toEngine_, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    p += n;
    left -= (size_t)n;
  }
}

void EngineProcess::CloseInput() {
  if (toEngine_ >= 0) close((int)toEngine_);
  toEngine_ = -1;
}

void EngineProcess::CloseOutput() {
  if (fromEngine_ >= 0) close((int)fromEngine_);
  fromEngine_ = -1;
}

int EngineProcess::ReadMore(int timeoutMs) {
  if (fromEngine_ < 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    // A negative timeout would make poll wait forever.
    if (left < 0) left = 0;
    struct pollfd pfd = {(int)fromEngine_, POLLIN, 0};
    int r = poll(&pfd, 1, (int)left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    char chunk[4096];
    ssize_t n = read((int)fromEngine_, chunk, sizeof chunk);
    // poll also wakes when the writer has closed; read then returns 0, reported as the end.
    if (n <= 0) return -1;
    buffer_.append(chunk, (size_t)n);
    return 1;
  }
}

int EngineProcess::Wait(int timeoutMs) {
  // A process can be reaped only once, so its status is kept for later calls.
  if (status_ != -1000) return status_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int st = 0;
    pid_t r = waitpid((pid_t)process_, &st, WNOHANG);
    if (r == (pid_t)process_) {
      // Death by a signal reads as in a shell: SIGKILL gives 128 + 9 = 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1000;
    usleep(10000);
  }
}
