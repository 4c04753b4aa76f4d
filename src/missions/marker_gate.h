#pragma once
// A marker that counts only once the step before it is done: it carries no tag (the scripts
// that read tags pass it by) until `after` has been active in the hierarchy, then it carries
// `tag` for good. A route's "Task2" marker waits for the drop-off's passengers, so driving
// past the stops to it does nothing.
#include <string>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class MarkerGate : public engine::Script {
 public:
  std::string tag;
  engine::ObjectRef after;

  void onCreate() override;
  void onActivate() override { check(); }
  void onFrame() override { check(); }
  bool opened() const { return opened_; }

  static void describe(engine::TypeBuilder<MarkerGate>& t);
  static std::vector<std::string> checkWritten(const engine::WrittenComponent& c);

 private:
  void check();
  bool opened_ = false;
};

}  // namespace stopline
