// The analyses of each object kind on small objects built in the case:
// code in its three stored forms, dialogue model steps and parts, data
// section options, templates, field definitions, key tables, soft-key sets
// and dialog boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "udl_recorder.h"
#include "udl_tlv_build.h"
#include "veq/asc_conv.h"
#include "veq/bpa.h"
#include "veq/udl.h"

using namespace veq::udl;
using namespace utest;

namespace {

using Rels = std::vector<std::pair<int, std::string>>;

bool has(const Rels &rels, int type, const std::string &target) {
  return std::find(rels.begin(), rels.end(), std::make_pair(type, target)) != rels.end();
}

// Every put's relations (type name, target) and fields, by object name.
// A name may carry "type:" in front to tell objects of one name apart.
struct Sent {
  const Recorder &r;
  const utest::Sent *put(const std::string &typedName) const {
    std::string type, name = typedName;
    if (const std::size_t c = name.find(':'); c != std::string::npos && name.compare(c, 2, "::") != 0) {
      type = name.substr(0, c);
      name = name.substr(c + 1);
    }
    for (const utest::Sent *p : r.puts())
      if (p->field("obje_name") == name && (type.empty() || p->field("type_name") == type)) return p;
    return nullptr;
  }
  bool rel(const std::string &name, const std::string &type, const std::string &target) const {
    const utest::Sent *p = put(name);
    if (!p) return false;
    for (int i = 1;; ++i) {
      const std::string k = "[" + std::to_string(i) + "]";
      if (p->field("rel_type" + k) == "<none>") return false;
      if (p->field("rel_type" + k) == type && p->field("rel_obje" + k) == target) return true;
    }
  }
  std::string field(const std::string &name, const std::string &f) const {
    const utest::Sent *p = put(name);
    return p ? p->field(f) : "<no put>";
  }
};

class Analysis : public ::testing::Test {
 protected:
  void SetUp() override {
    udl_state().server = "sample";
    udl_names("/base/app/lib", "app::main");
  }
  Recorder r;
  Sent s{r};
};

// --- Code ---------------------------------------------------------------------

const char kSdpText[] =
    "<1024 A>\n\t<4>\n\t\t<0 +>\n\t\t\t<100 b>\ngosub calc\ngosub util.calc\ngosub x.util.calc\n"
    "let curr.total=1\n\t\t</0>\n\t</4>\n</1024>\n";

TEST_F(Analysis, CodeInAllThreeFormsGivesTheSameRelations) {
  udl_state().currentObject = "main";
  // ASCII-SDP text.
  UdlObject *a = udl_new(UDL_SUBROUTINE, "a");
  std::string text;
  ASSERT_EQ(udl_analyze_proc(a, 'V', reinterpret_cast<const uint8_t *>(kSdpText), sizeof kSdpText - 1, "LIB", 5, 8, 0,
                             -1, &text),
            0);
  EXPECT_TRUE(has(a->rels, UDL_SUBROUTINE, "lib.main.calc"));
  EXPECT_TRUE(has(a->rels, UDL_SUBROUTINE, "lib.util.calc"));
  EXPECT_TRUE(has(a->rels, UDL_SUBROUTINE, "x.util.calc"));
  EXPECT_TRUE(has(a->rels, UDL_VARIABLE, "curr.total"));
  // The packet of compiled Basic.
  ASC_CONV cv;
  uint8_t *sdp = nullptr;
  uint32_t sdpLen = 0;
  ASSERT_EQ(asc_a2s(kSdpText, sizeof kSdpText - 1, 'X', 0, nullptr, &sdp, &sdpLen, &cv), 0);
  UdlObject *b = udl_new(UDL_SUBROUTINE, "b");
  EXPECT_EQ(udl_analyze_proc(b, 'V', sdp, sdpLen, "LIB", 5, 8, 0, -1, &text), 0);
  std::free(sdp);
  auto sorted = [](Rels v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(b->rels), sorted(a->rels));
  // Packed lines.
  BPA_CTX *ctx = bpa_open(nullptr, 5, nullptr, nullptr, -1);
  Bytes lines;
  for (const char *src : {"10 gosub calc", "20 gosub util.calc", "30 gosub x.util.calc", "40 let curr.total=1"}) {
    uint8_t out[512] = {};
    const char *cur = src;
    ASSERT_LE(bpa_line(&cur, out, ctx), 3) << src;
    lines.insert(lines.end(), out, out + out[0]);
    if (out[0] & 1) lines.push_back(0);
  }
  bpa_close(ctx);
  UdlObject *c = udl_new(UDL_SUBROUTINE, "c");
  EXPECT_EQ(udl_analyze_proc(c, 'V', lines.data(), uint32_t(lines.size()), "LIB", 5, 8, 0, -1, &text), 0);
  EXPECT_EQ(sorted(c->rels), sorted(a->rels));
}

TEST_F(Analysis, PackedLineShorterThanItsHeaderIsAFormatError) {
  UdlObject *o = udl_new(UDL_SUBROUTINE, "o");
  std::string text;
  for (const Bytes &code : {Bytes{0, 0, 0, 0}, Bytes{3, 0, 0, 10}, Bytes{200, 0, 0, 10, 1, 2}}) {
    EXPECT_EQ(udl_analyze_proc(o, 'V', code.data(), uint32_t(code.size()), "LIB", 5, 8, 0, -1, &text), 27);
  }
  // Nothing is sent for a set whose code fails.
  const Bytes set = cat({ucons(0xD4FF, {}), ucons(0xDC0F, {}), cons("calc", 1, {raw("r", Bytes{0, 0, 0, 0})})});
  EXPECT_EQ(udl_analyze_bs(parse(set), "LIB", "main"), 27);
  EXPECT_TRUE(r.sent.empty());
  EXPECT_TRUE(udl_objects().empty());
}

TEST_F(Analysis, CodeThatDoesNotCompile) {
  const std::string bad = "<1024 A>\n\t<4>\n\t\t<0 +>\n\t\t\t<100 b>\nlet = = (\n\t\t</0>\n\t</4>\n</1024>\n";
  // A subroutine set stops and sends nothing.
  const Bytes set = cat({ucons(0xD4FF, {}), ucons(0xDC0F, {}), cons("calc", 1, {raw("r", bad)})});
  EXPECT_NE(udl_analyze_bs(parse(set), "LIB", "main"), 0);
  EXPECT_TRUE(r.sent.empty());
  // A model set goes on: the step's result is not used.
  const Bytes model = cat({ucons(0xD4FF, {}), cons("main", 0, {cons("d", 0, {}), raw("p", bad)}),
                           cons("next", 1, {cons("d", 0, {text("ti", "%t")})})});
  EXPECT_EQ(udl_analyze_dm(parse(model), "LIB", "main"), 0);
  EXPECT_TRUE(s.rel("dialog_model:app::lib.main", "variable", "t"));
}

TEST_F(Analysis, ObjectHookNames) {
  udl_state().currentObject = "main";
  struct Case {
    int kind;
    const char *operand;
    int type;
    const char *target;
  } cases[] = {
      {4, "calc", UDL_SUBROUTINE, "lib.main.calc"},     {4, "util.calc", UDL_SUBROUTINE, "lib.util.calc"},
      {4, "x.util.calc", UDL_SUBROUTINE, "x.util.calc"}, {4, "\"Calc\"", UDL_SUBROUTINE, "lib.main.calc"},
      {5, "menu", UDL_MENU_LINE, "lib.menu.1"},          {5, "menu.3", UDL_MENU_LINE, "lib.menu.3"},
      {5, "menu.x", UDL_MENU_LINE, "menu.x.1"},          {1, "Model", UDL_DIALOG_MODEL, "lib.model"},
      {1, "o.model", UDL_DIALOG_MODEL, "o.model"},       {2, "#box", UDL_DIALOG_BOX, "!indirect.#box"},
      {3, "sect", UDL_DATA_SECT, "lib.sect"},            {6, "keys", UDL_KEY_TABLE, "lib.keys"},
      {8, "\"FILE\"", UDL_BUFFER_FILE, "file"},          {8, "file", UDL_BUFFER_FILE, "lib.file"},
      {4, "%v", UDL_SUBROUTINE, "!indirect.v"},
  };
  BPA_CTX *ctx = bpa_open(udl_bpa_hooks(), 5, nullptr, nullptr, -1);
  for (const Case &c : cases) {
    udl_delete();
    UdlObject *o = udl_new(UDL_DIALOG_MODEL, "o");
    udl_hook_owner(o, "LIB");
    char buf[301];
    std::snprintf(buf, sizeof buf, "%s", c.operand);
    bpa_call_hook(ctx, BPA_HOOK_OBJECT, c.kind, buf, buf + std::strlen(buf));
    EXPECT_TRUE(has(o->rels, c.type, c.target)) << c.operand;
  }
  // Servers, files and programs: a literal's text, an expression indirect.
  udl_delete();
  UdlObject *o = udl_new(UDL_DIALOG_MODEL, "o");
  udl_hook_owner(o, "LIB");
  char a[301] = "\"veqsql x\"", b[301] = "srv$", c[301] = "'prog'";
  bpa_call_hook(ctx, BPA_HOOK_SERVER, 0, a, a + std::strlen(a));
  bpa_call_hook(ctx, BPA_HOOK_SERVER, 0, b, b + std::strlen(b));
  bpa_call_hook(ctx, BPA_HOOK_PROGRAM, 0, c, c + std::strlen(c));
  bpa_close(ctx);
  EXPECT_TRUE(has(o->rels, UDL_UPS, "veqsql"));
  EXPECT_TRUE(has(o->rels, UDL_UPS, "!indirect.srv$"));
  EXPECT_TRUE(has(o->rels, UDL_VARIABLE, "srv$"));
  EXPECT_TRUE(has(o->rels, UDL_EXECUTABLE, "prog"));
}

// --- Dialogue models ----------------------------------------------------------

TEST_F(Analysis, ModelPartsStepsAndDocuments) {
  const Bytes model = cat({
      ucons(0xD4FF, {text("vn", "1")}),
      cons("main", 0, {cons("d", 0, {text("ti", "%title"), text("sr", "menu,menu.3")})}),
      cons("step", 1, {cons("d", 6, {text("ob", "Other"), text("fn", "FILE.koz"), text("oi", "%part")})}),
      cons("step2", 1, {cons("d", 7, {text("ob", "Sect")})}),
      cons("step3", 1, {cons("d", 0, {text("ob", "Prn"), text("oi", "Part"), text("rs", "R1")})}),
      cons("doc", 1, {cons("d", 18, {text("dc1", "Base"), text("dd1", "Cab"), text("df1", "Drawer"),
                                      text("dn1", "Name"), text("dc2", "x"), text("dn2", "%who"),
                                      text("fn", "out.txt"), text("db", "b1,b2")})}),
      cons("box", 1, {cons("d", 24, {text("ob", "dlg")})}),
      cons("prn", 0, {cons("d", 12, {})}),
      cons("", 0, {cons("d", 15, {text("x", "y")})}),
      cons("sub", 0, {cons("d", 5, {})}),
  });
  ASSERT_EQ(udl_analyze_dm(parse(model), "LIB", "main"), 0);
  const std::string set = "model_set:app::lib.main", main = "dialog_model:app::lib.main", id = "app::lib.main";
  EXPECT_EQ(s.field(set, "type_name"), "model_set");
  EXPECT_EQ(s.field(set, "location"), "lib\\main.dm");
  EXPECT_TRUE(s.rel(set, "dialog_model", id));
  EXPECT_TRUE(s.rel(set, "print_layout", id + ".prn"));
  EXPECT_TRUE(s.rel(set, "rulers", id));            // a part without a name
  EXPECT_TRUE(s.rel(set, "rulers", id + ".sub"));  // keeps the kind before
  EXPECT_EQ(s.field(id + ".prn", "type_name"), "print_layout");
  EXPECT_EQ(s.field(id + ".prn", "name"), "lib.main.prn");
  EXPECT_EQ(s.field(main, "name"), "lib.main");
  // Steps belong to the main model.
  EXPECT_TRUE(s.rel(main, "variable", "title"));
  EXPECT_TRUE(s.rel(main, "menu_line", "lib.menu.1"));
  EXPECT_TRUE(s.rel(main, "menu_line", "lib.menu.3"));
  EXPECT_TRUE(s.rel(main, "dialog_model", "file.other.!indirect.part"));
  EXPECT_TRUE(s.rel(main, "data_sect", "lib.sect"));
  EXPECT_TRUE(s.rel(main, "print_layout", "lib.prn.Part"));
  EXPECT_TRUE(s.rel(main, "rulers", "lib.main.R1"));
  EXPECT_TRUE(s.rel(main, "variable", "part"));
  EXPECT_TRUE(s.rel(main, "veqdoc", "base/cab/Drawer/Name"));
  EXPECT_TRUE(s.rel(main, "veqdoc", "x///!indirect.who"));  // missing parts stay empty
  EXPECT_TRUE(s.rel(main, "variable", "who"));
  EXPECT_TRUE(s.rel(main, "text_file", "out.txt"));
  EXPECT_TRUE(s.rel(main, "buffer", "b1"));
  EXPECT_TRUE(s.rel(main, "buffer", "b2"));
  EXPECT_TRUE(s.rel(main, "dialog_box", "lib.dlg"));
}

TEST_F(Analysis, FirstPartWithOtherNumberIsADialogueModel) {
  const Bytes model = cat({ucons(0xD4FF, {}), cons("first", 0, {cons("d", 7, {})}), cons("nod", 0, {})});
  ASSERT_EQ(udl_analyze_dm(parse(model), "LIB", "main"), 0);
  EXPECT_TRUE(s.rel("model_set:app::lib.main", "dialog_model", "app::lib.main"));
  EXPECT_TRUE(s.rel("model_set:app::lib.main", "dialog_model", "app::lib.main.nod"));
  EXPECT_EQ(udl_analyze_dm(parse(ucons(0xD4FF, {})), "LIB", "main"), 51);
  EXPECT_EQ(udl_analyze_bs({}, "LIB", "main"), 51);
}

// --- Data sections, templates, field definitions -------------------------------

TEST_F(Analysis, DefinitionSectionEntersFieldDefs) {
  const Bytes ds = cat({text("pl", "255"), cons("df", 0, {cons("amount", 0, {text("pi", "9(5)")})})});
  UdlObject *o = udl_new(UDL_DATA_SECT, "app::lib.main");
  ASSERT_EQ(udl_analyze_ds(o, parse(ds)), 0);
  EXPECT_TRUE(has(o->rels, UDL_FIELD_DEF, "amount"));
  EXPECT_EQ(udl_objects().size(), 2u);
  // Without "pl" 255: a dyn_field with a copy of the definition.
  udl_delete();
  const Bytes ds2 = cat({text("pl", "0"), cons("df", 0, {cons("amount", 0, {text("pi", "9(5)"), text("o22", "xbase")})})});
  o = udl_new(UDL_DATA_SECT, "app::lib.main");
  ASSERT_EQ(udl_analyze_ds(o, parse(ds2)), 0);
  EXPECT_TRUE(has(o->rels, UDL_DYN_FIELD, "app::lib.main.amount"));
  const UdlObject *dyn = udl_new(UDL_DYN_FIELD, "app::lib.main.amount");
  EXPECT_EQ(*udl_read_attribute(dyn, UDL_A_PICTURE), "9(5)");
  EXPECT_EQ(*udl_read_attribute(dyn, UDL_A_ORIGIN), "1");
  EXPECT_TRUE(has(dyn->rels, UDL_FIELD_DEF, "base"));
}

// One field with the options given; the field definition's attribute.
std::string fieldAttr(std::initializer_list<Bytes> options, int attr) {
  udl_delete();
  Bytes opts = cat(options);
  const Bytes ds = cat({text("pl", "255"), item(0xDC00, "df", item(0xDC00, "f", opts))});
  UdlObject *o = udl_new(UDL_DATA_SECT, "s");
  EXPECT_EQ(udl_analyze_ds(o, parse(ds)), 0);
  const std::string *v = udl_read_attribute(udl_new(UDL_FIELD_DEF, "f"), attr);
  return v ? *v : "<none>";
}

TEST_F(Analysis, FieldOptions) {
  EXPECT_EQ(fieldAttr({text("fa", "30"), text("el", "5")}, UDL_A_PICTURE), "*****");
  EXPECT_EQ(fieldAttr({text("fa", "10"), text("el", "5")}, UDL_A_PICTURE), "X(5)");
  EXPECT_EQ(fieldAttr({text("el", "5")}, UDL_A_PICTURE), "X(5)");
  EXPECT_EQ(fieldAttr({text("pi", "9(3)"), text("el", "5")}, UDL_A_PICTURE), "9(3)");  // dictionary flag
  EXPECT_EQ(fieldAttr({text("sd", "12")}, UDL_A_PIC_DECO), "<none>");
  EXPECT_EQ(fieldAttr({text("sd", "0C")}, UDL_A_PIC_DECO), "to,ul,");
  EXPECT_EQ(fieldAttr({text("sd", "0F")}, UDL_A_PIC_DECO), "to,ul,ri,bl,");
  EXPECT_EQ(fieldAttr({text("il", "4")}, UDL_A_MIN_IN_LEN), "4");
  EXPECT_EQ(fieldAttr({text("o17", "xName"), text("il", "4")}, UDL_A_MIN_IN_LEN), "3");
  EXPECT_EQ(fieldAttr({text("o17", "xName")}, UDL_A_PROMPT), "Name");
  EXPECT_EQ(fieldAttr({text("o19", "xNote")}, UDL_A_COMMENT), "Note");
  EXPECT_EQ(fieldAttr({text("o20", "xK")}, UDL_A_CLASS), "K");
  EXPECT_EQ(fieldAttr({text("o4", "xGuide")}, UDL_A_GUID_MESS), "Guide");
  EXPECT_EQ(fieldAttr({raw("o7", Bytes{0, 12, 40})}, UDL_A_PRINT_ROW), "12");
  EXPECT_EQ(fieldAttr({raw("o7", Bytes{0, 12, 40})}, UDL_A_PRINT_COLUMN), "40");
  EXPECT_EQ(fieldAttr({raw("o7", Bytes{0, 12})}, UDL_A_PRINT_ROW), "<none>");  // too short
  EXPECT_EQ(fieldAttr({raw("o5", Bytes{0, 5, 0, 'a', 0, 0, 'b', 0})}, UDL_A_BCR_FIDS), "a,b");
  EXPECT_EQ(fieldAttr({raw("o5", Bytes{0, 5, 0, 'a', 0, 'b'})}, UDL_A_BCR_FIDS), "a,b");  // no last NUL
  EXPECT_EQ(fieldAttr({raw("o5", Bytes{0, 3, 0, 'd', 'i', 'a', 'l'})}, UDL_A_EV_DIAL_STR), "dial");
  EXPECT_EQ(fieldAttr({raw("o5", Bytes{0, 3})}, UDL_A_ORIGIN), "3");
  EXPECT_EQ(fieldAttr({raw("o6", Bytes{0, 0, 0, 0, 0, 0, 0, '\'', 'a', 'b', 0})}, UDL_A_DEF_VALUE), "ab");
  EXPECT_EQ(fieldAttr({raw("o6", Bytes{0, 0, 0, 0, 0, 0, 0, '\'', 'a', 'b', 0})}, UDL_A_DEF_TYPE), "1");
  EXPECT_EQ(fieldAttr({raw("o3", Bytes{0, 0, 0, 0, 0, 0, 0, 'v', 'x', 'y', 0})}, UDL_A_DUP_VALUE), "xy");
  EXPECT_EQ(fieldAttr({raw("o3", Bytes{0, 0, 0, 0, 0, 0, 0, '#', 1})}, UDL_A_DUP_VALUE), "f");
  EXPECT_EQ(fieldAttr({raw("o3", Bytes{0, 0, 0, 0, 0, 0, 0, '#', 9})}, UDL_A_DUP_VALUE), "");  // no field 9
  EXPECT_EQ(fieldAttr({raw("o3", Bytes{0, 0, 0})}, UDL_A_DUP_TYPE), "0");  // too short: the default
}

TEST_F(Analysis, FieldFlags) {
  struct Case {
    const char *fa;
    int attr;
    const char *want;
  } cases[] = {
      {"0200", UDL_A_MUST_ENTER, "1"},      {"0", UDL_A_MUST_ENTER, "0"},        {"0400", UDL_A_POST_BASIC_EXEC, "1"},
      {"1000", UDL_A_AUTO_EOI, "0"},        {"0", UDL_A_AUTO_EOI, "1"},          {"0100", UDL_A_LR_ADJUST, "1"},
      {"4000", UDL_A_PROTECTION, "1"},      {"0020", UDL_A_HIDDEN, "1"},         {"100000", UDL_A_DECIMAL_ENTER, "3"},
      {"200000", UDL_A_DECIMAL_ENTER, "3"}, {"0", UDL_A_DECIMAL_ENTER, "1"},     {"0040", UDL_A_AUTO_SDB, "1"},
      {"0080", UDL_A_AUTO_SDB, "2"},        {"2000", UDL_A_AUTO_SDB, "3"},       {"00C0", UDL_A_AUTO_SDB, "1"},
      {"0", UDL_A_AUTO_SDB, "0"},           {"8000", UDL_A_SCOPE, "1"},          {"0", UDL_A_SCOPE, "0"},
  };
  for (const Case &c : cases) EXPECT_EQ(fieldAttr({text("fa", c.fa)}, c.attr), c.want) << c.fa << " " << c.attr;
}

TEST_F(Analysis, DecorationLists) {
  struct Case {
    uint32_t v;
    const char *want;
  } cases[] = {
      {0x80000000, "sb,"}, {0xC0000000, "sb,"}, {0x40000000, "sp,"}, {0x04000000, "pa,"}, {0x20000000, "ul,"},
      {0x02000000, "bl,"}, {0x10000000, "ri,"}, {0x08000000, "em,"}, {0x3E000000, "pa,ul,bl,ri,em,"},
      {0x200, "bgwhite,"}, {0x80200, "bgcyan,"}, {0x100200, "bgmagenta,"}, {0x180200, "bgblue,"},
      {0x200200, "bgyellow,"}, {0x280200, "bggreen,"}, {0x300200, "bgred,"}, {0x380200, "bgblack,"},
      {0x70100, "fgwhite,"}, {0x60100, "fgcyan,"}, {0x50100, "fgmagenta,"}, {0x40100, "fgblue,"},
      {0x30100, "fgyellow,"}, {0x20100, "fggreen,"}, {0x10100, "fgred,"}, {0x100, "fgblack,"},
      {0x70500, "fglgrey,"}, {0x60500, "fglcyan,"}, {0x50500, "fglmagenta,"}, {0x40500, "fglblue,"},
      {0x30500, "fgbrown,"}, {0x20500, "fglgreen,"}, {0x10500, "fglred,"}, {0x500, "fgdgrey,"},
      {0x40080300, "sp,bgcyan,fgblack,"}, {0, ""},
  };
  for (const Case &c : cases) {
    const Bytes v{0, uint8_t(c.v >> 24), uint8_t(c.v >> 16), uint8_t(c.v >> 8), uint8_t(c.v)};
    EXPECT_EQ(fieldAttr({raw("o8", v)}, UDL_A_PIC_DECO), c.want) << std::hex << c.v;
    EXPECT_EQ(fieldAttr({raw("o18", v)}, UDL_A_PRO_DECO), c.want) << std::hex << c.v;
  }
  EXPECT_EQ(fieldAttr({raw("o8", Bytes{0, 0x80, 0, 0})}, UDL_A_PIC_DECO), "");  // shorter than its 5 bytes
}

TEST_F(Analysis, ReferenceOptions) {
  udl_delete();
  const Bytes ds = cat({text("pl", "255"),
                        cons("df", 0, {cons("f", 0, {text("o15", "%helpvar"), text("o9", "menu"), text("ref", "A.ICO"),
                                                     text("od_focus", "pic.bmp"), text("me_action", "gcalc"),
                                                     text("list_fid", "lst"), text("boxlist", "%bl")})})});
  UdlObject *o = udl_new(UDL_DATA_SECT, "s");
  ASSERT_EQ(udl_analyze_ds(o, parse(ds)), 0);
  const UdlObject *f = udl_new(UDL_FIELD_DEF, "f");
  EXPECT_TRUE(has(f->rels, UDL_VARIABLE, "helpvar"));
  EXPECT_EQ(*udl_read_attribute(f, UDL_A_HELP_VALUE), "%helpvar");
  EXPECT_TRUE(has(f->rels, UDL_MENU_LINE, "lib.menu.1"));
  EXPECT_EQ(*udl_read_attribute(f, UDL_A_MENU_REF), "menu");
  EXPECT_TRUE(has(f->rels, UDL_ICON, "a.ico"));
  EXPECT_TRUE(has(f->rels, UDL_BITMAP, "pic.bmp"));
  EXPECT_TRUE(has(f->rels, UDL_SUBROUTINE, "lib.main.calc"));
  EXPECT_TRUE(has(f->rels, UDL_VARIABLE, "lst"));
  EXPECT_TRUE(has(f->rels, UDL_VARIABLE, "bl"));
}

TEST_F(Analysis, FieldDefinitionFromAParameter) {
  const Bytes fd = cat({text("fid", "amount"), text("picture", "9(5)"), text("def_type", "2"), text("def_value", "dv"),
                        text("origin", "5"), text("bcr_fids", "a,b"), text("menu_ref", "1line\0""2\0FILE.koz"),
                        text("help_type", "49"), text("help_value", "%hv")});
  ASSERT_EQ(udl_analyze_fielddef(parse(fd)), 0);
  const utest::Sent *p = s.put("amount");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->field("short_name"), "amount");
  EXPECT_EQ(p->field("picture"), "9(5)");
  EXPECT_EQ(p->field("dup_type"), "");  // no dup items: both empty
  EXPECT_EQ(p->field("dup_value"), "");
  EXPECT_TRUE(s.rel("amount", "variable", "dv"));
  EXPECT_TRUE(s.rel("amount", "variable", "a"));
  EXPECT_TRUE(s.rel("amount", "variable", "b"));
  EXPECT_TRUE(s.rel("amount", "variable", "hv"));
  EXPECT_EQ(p->field("help_value"), "%hv");
}

TEST_F(Analysis, FieldDefinitionWithoutFid) {
  const Bytes fd = cat({text("picture", "9(5)")});
  EXPECT_EQ(udl_analyze_fielddef(parse(fd)), 100);
  EXPECT_EQ(udl_state().syserr, 111);
  EXPECT_TRUE(r.sent.empty());
}

TEST_F(Analysis, MenuReferenceOfAParameterWithThreeTexts) {
  const std::string three = std::string("1line\0", 6) + std::string("2\0", 2) + "FILE.koz";
  const Bytes fd = cat({text("fid", "f"), item(0xCF00, "menu_ref", Bytes(three.begin(), three.end()))});
  // The text item ends at its first NUL: only the menu line is read.
  ASSERT_EQ(udl_analyze_fielddef(parse(fd)), 0);
  EXPECT_TRUE(s.rel("f", "menu_line", "lib.line.1"));
}

TEST_F(Analysis, Templates) {
  const Bytes none = cat({text("type", "edit"), text("name", "")});
  ASSERT_EQ(udl_analyze_template(parse(none)), 0);
  EXPECT_TRUE(r.sent.empty());
  const Bytes tpl = cat({text("name", "Tpl"), text("type", "edit"), text("select", "mdlg"), text("p", "x")});
  ASSERT_EQ(udl_analyze_template(parse(tpl)), 0);
  EXPECT_EQ(s.field("app::lib.Tpl", "type_name"), "template");
  EXPECT_EQ(s.field("app::lib.Tpl", "location"), "lib\\main.fd");
  EXPECT_EQ(s.field("app::lib.Tpl", "type"), "edit");
  EXPECT_EQ(s.field("app::lib.Tpl", "name"), "Tpl");
  EXPECT_TRUE(s.rel("app::lib.Tpl", "dialog_model", "lib.dlg"));
}

// --- Key tables, soft keys, dialog boxes ------------------------------------------

// A key table with chains whose subroutine entries name the texts.
Bytes keyTable(const std::vector<std::string> &names, bool circle = false) {
  Bytes t(32 + 32, 0);
  t[0] = 0, t[1] = 32;  // first-level entry 0 -> second level at 32
  const uint32_t chain = uint32_t(t.size());
  t[32] = uint8_t(chain >> 8), t[33] = uint8_t(chain);
  const uint32_t entries = uint32_t(names.size() + (circle ? 1 : 0));
  uint32_t text = chain + 4 * entries;
  Bytes strings;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const uint32_t at = text + uint32_t(strings.size());
    t.insert(t.end(), {uint8_t(6 | (i + 1 == entries ? 0x40 : 0)), 0, uint8_t(at >> 8), uint8_t(at)});
    strings.insert(strings.end(), names[i].begin(), names[i].end());
    strings.push_back(0);
  }
  if (circle) t.insert(t.end(), {0x43, 0, uint8_t(chain >> 8), uint8_t(chain)});  // back to its own start
  t.insert(t.end(), strings.begin(), strings.end());
  return ucons(0xD400, {uitem(0xA401, t)});
}

TEST_F(Analysis, KeyTable) {
  const Bytes ct = keyTable({"calc", "lib.calc", "a.b.Calc"});
  ASSERT_EQ(udl_analyze_ct(parse(ct), "KEYS", "std"), 0);
  const std::string t = "app::keys.std";
  EXPECT_EQ(s.field(t, "type_name"), "key_table");
  EXPECT_EQ(s.field(t, "location"), "lib\\std.ct");
  EXPECT_TRUE(s.rel(t, "subroutine", "calc"));
  EXPECT_TRUE(s.rel(t, "subroutine", "keys.lib.calc"));
  EXPECT_TRUE(s.rel(t, "subroutine", "a.b.calc"));
  r.sent.clear();
  EXPECT_EQ(udl_analyze_ct(parse(ucons(0xD400, {})), "KEYS", "std"), 1);
  EXPECT_TRUE(r.sent.empty());
}

TEST_F(Analysis, KeyTableOffsetsOutsideAndCircles) {
  const Bytes circle = keyTable({"calc"}, true);
  EXPECT_EQ(udl_analyze_ct(parse(circle), "KEYS", "std"), 0);
  Bytes bad(64, 0xFF);
  EXPECT_EQ(udl_analyze_ct(parse(ucons(0xD400, {uitem(0xA401, bad)})), "KEYS", "std"), 0);
}

Bytes key(int j, const std::string &label, const std::string &letter, const std::string &arg) {
  return ucons(uint16_t(0xD400 + j), {utext(0xC700, label), utext(0xC703, letter), utext(0xC705, arg)});
}

TEST_F(Analysis, SoftKeySet) {
  const Bytes sk = ucons(0xB462, {uitem(0xC400, Bytes{0, 0, 0, 3, 0, 0, 0, 0, 0, 0}),
                                  ucons(0xD401, {key(1, "%lab", "g", "calc"), key(2, "Run", "m", "Model,buf"),
                                                 key(3, "X", "x", "ignored"), key(4, "S", "s", "menu.2"),
                                                 key(5, "P", "%fv", "%arg"), key(6, "F", "f", "v1")})});
  ASSERT_EQ(udl_analyze_sk(parse(sk), "LIB", "keys"), 0);
  const std::string set = "app::lib.keys", line = "app::lib.keys.1";
  EXPECT_EQ(s.field(set, "type_name"), "menu_set");
  EXPECT_TRUE(s.rel(set, "menu_line", line));
  EXPECT_EQ(s.field(line, "name"), "LIB.keys.1");
  EXPECT_TRUE(s.rel(line, "variable", "lab"));
  EXPECT_TRUE(s.rel(line, "subroutine", "lib.main.calc"));
  EXPECT_TRUE(s.rel(line, "dialog_model", "lib.model"));
  EXPECT_TRUE(s.rel(line, "buffer", "buf"));
  EXPECT_FALSE(s.rel(line, "variable", "ignored"));
  EXPECT_TRUE(s.rel(line, "menu_line", "lib.menu.2"));
  EXPECT_TRUE(s.rel(line, "variable", "fv"));
  EXPECT_TRUE(s.rel(line, "variable", "arg"));
  EXPECT_TRUE(s.rel(line, "variable", "v1"));
}

TEST_F(Analysis, OlderSoftKeySetIsConverted) {
  // Level 1: labels, a key 'a' (normal, index 0) with code 53 and the
  // bytes 3 and 7, a key 'B' (shifted, index 1) with code 21, a key with a
  // letter that gives no index.
  Bytes labels;
  for (const char *l : {"  One", "Two", "Three", "", "", "", "", "LongerThanNine"}) {
    labels.insert(labels.end(), {0, 0, 0});
    labels.insert(labels.end(), l, l + std::strlen(l));
    labels.push_back(0);
  }
  const Bytes old = cat({uitem(0xC400, Bytes{1, 2, 3, 2, 5, 6, 7, 8}),
                         ucons(0xD401, {uitem(0xC400 & 0xFF00, labels), uitem(0xC061, Bytes{53, 3, 7}),
                                        uitem(0xC042, Bytes{21, 'c', 'a', 'l', 'c', 0}), uitem(0xC021, Bytes{21, 'x'}),
                                        uitem(0xC063, Bytes{0, 1})})});
  std::vector<uint8_t> converted;
  ASSERT_EQ(udl_sks_conv(parse(old), converted), 0);
  const auto items = parse(converted);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].type, 0xB462);
  const TlvItem *head = items[0].childType(0xC400);
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->size, 10u);
  EXPECT_EQ(Bytes(head->data, head->data + 10), (Bytes{1, 2, 3, 3, 5, 6, 7, 8, 0, 0}));
  const TlvItem *level = items[0].childType(0xD401);
  ASSERT_NE(level, nullptr);
  const TlvItem *k1 = level->childType(0xD401);
  ASSERT_NE(k1, nullptr);
  EXPECT_EQ(k1->childType(0xC700)->text(), "One");
  EXPECT_EQ(k1->childType(0xC703)->text(), "k");
  EXPECT_EQ(k1->childType(0xC705)->text(), "3/7");
  const TlvItem *k2 = level->childType(0xD402);
  ASSERT_NE(k2, nullptr);
  EXPECT_EQ(k2->childType(0xC702)->text(), "g");
  EXPECT_EQ(k2->childType(0xC704)->text(), "calc");
  EXPECT_EQ(level->kids.size(), 2u);  // the key 0x21 gives no index; code 0 is no key
  // The whole analysis converts first.
  ASSERT_EQ(udl_analyze_sk(parse(old), "LIB", "keys"), 0);
  EXPECT_TRUE(s.rel("app::lib.keys", "menu_line", "app::lib.keys.1"));
}

TEST_F(Analysis, DialogBox) {
  // SDP: node 1025 with a template child, a pushbutton (node 1) whose
  // identifier child 107 is OK, an action 150 and an icon-less bitmap 115,
  // and a listbox without identifier with a variable 108.
  auto node = [](int nid, const Bytes &data, bool constr) {
    Bytes b{uint8_t(constr ? 0xC4 : 0x47), uint8_t(nid >> 8), uint8_t(nid), 0};
    b.insert(b.end(), data.begin(), data.end());
    b[3] = uint8_t(b.size());
    return b;
  };
  auto textNode = [&](int nid, const std::string &t) {
    Bytes d(t.begin(), t.end());
    d.push_back(0);
    return node(nid, d, false);
  };
  const Bytes button = node(1, cat({textNode(107, "OK"), textNode(150, "mconfirm"), textNode(115, "ok.bmp")}), true);
  const Bytes list = node(5, cat({textNode(108, "curr.items")}), true);
  const Bytes box = node(1025, cat({textNode(135, "tpl"), button, list}), true);
  ASSERT_EQ(udl_analyze_dx(box.data(), uint32_t(box.size()), "LIB", "dlg"), 0);
  const std::string b = "app::LIB.dlg", boxName = "dialog_box:" + b, ok = "control:" + b + ".OK";
  EXPECT_EQ(s.field(boxName, "name"), "LIB.dlg");
  EXPECT_EQ(s.field(boxName, "location"), "lib\\dlg.dx");
  EXPECT_EQ(s.field(boxName, "component"), "app");
  EXPECT_TRUE(s.rel(boxName, "template", "tpl"));
  EXPECT_TRUE(s.rel(boxName, "control", b + ".OK"));
  EXPECT_TRUE(s.rel(boxName, "control", b));  // the listbox without identifier: named like its box
  EXPECT_EQ(s.field(ok, "type"), "pushbutton");
  EXPECT_EQ(s.field(ok, "name"), "LIB.dlg.OK");
  EXPECT_EQ(s.field(ok, "location"), "lib\\dlg.dx");
  EXPECT_TRUE(s.rel(ok, "dialog_model", "LIB.confirm"));
  EXPECT_TRUE(s.rel(ok, "bitmap", "ok.bmp"));
  EXPECT_EQ(s.field("control:" + b, "type"), "listbox");
  EXPECT_EQ(s.field("control:" + b, "name"), "LIB.dlg");
  EXPECT_TRUE(s.rel("control:" + b, "variable", "curr.items"));
  // No node 1025: 100, nothing sent.
  r.sent.clear();
  EXPECT_EQ(udl_analyze_dx(button.data(), uint32_t(button.size()), "LIB", "dlg"), 100);
  EXPECT_TRUE(r.sent.empty());
}

}  // namespace
