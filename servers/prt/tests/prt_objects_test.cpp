// The printouts of each object type on objects written for the case: the
// dialogue model graph and its step attributes, the code printout of line
// chains and code packets, the data section's options, rulers and fields,
// soft-key sets of both forms, dialog boxes and field data buffers.
#include "../../asc/tests/asc_test_util.h"
#include "dsc_text.h"
#include "prt_test_util.h"
#include "veq/pcconv.h"

using namespace prttest;

namespace {

// --- dialogue models -----------------------------------------------------------

struct StepDef {
  std::string name;
  int level, type;  // type -1: no "d"
  Bytes more = {};  // further items of the step
  Bytes attrs = {}; // items of "d"
};

Bytes dm(const std::vector<StepDef> &steps) {
  Bytes body = item(0xD4FF, "", item(0xCF00, "vn", text("2")));
  for (const StepDef &s : steps) {
    Bytes kids;
    if (s.type >= 0) kids = item(uint16_t(0xDC00 | s.type), "d", s.attrs);
    kids = cat({kids, item(0xCF00, "c", text("c-" + s.name)), s.more});
    body = cat({body, item(uint16_t(0xDC00 | s.level), s.name, kids)});
  }
  return item(0xB45E, "", body);
}

std::vector<std::string> lines(const std::string &s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The step lines of a short printout: graph column and step name.
std::vector<std::string> graph(const std::string &out) {
  std::vector<std::string> g;
  bool in = false;
  for (const std::string &l : lines(out)) {
    if (l.rfind("Graph", 0) == 0) {
      in = true;
      continue;
    }
    if (!in || l.size() < 24) continue;
    if (l[0] == '\f') break;
    std::string graphText = l.substr(0, 24);
    graphText.erase(graphText.find_last_not_of(' ') + 1);
    g.push_back(graphText + " " + l.substr(24, l.find(' ', 24) - 24));
  }
  return g;
}

class Objects : public PrtTest {};

TEST_F(Objects, ModelGraphs) {
  struct Case {
    const char *what;
    std::vector<StepDef> steps;
    std::vector<std::string> rows;
  } cases[] = {
      {"two steps under the head",
       {{"head", 0, 0}, {"one", 1, 7}, {"two", 1, 7}},
       {"{ head", "|-D one", "+-D two"}},
      {"a loop with a step inside",
       {{"head", 0, 0}, {"loop", 1, 3}, {"in", 2, 7}, {"after", 1, 7}},
       {"{ head", "|-* loop", "| +-D in", "+-D after"}},
      {"unknown types and a step without d",
       {{"head", 0, 0}, {"odd", 1, 27}, {"bare", 1, -1}},
       {"{ head", "|-! odd", "+-! bare"}},
  };
  for (const Case &c : cases) {
    objs.put("g.DM", dm(c.steps));
    const Printed r = print(objs.dir, "g.dm", "short");
    ASSERT_EQ(r.rc, 0) << c.what;
    EXPECT_EQ(graph(r.out), c.rows) << c.what << "\n" << r.out;
  }
}

TEST_F(Objects, ModelColumnHeadsChainsAndPieces) {
  objs.put("m.DM", dm({{"head", 0, 0, item(0xCC00, "g", {}) /* g */},
                       {"step", 1, 7, cat({item(0xCC00, "g", {}), item(0xCC00, "q", {})})},
                       {"second", 0, 0}}));
  const Printed s = print(objs.dir, "m.dm", "short");
  ASSERT_EQ(s.rc, 0);
  EXPECT_NE(s.out.find("\nGraph" + std::string(19, ' ') + "Step id Comment\n"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("c-step\n\n{"), std::string::npos) << "an empty separator line before the second chain";
  const Printed f = print(objs.dir, "m.dm", "full");
  ASSERT_EQ(f.rc, 0);
  EXPECT_NE(f.out.find("\nGraph" + std::string(19, ' ') + "Proc Step id Comment\n"), std::string::npos);
  EXPECT_NE(f.out.find(" 2 +-D" + std::string(18, ' ') + "1--4 step c-step"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("c-step\n 3\n 4 {"), std::string::npos) << "a numbered separator line";
}

TEST_F(Objects, StepAttributesAndNumberedGroups) {
  const Bytes exec = cat({item(0xCF00, "pt", text("tf")), item(0xCF00, "pn", text("prog")),
                          item(0xCF00, "ex", text("wa")), item(0xCF00, "zz", text("not shown"))});
  const Bytes docs = cat({item(0xCF00, "dc1", text("C1")), item(0xCF00, "dd1", text("D1")),
                          item(0xCF00, "df1", text("F1")), item(0xCF00, "dn1", text("N1")),
                          item(0xCF00, "dc2", text("C2")), item(0xCF00, "dc3", text("C3")),
                          item(0xCF00, "p1", text("P1"))});
  objs.put("a.DM", dm({{"head", 0, 0}, {"run", 1, 10, {}, exec}, {"print", 1, 18, {}, docs}, {"odd", 1, 26, {}, exec}}));
  const Printed r = print(objs.dir, "a.dm", "full");
  ASSERT_EQ(r.rc, 0);
  const std::string pad = std::string(36 - 12, ' ');
  EXPECT_NE(r.out.find("Execution type" + std::string(22, ' ') + ": wait\nProgram name" + std::string(24, ' ') +
                       ": prog\nProgram type" + pad + ": veq\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("not shown"), std::string::npos);
  const size_t p = r.out.find("Program parameter 1"), c1 = r.out.find("Cabinet name 1"),
               n1 = r.out.find("Document name 1"), c2 = r.out.find("Cabinet name 2");
  ASSERT_NE(c2, std::string::npos) << r.out;
  EXPECT_LT(p, c1);
  EXPECT_LT(c1, n1);
  EXPECT_LT(n1, c2);
  EXPECT_EQ(r.out.find("Drawer name 2"), std::string::npos);
  EXPECT_EQ(r.out.find("Cabinet name 3"), std::string::npos);
  EXPECT_EQ(count(r.out, "Program type"), 1) << "type 26 has no attribute table";
}

// --- code ----------------------------------------------------------------------

// A routine of lines whose numbers are replaced by `numbers`, in memory order.
Bytes numbered(const std::vector<std::string> &texts, const std::vector<int> &numbers) {
  std::string src;
  for (const std::string &t : texts) src += t + "\n";
  Bytes code;
  EXPECT_LE(asct::cc::routine(src, &code), 3);
  size_t pos = 0;
  for (int n : numbers) {
    if (pos + 4 > code.size()) break;
    code[pos + 2] = uint8_t(n);
    code[pos + 3] = uint8_t(n >> 8);
    pos += code[pos] + (code[pos] & 1);
  }
  return code;
}

std::string printed(int kind, int piece, Bytes code, int field = 0, int remarkKind = 0, int *rc = nullptr) {
  Capture c;
  const int r = prt_pr_one_attr_basic(kind, piece, field, code.data(), uint32_t(code.size()), remarkKind);
  if (rc) *rc = r;
  return c.text();
}

TEST_F(Objects, LinesPrintInNumberOrder) {
  int rc = -1;
  const std::string out = printed('V', 8, numbered({"a=1", "b=2", "c=3"}, {30, 10, 20}), 0, 0, &rc);
  EXPECT_EQ(rc, 0);
  const size_t a = out.find("a=1"), b = out.find("b=2"), c = out.find("c=3");
  ASSERT_NE(a, std::string::npos) << out;
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
}

// A data section in memory form with one field and a remark area: the
// records (kind, line, text) for field 1.
Bytes sectionWithRemarks(const std::vector<std::tuple<int, int, std::string>> &remarks) {
  Bytes ds(42 + 24, 0);
  ds[30] = 1;
  ds[42] = 66;  // name offset
  ds.insert(ds.end(), {'F', 0});
  const size_t area = ds.size();
  ds[28] = uint8_t(area);
  for (const auto &[kind, line, t] : remarks) {
    Bytes r = {uint8_t(kind), 0, uint8_t(line), uint8_t(line >> 8), 1, 0};
    r.insert(r.end(), t.begin(), t.end());
    r.push_back(0);
    r[1] = uint8_t(r.size());
    if (r.size() & 1) r.push_back(0);
    ds.insert(ds.end(), r.begin(), r.end());
  }
  ds[6] = uint8_t(ds.size());
  ds[7] = uint8_t(ds.size() >> 8);
  return ds;
}

TEST_F(Objects, FieldRemarksMergeIntoTheirLines) {
  const Bytes ds = sectionWithRemarks({{2, 20, "pre note"}, {1, 20, "post note"}, {0, 10, "zero note"}});
  prt::currentDs() = prt::DsView{ds.data(), uint32_t(ds.size())};
  const Bytes code = numbered({"a=1", "b=2"}, {10, 20});
  const std::string pre = printed('S', 9, code, 0, 2);
  EXPECT_NE(pre.find("Field preprocessing"), std::string::npos);
  EXPECT_NE(pre.find("pre note"), std::string::npos) << pre;
  EXPECT_EQ(pre.find("post note"), std::string::npos);
  EXPECT_EQ(pre.find("zero note"), std::string::npos);
  const std::string post = printed('S', 10, code, 0, 1);
  EXPECT_NE(post.find("post note"), std::string::npos) << post;
  EXPECT_NE(post.find("zero note"), std::string::npos) << "kind 0 counts as postprocessing";
  // The remark of line 20 shares that line: two lines of code in all.
  int codeLines = 0;
  for (const std::string &l : lines(pre))
    if (l.find("=") != std::string::npos) ++codeLines;
  EXPECT_EQ(codeLines, 2) << pre;
  // Damaged remark areas: a record past the area, a record of length 0.
  Bytes bad = sectionWithRemarks({{2, 20, "pre note"}});
  bad[bad.size() - 1 - 10] = 0;
  bad[67 + 1] = 200;
  prt::currentDs() = prt::DsView{bad.data(), uint32_t(bad.size())};
  int rc = -1;
  printed('S', 9, code, 0, 2, &rc);
  EXPECT_EQ(rc, 0);
  prt::currentDs() = prt::DsView{};
}

TEST_F(Objects, CodePacketRowsAndDetails) {
  const Bytes attrs4 = pkNode(0, pkLeaf(102, "mysub"));
  const Bytes proc = pkNode(7, pkNode(0, cat({pkLeaf(209, "UPS"), pkLeaf(201, "decl"), pkLeaf(202, "proc"),
                                              pkLeaf(203, "lib.so"), pkLeaf(207, "cdecl")})));
  const Bytes packet = pkRoot(cat({pkNode(1, pkNode(0, pkLeaf(103, "a loop"))),
                                   pkNode(0xFFFF, pkNode(4, attrs4)),
                                   pkNode(50, pkNode(3, pkNode(0, pkLeaf(103, "hidden")))), proc}));
  int rc = -1;
  const std::string out = printed('V', 8, packet, 0, 0, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("      1   {    "), std::string::npos) << out;
  EXPECT_NE(out.find("      2   |-*" + std::string(4, ' ')), std::string::npos) << out;
  EXPECT_NE(out.find("a loop"), std::string::npos);
  EXPECT_NE(out.find("      3   | +-C    mysub"), std::string::npos) << "the child of node -1 has a row";
  EXPECT_NE(out.find("      4   +-P"), std::string::npos);
  EXPECT_EQ(out.find("hidden"), std::string::npos) << "an unlisted node hides its subtree";
  EXPECT_NE(out.find("Procedure declaration"), std::string::npos);
  EXPECT_NE(out.find("Declaration type" + std::string(20, ' ') + ": UPS"), std::string::npos);
  EXPECT_NE(out.find("Procedure name"), std::string::npos);
  EXPECT_EQ(out.find("DLL name"), std::string::npos);
  EXPECT_EQ(out.find("Calling convention"), std::string::npos);
}

TEST_F(Objects, AnUnparserThatNeedsMoreThan65535BytesEnds) {
  // Many long lines: the text of the routine passes the unparser's 16 bits.
  const Bytes one = numbered({"let abcdefghijklmnopqrstuvwxyz = \"" + std::string(90, 'x') + "\""}, {0});
  ASSERT_FALSE(one.empty());
  Bytes code;
  for (int i = 0; i < 700; ++i) {
    Bytes l = one;
    l[2] = uint8_t(i);
    l[3] = uint8_t(i >> 8);
    code.insert(code.end(), l.begin(), l.end());
  }
  int rc = -1;
  printed('V', 8, code, 0, 0, &rc);
  EXPECT_EQ(rc, 92);
}

// --- data sections -------------------------------------------------------------

// The sample section in memory form, changed by `edit`, written as name.
void putSection(const ObjDir &d, const std::string &name, const std::function<void(Bytes &)> &edit) {
  const std::string raw = readFile(kSamples / "payment.DS");
  Bytes obj(raw.begin(), raw.end());
  com_pcds(obj.data());
  edit(obj);
  com_pcwr(obj.data());
  d.put(name + ".DS", obj);
}

// A section made from a text: `form` rows of static text, no fields.
void putText(const ObjDir &d, const std::string &name, const std::string &header, const std::vector<std::string> &form) {
  std::string t = "dsc-text 1\nname \"T\"\nversion 18\nprotected 0\nwritten 0\npl 0\nae 0\ndp 0\nea 0\nml 3\nmc 120\n"
                  "mode 0\nddsri 0\nddsul 0\nddsto 0\nddsbl 0\ndddri 0\ndddul 0\ndddto 0\ndddbl 0\ndate 0\nupdate 0\n" +
                  header + "form\n";
  for (const std::string &r : form) t += "|" + r + "\n";
  t += "end\nfields\n";
  for (const std::string &r : form) t += "|" + std::string(r.size(), '.') + "\n";
  t += "end\ndecorations\nend\n";
  dsc::Object obj;
  ASSERT_FALSE(dsc::dsc_text_make(t, obj)) << t;
  com_pcwr(obj.data());
  d.put(name + ".DS", Bytes(obj.begin(), obj.begin() + (obj[6] << 8 | obj[7])));
}

TEST_F(Objects, SectionFlagsAndOptions) {
  putText(objs, "opts", "ae 1\n"
                        "section_item 9 31 4d454e5500350046494c452e4b4f5a00\n"
                        "section_item 15 32 68656c7064696100\n", {"abc"});
  putText(objs, "bare", "section_item 9 31 4d454e55000000\n", {"abc"});
  const Printed r = print(objs.dir, "opts.ds", "short");
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_NE(r.out.find("Automatic entering                  : yes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Menu references                     : FILE.MENU.5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Default help action, event dialog   : helpdia\n"), std::string::npos) << r.out;
  EXPECT_EQ(count(r.out, "FILE.MENU.5"), 1);
  EXPECT_EQ(count(r.out, "helpdia"), 1);
  const Printed b = print(objs.dir, "bare.ds", "short");
  EXPECT_NE(b.out.find("Menu references                     : MENU\n"), std::string::npos) << b.out;
  putSection(objs, "flags", [](Bytes &o) { o[10] |= 3; });
  const Printed f = print(objs.dir, "flags.ds", "short");
  EXPECT_NE(f.out.find("Automatic entering                  : yes"), std::string::npos);
  EXPECT_NE(f.out.find("PAYHELP\nDecimal comma\n"), std::string::npos) << f.out;
}

TEST_F(Objects, SectionRulers) {
  putText(objs, "w12", "", {std::string(12, 'a')});
  putText(objs, "w110", "", {std::string(110, 'b')});
  const Printed r12 = print(objs.dir, "w12.ds", "short");
  ASSERT_EQ(r12.rc, 0);
  EXPECT_NE(r12.out.find("\n             1  \n    123456789012\n  1|aaaaaaaaaaaa|  1\n   |------------|\n"),
            std::string::npos)
      << r12.out;
  const Printed r110 = print(objs.dir, "w110.ds", "short");
  ASSERT_EQ(r110.rc, 0);
  EXPECT_NE(r110.out.find("...8         9         10        11\n"), std::string::npos) << r110.out;
  std::string tens, units;
  prt::rulers(110, tens, units);
  ASSERT_EQ(tens.size(), 111u);
  EXPECT_EQ(units.size(), 110u);
  EXPECT_EQ(tens.substr(99, 2), "10");
  EXPECT_EQ(tens.substr(109, 2), "11");
  EXPECT_EQ(tens.substr(100 - 1 - 10, 1), "9");
  prt::rulers(12, tens, units);
  EXPECT_EQ(tens, "         1  ");
}

TEST_F(Objects, SectionFields) {
  putSection(objs, "f", [](Bytes &o) {
    auto entry = [&](int n) { return o.data() + 42 + 24 * (n - 1); };
    entry(7)[8] |= 0x30;                      // PIN: shown, echoes '*'
    entry(2)[16] = 1, entry(2)[17] = 0;       // BANKCODE: numeric, "il" 1
    entry(1)[16] = 1, entry(1)[17] = 0;       // ACCOUNT: no picture, "il" 1
  });
  putSection(objs, "deco", [](Bytes &o) {
    // AMOUNT's long decoration (item 8): blinking and underline.
    const uint32_t lo = dsc::rd16(o.data() + 42 + 24 * 3, 2);
    for (uint32_t pos = lo + 2; pos < lo + dsc::rd16(o.data(), lo);) {
      const uint32_t len = dsc::rd16(o.data(), pos);
      if (o[pos + 2] == 8) o[pos + 4] = 0x22, o[pos + 5] = 0, o[pos + 6] = 0, o[pos + 7] = 0;
      pos += len + (len & 1);
    }
  });
  const Printed r = print(objs.dir, "f.ds", "full");
  ASSERT_EQ(r.rc, 0);
  EXPECT_NE(r.out.find("PIN:      ****"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Account:  XXXXXXXXXX"), std::string::npos);
  const size_t bank = r.out.find("BANKCODE\n"), name = r.out.find("NAME\n"), account = r.out.find("ACCOUNT\n");
  ASSERT_NE(bank, std::string::npos);
  EXPECT_EQ(r.out.substr(bank, name - bank).find("Minimal length"), std::string::npos);
  EXPECT_NE(r.out.substr(account, bank - account).find("Minimal length                      : 1"), std::string::npos);
  const Printed d = print(objs.dir, "deco.ds", "full");
  EXPECT_NE(d.out.find("Decoration                          : blinking  underline  \n"), std::string::npos) << d.out;
  // Without static text the rulers stand around blank rows.
  putSection(objs, "nostream", [](Bytes &o) { o[18] = o[19] = 0; });
  const Printed n = print(objs.dir, "nostream.ds", "short");
  EXPECT_EQ(n.rc, 0);
  EXPECT_NE(n.out.find("  1|" + std::string(60, ' ') + "|  1"), std::string::npos) << n.out;
}

TEST_F(Objects, SubroutineSetsListTheirOwnItemThenTheSubroutines) {
  const Bytes codeA = numbered({"x=1"}, {0}), codeB = numbered({"y=2"}, {0});
  const Bytes set = item(0xB455, "", cat({item(0xD4FF, "", item(0xCF00, "vn", text("9"))),
                                          item(0xDC00, "S", item(0xCF00, "c", text("the set"))),
                                          item(0xDC00, "A", cat({item(0xCF00, "c", text("first")), item(0xCC00, "r", codeA)})),
                                          item(0xDC00, "B", cat({item(0xCF00, "c", text("second")), item(0xCC00, "r", codeB)}))}));
  objs.put("set.BS", set);
  const Printed f = print(objs.dir, "set.bs", "full");
  ASSERT_EQ(f.rc, 0);
  const std::string pad = std::string(23, ' ');
  const size_t s = f.out.find("S" + pad + "the set\n"), a = f.out.find("A" + pad + "first\n"),
               x = f.out.find("x=1"), b = f.out.find("B" + pad + "second\n"), y = f.out.find("y=2");
  ASSERT_NE(s, std::string::npos) << f.out;
  EXPECT_LT(s, a);
  EXPECT_LT(a, x);
  EXPECT_LT(x, b);
  EXPECT_LT(b, y);
  EXPECT_NE(f.out.find("No of updates    : 9"), std::string::npos);
  const Printed sh = print(objs.dir, "set.bs", "short");
  EXPECT_EQ(sh.out.find("x=1"), std::string::npos);
  EXPECT_NE(sh.out.find("B" + pad + "second\n"), std::string::npos);
}

TEST_F(Objects, AnsiLeavesTheTextAsItIs) {
  objs.put("u.DM", dm({{"\xE4head", 0, 0}}));
  const std::string file = objs.dir + "/u.txt";
  for (const char *cs : {"ANSI", "PC"}) {
    USK_VALUE slot = 0;
    auto v = [](const std::string &t) { return reinterpret_cast<USK_VALUE>(t.c_str()); };
    const std::string dir = objs.dir, name = "u.dm", opt = "short", set = cs;
    EXPECT_EQ(prt_tfile(&slot, "tofile", v(dir), v(name), v(opt), v(file), v(set)), 0);
  }
  const std::string text = readFile(file);
  EXPECT_NE(text.find("\xE4head"), std::string::npos);
  EXPECT_NE(text.find("\x84head"), std::string::npos);
}

TEST_F(Objects, StaticTextBeyondItsTableOrRows) {
  // The stream names eight fields, the table holds two; the stream has 11
  // rows, the section says 3 (in use 3).
  putSection(objs, "fewer", [](Bytes &o) { o[30] = 2, o[31] = 0; });
  putSection(objs, "rows", [](Bytes &o) { o[14] = 3, o[16] = 3; });
  for (const char *name : {"fewer.ds", "rows.ds"}) {
    const Printed r = print(objs.dir, name, "full");
    EXPECT_EQ(r.rc, 0) << name;
    if (r.rc == 0) {
      EXPECT_NE(r.out.find("   |----"), std::string::npos) << r.out;
    }
  }
  EXPECT_EQ(print(kSamples.string(), "payment.ds", "short").rc, 0) << "the next object prints";
}

// --- soft-key sets, dialog boxes, field data buffers --------------------------------

Bytes key(int j, const std::string &label, const Bytes &more) {
  return item(uint16_t(0xD400 + j), "", cat({item(0xC700, "", text(label)), more}));
}

TEST_F(Objects, SoftKeySetsOfBothForms) {
  const Bytes header = item(0xC400, "", Bytes{0, 0, 0, 3, 0, 7, 0, 0, 0, 0});
  const Bytes l1 = item(0xD401, "", cat({item(0xC700, "", text("One")),
                                          key(1, "Go", cat({item(0xC703, "", text("M")), item(0xC705, "", text("dlg"))})),
                                          key(2, "Odd", item(0xC703, "", text("z")))}));
  const Bytes l3 = item(0xD403, "", key(23, "Last", {}));
  objs.put("v3.SK", item(0xB462, "", cat({header, l1, l3})));
  const Printed r = print(objs.dir, "v3.sk", "full");
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(count(r.out, "Numeric id."), 2);
  EXPECT_NE(r.out.find("No of updates    : 7"), std::string::npos);
  EXPECT_EQ(count(r.out, "\n23 "), 2) << "23 key lines per level";
  EXPECT_NE(r.out.find("Action           : event dialog w validation dlg\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Action           : ? \n"), std::string::npos);
  // The older form: a level of eight labels and a shifted key of code 52.
  Bytes labels;
  for (int k = 1; k <= 8; ++k) {
    labels.insert(labels.end(), {0, 0, 0});
    const std::string l = "L" + std::to_string(k);
    labels.insert(labels.end(), l.begin(), l.end());
    labels.push_back(0);
  }
  const Bytes old = item(0xB462, "", cat({item(0xC400, "", Bytes{0, 0, 0, 2, 0, 1, 0, 0}),
                                          item(0xD405, "", cat({item(0xC400, "", labels), item(0xC441, "", Bytes{52, 4}),
                                                                item(0xC461, "", Bytes{21, 's', 'u', 'b', 0})}))}));
  objs.put("old.SK", old);
  const Printed o = print(objs.dir, "old.sk", "full");
  ASSERT_EQ(o.rc, 0);
  EXPECT_NE(o.out.find("Numeric id. : 5\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("8                       L8\n"), std::string::npos);
  EXPECT_NE(o.out.find("Shift            : submenu" + std::string(17, ' ') + "4\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Normal           : subroutine" + std::string(14, ' ') + "sub\n"), std::string::npos) << o.out;
  // Headers shorter than six bytes, and a missing constructor.
  objs.put("short.SK", item(0xB462, "", item(0xC400, "", Bytes{0, 0, 0, 3})));
  objs.put("none.SK", item(0xB455, "", {}));
  EXPECT_EQ(print(objs.dir, "short.sk").rc, 103);
  EXPECT_EQ(print(objs.dir, "none.sk").rc, 103);
}

TEST_F(Objects, DialogBoxNodes) {
  const Bytes box = pkNode(1025, cat({pkLeaf(107, "Box"),
                                      pkNode(14, cat({pkLeaf(107, "slide"), pkLeaf(129, "10"), pkLeaf(136, "x"), pkLeaf(143, "no"),
                                                      pkLeaf(250, "no"), pkLeaf(108, "", 4)})),
                                      pkNode(77, pkLeaf(107, "c"))}), 1);
  objs.put("b.DX", box);
  const Printed r = print(objs.dir, "b.dx", "full");
  ASSERT_EQ(r.rc, 0);
  EXPECT_NE(r.out.find("Slider                              : \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Detent list fid                     : 10\n"), std::string::npos);
  EXPECT_NE(r.out.find("Attribute Id 136                    : x\n"), std::string::npos);
  EXPECT_NE(r.out.find("List reference                      : \n"), std::string::npos) << "octets: an empty value";
  EXPECT_NE(r.out.find("Control Id 77"), std::string::npos);
  EXPECT_EQ(r.out.find("no\n"), std::string::npos);
  // Nested past the reader's depth.
  Bytes deep = pkLeaf(107, "x");
  for (int i = 0; i < 45; ++i) deep = pkNode(1, deep);
  objs.put("deep.DX", pkNode(1025, deep, 1));
  EXPECT_EQ(print(objs.dir, "deep.dx").rc, 100);
}

}  // namespace
