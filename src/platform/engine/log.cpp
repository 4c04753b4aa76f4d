/*
 * Passes each log line to up to three readers: the history, the live captures and the current
 * spdlog sink. The public functions funnel into write(), which does all of this under the one lock
 * in the shared LogState. Choosing a sink replaces the logger and leaves history and captures
 * alone. A LogCapture holds only an id; its lines live in the shared state from its construction
 * to its destruction.
 */
#include "platform/engine/log.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace stopline::engine {
namespace {

// One lock guards the sink, the history and the captures, so that lines from several threads
// land whole and in the same order everywhere.
struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;
  bool quiet = false;
  bool keepHistory = false;
  std::vector<LogLine> history;
  size_t nextCaptureId = 1;
  std::map<size_t, std::vector<LogLine>> captures;
};

LogState& state() {
  static LogState* s = [] {
    auto* st = new LogState();  // never destroyed: threads may log during exit
    return st;
  }();
  return *s;
}

std::shared_ptr<spdlog::logger> makeLogger(spdlog::sink_ptr sink) {
  auto logger = std::make_shared<spdlog::logger>("stopline", std::move(sink));
  logger->set_pattern("%v");  // the tag ([info], [error], [trace]) is written with the text
  logger->set_level(spdlog::level::info);
  // Info is the lowest level written here, so every line is flushed at once and not left in a
  // buffer if the process dies.
  logger->flush_on(spdlog::level::info);
  return logger;
}

// Sinks used under our own lock, so the single-threaded variants suffice.
void write(LogLevel level, std::string_view text, bool trace = false) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // The default is made on the first write, so a sink chosen before that is not replaced by
  // standard error.
  if (!s.logger) s.logger = makeLogger(std::make_shared<spdlog::sinks::stderr_sink_st>());
  if (s.keepHistory) s.history.push_back({level, std::string(text), trace});
  for (auto& [id, lines] : s.captures) lines.push_back({level, std::string(text), trace});
  // This comes after the recording above, so quiet mode silences the sink while history and
  // captures still fill.
  if (s.quiet) return;
  // The text goes in as an argument and not as the format string, so braces inside it are printed
  // as they are.
  if (level == LogLevel::Info)
    s.logger->info("[info] {}", text);
  else
    s.logger->error("{} {}", trace ? "[trace]" : "[error]", text);
}

void setSink(spdlog::sink_ptr sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.logger = makeLogger(std::move(sink));
}

}  // namespace

namespace log {

void info(std::string_view text) { write(LogLevel::Info, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }
void trace(std::string_view text) { write(LogLevel::Error, text, true); }

void toStderr() { setSink(std::make_shared<spdlog::sinks::stderr_sink_st>()); }
void toStdout() { setSink(std::make_shared<spdlog::sinks::stdout_sink_st>()); }

void toFile(const std::filesystem::path& path) {
  try {
    // The sink is built, and the file opened, before setSink takes the lock; if that throws, the
    // earlier logger stays in use.
    setSink(std::make_shared<spdlog::sinks::basic_file_sink_st>(path.string(), true));
  } catch (const std::exception& e) {
    throw std::runtime_error(fmt::format("cannot open the log file {}: {}", path.string(), e.what()));
  }
}

void quiet(bool on) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.quiet = on;
}

void keepHistory(bool on) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Turning this off keeps the lines gathered so far; clearHistory drops them.
  s.keepHistory = on;
}

std::vector<LogLine> history() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.history;
}

void clearHistory() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.history.clear();
}

}  // namespace log

LogCapture::LogCapture() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  id_ = s.nextCaptureId++;
  // Indexing creates the empty list, so lines() finds the id even when nothing has been logged
  // yet.
  s.captures[id_];
}

LogCapture::~LogCapture() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.captures.erase(id_);
}

std::vector<LogLine> LogCapture::lines() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.captures.at(id_);
}

std::vector<std::string> LogCapture::errors() const {
  std::vector<std::string> out;
  // lines() returns a copy, so the filtering runs without the lock. Trace lines carry the Error
  // level and are included.
  for (auto& l : lines())
    if (l.level == LogLevel::Error) out.push_back(l.text);
  return out;
}

std::vector<std::string> LogCapture::infos() const {
  std::vector<std::string> out;
  for (auto& l : lines())
    if (l.level == LogLevel::Info) out.push_back(l.text);
  return out;
}

size_t LogCapture::count(std::string_view text) const {
  size_t n = 0;
  for (auto& l : lines())
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace stopline::engine
