// Loader objects and the repository update: relation rules, action texts,
// parameter lists, and the exact requests of udl_load against a recording
// repository.
#include <gtest/gtest.h>

#include "udl_recorder.h"
#include "veq/udl.h"

using namespace veq::udl;
using utest::Recorder;
using utest::Scripted;

namespace {

std::vector<std::pair<int, std::string>> rels(const UdlObject *o) { return o->rels; }

// The reply of "obje_get" for a stored object with these attributes.
UdlReply stored(std::vector<std::pair<std::string, std::string>> attrs) {
  UdlReply r;
  r.retd.emplace_back("attr_cnt", std::to_string(attrs.size()));
  int i = 0;
  for (const auto &a : attrs) {
    r.retd.emplace_back("attr_name[" + std::to_string(++i) + "]", a.first);
    r.retd.push_back(a);
  }
  return r;
}

UdlReply listing(const std::vector<std::pair<std::string, std::string>> &entries, int total = -1) {
  UdlReply r;
  std::string text;
  for (const auto &e : entries) text += "<li>" + e.first + "  " + e.second;
  r.retd = {{"obj_max", std::to_string(total < 0 ? int(entries.size()) : total)},
            {"obj_cnt", std::to_string(entries.size())},
            {"obj_list", text}};
  return r;
}

TEST(UdlObjects, RelationRules) {
  Recorder r;
  UdlObject *o = udl_new(UDL_SUBROUTINE_SET, "app::lib.x");
  EXPECT_EQ(udl_new(UDL_SUBROUTINE_SET, "app::lib.x"), o);
  udl_add_relation(o, UDL_SUBROUTINE, "");
  udl_add_relation(o, UDL_SUBROUTINE, "%sub");
  udl_add_relation(o, UDL_VARIABLE, "%v");
  udl_add_relation(o, UDL_VARIABLE, "w");
  udl_add_relation(o, UDL_BUFFER, "a&b");
  udl_add_relation(o, UDL_BUFFER, "\"quoted");
  udl_add_relation(o, UDL_SUBROUTINE, "lib.x.calc  ");
  udl_add_relation(o, UDL_SUBROUTINE, "lib.x.calc");
  EXPECT_EQ(rels(o), (std::vector<std::pair<int, std::string>>{{UDL_SUBROUTINE, "!indirect.sub"},
                                                                {UDL_VARIABLE, "sub"},
                                                                {UDL_VARIABLE, "v"},
                                                                {UDL_VARIABLE, "w"},
                                                                {UDL_BUFFER, "!unresolved"},
                                                                {UDL_SUBROUTINE, "lib.x.calc"}}));
  udl_add_attribute(o, UDL_A_NAME, "a");
  udl_add_attribute(o, UDL_A_COMPONENT, "c");
  udl_add_attribute(o, UDL_A_NAME, "b");
  EXPECT_EQ(*udl_read_attribute(o, UDL_A_NAME), "b");
  EXPECT_EQ(o->attrs.size(), 2u);
  EXPECT_EQ(udl_read_attribute(o, UDL_A_TYPE), nullptr);
}

TEST(UdlObjects, ActionTexts) {
  Recorder r;
  udl_state().currentObject = "main";
  struct Case {
    const char *action;
    int type;
    const char *target;
  } cases[] = {
      {"mmodel,x", UDL_DIALOG_MODEL, "LIB.model"},  {"Pother.model", UDL_DIALOG_MODEL, "other.model"},
      {"g%v", UDL_SUBROUTINE, "!indirect.v"},       {"ga.b.c", UDL_SUBROUTINE, "a.b.c"},
      {"gutil.calc", UDL_SUBROUTINE, "LIB.util.calc"}, {"gcalc", UDL_SUBROUTINE, "LIB.main.calc"},
      {"umenu", UDL_MENU_LINE, "LIB.menu.1"},       {"Umenu.3", UDL_MENU_LINE, "LIB.menu.3"},
      {"umenu.x", UDL_MENU_LINE, "menu.x.1"},       {"ua.b.c", UDL_MENU_LINE, "a.b.c"},
      {"t%var", UDL_VARIABLE, "var"},
  };
  for (const Case &c : cases) {
    udl_delete();
    UdlObject *o = udl_new(UDL_CONTROL, "c");
    udl_add_action(o, c.action, "LIB");
    ASSERT_FALSE(o->rels.empty()) << c.action;
    EXPECT_EQ(o->rels[0], std::make_pair(c.type, std::string(c.target))) << c.action;
  }
  udl_delete();
  UdlObject *o = udl_new(UDL_CONTROL, "c");
  udl_add_action(o, "tplain", "LIB");
  udl_add_action(o, "x", "LIB");
  udl_add_action(o, "", "LIB");
  EXPECT_TRUE(o->rels.empty());
}

TEST(UdlObjects, ParameterLists) {
  Recorder r;
  udl_state().currentObject = "main";
  struct Case {
    int type;
    const char *list;
    std::vector<std::pair<int, std::string>> want;
  } cases[] = {
      {UDL_DIALOG_MODEL, "Model,buf1,buf2>x",
       {{UDL_DIALOG_MODEL, "lib.model"}, {UDL_BUFFER, "buf1"}, {UDL_BUFFER, "buf2"}}},
      {UDL_SUBROUTINE, "calc,util.calc,x.util.calc",
       {{UDL_SUBROUTINE, "lib.main.calc"}, {UDL_SUBROUTINE, "lib.util.calc"}, {UDL_SUBROUTINE, "x.util.calc"}}},
      {UDL_MENU_LINE, "menu,menu.3,7", {{UDL_MENU_LINE, "lib.menu.1"}, {UDL_MENU_LINE, "lib.menu.3"},
                                        {UDL_MENU_LINE, "lib.main.7"}}},
      {UDL_DATA_SECT, "sect,o.sect", {{UDL_DATA_SECT, "lib.sect"}, {UDL_DATA_SECT, "o.sect"}}},
      {UDL_VARIABLE, "A,B", {{UDL_VARIABLE, "A"}, {UDL_VARIABLE, "B"}}},
  };
  for (const Case &c : cases) {
    udl_delete();
    UdlObject *o = udl_new(UDL_CONTROL, "c");
    udl_par_list(o, c.type, c.list, "LIB");
    EXPECT_EQ(o->rels, c.want) << c.list;
  }
  EXPECT_EQ(udl_tolower("Base/Cab/Drawer/Name"), "base/cab/Drawer/Name");
  EXPECT_EQ(udl_isDigitStr(""), 1);
  EXPECT_EQ(udl_isDigitStr("12a"), 0);
}

TEST(UdlLoad, NewObjectIsOnePut) {
  Recorder r;
  udl_state().server = "sample";
  UdlObject *o = udl_new(UDL_SUBROUTINE_SET, "app::lib.x");
  udl_add_attribute(o, UDL_A_LOCATION, "lib\\x.bs");
  udl_add_attribute(o, UDL_A_NAME, "lib.x");
  udl_add_attribute(o, UDL_A_COMPONENT, "app");
  for (const char *t : {"a", "b", "c"}) udl_add_relation(o, UDL_SUBROUTINE, t);
  EXPECT_EQ(udl_load(), 0);
  ASSERT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "obje_put oaR"}));
  EXPECT_EQ(r.sent[0].plain, (std::vector<std::string>{"retd", "subroutine_set", "app::lib.x"}));
  const utest::Sent &put = r.sent[1];
  EXPECT_EQ(put.field("attr_cnt"), "4");
  EXPECT_EQ(put.field("rel_cnt"), "3");
  EXPECT_EQ(put.field("creation"), "loaded");
  EXPECT_EQ(put.field("rel_type[2]"), "subroutine");
  EXPECT_EQ(put.field("rel_obje[2]"), "b");
  EXPECT_EQ(put.field("rel_comm[2]"), "");
  EXPECT_EQ(put.field("type_name"), "subroutine_set");
  EXPECT_EQ(put.field("obje_name"), "app::lib.x");
}

TEST(UdlLoad, UnchangedObjectSendsNothing) {
  Recorder r;
  udl_state().server = "sample";
  UdlObject *o = udl_new(UDL_SUBROUTINE_SET, "app::lib.x");
  udl_add_attribute(o, UDL_A_NAME, "lib.x");
  udl_add_relation(o, UDL_SUBROUTINE, "a");
  udl_add_relation(o, UDL_VARIABLE, "v");
  r.script({"obje_get", "", "", 0, stored({{"name", "lib.x"}, {"creation", "loaded"}}), 1});
  r.script({"browse_begin", "", "", 0, listing({{"subroutine", "a"}, {"variable", "v"}}), 1});
  EXPECT_EQ(udl_load(), 0);
  EXPECT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "browse_begin"}));
  const utest::Sent &b = r.sent[1];
  EXPECT_EQ(b.plain, (std::vector<std::string>{"retd", "ref"}));
  EXPECT_EQ(b.field("listId"), "udlList");
  EXPECT_EQ(b.field("format"), "<li>%T %N");
  EXPECT_EQ(b.field("direction"), "lower");
  EXPECT_EQ(b.field("position"), "+1");
  EXPECT_EQ(b.field("portion"), "300");
}

TEST(UdlLoad, UnchangedSetWithManyRelationsIsListedInPortions) {
  Recorder r;
  udl_state().server = "sample";
  UdlObject *o = udl_new(UDL_SUBROUTINE_SET, "app::lib.x");
  std::vector<std::pair<std::string, std::string>> all;
  for (int i = 0; i < 650; ++i) {
    udl_add_relation(o, UDL_VARIABLE, "v" + std::to_string(i));
    all.emplace_back("variable", "v" + std::to_string(i));
  }
  auto part = [&](int from) {
    return std::vector<std::pair<std::string, std::string>>(all.begin() + from,
                                                            all.begin() + std::min<int>(from + 300, 650));
  };
  r.script({"obje_get", "", "", 0, stored({{"creation", "loaded"}}), 1});
  r.script({"browse_begin", "", "", 0, listing(part(0), 650), 1});
  // The release pass reads portions 2 and 3, the comparison all three.
  for (int from : {300, 600, 0, 300, 600}) r.script({"browse", "", "", 0, listing(part(from), 650), 1});
  EXPECT_EQ(udl_load(), 0);
  EXPECT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "browse_begin", "browse", "browse", "browse", "browse",
                                                     "browse"}));
  std::vector<std::string> positions;
  for (const auto &s : r.sent)
    if (s.function == "browse") positions.push_back(s.field("position"));
  EXPECT_EQ(positions, (std::vector<std::string>{"+301", "+601", "+1", "+301", "+601"}));
}

TEST(UdlLoad, ManyRelationsGoInPortions) {
  Recorder r;
  udl_state().server = "sample";
  UdlObject *o = udl_new(UDL_VARIABLE, "v");
  for (int i = 0; i < 650; ++i) udl_add_relation(o, UDL_VARIABLE, "r" + std::to_string(i));
  EXPECT_EQ(udl_load(), 0);
  ASSERT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "obje_put oaR", "obje_put oR", "obje_put oR"}));
  EXPECT_EQ(r.sent[1].field("rel_cnt"), "300");
  EXPECT_EQ(r.sent[2].field("rel_cnt"), "300");
  EXPECT_EQ(r.sent[2].field("rel_obje[1]"), "r300");
  EXPECT_EQ(r.sent[3].field("rel_cnt"), "50");
  EXPECT_EQ(r.sent[3].field("rel_obje[50]"), "r649");
  EXPECT_EQ(r.sent[3].field("type_name"), "variable");
  EXPECT_EQ(r.sent[3].field("attr_cnt"), "<none>");
}

TEST(UdlLoad, DroppedSubroutineIsRemovedWhenNothingElseRefersToIt) {
  Recorder r;
  udl_state().server = "sample";
  UdlObject *o = udl_new(UDL_SUBROUTINE_SET, "app::lib.x");
  udl_add_relation(o, UDL_SUBROUTINE, "app::lib.x.keep");
  r.script({"obje_get", "", "", 0, stored({{"creation", "loaded"}}), 1});
  r.script({"browse_begin", "", "", 0,
            listing({{"subroutine", "app::lib.x.keep"}, {"subroutine", "app::lib.x.gone"}}), 1});
  // What the dropped subroutine refers to: one variable, used by it alone.
  r.script({"browse_begin", "", "", 0, listing({{"variable", "v"}}), 1});
  UdlReply one;
  one.retd = {{"xref_cnt", "1"}};
  r.script({"obje_xref", "", "v", 0, one, 1});
  r.script({"obje_xref", "", "app::lib.x.gone", 0, one, 1});
  EXPECT_EQ(udl_load(), 0);
  EXPECT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "browse_begin", "browse_begin", "obje_xref",
                                                     "obje_remove", "obje_xref", "obje_remove", "obje_put or"}));
  EXPECT_EQ(r.sent[2].field("listId"), "udlDList");
  EXPECT_EQ(r.sent[3].plain, (std::vector<std::string>{"retd", "2", "variable", "v", "1", "0"}));
  EXPECT_EQ(r.sent[6].plain, (std::vector<std::string>{"subroutine", "app::lib.x.gone"}));
  EXPECT_EQ(r.sent[7].field("rel_cnt"), "1");
  EXPECT_EQ(r.sent[7].field("rel_obje[1]"), "app::lib.x.keep");
}

TEST(UdlLoad, DroppedSubroutineStillUsedLosesRelationsAndMark) {
  Recorder r;
  udl_state().server = "sample";
  udl_new(UDL_SUBROUTINE_SET, "app::lib.x");
  r.script({"obje_get", "", "", 0, stored({{"creation", "loaded"}}), 1});
  r.script({"browse_begin", "", "", 0, listing({{"subroutine", "app::lib.x.gone"}}), 1});
  r.script({"browse_begin", "", "", 229, {}, 1});
  UdlReply two;
  two.retd = {{"xref_cnt", "2"}};
  r.script({"obje_xref", "", "app::lib.x.gone", 0, two, 1});
  EXPECT_EQ(udl_load(), 0);
  EXPECT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "browse_begin", "browse_begin", "obje_xref",
                                                     "obje_put oar", "obje_put or"}));
  const utest::Sent &mark = r.sent[4];
  EXPECT_EQ(mark.field("attr_cnt"), "1");
  EXPECT_EQ(mark.field("rel_cnt"), "0");
  EXPECT_EQ(mark.field("attr_name[1]"), "creation");
  EXPECT_EQ(mark.field("creation"), "");
  EXPECT_EQ(mark.field("obje_name"), "app::lib.x.gone");
  EXPECT_EQ(r.sent[5].field("rel_cnt"), "0");
}

TEST(UdlLoad, FieldDefEnteredByLoadIsNotSentAgain) {
  Recorder r;
  udl_state().server = "sample";
  UdlObject *o = udl_new(UDL_FIELD_DEF, "amount");
  udl_add_attribute(o, UDL_A_PICTURE, "9(5)");
  r.script({"obje_get", "", "", 0, stored({{"picture", "X(5)"}, {"creation", "loaded"}}), 1});
  EXPECT_EQ(udl_load(), 0);
  EXPECT_EQ(r.functions(), (std::vector<std::string>{"obje_get"}));
}

TEST(UdlLoad, ObjectNotEnteredByLoadGetsAllRelations) {
  Recorder r;
  udl_state().server = "sample";
  UdlObject *o = udl_new(UDL_MODEL_SET, "app::m.x");
  udl_add_attribute(o, UDL_A_NAME, "m.x");
  udl_add_relation(o, UDL_DIALOG_MODEL, "app::m.x");
  r.script({"obje_get", "", "", 0, stored({{"name", "m.x"}}), 1});
  EXPECT_EQ(udl_load(), 0);
  ASSERT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "obje_put oaR"}));
  EXPECT_EQ(r.sent[1].field("attr_cnt"), "1");
  EXPECT_EQ(r.sent[1].field("attr_name[1]"), "creation");
}

TEST(UdlLoad, DynFieldSendsPictureAndMarkOnly) {
  Recorder r;
  udl_state().server = "sample";
  UdlObject *o = udl_new(UDL_DYN_FIELD, "app::s.x.f");
  udl_add_attribute(o, UDL_A_PICTURE, "X(5)");
  udl_add_attribute(o, UDL_A_PROMPT, "Name");
  EXPECT_EQ(udl_load(), 0);
  ASSERT_EQ(r.puts().size(), 1u);
  EXPECT_EQ(r.puts()[0]->field("attr_cnt"), "2");
  EXPECT_EQ(r.puts()[0]->field("prompt"), "<none>");
}

TEST(UdlLoad, PartsGoFirstAndFailureStops) {
  Recorder r;
  udl_state().server = "sample";
  udl_new(UDL_MODEL_SET, "set");
  udl_new(UDL_DIALOG_MODEL, "part");
  r.script({"obje_put", "", "part", 4711, {}, 1});
  EXPECT_EQ(udl_load(), 100);
  EXPECT_EQ(r.functions(), (std::vector<std::string>{"obje_get", "obje_put oa"}));
  EXPECT_EQ(r.sent[0].plain[2], "part");
  EXPECT_EQ(udl_state().stat, 1);
  EXPECT_EQ(udl_state().syserr, 4711);
  EXPECT_EQ(udl_state().status, 100);
}

}  // namespace
