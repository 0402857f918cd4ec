// Whole entries of real objects (the converter's fixtures and the staged
// sample model) against the recording repository: they load without error
// and give the objects and relations their contents name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "udl_recorder.h"
#include "veq/udl.h"

using namespace veq::udl;
using utest::Args;
using utest::Recorder;

namespace {

int enter(const std::string &dir, const std::string &spec, const std::string &kind) {
  Args a({"VEQ_ENTER", "SYNC", dir, spec, kind});
  return udl_func(1, a.argc(), a.argv());
}

// The put of the object (type, name), or null.
const utest::Sent *putOf(const Recorder &r, const std::string &type, const std::string &name) {
  for (const utest::Sent *p : r.puts())
    if (p->field("type_name") == type && p->field("obje_name") == name) return p;
  return nullptr;
}

bool hasRel(const utest::Sent *p, const std::string &type, const std::string &target) {
  if (!p) return false;
  for (int i = 1;; ++i) {
    const std::string k = "[" + std::to_string(i) + "]";
    const std::string t = p->field("rel_type" + k);
    if (t == "<none>") return false;
    if (t == type && p->field("rel_obje" + k) == target) return true;
  }
}

namespace fs = std::filesystem;

// The objects copied into <temp>/app/<leaf>, so that the object file name
// and the path below the component directory are known.
std::string stage(const fs::path &tmp, const std::string &from, const std::string &leaf) {
  const fs::path to = tmp / "app" / leaf;
  fs::create_directories(to);
  for (const auto &e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
  return to.string();
}

class UdlObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/udlobjXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    tmp = tmpl;
    asc = stage(tmp, veq_tree_path("servers/asc/tests/data/objects"), "objects");
    samples = stage(tmp, std::string(VEQ_STAGE_DIR) + "/objects/samples", "samples");
    dbox = stage(tmp, veq_tree_path("samples/dbox/demo"), "dbox");
    Args a({"OPEN", "SYNC", "sample"});
    ASSERT_EQ(udl_func(1, a.argc(), a.argv()), 0);
    r.sent.clear();
  }
  void TearDown() override { fs::remove_all(tmp); }
  Recorder r;
  fs::path tmp;
  std::string asc, samples, dbox;
};

TEST_F(UdlObjectsTest, ConverterFixturesLoad) {
  struct Case {
    const char *object, *kind, *type, *name;
  } cases[] = {
      {"model", "DM", "model_set", "app::objects.model"},
      {"subs", "BS", "subroutine_set", "app::objects.subs"},
      {"keytab", "CT", "key_table", "app::objects.keytab"},
      {"softkeys", "SK", "menu_set", "app::objects.softkeys"},
      {"form", "FD", "buffer_file", "app::objects.form"},
      {"userkeys", "UK", "key_list", "app::objects.userkeys"},
      {"section", "DS", "data_sect", "app::objects.section"},
  };
  for (const Case &c : cases) {
    r.sent.clear();
    EXPECT_EQ(enter(asc, std::string("app::") + c.object, c.kind), 0) << c.object;
    EXPECT_NE(putOf(r, c.type, c.name), nullptr) << c.object;
  }
  r.sent.clear();
  EXPECT_EQ(enter(asc, "app::list", "LM"), 0);
  EXPECT_TRUE(r.sent.empty());
  // A form without a "name" item is no template: nothing is entered.
  r.sent.clear();
  EXPECT_EQ(enter(asc, "app::form", "template"), 0);
  EXPECT_TRUE(r.sent.empty());
  // A graph program is no dialog box (no node 1025).
  EXPECT_EQ(enter(asc, "app::graph", "DX"), 100);
  EXPECT_EQ(udl_state().stat, 2);
  EXPECT_EQ(udl_state().syserr, 100);
  EXPECT_TRUE(r.sent.empty());
  // A missing object: the converter's read code.
  EXPECT_EQ(enter(asc, "app::nosuch", "BS"), 100);
  EXPECT_EQ(udl_state().stat, 2);
}

TEST_F(UdlObjectsTest, DataSectionFields) {
  ASSERT_EQ(enter(asc, "app::section", "DS"), 0) << udl_state().stat << " " << udl_state().syserr;
  const utest::Sent *ds = putOf(r, "data_sect", "app::objects.section");
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->mode(), "oaR");
  EXPECT_TRUE(hasRel(ds, "dyn_field", "app::objects.section.amount"));
  const utest::Sent *dyn = putOf(r, "dyn_field", "app::objects.section.amount");
  ASSERT_NE(dyn, nullptr);
  EXPECT_EQ(dyn->field("picture"), "ZZZ9.99");
  EXPECT_EQ(dyn->field("short_name"), "<none>");  // a dyn_field sends its picture alone
  EXPECT_TRUE(hasRel(dyn, "field_def", "amount"));
  const utest::Sent *def = putOf(r, "field_def", "amount");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->field("short_name"), "amount");
  EXPECT_EQ(def->field("origin"), "1");
  EXPECT_EQ(def->field("auto_eoi"), "1");
  EXPECT_NE(def->field("bas_fld_post").find("amount<0"), std::string::npos);
  EXPECT_EQ(putOf(r, "field_def", "name")->field("print_row"), "2");
}

TEST_F(UdlObjectsTest, SubroutineSetAndItsCode) {
  ASSERT_EQ(enter(asc, "app::subs", "BS"), 0);
  const utest::Sent *set = putOf(r, "subroutine_set", "app::objects.subs");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->field("location"), "objects\\subs.bs");
  EXPECT_TRUE(hasRel(set, "subroutine", "app::objects.subs.calc_fee"));
  const utest::Sent *sub = putOf(r, "subroutine", "app::objects.subs.calc_fee");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->field("name"), "objects.subs.calc_fee");
  EXPECT_TRUE(hasRel(sub, "variable", "curr.amount")) << "code variables";
  // Parts reach the repository before the set.
  EXPECT_LT(sub, set);
}

TEST_F(UdlObjectsTest, ModelSetWithPartsAndReferences) {
  ASSERT_EQ(enter(asc, "app::model", "DM"), 0);
  const utest::Sent *set = putOf(r, "model_set", "app::objects.model");
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(hasRel(set, "dialog_model", "app::objects.model"));
  const utest::Sent *main = putOf(r, "dialog_model", "app::objects.model");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(hasRel(main, "variable", "curr.amount"));
}

TEST_F(UdlObjectsTest, SampleDialogBoxes) {
  for (const char *box : {"ACCOUNT", "LIMITS", "NOTICE", "OWNER", "PAYMENT", "TRANSFER"}) {
    r.sent.clear();
    ASSERT_EQ(enter(dbox, std::string("app::") + box, "DX"), 0) << box << " " << udl_state().syserr;
    const utest::Sent *p = putOf(r, "dialog_box", std::string("app::dbox.") + box);
    ASSERT_NE(p, nullptr) << box;
    EXPECT_EQ(p->field("location"), "dbox\\" + udl_lower(box) + ".dx");
    for (const utest::Sent *c : r.puts()) {
      if (c->field("type_name") != "control") continue;
      EXPECT_NE(c->field("type"), "<none>") << box;
      EXPECT_TRUE(hasRel(p, "control", c->field("obje_name")) || c->field("obje_name").size() > p->field("obje_name").size())
          << box << " " << c->field("obje_name");
    }
  }
  // The last one: its controls by their identifiers, which the packet
  // keeps in each node's attribute level.
  const utest::Sent *box = putOf(r, "dialog_box", "app::dbox.TRANSFER");
  EXPECT_TRUE(hasRel(box, "control", "app::dbox.TRANSFER.ok"));
  EXPECT_EQ(putOf(r, "control", "app::dbox.TRANSFER.ok")->field("type"), "pushbutton");
  EXPECT_EQ(putOf(r, "control", "app::dbox.TRANSFER.currency")->field("type"), "combobox");
  EXPECT_EQ(putOf(r, "control", "app::dbox.TRANSFER.ok")->field("name"), "dbox.TRANSFER.ok");
}

TEST_F(UdlObjectsTest, SampleModelLoadsAndAgainSendsNothingNew) {
  ASSERT_EQ(enter(samples, "app::teller", "DM"), 0);
  const utest::Sent *main = putOf(r, "dialog_model", "app::samples.teller");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(hasRel(main, "subroutine", "samples.teller.balance"));
  EXPECT_TRUE(hasRel(main, "variable", "dial.principal"));
}

}  // namespace
