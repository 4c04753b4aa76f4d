// The type registry: fields of every kind read and written through Value (what the scene
// loader and the scenario runner do), enumerations by name, button operations with their
// argument, and the names handle fields carry into error lines.
#include <memory>
#include <sstream>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Colour;
using engine::EnumValue;
using engine::FieldKind;
using engine::Object;
using engine::ObjectRef;
using engine::TypeRegistry;
using engine::Value;
using engine::ValueList;
using engine::Vec3;
using ::testing::ElementsAre;

// A script with one member for each field kind the tests write, plus operations that only log
// their calls. A member or operation must also be added in describe() before the type table can
// find it.
class FieldProbe : public engine::Script {
 public:
  // The order matters: STOPLINE_ENUM lists the names in this same order, and the tests rely on
  // Driving being 0, Parking 1 and Racing 2.
  enum class Mode { Driving, Parking, Racing };

  int count = 0;
  float speed = 0;
  bool on = false;
  std::string title;
  Mode mode = Mode::Driving;
  Colour tint;
  Vec3 offset;
  ObjectRef target;
  engine::Ref<engine::Text> label;
  engine::ResRef<engine::Material> paint;
  engine::Array<ObjectRef> levels;
  engine::Array<int> prices;
  engine::Array<engine::Ref<engine::Text>> captions;

  // Each operation appends one line here, so a test can tell which operation ran, with what
  // argument and how often. It is not described as a field, so it is reached only directly.
  std::vector<std::string> calls;
  void Reset() { calls.push_back("Reset"); }
  void AddCoins(int coins) { calls.push_back("AddCoins " + std::to_string(coins)); }
  // A stream is used because std::to_string would pad the number: 0.25 would become "0.250000"
  // instead of "0.25".
  void SetVolume(float volume) {
    std::ostringstream s;
    s << "SetVolume " << volume;
    calls.push_back(s.str());
  }
  void Open(std::string url) { calls.push_back("Open " + url); }

  // Binds each name to a member. The strings are what lookups use and what error lines repeat, so
  // renaming one here changes both.
  static void describe(engine::TypeBuilder<FieldProbe>& t) {
    t.field("count", &FieldProbe::count)
        .field("speed", &FieldProbe::speed)
        .field("on", &FieldProbe::on)
        .field("title", &FieldProbe::title)
        .field("mode", &FieldProbe::mode)
        .field("tint", &FieldProbe::tint)
        .field("offset", &FieldProbe::offset)
        .field("target", &FieldProbe::target)
        .field("label", &FieldProbe::label)
        .field("paint", &FieldProbe::paint)
        .field("levels", &FieldProbe::levels)
        .field("prices", &FieldProbe::prices)
        .field("captions", &FieldProbe::captions)
        .op("Reset", &FieldProbe::Reset)
        .op("AddCoins", &FieldProbe::AddCoins)
        .op("SetVolume", &FieldProbe::SetVolume)
        .op("Open", &FieldProbe::Open);
  }
};
STOPLINE_REGISTER_SCRIPT(FieldProbe)

}  // namespace
}  // namespace stopline::test

// Stands at global scope, which is why the namespaces above are closed first and the type is
// written with its full name. The type description expected below has the same spelling, followed
// by the names in this order.
STOPLINE_ENUM(stopline::test::FieldProbe::Mode, "Driving", "Parking", "Racing")

namespace stopline::test {
namespace {

// A Value as readable text, so that tests compare what a reader of the table sees.
std::string show(const Value& value) {
  // std::visit needs a callable for every alternative of the variant. The overloads for int, float
  // and bool are kept separate because a missing one could be filled by an implicit conversion,
  // and a bool would then print as an int.
  struct Visitor {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(int i) const { return "int " + std::to_string(i); }
    // Default stream formatting drops trailing zeros, so 2.5f gives "float 2.5".
    std::string operator()(float f) const {
      std::ostringstream s;
      s << "float " << f;
      return s.str();
    }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::string& s) const { return "'" + s + "'"; }
    std::string operator()(const EnumValue& e) const { return e.info->nameOf(e.value); }
    std::string operator()(const Colour& c) const {
      std::ostringstream s;
      s << "colour " << c.r << " " << c.g << " " << c.b << " " << c.a;
      return s.str();
    }
    std::string operator()(const Vec3& v) const {
      std::ostringstream s;
      s << "vector " << v.x << " " << v.y << " " << v.z;
      return s.str();
    }
    // A handle that no longer resolves is printed as gone rather than dereferenced for its path.
    std::string operator()(const ObjectRef& o) const { return o ? "object " + o->path() : "object (gone)"; }
    // The handle is resolved once and the pointer tested, so one that no longer resolves also
    // prints as text.
    std::string operator()(const engine::ComponentHandle& h) const {
      engine::Component* c = h.get();
      return c ? c->typeName() + " on " + c->object().path() : "component (gone)";
    }
    std::string operator()(const std::shared_ptr<engine::Resource>& r) const { return "resource " + r->name; }
    // Elements go back through show(), so each carries its own kind: a list of 100 and 250 becomes
    // "[int 100, int 250]", and an empty list becomes "[]".
    std::string operator()(const ValueList& list) const {
      std::string out = "[";
      for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + show(list[i]);
      return out + "]";
    }
  };
  return std::visit(Visitor{}, value.v);
}

// Builds a small tree, Menu with the children Caption, Probe and Level2, and keeps raw pointers
// into it. The only thing the fixture shares ownership of is the material.
class RegistryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    type = TypeRegistry::instance().find("FieldProbe");
    // Every test dereferences type, so a failed lookup has to stop here; a fatal failure in SetUp
    // keeps the test body from running.
    ASSERT_NE(type, nullptr);
    Object& menu = make("Menu");
    Object& caption = make("Caption", menu);
    // Text and Button sit on the same object, so a test that offers the button to a Text field
    // differs from a good one only in the component's type.
    text = &caption.addComponent<engine::Text>();
    button = &caption.addComponent<engine::Button>();
    probe = &make("Probe", menu).addComponent<FieldProbe>();
    level = &make("Level2", menu);
    red = std::make_shared<engine::Material>();
    red->name = "Red";
    enter(menu);
  }

  // Both helpers dereference the looked-up field at once, so the name must be one that describe()
  // registered.
  Value get(const char* field) const { return type->field(field)->get(*probe); }
  void set(const char* field, const Value& v) { type->field(field)->set(*probe, v); }

  const engine::TypeInfo* type = nullptr;
  FieldProbe* probe = nullptr;
  engine::Text* text = nullptr;
  engine::Button* button = nullptr;
  Object* level = nullptr;
  std::shared_ptr<engine::Material> red;
};

TEST_F(RegistryTest, EveryKindOfFieldIsWrittenAndReadThroughValues) {
  struct Case {
    const char* field;
    FieldKind kind;
    std::string expects;  // the type a scene file must give
    Value value;
    std::string readBack;
  };
  // An EnumValue carries its EnumInfo along with the number, so the table below needs the field's
  // own info to build one.
  const engine::EnumInfo* modes = type->field("mode")->enumInfo;
  ASSERT_NE(modes, nullptr);
  // Each row writes a different field, so the rows do not depend on each other. An empty pair of
  // braces inside a ValueList is an empty Value, which for a handle element means no target and
  // reads back as "none".
  const Case cases[] = {
      {"count", FieldKind::Int, "int", {7}, "int 7"},
      {"speed", FieldKind::Float, "float", {2.5f}, "float 2.5"},
      {"on", FieldKind::Bool, "bool", {true}, "true"},
      {"title", FieldKind::String, "string", {std::string("Bus Parking")}, "'Bus Parking'"},
      {"mode", FieldKind::Enum, "stopline::test::FieldProbe::Mode (Driving, Parking, Racing)",
       {EnumValue{*modes->valueOf("Parking"), modes}}, "Parking"},
      {"tint", FieldKind::Colour, "colour", {Colour{1, 0.5f, 0, 1}}, "colour 1 0.5 0 1"},
      {"offset", FieldKind::Vec3, "vector", {Vec3{0, 2, -3}}, "vector 0 2 -3"},
      {"target", FieldKind::ObjectRef, "object", {level->ref()}, "object Menu/Level2"},
      {"label", FieldKind::ComponentRef, "Text", {engine::ComponentHandle{text->slotIndex(), text->slotGeneration()}},
       "Text on Menu/Caption"},
      {"paint", FieldKind::Resource, "Material", {std::static_pointer_cast<engine::Resource>(red)}, "resource Red"},
      {"levels", FieldKind::Array, "list of object", {ValueList{{level->ref()}, {}}}, "[object Menu/Level2, none]"},
      {"prices", FieldKind::Array, "list of int", {ValueList{{100}, {250}}}, "[int 100, int 250]"},
      {"captions", FieldKind::Array, "list of Text", {ValueList{{}}}, "[none]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const engine::FieldInfo* f = type->field(c.field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, c.kind);
    EXPECT_EQ(f->typeDescription(), c.expects);
    // Writing and reading through the same FieldInfo could agree even if both used the wrong
    // storage, which is why some members are also checked directly after the loop.
    f->set(*probe, c.value);
    EXPECT_EQ(show(f->get(*probe)), c.readBack);
  }
  // And the members themselves hold what was written.
  EXPECT_EQ(probe->count, 7);
  EXPECT_EQ(probe->mode, FieldProbe::Mode::Parking);
  EXPECT_EQ(probe->target.get(), level);
  EXPECT_EQ(probe->label.get(), text);
  EXPECT_EQ(probe->paint.get(), red.get());
  // The empty second element still counts: the list keeps its length and positions.
  EXPECT_EQ(probe->levels.size(), 2u);
  EXPECT_EQ(probe->prices[1], 250);
}

TEST_F(RegistryTest, AValueOfTheWrongKindIsRefusedNamingWhatTheFieldExpects) {
  struct Case {
    const char* field;
    Value value;
    const char* error;
  };
  // Conversions that C++ would make silently are refused here: 2.5 is not cut down to an int, and
  // 1 is not taken as true. In the last row the list itself is acceptable but its second element
  // is not, so the message names the element type, "int", and not "list of int".
  const Case cases[] = {
      {"count", {2.5f}, "count expects int"},
      {"on", {1}, "on expects bool"},
      {"title", {3}, "title expects string"},
      {"mode", {std::string("Parking")}, "mode expects stopline::test::FieldProbe::Mode (Driving, Parking, Racing)"},
      {"target", {7}, "target expects object"},
      // a component of the wrong type
      {"label", {engine::ComponentHandle{button->slotIndex(), button->slotGeneration()}}, "label expects Text"},
      {"prices", {5}, "prices expects list of int"},
      {"prices", {ValueList{{1}, {std::string("x")}}}, "prices expects int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    try {
      set(c.field, c.value);
      // Reached only if set() did not throw. The failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << "accepted " << show(c.value);
    } catch (const std::invalid_argument& e) {
      // Compares the whole message, so any change to the wording or to a type description shows up
      // here.
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // An int is a fine float; an empty value clears a handle.
  set("speed", {3});
  // The conversion goes one way only: int 3 becomes 3.0f, while the float offered to count above
  // was refused.
  EXPECT_EQ(probe->speed, 3.0f);
  // The handle is filled first, since clearing one that was already empty would prove nothing.
  probe->target = level->ref();
  set("target", {});
  EXPECT_FALSE(probe->target);
}

TEST_F(RegistryTest, EnumerationsAreKnownByName) {
  const engine::EnumInfo& modes = engine::EnumTraits<FieldProbe::Mode>::info();
  // Compares addresses: the field and the trait must share one EnumInfo, not hold equal copies.
  EXPECT_EQ(type->field("mode")->enumInfo, &modes);
  EXPECT_EQ(modes.valueOf("Driving"), 0);
  EXPECT_EQ(modes.valueOf("Racing"), 2);
  EXPECT_EQ(modes.valueOf("racing"), std::nullopt);  // names are exact
  EXPECT_EQ(modes.nameOf(1), "Parking");
  EXPECT_EQ(modes.nameOf(9), "9");  // a value that names nothing shows as its number

  probe->mode = FieldProbe::Mode::Racing;
  // Written through the member and read through the table; the lines after it go the other way.
  EXPECT_EQ(show(get("mode")), "Racing");
  set("mode", {1});  // a number is taken as the enumerator's value
  EXPECT_EQ(probe->mode, FieldProbe::Mode::Parking);
}

TEST_F(RegistryTest, HandleFieldsCarryTheirFieldNameIntoErrors) {
  // Bound when the script is added; kept across assignments and list writes.
  EXPECT_STREQ(probe->target.label(), "target");
  EXPECT_STREQ(probe->label.label(), "label");
  EXPECT_STREQ(probe->paint.label(), "paint");
  EXPECT_STREQ(probe->levels.label(), "levels");
  // The assigned handle comes from no field, so this checks that assignment takes over the target
  // but leaves the label of the left-hand side alone.
  probe->target = ObjectRef();
  EXPECT_STREQ(probe->target.label(), "target");

  set("captions", {ValueList{{}, {}}});
  try {
    // The list has two empty elements, so index 1 is in range and it is the arrow that throws. The
    // label joins the field name and the position.
    probe->captions[1]->text = "x";
    FAIL();
  } catch (const engine::MissingReference& e) {
    EXPECT_STREQ(e.what(), "captions[1] is not set (or its object was destroyed)");
  }
  try {
    // With two elements the valid indexes are 0 and 1, so the subscript itself throws, before any
    // handle is followed.
    probe->captions[2]->text = "x";
    FAIL();
  } catch (const engine::IndexOutOfRange& e) {
    EXPECT_STREQ(e.what(), "index 2 is outside captions (2 elements)");
  }

  // An unregistered script's handles have no field name to give.
  ObjectRef loose;
  EXPECT_STREQ(loose.label(), "reference");
}

TEST_F(RegistryTest, OperationsTakeNoArgumentOrOneIntFloatOrString) {
  struct Case {
    const char* op;
    engine::ArgKind arg;
    Value value;
    const char* call;
  };
  // SetVolume appears twice to show that its float argument also accepts an int, which is logged
  // as "1".
  const Case cases[] = {
      {"Reset", engine::ArgKind::None, {}, "Reset"},
      {"AddCoins", engine::ArgKind::Int, {100}, "AddCoins 100"},
      {"SetVolume", engine::ArgKind::Float, {0.25f}, "SetVolume 0.25"},
      {"SetVolume", engine::ArgKind::Float, {1}, "SetVolume 1"},
      {"Open", engine::ArgKind::String, {std::string("https://example.org")}, "Open https://example.org"},
      {"AddCoins", engine::ArgKind::Int, {}, "AddCoins 0"},  // no argument given: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    const engine::OpInfo* op = type->op(c.op);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->arg, c.arg);
    // The log grows across rows. Clearing it lets ElementsAre prove that this row made exactly one
    // call.
    probe->calls.clear();
    op->call(*probe, c.value);
    EXPECT_THAT(probe->calls, ElementsAre(c.call));
  }
  // An unknown name gives null rather than an exception, so callers have to test the result.
  EXPECT_EQ(type->op("Missing"), nullptr);
  EXPECT_EQ(engine::argKindName(engine::ArgKind::String), "string");
}

TEST_F(RegistryTest, TheTableKnowsScriptsComponentsAndResourceTypes) {
  EXPECT_TRUE(type->isScript);
  // The same entry is reachable by name, by C++ type and from an instance, and all three give the
  // same pointer.
  EXPECT_EQ(TypeRegistry::instance().find(typeid(FieldProbe)), type);
  EXPECT_EQ(probe->type(), type);
  EXPECT_EQ(probe->typeName(), "FieldProbe");
  // The new instance is never attached to an object here; it only has to be recognised as this
  // type, while the Text component is not.
  auto fresh = type->create();
  EXPECT_TRUE(type->isInstance(*fresh));
  EXPECT_FALSE(type->isInstance(*text));

  for (const char* name : {"UIRect", "Image", "RawImage", "Text", "Button", "Slider", "MeshRenderer", "Camera",
                           "AnimationController", "TriggerVolume", "RigidBody"}) {
    SCOPED_TRACE(name);
    const engine::TypeInfo* t = TypeRegistry::instance().find(name);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isScript);
    EXPECT_TRUE(t->create);
  }
  // Resource types are looked up with findResource, not with the find used for components.
  for (const char* name : {"Material", "Texture", "Template"}) EXPECT_NE(TypeRegistry::instance().findResource(name), nullptr) << name;
  EXPECT_EQ(TypeRegistry::instance().find("Nothing"), nullptr);

  // A component matches its own type and its base, but not another component type such as Text.
  EXPECT_TRUE(engine::isOfType(*button, typeid(engine::Button)));
  EXPECT_TRUE(engine::isOfType(*button, typeid(engine::Component)));
  EXPECT_FALSE(engine::isOfType(*button, typeid(engine::Text)));

  // An unregistered script still has a readable name for error lines.
  Object& o = make("Loose");
  EXPECT_EQ(o.addComponent<Recorder>(journal).typeName(), "Recorder");
}

TEST_F(RegistryTest, ASliderValueIsWrittenSilently) {
  auto& slider = make("Volume").addComponent<engine::Slider>();
  // Binds the slider's event to an operation that logs. If the write below fired the event,
  // probe->calls would not stay empty.
  slider.onValueChanged.bindings.push_back({engine::Ref<engine::Component>(probe), "SetVolume", {}});
  const engine::TypeInfo* sliderType = TypeRegistry::instance().find("Slider");
  // Goes through the table, as a loader would. 0.75 is exact in binary, so the comparisons that
  // follow need no tolerance.
  sliderType->field("value")->set(slider, {0.75f});
  EXPECT_EQ(slider.value(), 0.75f);
  EXPECT_EQ(show(sliderType->field("value")->get(slider)), "float 0.75");
  EXPECT_TRUE(probe->calls.empty());
  EXPECT_EQ(sliderType->field("onValueChanged")->kind, FieldKind::Event);
  // An event field is reached through event(), which returns the address of the slider's own
  // member and not a copy, so bindings added through it land on the slider.
  EXPECT_EQ(sliderType->field("onValueChanged")->event(slider), &slider.onValueChanged);
}

}  // namespace
}  // namespace stopline::test
