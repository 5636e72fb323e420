// The platform-independent half of EngineProcess: folders, line splitting
// and waiting for replies.
#include "support/engine_process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// Cuts the last two space-separated fields and appends zeros: "8/8/8/8/8/8/8/8 w - - 5 20" becomes
// "8/8/8/8/8/8/8/8 w - - 0 0". Text without a space comes back unchanged.
std::string FenAsWriteFen(const std::string &fen) {
  size_t cut = fen.size();
  // Searching from cut - 1 steps past the space just found; the cut > 0 test keeps that
  // subtraction from wrapping around.
  for (int field = 0; field < 2 && cut != std::string::npos && cut > 0; field++) cut = fen.rfind(' ', cut - 1);
  if (cut == std::string::npos) return fen;
  return fen.substr(0, cut) + " 0 0";
}

std::string MakeTempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed() ^ (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; attempt++) {
    fs::path dir = fs::temp_directory_path() / ("tolvane-test-" + std::to_string(random() % 1000000000));
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a name in use leads to
    // another attempt instead of a shared folder.
    if (fs::create_directory(dir, ec)) return dir.string();
  }
  // Callers get an empty string once 100 attempts have failed.
  return std::string();
}

// Takes only the top level: subfolders are skipped, and a file of the same name in dir is
// replaced.
void CopyRuntimeFiles(const std::string &dir) {
  for (const auto &entry : fs::directory_iterator(TOLVANE_RUNTIME_DIR)) {
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  }
}

// Files are joined in directory order, which is unspecified, so look for text in the result and do
// not rely on the order between files.
std::string ReadLogs(const std::string &workDir) {
  std::string text;
  fs::path logs = fs::path(workDir) / "logs";
  if (!fs::exists(logs)) return text;
  for (const auto &entry : fs::directory_iterator(logs)) {
    std::ifstream file(entry.path());
    std::stringstream ss;
    ss << file.rdbuf();
    text += ss.str();
  }
  return text;
}

EngineProcess::EngineProcess(const std::string &workDir, const std::string &ini,
                             const std::vector<std::string> &env) {
  env_ = env;
  workDir_ = workDir;
  if (workDir_.empty()) {
    workDir_ = MakeTempDir();
    // Only a folder made here is deleted by the destructor; one passed in by the caller stays.
    ownDir_ = true;
  }
  if (!ini.empty()) {
    // The temporary stream is closed at the end of this statement, so the ini is complete on disk
    // before Start runs.
    std::ofstream(fs::path(workDir_) / "Tolvane.ini") << ini;
  }
  Start();
}

void RemoveTempDir(const std::string &dir) {
  for (int attempt = 0; attempt < 50; attempt++) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The engine has to be stopped first, since it runs inside the folder being removed.
EngineProcess::~EngineProcess() {
  Stop();
  if (ownDir_) RemoveTempDir(workDir_);
}

// A complete line already in buffer_ is returned before the time is looked at. On timeout a
// partial line stays in buffer_ for the next call.
bool EngineProcess::ReadLine(std::string &line, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffer_.erase(0, nl + 1);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    int got = ReadMore((int)left);
    if (got == 0) return false;
    if (got < 0) {
      if (!buffer_.empty()) {  // last line without newline
        line = buffer_;
        buffer_.clear();
        return true;
      }
      return false;
    }
  }
}

// One deadline covers all the lines read. Lines that do not match are dropped, so waits must
// follow the order in which the replies arrive.
std::string EngineProcess::WaitForMatch(const std::function<bool(const std::string &)> &match,
                                        int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !ReadLine(line, (int)left)) return "";
    if (match(line)) return line;
  }
}

std::string EngineProcess::WaitFor(const std::string &text, int timeoutMs) {
  return WaitForMatch([&](const std::string &line) { return line.find(text) != std::string::npos; },
                      timeoutMs);
}

std::string EngineProcess::WaitForPrefix(const std::string &prefix, int timeoutMs) {
  // compare clamps to the line's length, so a line shorter than the prefix simply does not match.
  return WaitForMatch([&](const std::string &line) { return line.compare(0, prefix.size(), prefix) == 0; },
                      timeoutMs);
}

// Takes the full ms even when the engine falls silent, and returns early only when its output
// ends.
std::vector<std::string> EngineProcess::Collect(int ms) {
  std::vector<std::string> lines;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !ReadLine(line, (int)left)) break;
    lines.push_back(line);
  }
  return lines;
}
