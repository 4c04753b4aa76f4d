/*
 * Orders and formats the mistakes that loading finds: Diagnostics gathers them, throwIfAny sorts
 * them and drops repeats, and SceneError carries them both as text and as a list.
 */
#include "platform/scene/scene_error.h"

#include <algorithm>
#include <map>

namespace stopline::scene {
namespace {
std::string joined(const std::vector<Diagnostic>& list) {
  std::string out;
  for (const auto& d : list) {
    if (!out.empty()) out += '\n';
    out += d.text();
  }
  return out;
}
}  // namespace

std::string Diagnostic::text() const { return file + ":" + std::to_string(line) + ": " + message; }

// The base class is set up first, so joined reads the list before it is moved away. An empty list
// is given one entry because first() needs something to return.
SceneError::SceneError(std::vector<Diagnostic> diagnostics)
    : std::runtime_error(joined(diagnostics)), diagnostics_(std::move(diagnostics)) {
  if (diagnostics_.empty()) diagnostics_.push_back({"", 0, "unknown scene error"});
}

SceneError::SceneError(std::string file, int line, std::string message)
    : SceneError(std::vector<Diagnostic>{{std::move(file), line, std::move(message)}}) {}

void Diagnostics::error(const std::string& file, int line, std::string message) {
  list_.push_back({file, line, std::move(message)});
}

void Diagnostics::throwIfAny() const {
  if (list_.empty()) return;
  std::map<std::string, std::size_t> fileOrder;
  // Files rank by first report, not by name: emplace ignores a file already there, so mistakes in
  // b, a, b give b 0 and a 1.
  for (const auto& d : list_) fileOrder.emplace(d.file, fileOrder.size());
  auto sorted = list_;
  // Stable, so different mistakes on one line stay in the order found.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Diagnostic& a, const Diagnostic& b) {
    auto fa = fileOrder[a.file], fb = fileOrder[b.file];
    return fa != fb ? fa < fb : a.line < b.line;
  });
  // The same mistake found twice (a path used by two fields on one line) is told once.
  sorted.erase(std::unique(sorted.begin(), sorted.end(),
                           [](const Diagnostic& a, const Diagnostic& b) {
                             return a.file == b.file && a.line == b.line && a.message == b.message;
                           }),
               sorted.end());
  throw SceneError(std::move(sorted));
}

}  // namespace stopline::scene
