// The seven node-data entries as the graph editor calls them: fresh data
// packs to nothing, packed parts land in their items and come back, copies
// are deep, the texts the editor shows for a node, and node items that are
// empty, incomplete or overrun their level.
#include <cstring>

#include "bfh_host.h"

namespace {

class BfhForm : public BfhHost {
 protected:
  // The packet of one node item of type `type` holding f's packed data.
  std::vector<uint8_t> pack(BFH_FORM *f, int type) {
    SDP_ADM *h = sdp_open(nullptr, 64);
    EXPECT_NE(sdp_naplev(h, 1, 2, 4, type), nullptr);
    EXPECT_EQ(sym<decltype(frmPack)>("frmPack")(f, 5, h), 0);
    sdp_eaplev(h);
    std::vector<uint8_t> out(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
    sdp_close(h);
    return out;
  }
  BFH_FORM *unpack(const std::vector<uint8_t> &packet) {
    SDP_ADM *r = sdp_oprdl(nullptr, packet.data(), uint32_t(packet.size()));
    EXPECT_NE(r, nullptr);
    BFH_FORM *f = sym<decltype(frmUnpack)>("frmUnpack")(5, r, sdp_current(r), 0);
    sdp_close(r);
    return own(f);
  }
  // frmExchange of a field into an area of size bytes (with guard bytes
  // behind it); the output, and the result in *result.
  std::string exchange(BFH_FORM *f, const char *field, int size, int *result, int mode = 0) {
    std::vector<char> area(size_t(size) + 8, '#');
    BFH_EXCHANGE x{mode, f, field, 77, size, area.data()};
    EXPECT_EQ(sym<decltype(frmExchange)>("frmExchange")(&x), 0);
    for (size_t i = size_t(size); i < area.size(); ++i) EXPECT_EQ(area[i], '#') << "written past the area";
    EXPECT_EQ(area[size_t(size) - 1], 0);
    *result = x.result;
    return area.data();
  }
  void put(const char *entry, BFH_FORM *f, const std::string &text) {
    ASSERT_EQ(call(entry, f, step({{"basicsource", text}})), 0) << entry << " " << text;
  }
  std::string fetch(const char *entry, BFH_FORM *f) {
    TLV_ADM *b = step();
    EXPECT_EQ(call(entry, f, b), 0) << entry;
    return get(b, "basicsource");
  }
};

TEST_F(BfhForm, FreshDataPacksToNothing) {
  for (uint16_t type : {1, 4, 7, 1024}) {
    SDP_ADM *h = sdp_open(nullptr, 64);
    EXPECT_EQ(sym<decltype(frmPack)>("frmPack")(create(type), 0, h), 0);
    EXPECT_EQ(sdp_bufused(h), 0u) << type;
    EXPECT_EQ(sym<decltype(frmPack)>("frmPack")(nullptr, 0, h), 0);
    EXPECT_EQ(sdp_bufused(h), 0u);
    sdp_close(h);
  }
}

TEST_F(BfhForm, PartsAreStoredInOrderAndComeBack) {
  BFH_FORM *f = create(BFH_CONDITION);
  put("putBasic", f, "let a = 1\n");
  put("putExpression", f, "a > 1");
  put("putComment", f, "why");
  put("putCall", f, "lib.sub");
  const std::vector<uint8_t> packet = pack(f, BFH_CONDITION);

  SDP_ADM *r = sdp_oprdl(nullptr, packet.data(), uint32_t(packet.size()));
  ASSERT_NE(sdp_nrdlev(r), nullptr);
  const SDP_ITEM *zero = sdp_current(r);
  EXPECT_EQ(sdp_nid(zero), 0);
  EXPECT_EQ(sdp_class(zero), 2);
  EXPECT_EQ(sdp_type(zero), 4);
  EXPECT_EQ(sdp_expand(zero), 0);
  ASSERT_NE(sdp_nrdlev(r), nullptr);
  struct Want { int nid, type; };
  std::vector<Want> seen;
  for (const SDP_ITEM *it = sdp_first(r); it; it = sdp_next(r, SDP_ANY)) {
    EXPECT_EQ(sdp_class(it), 2);
    EXPECT_EQ(sdp_expand(it), 1);
    seen.push_back({sdp_nid(it), sdp_type(it)});
  }
  const std::vector<Want> want = {{101, 2}, {100, 2}, {103, 7}, {102, 7}};
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].nid, want[i].nid);
    EXPECT_EQ(seen[i].type, want[i].type);
  }
  // The code item holds the byte code without its block length.
  sdp_first(r);
  const SDP_ITEM *code = sdp_search(r, SDP_ANY, 100);
  ASSERT_NE(code, nullptr);
  uint16_t len;
  std::memcpy(&len, f->code, 2);
  ASSERT_EQ(sdp_dlength(code), len);
  EXPECT_EQ(std::memcmp(sdp_data(code), f->code + 2, len), 0);
  sdp_close(r);

  BFH_FORM *back = unpack(packet);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, BFH_CONDITION);
  EXPECT_EQ(fetch("getBasic", back), fetch("getBasic", f));
  EXPECT_EQ(fetch("getExpression", back), "a>1");
  EXPECT_EQ(fetch("getComment", back), "why");
  EXPECT_EQ(fetch("getCall", back), "lib.sub");
}

TEST_F(BfhForm, ForEachLoopShowsItsHead) {
  BFH_FORM *f = create(BFH_LOOP);
  put("putExpression", f, "x inC list");
  int rc = -5;
  EXPECT_EQ(exchange(f, "Condition", 100, &rc), "For Each x inC list");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(fetch("getExpression", f), "x inC list");
  // The head is cut to the output size less one, never written beyond it.
  for (int size : {1, 5, 12, 19, 20}) {
    const std::string full = "For Each x inC list";
    EXPECT_EQ(exchange(f, "Condition", size, &rc), full.substr(0, size_t(size - 1))) << size;
  }
  // A plain condition is printed straight into the output.
  BFH_FORM *c = create(BFH_CONDITION);
  put("putExpression", c, "a > 1");
  EXPECT_EQ(exchange(c, "Condition", 100, &rc), "a>1");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(exchange(c, "Condition", 3, &rc), "");
  EXPECT_EQ(rc, 92);
  EXPECT_EQ(exchange(create(BFH_LOOP), "Condition", 100, &rc), "");
  EXPECT_EQ(rc, 0);
}

TEST_F(BfhForm, ExchangeTexts) {
  BFH_FORM *bare = create(BFH_CALL);
  BFH_FORM *full = create(BFH_CALL);
  put("putComment", full, "a comment");
  put("putCall", full, "lib.sub");
  struct Case {
    BFH_FORM *form;
    const char *field;
    int mode, size;
    const char *text;
    int result;
  };
  const Case cases[] = {
      {bare, "Comment", 0, 50, "", 0},
      {bare, "Subroutine", 0, 50, "", 0},
      {full, "Comment", 0, 50, "a comment", 0},
      {full, "Comment", 0, 4, "a c", 0},
      {full, "Subroutine", 0, 50, "lib.sub", 0},
      {full, "Other", 0, 50, "", -1},
      {full, "Comment", 1, 50, "", -1},
  };
  for (const Case &k : cases) {
    int rc = 99;
    EXPECT_EQ(exchange(k.form, k.field, k.size, &rc, k.mode), k.text) << k.field << " " << k.size;
    EXPECT_EQ(rc, k.result) << k.field;
  }
}

TEST_F(BfhForm, CopyIsDeep) {
  BFH_FORM *f = create(BFH_FUNCDECL);
  ASSERT_EQ(call("putFuncDecl", f, step({{"decl_type", "dll"}, {"func_ref", "first"}}, false)), 0);
  put("putComment", f, "note");
  BFH_FORM *c = own(sym<decltype(frmCopy)>("frmCopy")(f, 0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, BFH_FUNCDECL);
  EXPECT_NE(c->funcDecl, f->funcDecl);
  EXPECT_NE(c->comment, f->comment);
  // Changing the copy's declaration leaves the original's alone.
  ASSERT_EQ(call("putFuncDecl", c, step({{"decl_type", "dll"}, {"func_ref", "second"}}, false)), 0);
  TLV_ADM *b = step({}, false);
  ASSERT_EQ(call("getFuncDecl", f, b), 0);
  EXPECT_EQ(get(b, "func_ref"), "first");
  b = step({}, false);
  ASSERT_EQ(call("getFuncDecl", c, b), 0);
  EXPECT_EQ(get(b, "func_ref"), "second");

  BFH_FORM *basic = create(BFH_BASIC);
  put("putBasic", basic, "let a = 1\n");
  BFH_FORM *bc = own(sym<decltype(frmCopy)>("frmCopy")(basic, 0));
  ASSERT_NE(bc, nullptr);
  EXPECT_NE(bc->code, basic->code);
  EXPECT_EQ(fetch("getBasic", bc), fetch("getBasic", basic));
  EXPECT_EQ(sym<decltype(frmCopy)>("frmCopy")(nullptr, 0), nullptr);
}

// Raw node packets: node(type) { zero-or-other { items } }.
std::vector<uint8_t> rawNode(int type, int inner, const std::vector<std::pair<int, std::string>> &items) {
  SDP_ADM *h = sdp_open(nullptr, 64);
  sdp_naplev(h, 1, 2, 4, type);
  sdp_naplev(h, 0, 2, 4, inner);
  for (auto &[nid, text] : items) sdp_append(h, 1, 0, 2, 7, nid, uint32_t(text.size() + 1), text.c_str());
  sdp_eaplev(h);
  sdp_eaplev(h);
  std::vector<uint8_t> out(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
  sdp_close(h);
  return out;
}

TEST_F(BfhForm, IncompleteNodesUnpackToNullParts) {
  // An empty data constructor: only the type.
  for (int type : {BFH_BASIC, BFH_FUNCDECL, BFH_STRUCTDECL}) {
    BFH_FORM *f = unpack(rawNode(type, 0, {}));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, type);
    EXPECT_TRUE(!f->code && !f->condition && !f->comment && !f->call && !f->funcDecl && !f->structDecl &&
                !f->exception);
  }
  // No Nid-0 constructor: the items are not the node's.
  BFH_FORM *f = unpack(rawNode(BFH_CALL, 5, {{102, "lib.sub"}, {103, "c"}}));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->call, nullptr);
  EXPECT_EQ(f->comment, nullptr);
  f = unpack(rawNode(BFH_CALL, 0, {{102, "lib.sub"}, {103, "c"}}));
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->call, "lib.sub");
  EXPECT_STREQ(f->comment, "c");
}

TEST_F(BfhForm, CodeItemRunningPastItsLevelIsLeftOut) {
  BFH_FORM *f = create(BFH_BASIC);
  put("putBasic", f, "let a = 1\n");
  put("putComment", f, "kept");
  std::vector<uint8_t> packet = pack(f, BFH_BASIC);
  // Item 100 (expanded, class 2, type 2): its length byte claims more than
  // the constructor holds.
  bool found = false;
  for (size_t i = 0; i + 3 < packet.size(); ++i)
    if (packet[i] == 0x62 && packet[i + 1] == 0 && packet[i + 2] == 100 && packet[i + 3] < 253) {
      packet[i + 3] = 250;
      found = true;
      break;
    }
  ASSERT_TRUE(found);
  BFH_FORM *back = unpack(packet);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->code, nullptr);
}

TEST_F(BfhForm, RemoveAndConsist) {
  EXPECT_EQ(sym<decltype(frmRemove)>("frmRemove")(nullptr, 0), 5);
  EXPECT_EQ(sym<decltype(frmConsist)>("frmConsist")(create(BFH_BASIC), 0), 0);
  BFH_FORM *f = sym<decltype(frmCreate)>("frmCreate")(0, BFH_EXCEPTION);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(call("putException", f, step({{"exception_mask", "*"}}, false)), 0);
  EXPECT_EQ(sym<decltype(frmRemove)>("frmRemove")(f, 0), 0);
}

}  // namespace
