/*
 * Prints what scenes and scenarios can name, taken from the type registry and the stored-key table
 * at the moment of the call, so the text follows the code. One function builds the text of each
 * list, and the full Markdown page is put together from those same functions, so the page and the
 * single lists cannot differ. The command line checks a name with isListName before listText turns
 * it into text.
 */
#include "app/headless/reference.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "core/stored_keys.h"
#include "platform/engine/registry.h"

namespace stopline::app {

namespace {

// A name added here also needs a branch in listText, or it will print the whole page. The order is
// the one listNames shows in error messages.
constexpr std::string_view kNames[] = {"types", "tags", "prefs", "reference"};

// Sorts a copy by name, leaving the registry's own order alone. The output then does not depend on
// the order of registration, which a page compared word for word relies on.
std::vector<const engine::TypeInfo*> types() {
  auto all = engine::TypeRegistry::instance().all();
  std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return all;
}

std::string opSignature(const engine::OpInfo& op) {
  return op.arg == engine::ArgKind::None ? op.name + "()" : fmt::format("{}({})", op.name, engine::argKindName(op.arg));
}

std::string typesText() {
  std::string out =
      "Script and component types, as scene files and scenario addresses name them. A field is set\n"
      "in a scene file and read in a scenario (value: Type.field); an operation is what a button\n"
      "calls and a press step presses (press: Type.Operation, or {call: Type.Operation, arg: A});\n"
      "tags are the marker tags a script reacts to when something enters a trigger volume.\n";
  for (const engine::TypeInfo* t : types()) {
    out += fmt::format("\n{} ({})\n", t->name, t->isScript ? "script" : "component");
    for (const auto& f : t->fields) out += fmt::format("  field {}: {}\n", f.name, f.typeDescription());
    for (const auto& op : t->ops) out += fmt::format("  op    {}\n", opSignature(op));
    // Left out for a type without tags, so a type with no fields or operations either is just its
    // heading.
    if (!t->tags.empty()) out += fmt::format("  tags  {}\n", fmt::join(t->tags, ", "));
  }
  return out;
}

std::string tagsText() {
  // Turns the relation round, from type-to-tags into tag-to-types. The map and the set keep both
  // sides sorted and drop duplicates.
  std::map<std::string, std::set<std::string>> byTag;
  for (const engine::TypeInfo* t : types())
    for (const auto& tag : t->tags) byTag[tag].insert(t->name);
  std::size_t width = 0;
  for (const auto& [tag, scripts] : byTag) width = std::max(width, tag.size());
  std::string out =
      "Marker tags the game's scripts react to (a touch or drive_to step names one with tag: T),\n"
      "with the scripts that react. A step that runs once retags its marker \"Untagged\".\n\n";
  // The inner braces take the column width from the next argument: with a longest tag of 8
  // characters, a tag of 4 gets 4 spaces of padding and then the 2 fixed ones.
  for (const auto& [tag, scripts] : byTag) out += fmt::format("{:<{}}  {}\n", tag, width, fmt::join(scripts, ", "));
  return out;
}

std::string prefsText() {
  std::size_t width = 0;
  // The width is measured on this displayed form, so that the "<N>" of an indexed key, 3
  // characters, does not push its row out of line.
  auto name = [](const StoredKey& k) { return std::string(k.key) + (k.indexed ? "<N>" : ""); };
  for (const auto& k : storedKeys()) width = std::max(width, name(k).size());
  std::string out =
      "Keys the game keeps in the preference store (a scenario's prefs:, set_pref: and pref:\n"
      "conditions; a key never written reads 0). Each must be written as the type the game\n"
      "reads it as.\n\n";
  // Rows keep the table's own order and are not sorted. The type column is 5 wide, the length of
  // "float".
  for (const auto& k : storedKeys())
    out += fmt::format("{:<{}}  {:<5}  {}\n", name(k), width, k.kind == StoredKind::Int ? "int" : "float", k.meaning);
  return out;
}

std::string page() {
  // The closing fence must start a line of its own, so the text passed in has to end with a
  // newline, as all three lists do.
  auto block = [](const std::string& text) { return "```text\n" + text + "```\n"; };
  return "# Reference\n\n"
         "What scene files and scenarios can name, printed by the game itself: `stopline --list types`,\n"
         "`--list tags`, `--list prefs` (`./play --list ...` from the source tree). This page is\n"
         "`stopline --list reference`; a test keeps it equal to that, so after a change to the game's\n"
         "types, tags or keys write it anew with `build/stopline --list reference > docs/reference.md`.\n"
         "How scenarios use these names: [scenarios.md](scenarios.md); scene files:\n"
         "[scene-format.md](scene-format.md).\n\n"
         "## Types\n\n" +
         block(typesText()) + "\n## Tags\n\n" + block(tagsText()) + "\n## Stored keys\n\n" + block(prefsText());
}

}  // namespace

bool isListName(std::string_view what) { return std::find(std::begin(kNames), std::end(kNames), what) != std::end(kNames); }

std::string listNames() { return fmt::format("{}", fmt::join(kNames, ", ")); }

// Expects a name that isListName accepts; "reference" has no branch of its own and falls through
// to the page.
std::string listText(std::string_view what) {
  if (what == "types") return typesText();
  if (what == "tags") return tagsText();
  if (what == "prefs") return prefsText();
  return page();
}

// Starts with a space so that it can be added straight to the end of a message, as in " (types: A,
// B)". With operations asked for, types that have none are left out.
std::string knownTypesHint(bool withOperations) {
  std::vector<std::string> names;
  for (const engine::TypeInfo* t : types())
    if (!withOperations || !t->ops.empty()) names.push_back(t->name);
  return fmt::format(" ({}: {})", withOperations ? "types with operations" : "types", fmt::join(names, ", "));
}

}  // namespace stopline::app
