// The graph debugger's prompt before each node, scripted through a
// stand-in for the debugger: unknown answers ask again, 'd' steps, 'h'
// removes the debugger and lets every further node of this run and of
// nested graph runs go on without stopping until the graph level is 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bas_run.h"
#include "veq/bas_graph.h"
#include "veq/bpa.h"
#include "veq/dec_nsk.h"

namespace {

struct Stub {
  int made = 0, deleted = 0, steps = 0;
  std::vector<int> script;
} g_stub;
int g_debugger;

}  // namespace

extern "C" DEC_NSK *dec_nsk_new(dec_ses_Adm *, const SDP_ITEM *, const char *) {
  ++g_stub.made;
  return reinterpret_cast<DEC_NSK *>(&g_debugger);
}
extern "C" intptr_t dec_nsk_onStep(DEC_NSK *, const SDP_ITEM *) {
  const int i = g_stub.steps++;
  return i < static_cast<int>(g_stub.script.size()) ? g_stub.script[static_cast<size_t>(i)] : 'd';
}
extern "C" intptr_t dec_nsk_event(DEC_NSK *, intptr_t) { return 0; }
extern "C" intptr_t dec_nsk_delete(DEC_NSK *d) {
  if (d != nullptr) ++g_stub.deleted;
  return 1;
}

namespace {

using namespace bastest;

Bytes graph(const std::string &text) {
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1);
  uint8_t *out = nullptr;
  uint32_t len = 0;
  EXPECT_EQ(bpa_graph(ctx, text.c_str(), &out, &len, 0, 0), 0) << text;
  Bytes b(out, out + len);
  bpa_free(out);
  bpa_close(ctx);
  return b;
}

std::string basic(const std::string &code) { return "<4>\n<0>\n<100 b>\n" + code + "\n</0>\n</4>\n"; }

class GraphDebug : public Interp {};

TEST_F(GraphDebug, AnswerHRunsEveryFurtherNodeWithoutStopping) {
  const Bytes sub = graph("<1024 A>\n" + basic("dial.s1 = 1") + basic("dial.s2 = 2") + "</1024>\n");
  std::vector<uint8_t> obj;
  ASSERT_EQ(bas_mkobj({{"g", sub}}, "test", "8", obj), 0);
  writeObject("lib", "obj", obj);
  const Bytes main = graph("<1024 A>\n" + basic("a = 1") + basic("b = 2") + "<5>\n<0>\n<102>lib.obj.g\n</0>\n</5>\n" +
                           basic("c = 3") + "</1024>\n");
  // The main node: an unknown answer asks again, 'd' steps; the first
  // BASIC node: 'h'.
  g_stub = Stub{0, 0, 0, {'x', 'd', 'h'}};
  pb.debug = 1;
  EXPECT_EQ(run(main), BAS_ST_END);
  EXPECT_EQ(g_stub.steps, 3);
  EXPECT_EQ(g_stub.made, g_stub.deleted);
  EXPECT_EQ(var("a"), "+1");
  EXPECT_EQ(var("c"), "+3");
  EXPECT_EQ(item(env.dial, "s2"), "+2");
  // Back at level 0 the next debugged run stops again before its nodes.
  g_stub = Stub{0, 0, 0, {}};
  resetBlock();
  pb.debug = 1;
  EXPECT_EQ(run(main), BAS_ST_END);
  EXPECT_EQ(g_stub.steps, 5);  // main, three BASIC nodes and the call
  EXPECT_EQ(g_stub.made, g_stub.deleted);
  // Without debug flags no debugger is made.
  g_stub = Stub{};
  resetBlock();
  EXPECT_EQ(run(main), BAS_ST_END);
  EXPECT_EQ(g_stub.made, 0);
  EXPECT_EQ(g_stub.steps, 0);
}

}  // namespace
