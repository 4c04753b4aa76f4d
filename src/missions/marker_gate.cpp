/*
 * Holds a marker's tag back until another object has been seen active, then writes it once and
 * latches, so a later deactivation of `after` changes nothing.
 */
#include "missions/marker_gate.h"

namespace stopline {

void MarkerGate::onCreate() {
  // A gate that has already opened keeps its tag when creation runs after that.
  if (!opened_) object().setTag("Untagged");
}

void MarkerGate::check() {
  if (opened_ || !after->activeInHierarchy()) return;
  opened_ = true;
  object().setTag(tag);
}

std::vector<std::string> MarkerGate::checkWritten(const engine::WrittenComponent& c) {
  std::vector<std::string> mistakes;
  if (!c.wrote("tag")) mistakes.push_back("a MarkerGate needs the tag it opens with: tag: Task2");
  if (!c.wrote("after")) mistakes.push_back("a MarkerGate needs the object it waits for: after: PATH");
  return mistakes;
}

void MarkerGate::describe(engine::TypeBuilder<MarkerGate>& t) {
  t.field("tag", &MarkerGate::tag).field("after", &MarkerGate::after).check(checkWritten);
}

STOPLINE_REGISTER_SCRIPT(MarkerGate)

}  // namespace stopline
