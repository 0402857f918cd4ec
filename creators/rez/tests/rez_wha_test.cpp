// The window layer: key requests, key translation, status line, display
// streams.
#include "rez_fixture.h"

namespace {

using RezWha = RezEditTest;

// The next key through the window handler, translated.
int next(RezWha &t) {
  (void)t;
  EXPECT_EQ(rez::wha_getkb(rez::st().winId), 0);
  return rez::dsw_02_set_key();
}

TEST_F(RezWha, DeleteLeftInColumnZeroMovesLeftElsewhereAlsoDeletes) {
  rez::dsm_css().col = 0;
  key(3, 5);
  EXPECT_EQ(next(*this), 3);
  rez::dsm_css().col = 5;
  key(3, 5);
  EXPECT_EQ(next(*this), 3);
  const size_t asked = d_.windowRequests(61).size();
  EXPECT_EQ(next(*this), 11) << "the pending delete";
  EXPECT_EQ(d_.windowRequests(61).size(), asked) << "without asking the runtime";
}

TEST_F(RezWha, ACharacterWithAMousePositionComesAsAMoveFirst) {
  d_.keys.push_back(cre::Key{0, 'a', 0, 1, 4, 7});
  EXPECT_EQ(next(*this), 10);
  EXPECT_EQ(rez::st().wh.row, 4);
  EXPECT_EQ(rez::st().wh.col, 7);
  EXPECT_EQ(next(*this), 'a');
}

TEST_F(RezWha, DoubleClickAndEndingSoftKeysSetTheFilingCode) {
  d_.keys.push_back(cre::Key{3, 52, 0, 0, 2, 3});
  EXPECT_EQ(next(*this), 7);
  EXPECT_EQ(rez::st().proc.filing, 5);
  EXPECT_EQ(rez::st().wh.keyType, 8);
  EXPECT_EQ(rez::st().wh.keyVal, 5);
  EXPECT_TRUE(rez::st().wh.open);
  key(30, 22);
  EXPECT_EQ(next(*this), 7);
  EXPECT_EQ(rez::st().proc.filing, 22);
  key(30, 55);
  EXPECT_EQ(next(*this), 7);
  EXPECT_EQ(rez::st().proc.filing, 5) << "55 is taken as 5";
  EXPECT_TRUE(rez::st().wh.open);
}

TEST_F(RezWha, KeyTable) {
  struct Case {
    int type, value, command;
    bool all, changes;
  };
  const Case cases[] = {
      {0, 'x', 'x', false, true}, {3, 1, 4, false, false},  {3, 2, 3, false, false},   {3, 3, 10, false, true},
      {3, 4, 11, false, true},    {3, 5, 3, false, true},   {3, 6, 12, false, true},   {3, 8, 4, true, false},
      {3, 9, 3, true, false},     {3, 50, 42, false, false}, {3, 72, 84, false, true}, {3, 73, 83, false, true},
      {3, 74, 81, false, true},   {3, 75, 82, false, true}, {3, 76, 88, false, true},  {3, 77, 87, false, true},
      {3, 78, 85, false, true},   {3, 79, 86, false, true}, {3, 99, 0, false, false},  {8, 1, 1, false, false},
      {8, 2, 2, false, false},    {8, 3, 5, false, false},  {8, 4, 6, false, false},   {8, 5, 7, false, false},
      {8, 7, 8, false, false},    {8, 8, 9, false, false},  {8, 9, 18, false, false},  {8, 10, 5, true, false},
      {8, 11, 6, true, false},    {8, 12, 1, true, false},  {8, 13, 2, true, false},   {8, 15, 13, false, false},
      {8, 17, 14, false, false},  {8, 21, 11, true, true},  {8, 22, 10, true, true},   {8, 99, 255, false, false},
      {28, 1, 0, false, false},   {31, 1, 0, false, false}, {29, 15, 15, false, true}, {29, 10, 10, true, true},
      {29, 11, 11, true, true},   {30, 21, 7, false, false}, {12, 1, 255, false, false},
  };
  for (const Case &c : cases) {
    rez::State &s = rez::st();
    s.section.changed = false;
    s.wh.keyType = c.type;
    s.wh.keyVal = c.value;
    EXPECT_EQ(rez::dsw_02_set_key(), c.command) << c.type << "/" << c.value;
    EXPECT_EQ(s.wh.allKey, c.all) << c.type << "/" << c.value;
    EXPECT_EQ(s.section.changed, c.changes) << c.type << "/" << c.value;
  }
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "yes");
}

TEST_F(RezWha, AnUnchangedStatusLineSendsNothing) {
  rez::rez_status_reset();
  rez::st().wh.field = 0;
  rez::st().wh.deco = 0;
  rez::dsw_04_status_line(0);
  const size_t shown = d_.windowRequests(41).size();
  EXPECT_EQ(d_.buffers["dial"]["cur_status"], "EMPTY");
  rez::dsw_04_status_line(0);
  EXPECT_EQ(d_.windowRequests(41).size(), shown);
  rez::st().wh.field = 3;
  rez::dsw_04_status_line(0);
  EXPECT_GT(d_.windowRequests(41).size(), shown) << "a field state change shows it";
}

TEST_F(RezWha, DisplayStreamsCarryPositionsAndDecorationsAndAreCutAt1024) {
  rez::Stream s;
  s.pos(2, 5);
  s.attr(0x12345678);
  s.str("ab");
  const std::vector<uint8_t> expect = {28, 2, 0, 5, 0, 27, 0x78, 0x56, 0x34, 0x12, 'a', 'b'};
  EXPECT_EQ(s.bytes, expect);
  s.str(std::string(1500, 'x').c_str());
  const size_t before = d_.windowRequests(41).size();
  rez::dsw_send_stream(rez::st().winId, s);
  const auto sent = d_.windowRequests(41);
  ASSERT_EQ(sent.size(), before + 2);
  EXPECT_EQ(sent[before].mlen, 1024);
  EXPECT_EQ(sent[before + 1].mlen, int(s.bytes.size()) - 1024);
  EXPECT_EQ(sent[before].exitNo, 0) << "mode 0: a display stream";
}

}  // namespace
