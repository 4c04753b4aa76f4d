/*
 * Passes a script's requests to the engine of its object and collects GUI labels in call order.
 * Sequences are handed over by move, along with the script that starts them and the object that
 * owns them.
 */
#include "platform/engine/script.h"

#include "platform/engine/engine.h"

namespace stopline::engine {

void Gui::label(const GuiRect& rect, std::string text, const GuiStyle& style) {
  labels_.push_back({rect, std::move(text), style});
}

Engine& Script::engine() const { return object().engine(); }

void Script::startSequence(std::string_view name, Sequence sequence) {
  engine().startSequence(*this, object(), name, std::move(sequence));
}

void Script::startSequenceOn(Object& owner, std::string_view name, Sequence sequence) {
  engine().startSequence(*this, owner, name, std::move(sequence));
}

void Script::stopSequences() { engine().stopSequences(*this); }

void Script::invoke(std::string_view name, double seconds, std::function<void()> call) {
  engine().invoke(*this, name, seconds, std::move(call));
}

void Script::enabledChanged() {
  Object& o = object();
  if (!o.live()) return;
  if (enabled()) {
    if (!o.activeInHierarchy()) return;
    // Creation must precede activation: a script first enabled on an already active object still
    // gets onCreate before onActivate.
    engine().ensureCreated(*this);
    engine().activateScript(*this);
  } else {
    engine().deactivateScript(*this);
  }
}

}  // namespace stopline::engine
