#pragma once
// The game's log: info and error lines, written as "[info] text" / "[error] text".
// Thread-safe: callbacks on other threads write to it too.
//
// Trace lines are the game's own debugging lines ("busdriv", the follow camera's distance...):
// error-level lines like any other for the log's readers (captures, history, a scenario's
// `log:` condition), but written as "[trace] text", so that a reader of a passing run's log
// does not take them for faults.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace stopline::engine {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
  bool trace = false;  // an error-level trace line, written as "[trace] text"
};

namespace log {

void info(std::string_view text);
void error(std::string_view text);
// An error-level line of the game's own tracing (see above).
void trace(std::string_view text);

template <typename... Args>
void infof(fmt::format_string<Args...> format, Args&&... args) {
  info(fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void errorf(fmt::format_string<Args...> format, Args&&... args) {
  error(fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void tracef(fmt::format_string<Args...> format, Args&&... args) {
  trace(fmt::format(format, std::forward<Args>(args)...));
}

// Where the lines go: standard error (the default), standard output, or a file (truncated).
void toStderr();
void toStdout();
void toFile(const std::filesystem::path& path);  // throws std::runtime_error naming the file
// Stops writing lines anywhere but to the captures (for tests that only read captures).
void quiet(bool on);

// Every line written since keepHistory(true) (or since clearHistory), in order.
// The headless runner's log conditions read it; off by default, so a long session does not
// hold its whole log in memory.
void keepHistory(bool on);
std::vector<LogLine> history();
void clearHistory();

}  // namespace log

// Records every line written while it lives, in order (tests read exact lines).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  std::vector<std::string> errors() const;
  std::vector<std::string> infos() const;
  // Lines containing the text.
  size_t count(std::string_view text) const;

 private:
  size_t id_;
};

}  // namespace stopline::engine
