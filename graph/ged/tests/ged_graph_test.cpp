// The graph model and its packing: the host's line and item addressing,
// removal with the host told of every step, tree navigation, the level
// distance, the packet layout (wrappers for skipped levels, collapsed
// marks, user data kept on steps without fields) and packets read back
// byte for byte.
#include <cstring>
#include <fstream>
#include <iterator>

#include "ged_graph_fixture.h"

namespace {

using namespace gedtest;

TEST_F(GraphTest, LineIndexAndItemAddressing) {
  hostHeld();
  // An empty list: 0 is accepted but names no step; 1 is refused.
  EXPECT_TRUE(g().UserStepIndex(0L));
  EXPECT_EQ(g().GetUserStep(), nullptr);
  EXPECT_FALSE(g().UserStepIndex(1L));
  build({{1024, 0}, {1, 1}, {4, 2}});
  struct {
    long index;
    bool accepted;
  } cases[] = {{-1, true}, {-2, true}, {0, true}, {2, true}, {3, false}, {-3, false}, {99, false}};
  for (auto c : cases) {
    g().UserStepIndex(1L);
    EXPECT_EQ(g().UserStepIndex(c.index), c.accepted) << c.index;
    EXPECT_EQ(g().UserStepIndex(BclBool(0)), c.accepted ? c.index : 1) << c.index;
  }
  // Items: 0 the step, else a field number of that step.
  ASSERT_TRUE(g().UserStepIndex(1L));
  EXPECT_TRUE(g().UserItemId(0));
  EXPECT_TRUE(g().UserItemId(3));   // Comment
  EXPECT_TRUE(g().UserItemId(1));   // Condition
  EXPECT_FALSE(g().UserItemId(2));  // an Iteration has no Subroutine field
  gedGraphStep *s;
  gedGraphField *f;
  ASSERT_TRUE(g().UserItemId(0));
  EXPECT_TRUE(g().GetUserItem(&s, &f));
  EXPECT_EQ(s, g().At(1));
  // With the graph switch off item 0 resolves nothing, fields still do.
  g().graphSwitch = 0;
  EXPECT_FALSE(g().GetUserItem(&s, &f));
  EXPECT_EQ(g().GetUserData(), nullptr);
  EXPECT_FALSE(g().SetUserDataSize(4));
  ASSERT_TRUE(g().UserItemId(3));
  EXPECT_TRUE(g().GetUserItem(&s, &f));
  EXPECT_EQ(s, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->number, 3);
  EXPECT_TRUE(g().SetUserDataType(4));
  EXPECT_TRUE(g().SetUserDataSize(3));
  EXPECT_TRUE(g().SetUserData("abc"));
  EXPECT_EQ(std::memcmp(g().GetUserData(), "abc", 3), 0);
  // The host may hand back the buffer it was given.
  EXPECT_TRUE(g().SetUserData(g().GetUserData()));
  EXPECT_EQ(std::memcmp(g().GetUserData(), "abc", 3), 0);
  // The current step's index; the header and footer lines.
  g().currentStep = g().At(2);
  EXPECT_EQ(g().GetCurrentIndex(), 2);
  EXPECT_EQ(g().UserStepIndex(BclBool(1)), 2);
  g().currentStep = nullptr;
  EXPECT_EQ(g().GetCurrentIndex(), -3);
}

TEST_F(GraphTest, RemoveAllTellsTheHostOfEveryListStepOnly) {
  hostHeld(withHeaderFooter());
  g().Create();
  ASSERT_NE(g().headerStep, nullptr);
  ASSERT_NE(g().footerStep, nullptr);
  EXPECT_EQ(g().headerGap, 3);
  add(1, 1);
  add(4, 2);
  std::vector<GTC_DATA> listed;
  for (gedGraphStep *s : g().Steps()) listed.push_back(s->userId);
  ASSERT_EQ(listed.size(), 3u);
  h.removed.clear();
  g().RemoveAll();
  EXPECT_EQ(h.removed, listed);
  EXPECT_EQ(g().Count(), 0);
  EXPECT_NE(g().headerStep, nullptr);
  EXPECT_EQ(g().currentStep, nullptr);  // no pointer to a deleted step stays
}

TEST_F(GraphTest, LevelDistanceAndNavigation) {
  hostHeld();
  const long widest = [&] {
    long w = 0;
    for (int rc = win->defs.start(); rc == 0; rc = win->defs.fwd())
      w = std::max(w, static_cast<gedStepDef *>(win->defs.get())->Width());
    return w;
  }();
  g().BranchSpace = -1;
  g().setUnits(&win->defs, &win->fields);
  EXPECT_EQ(g().levelStep, (widest >> 1) + g().IndentSpace);
  g().BranchSpace = 8;
  g().setUnits(&win->defs, &win->fields);
  EXPECT_EQ(g().levelStep, 8 + g().IndentSpace);

  build({{1024, 0}, {1, 1}, {4, 2}, {4, 2}, {2, 1}, {6, 2}});
  auto at = [&](long i) {
    g().stepList.position(i + 1);
    return g().At(i);
  };
  // The parent of a first child; a sibling before a later one.
  at(2);
  EXPECT_EQ(g().PreviousSameLev(2), g().At(1));
  at(3);
  EXPECT_EQ(g().PreviousSameLev(2), g().At(2));
  at(4);
  EXPECT_EQ(g().PreviousSameLev(1), g().At(1));
  at(1);
  EXPECT_EQ(g().NextSameLev(1), g().At(4));
  EXPECT_EQ(g().NextSameLevOrLower(1), g().At(4));
  at(2);
  EXPECT_EQ(g().LastStepLev(2), g().At(3));
  EXPECT_EQ(g().NodeSkip(g().At(1)), g().At(4));
  EXPECT_EQ(g().NodeSkip(g().At(4)), nullptr);
  // The step over the debugger stored: true once.
  g().currentStep = g().At(1);
  g().stepOverLevel = 2;
  EXPECT_TRUE(g().IsOnStepOver());
  EXPECT_FALSE(g().IsOnStepOver());
}

TEST_F(GraphTest, AnEditorGraphOfOnlyItsHeadPacksNothing) {
  hostHeld();
  g().Create();
  ASSERT_EQ(g().Count(), 1);
  EXPECT_TRUE(packed().empty());
  EXPECT_EQ(g().GetAllSize(), 0);
  // In a control window the lone head is written.
  selfHeld();
  g().Create();
  EXPECT_FALSE(packed().empty());
}

TEST_F(GraphTest, LevelsCollapsedMarksAndWrappersSurviveAPackedRoundTrip) {
  selfHeld();
  build({{1024, 0}, {1, 1}, {4, 3}, {2, 1}, {4, 2}, {6, 2}});
  g().At(0)->collapsed = 1;  // a collapsed head comes back collapsed
  g().At(3)->collapsed = 1;
  std::vector<uint8_t> bytes = packed();
  ASSERT_FALSE(bytes.empty());
  // One wrapper of Nid 0xFFFF for the skipped level 2.
  std::string text = toText(bytes);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n') > 0, true);
  size_t wrappers = 0;
  for (size_t at = 0; (at = text.find("<65535", at)) != std::string::npos; ++at) ++wrappers;
  EXPECT_EQ(wrappers, 1u) << text;
  unpack(bytes);
  EXPECT_EQ(levels(), (std::vector<int>{0, 1, 3, 1, 2, 2}));
  EXPECT_EQ(nids(), (std::vector<int>{1024, 1, 4, 2, 4, 6}));
  EXPECT_EQ(g().At(0)->collapsed, 1);
  EXPECT_EQ(g().At(3)->collapsed, 1);
  EXPECT_EQ(g().At(1)->collapsed, 0);
  EXPECT_EQ(packed(), bytes);
  EXPECT_EQ(g().modified, 0);
}

TEST_F(GraphTest, TheSampleAndPacketsTheGraphWroteReadBackByteForByte) {
  selfHeld();
  std::ifstream in(std::string(VEQ_STAGE_DIR) + "/objects/graphs/teller.DX", std::ios::binary);
  std::vector<uint8_t> object((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(object.size(), 8u);
  std::vector<uint8_t> graph(object.begin(), object.begin() + sdp_length(object.data()));
  unpack(graph);
  EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2, 2, 3, 2, 4, 1}));
  EXPECT_EQ(packed(), graph);
  // Format 1: the size is the length of the packet's tagged text.
  ASSERT_TRUE(g().DataFormat(1));
  const long size = g().GetAllSize();
  EXPECT_EQ(size, static_cast<long>(toText(graph).size()));
  std::string text(static_cast<size_t>(size), '\0');
  ASSERT_TRUE(g().GetAll(text.data()));
  EXPECT_EQ(text, toText(graph));
  EXPECT_FALSE(g().GetAll(text.data()));  // handed out once
  // Format 0: the packet's bytes.
  ASSERT_TRUE(g().DataFormat(0));
  EXPECT_EQ(g().GetAllSize(), static_cast<long>(graph.size()));
  EXPECT_FALSE(g().DataFormat(2));
  EXPECT_EQ(g().dataFormat, 0);
}

TEST_F(GraphTest, UserDataOfAStepWithoutFieldsIsKept) {
  selfHeld();
  build({{1024, 0}, {4, 1}});
  // The head step has no fields; the host sets its user data.
  ASSERT_EQ(g().At(0)->FieldCount(), 0);
  ASSERT_TRUE(g().UserStepIndex(0L));
  ASSERT_TRUE(g().UserItemId(0));
  ASSERT_TRUE(g().SetUserDataType(4));
  ASSERT_TRUE(g().SetUserDataSize(5));
  ASSERT_TRUE(g().SetUserData("\x01\x02\x00\x03\xFF"));
  std::vector<uint8_t> bytes = packed();
  unpack(bytes);
  ASSERT_TRUE(g().UserStepIndex(0L));
  ASSERT_TRUE(g().UserItemId(0));
  EXPECT_EQ(g().GetUserDataSize(), 5);
  EXPECT_EQ(g().GetUserDataType(), 4);
  ASSERT_NE(g().GetUserData(), nullptr);
  EXPECT_EQ(std::memcmp(g().GetUserData(), "\x01\x02\x00\x03\xFF", 5), 0);
  // A size set after the data: the buffer follows it (zeros added), so
  // packing never reads past the data.
  ASSERT_TRUE(g().SetUserDataSize(8));
  EXPECT_EQ(std::memcmp(g().GetUserData(), "\x01\x02\x00\x03\xFF\0\0\0", 8), 0);
  unpack(packed());
  ASSERT_TRUE(g().UserStepIndex(0L));
  ASSERT_TRUE(g().UserItemId(0));
  EXPECT_EQ(g().GetUserDataSize(), 8);
  ASSERT_TRUE(g().SetUserDataSize(2));
  EXPECT_EQ(std::memcmp(g().GetUserData(), "\x01\x02", 2), 0);
  // Types above 15 keep their low four bits.
  ASSERT_TRUE(g().SetUserDataType(0x13));
  unpack(packed());
  ASSERT_TRUE(g().UserStepIndex(0L));
  ASSERT_TRUE(g().UserItemId(0));
  EXPECT_EQ(g().GetUserDataType(), 3);
}

TEST_F(GraphTest, HostHeldUserIdsComeBackInPackAndRemove) {
  hostHeld();
  build({{1024, 0}, {1, 1}, {4, 2}});
  std::vector<GTC_DATA> ids;
  for (gedGraphStep *s : g().Steps()) ids.push_back(s->userId);
  EXPECT_EQ(ids, h.created);
  std::vector<uint8_t> bytes = packed();
  EXPECT_EQ(h.packed, ids);
  h.removed.clear();
  unpack(bytes);
  EXPECT_EQ(h.removed, ids);
  std::vector<GTC_DATA> now;
  for (gedGraphStep *s : g().Steps()) now.push_back(s->userId);
  EXPECT_EQ(now, ids);  // the host's answers to Unpack
  h.removed.clear();
  g().RemoveAll();
  EXPECT_EQ(h.removed, ids);
  // A host that refuses to pack makes packing fail.
  build({{1024, 0}, {4, 1}});
  h.refusePack = true;
  SDP_ADM *p = sdp_open(nullptr, 256);
  EXPECT_EQ(g().Pack(p), -1);
  sdp_close(p);
  EXPECT_EQ(g().GetAllSize(), 0);
}

TEST_F(GraphTest, ADroppedWholeGraphReplacesTheGraphALoneHeadDoesNot) {
  selfHeld();
  build({{1024, 0}, {4, 1}, {4, 1}});
  const std::vector<uint8_t> whole = fromText("<1024 A>\n\t<6>\n\t</6>\n\t<7>\n\t</7>\n</1024>\n");
  ASSERT_FALSE(whole.empty());
  ASSERT_TRUE(g().UserStepIndex(0L));
  ASSERT_TRUE(g().Insert(whole.data(), 1, 0));
  EXPECT_EQ(nids(), (std::vector<int>{1024, 6, 7}));
  EXPECT_EQ(levels(), (std::vector<int>{0, 1, 1}));
  const std::vector<uint8_t> lone = fromText("<1024 A>\n</1024>\n");
  ASSERT_TRUE(g().UserStepIndex(0L));
  ASSERT_TRUE(g().Insert(lone.data(), 1, 0));
  EXPECT_EQ(g().Count(), 4);
  EXPECT_EQ(g().At(0)->Def()->nid, 1024);
  EXPECT_EQ(g().At(0)->level, 0);
  // The same in tagged text.
  ASSERT_TRUE(g().DataFormat(1));
  ASSERT_TRUE(g().UserStepIndex(0L));
  ASSERT_TRUE(g().Insert("<1024 A>\n\t<4>\n\t</4>\n</1024>\n", 1, 0));
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4}));
  // A line that does not resolve refuses the insertion.
  g().hostLine = 7;
  EXPECT_FALSE(g().Insert("<1024 A>\n\t<4>\n\t</4>\n</1024>\n", 1, 0));
}

TEST_F(GraphTest, ItemTextsThroughTheRecordAndSyntax) {
  selfHeld();
  EXPECT_TRUE(g().Syntax());  // an empty graph
  build({{1024, 0}, {1, 1}});
  tagSETITEMCONTENTS rec{1, 3, 1, "<1>Loop over the accounts<4>RGB(300,0,0)"};
  EXPECT_EQ(g().SetItemText(&rec), 0);
  gedGraphField *f = g().At(1)->GetUserItem(3);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->OwnText(), "Loop over the accounts");
  EXPECT_EQ(f->textColor, 44L << 16);
  struct {
    tagSETITEMCONTENTS rec;
    int rc;
  } cases[] = {
      {{5, 3, 7, "x"}, 1},  // no such line
      {{1, 2, 7, "x"}, 2},  // no such field on the line
      {{1, 3, 2, "x"}, 3},  // no such format
      {{1, 0, 7, "x"}, 4},  // the step itself has no text
      {{1, 3, 0, "x"}, 4},  // format 0 gives no item text
      {{1, 3, 7, "<b>"}, 0},
  };
  for (auto &c : cases) EXPECT_EQ(g().SetItemText(&c.rec), c.rc) << c.rec.line << " " << c.rec.item;
  EXPECT_STREQ(f->OwnText(), "<b>");  // plain text stays plain
  ASSERT_TRUE(g().DataFormat(7));
  EXPECT_EQ(g().GetItemTextLength(), 3);
  char buf[64];
  ASSERT_TRUE(g().GetItemText(buf));
  EXPECT_STREQ(buf, "<b>");
  ASSERT_TRUE(g().DataFormat(1));
  ASSERT_TRUE(g().GetItemText(buf));
  EXPECT_STREQ(buf, "<1><b><4>RGB(44,0,0)");
  EXPECT_EQ(g().GetItemTextLength(), static_cast<long>(std::strlen(buf)));
  EXPECT_TRUE(g().Syntax());
}

}  // namespace

namespace {

using namespace gedtest;

TEST_F(GraphTest, BadPacketsReadWithoutHarm) {
  selfHeld();
  std::ifstream in(std::string(VEQ_STAGE_DIR) + "/objects/graphs/teller.DX", std::ios::binary);
  std::vector<uint8_t> object((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(object.size(), 8u);
  // Cut anywhere: what is whole is read, never past the end.
  for (size_t cut = 4; cut < object.size(); cut += 7) {
    std::vector<uint8_t> part(object.begin(), object.begin() + static_cast<long>(cut));
    unpack(part);
    EXPECT_LE(g().Count(), 8) << cut;
    EXPECT_GE(g().Count(), 1) << cut;  // at least the head the graph makes
  }
  // Unknown Nids are skipped with all they hold; Nid 0 at step level
  // makes no step; a field item without its zero byte or of another type.
  SDP_ADM *p = sdp_open(nullptr, 512);
  sdp_naplev(p, 1, 1, 4, 1024);
  sdp_naplev(p, 1, 2, 4, 999);
  sdp_naplev(p, 1, 2, 4, 4);
  sdp_eaplev(p);
  sdp_eaplev(p);
  sdp_naplev(p, 1, 2, 4, 0);
  sdp_eaplev(p);
  sdp_naplev(p, 1, 2, 4, 4);
  sdp_naplev(p, 0, 2, 4, 0);
  sdp_naplev(p, 0, 2, 4, 3);
  sdp_append(p, 1, 0, 2, 7, 1, 3, "abc");    // no zero byte
  sdp_append(p, 1, 0, 2, 2, 2, 2, "\x01\x02");  // a bitmap name of type 2
  sdp_eaplev(p);
  sdp_eaplev(p);
  sdp_eaplev(p);
  sdp_eaplev(p);
  std::vector<uint8_t> bytes(sdp_buffer(p), sdp_buffer(p) + sdp_bufused(p));
  sdp_close(p);
  unpack(bytes);
  EXPECT_EQ(nids(), (std::vector<int>{1024, 4}));
  EXPECT_STREQ(g().At(1)->GetUserItem(3)->OwnText(), "abc");
  // Deeper than 39 levels: read as far as the packet reader goes; a graph
  // that deep cannot be packed, and packing says so.
  p = sdp_open(nullptr, 4096);
  for (int i = 0; i < 39; ++i) sdp_naplev(p, 1, i ? 2 : 1, 4, i ? 1 : 1024);
  for (int i = 0; i < 39; ++i) sdp_eaplev(p);
  bytes.assign(sdp_buffer(p), sdp_buffer(p) + sdp_bufused(p));
  sdp_close(p);
  unpack(bytes);
  EXPECT_EQ(g().Count(), 39);
  for (int i = 0; i < 6; ++i) add(4, 40 + i);
  SDP_ADM *w = sdp_open(nullptr, 4096);
  EXPECT_EQ(g().Pack(w), -1);
  sdp_close(w);
  EXPECT_EQ(g().GetAllSize(), 0);
}

}  // namespace
