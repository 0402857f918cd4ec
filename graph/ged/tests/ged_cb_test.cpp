// Host callbacks: every method reaches its own procedure with the host
// handle first, missing blocks and procedures answer 0, a null click posts
// nothing, and the field exchange keeps a status the host left non-zero for
// the step's later fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm_fixture.h"
#include "veq/ged.h"
#include "veq/osc.h"

namespace {

// What the test host's procedures heard: slot number and arguments.
struct Heard {
  int slot;
  GTC_HOST host;
  intptr_t a, b, c;
};
std::vector<Heard> &heard() {
  static std::vector<Heard> h;
  return h;
}
intptr_t note(int slot, GTC_HOST host, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) {
  heard().push_back({slot, host, a, b, c});
  return 100 + slot;
}

GTC_CB fullBlock() {
  GTC_CB b{};
  b.window = [](GTC_HOST h, uint32_t w) { return note(0, h, intptr_t(w)); };
  b.exit = [](GTC_HOST h) { return note(1, h); };
  b.cancel = [](GTC_HOST h) { return note(2, h); };
  b.menu = [](GTC_HOST h) { return note(3, h); };
  b.click = [](GTC_HOST h) { return note(4, h); };
  b.dclick = [](GTC_HOST h) { return note(5, h); };
  b.unpack = [](GTC_HOST h, SDP_ADM *p, SDP_ITEM *i, intptr_t v) {
    return note(6, h, reinterpret_cast<intptr_t>(p), reinterpret_cast<intptr_t>(i), v);
  };
  b.pack = [](GTC_HOST h, GTC_DATA d, SDP_ADM *p) { return note(7, h, d, reinterpret_cast<intptr_t>(p)); };
  b.create = [](GTC_HOST h, uint16_t nid) { return note(8, h, nid); };
  b.copy = [](GTC_HOST h, GTC_DATA d) { return note(9, h, d); };
  b.remove = [](GTC_HOST h, GTC_DATA d) { return note(10, h, d); };
  b.consist = [](GTC_HOST h, GTC_DATA d) { return note(11, h, d); };
  b.exchange = [](GTC_HOST h, void *x) { return note(12, h, reinterpret_cast<intptr_t>(x)); };
  b.help = [](GTC_HOST h) { return note(15, h); };
  return b;
}

TEST(GedCallback, EachMethodCallsItsProcedureWithTheHostFirst) {
  // Handles wider than 32 bits pass unchanged.
  const GTC_HOST host = GTC_HOST(0x123456789ALL);
  const GTC_DATA data = GTC_DATA(0x7FEDCBA98765LL);
  GTC_CB block = fullBlock();
  gedCallback cb(host, &block);
  auto *packet = reinterpret_cast<SDP_ADM *>(0x1000);
  auto *item = reinterpret_cast<SDP_ITEM *>(0x2000);
  BFH_EXCHANGE x{};
  struct {
    int slot;
    intptr_t answer;
    intptr_t a, b, c;
  } cases[] = {
      {0, cb.Window(77), 77, 0, 0},
      {1, cb.Exit(), 0, 0, 0},
      {2, cb.Cancel(), 0, 0, 0},
      {3, cb.Menu(), 0, 0, 0},
      {4, cb.Click(), 0, 0, 0},
      {5, cb.Dclick(), 0, 0, 0},
      {6, cb.Unpack(packet, item, 0), 0x1000, 0x2000, 0},
      {7, cb.Pack(data, packet), data, 0x1000, 0},
      {8, cb.CreateData(65535), 65535, 0, 0},
      {9, cb.Copy(data), data, 0, 0},
      {10, cb.Remove(data), data, 0, 0},
      {11, cb.Consist(data), data, 0, 0},
      {12, cb.Exchange(&x), reinterpret_cast<intptr_t>(&x), 0, 0},
      {15, cb.Help(), 0, 0, 0},
  };
  ASSERT_EQ(heard().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    EXPECT_EQ(c.answer, 100 + c.slot);
    EXPECT_EQ(heard()[i].slot, c.slot);
    EXPECT_EQ(heard()[i].host, host) << c.slot;
    EXPECT_EQ(heard()[i].a, c.a) << c.slot;
    EXPECT_EQ(heard()[i].b, c.b) << c.slot;
    EXPECT_EQ(heard()[i].c, c.c) << c.slot;
  }
}

TEST(GedCallback, MissingBlockOrProcedureAnswers0) {
  GTC_CB empty{};
  const GTC_CB *blocks[] = {nullptr, &empty};
  for (const GTC_CB *block : blocks) {
    gedCallback cb(7, block);
    EXPECT_EQ(cb.Window(1), 0);
    EXPECT_EQ(cb.Click(), 0);
    EXPECT_EQ(cb.CreateData(4), 0);
    EXPECT_EQ(cb.Copy(9), 0);
    EXPECT_EQ(cb.Unpack(nullptr, nullptr, 0), 0);
    EXPECT_EQ(cb.Help(), 0);
    // Without an exchange procedure the status says so.
    BFH_EXCHANGE x{};
    x.result = 0;
    EXPECT_EQ(cb.Exchange(&x), 0);
    EXPECT_EQ(x.result, -1);
  }
  EXPECT_EQ(gedCallback().Exchange(nullptr), 0);
}

class GedCallbackLoop : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    oscEngine::Anchor(top(0, 0, 10, 10, 0));
  }
};

TEST_F(GedCallbackLoop, ANullClickProcedurePostsNothing) {
  GTC_CB block = fullBlock();
  block.click = nullptr;
  gedCallback cb(1, &block);
  gedCallback::Post(cb.Click());   // nothing
  gedCallback::Post(cb.Dclick());  // 105
  EXPECT_EQ(oscEngine::Dispatcher(), 105);
}

// A host whose exchange sets the status it is told to per field name and
// leaves it alone for the others.
struct FieldHost {
  std::vector<std::pair<std::string, int>> statuses;  // field, status to set
  std::vector<std::string> asked;
};
intptr_t fieldExchange(GTC_HOST h, void *request) {
  auto *x = static_cast<BFH_EXCHANGE *>(request);
  auto *host = reinterpret_cast<FieldHost *>(h);
  host->asked.push_back(x->field);
  EXPECT_EQ(x->output[0], 0);
  EXPECT_EQ(x->size, 256);
  std::snprintf(x->output, size_t(x->size), "%s text\nsecond line", x->field);
  for (const auto &s : host->statuses)
    if (s.first == x->field) x->result = s.second;
  return 0;
}

TEST(GedCallback, AStatusLeftNonZeroHoldsForTheStepsLaterFields) {
  FieldHost host;
  host.statuses = {{"Condition", 3}};
  GTC_CB block{};
  block.exchange = fieldExchange;
  gedCallback cb(reinterpret_cast<GTC_HOST>(&host), &block);
  const char *fields[] = {"Comment", "Condition", "Subroutine"};
  std::string texts[3] = {"a", "b", "c"};
  EXPECT_EQ(cb.UpdateFieldTexts(42, fields, texts, 3), 1);
  EXPECT_EQ(texts[0], "Comment text");  // up to the line feed
  EXPECT_EQ(texts[1], "b");
  EXPECT_EQ(texts[2], "c");             // the host did not set the status again
  EXPECT_EQ(host.asked.size(), 3u);
  // The next step starts from 0.
  host.statuses.clear();
  std::string next[3];
  EXPECT_EQ(cb.UpdateFieldTexts(43, fields, next, 3), 3);
  EXPECT_EQ(next[2], "Subroutine text");
  // Without an exchange procedure every field stays as it is.
  gedCallback none(0, nullptr);
  std::string kept[3] = {"x", "y", "z"};
  EXPECT_EQ(none.UpdateFieldTexts(43, fields, kept, 3), 0);
  EXPECT_EQ(kept[1], "y");
}

}  // namespace
