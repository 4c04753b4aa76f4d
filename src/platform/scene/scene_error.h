#pragma once
// Mistakes in scene, template and resource files: each one names its file and line.
#include <stdexcept>
#include <string>
#include <vector>

namespace stopline::scene {

struct Diagnostic {
  std::string file;
  int line = 0;  // 1-based
  std::string message;
  // "FILE:LINE: message"
  std::string text() const;
};

// A file (or a batch of asset files) that cannot be loaded. what() holds one line per
// mistake, in file order; the first line is the first mistake.
class SceneError : public std::runtime_error {
 public:
  explicit SceneError(std::vector<Diagnostic> diagnostics);
  SceneError(std::string file, int line, std::string message);
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  const Diagnostic& first() const { return diagnostics_.front(); }

 private:
  std::vector<Diagnostic> diagnostics_;
};

// Collects the mistakes found while reading files, so that an author sees them all at once.
class Diagnostics {
 public:
  void error(const std::string& file, int line, std::string message);
  bool empty() const { return list_.empty(); }
  std::size_t size() const { return list_.size(); }
  // Throws SceneError with every mistake collected, grouped by file, by line within a file.
  void throwIfAny() const;

 private:
  std::vector<Diagnostic> list_;
};

}  // namespace stopline::scene
