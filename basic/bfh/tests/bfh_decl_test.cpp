// Declarations: the grammars of dll parameter, dll return, nusk and ups
// parameter and member lines as the checks report them, the report items,
// the copy entries, and the SDP items a declaration is packed into and
// rebuilt from.
#include <cstring>

#include "bfh_host.h"

namespace {

class BfhDecl : public BfhHost {
 protected:
  using Items = std::vector<std::pair<const char *, std::string>>;
  // syntaxFdecl (or syntaxSdecl) of a declaration; its buffer.
  TLV_ADM *checked(const char *entry, const Items &items, int rc = 0) {
    TLV_ADM *b = step(items, false);
    EXPECT_EQ(call(entry, nullptr, b), rc) << entry;
    return b;
  }
  // The word at which the check finds a line wrong (0 when it passes),
  // checking that the report names the item.
  int wrongWord(const char *entry, const Items &items, const char *item) {
    TLV_ADM *b = checked(entry, items);
    if (get(b, "errors") == "+0") return 0;
    EXPECT_EQ(get(b, "errors"), "+1");
    EXPECT_EQ(get(b, "errorFid"), item);
    return std::atoi(get(b, "errorOption").c_str());
  }
  // A declaration put into a node, packed, unpacked, and fetched again.
  TLV_ADM *roundTrip(uint16_t type, const Items &items, std::vector<uint8_t> *packet = nullptr) {
    const char *put = type == BFH_FUNCDECL ? "putFuncDecl" : type == BFH_STRUCTDECL ? "putStructDecl" : "putException";
    const char *fetch = type == BFH_FUNCDECL ? "getFuncDecl" : type == BFH_STRUCTDECL ? "getStructDecl" : "getException";
    BFH_FORM *f = create(type);
    EXPECT_EQ(call(put, f, step(items, false)), 0);
    SDP_ADM *h = sdp_open(nullptr, 64);
    sdp_naplev(h, 1, 2, 4, type);
    sym<decltype(frmPack)>("frmPack")(f, 0, h);
    sdp_eaplev(h);
    if (packet) packet->assign(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
    SDP_ADM *r = sdp_oprd(nullptr, sdp_buffer(h));
    BFH_FORM *back = own(sym<decltype(frmUnpack)>("frmUnpack")(0, r, sdp_current(r), 0));
    sdp_close(r);
    sdp_close(h);
    TLV_ADM *b = step({}, false);
    EXPECT_NE(back, nullptr);
    if (back && call(fetch, back, b) != 0) return nullptr;
    return b;
  }
};

TEST_F(BfhDecl, DllParameters) {
  struct Case { const char *line; int word; };
  const Case cases[] = {
      {"", 0}, {"int", 0}, {"rem a comment", 0}, {"ByVal int", 0}, {"double in", 0},
      {"ByRef int out", 0}, {"ByVal struct out", 0}, {"ByVal int in rem x", 0},
      {"string[20] in", 0}, {"string[] rem x", 0}, {"ByRef string [ 20 ] inout rem x", 0},
      {"ByVal int out", 1}, {"ByVal int inout", 1}, {"ByVal string[20]", 1}, {"string in", 1},
      {"ByRef string[20", 2}, {"char char", 2}, {"int in out", 3}, {"ByRef int out x", 4},
      {"ByVal", 2}, {"float", 0}, {"void", 1}, {"ByRef int out rem x", 0},
  };
  for (const Case &k : cases)
    EXPECT_EQ(wrongWord("syntaxFdecl", {{"decl_type", "dll"}, {"func_params", k.line}}, "func_params"), k.word)
        << k.line;
  // ByVal struct is refused under the pascal convention only.
  for (const char *conv : {"pascal", "PASCAL", "cdecl"})
    EXPECT_EQ(wrongWord("syntaxFdecl",
                        {{"decl_type", "dll"}, {"func_cconv", conv}, {"func_params", "int\nByVal struct"}},
                        "func_params"),
              conv[0] == 'c' ? 0 : 1)
        << conv;
}

TEST_F(BfhDecl, ReportItems) {
  TLV_ADM *b = checked("syntaxFdecl", {{"decl_type", "dll"}, {"func_params", "int\n\nByRef int out x"}});
  EXPECT_EQ(get(b, "errors"), "+1");
  EXPECT_EQ(get(b, "errorName"), "Parameters");
  EXPECT_EQ(get(b, "errorFid"), "func_params");
  EXPECT_EQ(get(b, "errorOption"), "4:th argument");
  EXPECT_EQ(get(b, "errorLine"), "+3");
  for (auto [line, option] : {std::pair{"ByVal int out", "1:st argument"}, {"char char", "2:nd argument"},
                              {"int in out", "3:rd argument"}}) {
    b = checked("syntaxFdecl", {{"decl_type", "dll"}, {"func_params", line}});
    EXPECT_EQ(get(b, "errorOption"), option);
  }
  // A clean check clears an earlier report.
  set(b, "func_params", "int");
  ASSERT_EQ(call("syntaxFdecl", nullptr, b), 0);
  EXPECT_EQ(get(b, "errors"), "+0");
  EXPECT_EQ(get(b, "errorOption"), "");
  EXPECT_EQ(get(b, "errorLine"), "+0");
  EXPECT_EQ(get(b, "errorName"), "");
  // Without a known kind nothing is checked.
  checked("syntaxFdecl", {{"func_ref", "x"}}, 6);
  checked("syntaxFdecl", {{"decl_type", "com"}}, 6);
  EXPECT_EQ(call("syntaxFdecl", nullptr, nullptr), 5);
}

TEST_F(BfhDecl, DllReturns) {
  struct Case { const char *text; int word; };
  const Case cases[] = {
      {"", 0}, {"int", 0}, {"void", 0}, {"ByVal void", 0}, {"ByVal double", 0}, {"string[]", 0},
      {"ByRef string[]", 0}, {"ByRef string[ ]", 0}, {"long rem the result", 0},
      {"ByRef string[20]", 3}, {"string[20]", 2}, {"ByRef void", 1}, {"ByVal string[]", 1},
      {"int x", 2}, {"word", 1}, {"ByRef int x y", 1}, {"string", 1},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(wrongWord("syntaxFdecl", {{"decl_type", "dll"}, {"func_ret", k.text}}, "func_ret"), k.word)
        << k.text;
  }
  TLV_ADM *b = checked("syntaxFdecl", {{"decl_type", "dll"}, {"func_ret", "ByRef void"}});
  EXPECT_EQ(get(b, "errorName"), "Return type");
  EXPECT_EQ(get(b, "errorLine"), "+0");
  // An ups return is a variable name and not checked.
  EXPECT_EQ(wrongWord("syntaxFdecl", {{"decl_type", "ups"}, {"func_ret", "any text at all"}}, "func_ret"), 0);
}

TEST_F(BfhDecl, NuskAndUpsParameters) {
  const std::string name29(29, 'n'), name30(30, 'n');
  const std::string def124 = "\"" + std::string(123, 'd') + "\"", def125 = "\"" + std::string(124, 'd') + "\"";
  struct Case { const char *kind; std::string line; int word; };
  const Case cases[] = {
      {"nusk", "", 0}, {"nusk", "rem only a comment", 0}, {"nusk", "name", 0},
      {"nusk", "string in name = \"a\"", 0}, {"nusk", "string in name=\"a\"\"b\" rem c", 0},
      {"nusk", "num out total", 0}, {"nusk", "ustring name = \"\"  rem", 0}, {"nusk", name29, 0},
      {"nusk", "x =" + def124, 0},
      {"nusk", "in", 2}, {"nusk", "string in", 3}, {"nusk", "buffer in name = \"a\"", 4},
      {"nusk", "out name = \"a\"", 3}, {"nusk", name30, 1}, {"nusk", "x =" + def125, 2},
      {"nusk", "name = \"open", 2}, {"nusk", "name = x", 2}, {"nusk", "name other", 2},
      {"nusk", "rem", 0}, {"nusk", "in rem x", 2},
      {"nuskField", "string in", 3},
      {"ups", "string = \"x\"", 0}, {"ups", "out var", 0}, {"ups", "inout var rem v", 0},
      {"ups", "= \"x\"", 0}, {"ups", "string var", 2}, {"ups", "out", 2}, {"ups", "out var = \"x\"", 3},
  };
  for (const Case &k : cases)
    EXPECT_EQ(wrongWord("syntaxFdecl", {{"decl_type", k.kind}, {"func_params", k.line}}, "func_params"), k.word)
        << k.kind << ": " << k.line;
}

TEST_F(BfhDecl, NamesOfEachKind) {
  struct Case { const char *kind, *item, *value, *description; };
  const Case cases[] = {
      {"nusk", "func_func", "lib.sub", "Subroutine reference"},
      {"nusk", "func_func", "lib.sub.", "Subroutine reference"},
      {"nusk", "func_func", "a.b.c.d", "Subroutine reference"},
      {"nusk", "func_func", "lib.sub.entry", nullptr},
      {"nuskField", "func_func", "lib.sub", nullptr},
      {"nuskField", "func_func", "a field", "Name of field with NUSK"},
      {"dll", "func_func", "", "Procedure name"},
      {"dll", "func_dll", "my lib", "DLL name"},
      {"dll", "func_ref", "", "Declaration name"},
      {"ups", "func_func", "a b", "UPS name"},
      {"NUSK", "func_ref", "x\ty", "Declaration name"},
  };
  for (const Case &k : cases) {
    TLV_ADM *b = checked("syntaxFdecl", {{"decl_type", k.kind}, {k.item, k.value}});
    EXPECT_EQ(get(b, "errors"), k.description ? "+1" : "+0") << k.kind << " " << k.value;
    if (k.description) {
      EXPECT_EQ(get(b, "errorName"), k.description);
      EXPECT_EQ(get(b, "errorFid"), k.item);
    }
  }
  // The first faulty item in the kind's order is reported.
  TLV_ADM *b = checked("syntaxFdecl", {{"decl_type", "dll"}, {"func_params", "void"}, {"func_ref", ""}});
  EXPECT_EQ(get(b, "errorFid"), "func_ref");
}

TEST_F(BfhDecl, Members) {
  struct Case { const char *lines; int word, line; };
  const Case cases[] = {
      {"int a", 0, 0}, {"struct(Point, buf_ref(%buf))", 0, 0}, {"struct (Point)", 0, 0},
      {"struct (Point) p", 3, 1},
      {"int remainder", 0, 0}, {"ByVal string[20] name rem x", 0, 0}, {"ByRef struct(P) rem x", 0, 0},
      {"rem first\nchar c\n\n", 0, 0}, {"string[] s", 0, 0}, {"int !a.b", 0, 0},
      {"int remainder rem x", 2, 1}, {"int a\nByVal string[] name", 1, 2}, {"struct Point", 1, 1},
      {"int a\nint a struct(P", 3, 2}, {"struct(P, buf_ref(b)", 1, 1}, {"int 9x", 2, 1}, {"int a.b.c", 2, 1},
      {"string[20]", 3, 1}, {"int", 2, 1},
  };
  for (const Case &k : cases) {
    TLV_ADM *b = checked("syntaxSdecl", {{"struct_params", k.lines}});
    if (!k.word) {
      EXPECT_EQ(get(b, "errors"), "+0") << k.lines;
      continue;
    }
    EXPECT_EQ(get(b, "errors"), "+1") << k.lines;
    EXPECT_EQ(get(b, "errorName"), "Members");
    EXPECT_EQ(std::atoi(get(b, "errorOption").c_str()), k.word) << k.lines;
    EXPECT_EQ(get(b, "errorLine"), "+" + std::to_string(k.line)) << k.lines;
  }
  // A list without a typed member is wrong in line 1, at no word.
  for (const char *lines : {"", "  \n", "rem only\n"}) {
    TLV_ADM *b = checked("syntaxSdecl", {{"struct_params", lines}});
    EXPECT_EQ(get(b, "errors"), "+1");
    EXPECT_EQ(get(b, "errorOption"), "");
    EXPECT_EQ(get(b, "errorLine"), "+1");
  }
  TLV_ADM *b = checked("syntaxSdecl", {{"struct_ref", "a b"}, {"struct_buffer", ""}, {"struct_params", ""}});
  EXPECT_EQ(get(b, "errorName"), "Declaration name");
  b = checked("syntaxSdecl", {{"struct_ref", "ab"}, {"struct_buffer", ""}, {"struct_params", ""}});
  EXPECT_EQ(get(b, "errorName"), "Structure buffer");
}

// The items of the parameter or member constructor 300 number `index`
// inside list `list` of a packed declaration node: Nid, the bytes.
std::vector<std::pair<int, std::string>> lineItems(const std::vector<uint8_t> &packet, int list, int index) {
  std::vector<std::pair<int, std::string>> out;
  SDP_ADM *r = sdp_oprd(nullptr, packet.data());
  if (sdp_nrdlev(r) && sdp_search(r, SDP_ANY, 0) && sdp_nrdlev(r) && sdp_search(r, SDP_ANY, list) &&
      sdp_nrdlev(r)) {
    const SDP_ITEM *e = sdp_first(r);
    for (int i = 0; e && i < index; ++i) e = sdp_next(r, SDP_ANY);
    if (e && sdp_nrdlev(r))
      for (const SDP_ITEM *it = sdp_first(r); it; it = sdp_next(r, SDP_ANY))
        out.emplace_back(sdp_nid(it), std::string(reinterpret_cast<const char *>(sdp_data(it)), sdp_dlength(it)));
  }
  sdp_close(r);
  return out;
}

TEST_F(BfhDecl, StructurePackedAndRebuilt) {
  std::vector<uint8_t> packet;
  TLV_ADM *b = roundTrip(BFH_STRUCTDECL,
                         {{"struct_scope", "global"}, {"struct_ref", "Line"}, {"struct_buffer", ""},
                          {"struct_params", "struct(Point, buf_ref(%buf))\nByVal string[20] name rem x\nstruct(P)"}},
                         &packet);
  ASSERT_NE(b, nullptr);
  using Item = std::pair<int, std::string>;
  EXPECT_EQ(lineItems(packet, 203, 0),
            (std::vector<Item>{{302, std::string("struct", 7)}, {305, std::string("Point", 6)},
                               {306, std::string("%buf", 5)}}));
  // A member's size carries one zero byte behind its NUL.
  EXPECT_EQ(lineItems(packet, 203, 1),
            (std::vector<Item>{{301, std::string("ByVal", 6)}, {302, std::string("string", 7)},
                               {303, std::string("20\0\0", 4)}, {304, std::string("name", 5)},
                               {307, std::string("rem x", 6)}}));
  EXPECT_EQ(get(b, "struct_params"),
            "struct (Point, buf_ref(%buf)) \nByVal string [20] name rem x \nstruct (P) \n");
  EXPECT_EQ(get(b, "struct_scope"), "global");
  EXPECT_EQ(get(b, "struct_ref"), "Line");
  EXPECT_EQ(get(b, "struct_buffer"), "<none>");  // empty texts are not packed
  // The rebuilt text passes the check.
  EXPECT_EQ(call("syntaxSdecl", nullptr, b), 0);
  EXPECT_EQ(get(b, "errors"), "+0");
}

TEST_F(BfhDecl, FunctionPackedAndRebuilt) {
  std::vector<uint8_t> packet;
  TLV_ADM *b = roundTrip(BFH_FUNCDECL,
                         {{"decl_type", "dll"}, {"func_scope", "local"}, {"func_ref", "fn"}, {"func_dll", "mylib"},
                          {"func_func", "calc"}, {"func_ret", "ByRef string[]"}, {"func_cconv", "cdecl"},
                          {"func_params", "ByRef string[20] in rem x\n\nint\nstring[] out"}},
                         &packet);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(get(b, "decl_type"), "dll");
  EXPECT_EQ(get(b, "func_ret"), "ByRef string [ ] ");
  // A parameter line without items adds nothing.
  EXPECT_EQ(get(b, "func_params"), "ByRef string [20] in rem x\nint\nstring [ ] out\n");
  EXPECT_EQ(get(b, "func_dll"), "mylib");
  EXPECT_EQ(get(b, "func_cconv"), "cdecl");
  ASSERT_EQ(call("syntaxFdecl", nullptr, b), 0);
  EXPECT_EQ(get(b, "errors"), "+0");

  b = roundTrip(BFH_FUNCDECL, {{"decl_type", "nusk"}, {"func_ref", "fn"}, {"func_func", "a.b.c"},
                               {"func_params", "string in name=\"a\" rem c\nnum total"}, {"func_dll", "dropped"}});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(get(b, "func_params"), "string in name=\"a\" rem c \nnum total \n");
  EXPECT_EQ(get(b, "func_dll"), "<none>");  // not an item of nusk
  ASSERT_EQ(call("syntaxFdecl", nullptr, b), 0);
  EXPECT_EQ(get(b, "errors"), "+0");

  b = roundTrip(BFH_FUNCDECL, {{"decl_type", "ups"}, {"func_ret", "result"}, {"func_params", "string = \"x\""}});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(get(b, "func_ret"), "result");
  EXPECT_EQ(get(b, "func_params"), "string =\"x\" \n");

  b = roundTrip(BFH_EXCEPTION, {{"exception_mask", "E*"}, {"exception_ref", "handler"}});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(get(b, "exception_mask"), "E*");
  EXPECT_EQ(get(b, "exception_ref"), "handler");
}

TEST_F(BfhDecl, PackingStopsAtTheFirstFault) {
  // A return text that does not parse: the items before it stay.
  TLV_ADM *b = roundTrip(BFH_FUNCDECL, {{"decl_type", "dll"}, {"func_ref", "fn"}, {"func_func", "calc"},
                                        {"func_ret", "ByRef void"}, {"func_cconv", "cdecl"}});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(get(b, "func_ref"), "fn");
  EXPECT_EQ(get(b, "func_func"), "calc");
  EXPECT_EQ(get(b, "func_ret"), "<none>");
  EXPECT_EQ(get(b, "func_cconv"), "<none>");
  // Without a kind nothing is packed: the node unpacks without declaration.
  EXPECT_EQ(roundTrip(BFH_FUNCDECL, {{"func_ref", "fn"}}), nullptr);
  // A structure whose member list is empty unpacks to nothing.
  EXPECT_EQ(roundTrip(BFH_STRUCTDECL, {{"struct_ref", "S"}, {"struct_params", ""}}), nullptr);
}

TEST_F(BfhDecl, NodeWithoutKindIsDll) {
  SDP_ADM *h = sdp_open(nullptr, 64);
  sdp_naplev(h, 1, 2, 4, BFH_FUNCDECL);
  sdp_naplev(h, 0, 2, 4, 0);
  sdp_append(h, 1, 0, 2, 7, 201, 3, "fn");
  sdp_append(h, 1, 0, 2, 7, 203, 6, "mylib");
  sdp_eaplev(h);
  sdp_eaplev(h);
  SDP_ADM *r = sdp_oprd(nullptr, sdp_buffer(h));
  BFH_FORM *f = own(sym<decltype(frmUnpack)>("frmUnpack")(0, r, sdp_current(r), 0));
  sdp_close(r);
  sdp_close(h);
  ASSERT_NE(f, nullptr);
  TLV_ADM *b = step({}, false);
  ASSERT_EQ(call("getFuncDecl", f, b), 0);
  EXPECT_EQ(get(b, "decl_type"), "dll");
  EXPECT_EQ(get(b, "func_ref"), "fn");
  EXPECT_EQ(get(b, "func_dll"), "mylib");
  EXPECT_EQ(f->structDecl, nullptr);
  EXPECT_EQ(f->exception, nullptr);
}

TEST_F(BfhDecl, CopyEntries) {
  BFH_FORM *f = create(BFH_STRUCTDECL);
  TLV_ADM *b = step({}, false);
  EXPECT_EQ(call("getStructDecl", f, b), 6);  // no declaration yet
  EXPECT_EQ(call("getStructDecl", nullptr, b), 5);
  EXPECT_EQ(call("putStructDecl", f, nullptr), 5);
  EXPECT_EQ(call("putStructDecl", nullptr, b), 5);
  ASSERT_EQ(call("putStructDecl", f, step({{"struct_ref", "S"}, {"other", "x"}}, false)), 0);
  // Copied over items of the same name; the others stay.
  TLV_ADM *into = step({{"struct_ref", "old"}, {"mine", "kept"}}, false);
  ASSERT_EQ(call("getStructDecl", f, into), 0);
  EXPECT_EQ(get(into, "struct_ref"), "S");
  EXPECT_EQ(get(into, "other"), "x");
  EXPECT_EQ(get(into, "mine"), "kept");
}

}  // namespace
