// Ambassador client against the real ambassador (servers/veqtam) with the
// sample capability directory: list, test, load (shared and one per
// client), the running check and close, each request on its own
// connection. Broken answers are covered against the stand-in ambassador
// (tai_client_test).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/tai.h"
#include "veq/tlv_levl.h"

// Without the ambassador target the tests are skipped.
#ifndef VEQTAM
#define VEQTAM ""
#define ECHOSRV ""
#define TAM_SAMPLE ""
#endif

#include "tam_sample.h"

namespace {

using tamtest::answer;
using tamtest::block;

int request(int code, const char *sn = "") { return tai_func(code, block(sn)); }

std::string load(const char *sn) {
  TAI_PB *pb = block(sn);
  const int rc = tai_func(TAI_LOAD, pb);
  EXPECT_EQ(rc, 0) << sn;
  return rc == 0 && pb->pn ? pb->pn : "";
}

class TaiVeqtam : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*VEQTAM) GTEST_SKIP() << "veqtam is not built";
    comOpenDll();
    const std::string tag = std::to_string(getpid());
    tam_ = std::make_unique<tamtest::SampleTam>("\\t\\rtam" + tag, "\\t\\rsrv" + tag);
    ASSERT_TRUE(tam_->ok());
  }
  std::unique_ptr<tamtest::SampleTam> tam_;
};

TEST_F(TaiVeqtam, ListAndTestTheSampleEntries) {
  // In file order: names padded to the longest listed name, then the node
  // (padded likewise), class and comment.
  const std::string own = com_gndnam();
  TAI_PB *pb = block();
  tai_cpy(pb->cl, "test", sizeof pb->cl);
  ASSERT_EQ(tai_func(TAI_LICAP, pb), 0);
  EXPECT_EQ(answer("li"), "<li>echosrv " + own + " test,echo test server, shared" + "<li>echoone " + own +
                              " test,echo test server, one per client");
  pb = block();
  tai_cpy(pb->cl, "nomatch*", sizeof pb->cl);
  EXPECT_EQ(tai_func(TAI_LICAP, pb), 95);

  const struct {
    const char *sn;
    int rc;
  } tests[] = {{"echosrv", 0}, {"echoone", 0}, {"nosuch", 49}};
  for (const auto &t : tests) EXPECT_EQ(request(TAI_TEXEC, t.sn), t.rc) << t.sn;
}

TEST_F(TaiVeqtam, LoadSharesOrMultipliesAndCloseEndsTheServer) {
  EXPECT_EQ(request(TAI_RUNS, "echosrv"), 49) << "nothing runs before a load";
  const std::string shared = load("echosrv");
  ASSERT_FALSE(shared.empty());
  EXPECT_EQ(shared.rfind("\\t\\rsrv", 0), 0u) << shared;
  EXPECT_EQ(load("echosrv"), shared) << "the shared entry answers its running instance";
  EXPECT_EQ(request(TAI_RUNS, "echosrv"), 0);
  const std::string single = load("echoone");
  EXPECT_FALSE(single.empty());
  EXPECT_NE(single, shared) << "a single-usage entry gets its own instance";

  // A name no capability file defines is never started.
  EXPECT_EQ(request(TAI_LOAD, "nosuch"), 49);

  // The close is answered at once; the next request sees its work done:
  // this client was the last one, the server is stopped.
  EXPECT_EQ(request(TAI_CLOSE, "echosrv"), 0);
  EXPECT_EQ(request(TAI_IDENT), 0);
  EXPECT_EQ(request(TAI_RUNS, "echosrv"), 49);
  EXPECT_EQ(request(TAI_RUNS, "echoone"), 0);
  // A new load starts a new instance.
  EXPECT_FALSE(load("echosrv").empty());
  EXPECT_EQ(request(TAI_RUNS, "echosrv"), 0);
}

}  // namespace
