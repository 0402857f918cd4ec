// The request dispatch of veqprint in-process: the order table, the
// parameter checks and the parameter log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tdp_fixture.h"
#include "tdp_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_tlv.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"

namespace {

using veq::tdp::Request;

using tdptest::Image;

class TdpDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    setenv("UPS_PORT", "in-process", 1);  // no command-line order
    veq::tdp::tdp_init(0, nullptr);
    veq::tdp::tdp_logReset();
    unsetenv("VEQTDP_LOG");
  }
  void TearDown() override {
    veq::tdp::tdp_kill();
    unsetenv("UPS_PORT");
    unsetenv("VEQTDP_LOG");
    veq::tdp::tdp_logReset();
    comCloseDll();
  }
  static int call(std::vector<char *> params, std::vector<bool> isBuffer) {
    Request r;
    r.count = static_cast<int>(params.size());
    r.params = params.data();
    r.isBuffer = std::move(isBuffer);
    return veq::tdp::tdp_func(r);
  }
};

TEST_F(TdpDispatch, OnlyExactOrdersWithABufferAreServed) {
  Image print(Image::Items{{"pr", "Office"}});
  char server[] = "veqprint";
  struct Case {
    const char *order;
    int params;  // 2: no printBuf
    int want;
  } cases[] = {
      {"HARDCOPY_PRINT", 3, 90},  // differs only by case
      {"hardcopy_print ", 3, 90},
      {"get_printcaps", 3, 90},   // in the manual, not in the table
      {"", 3, 90},
      {"hardcopy_print", 2, 90},  // no printBuf
      // Served orders reach their handler: hardcopy_print misses its "dp";
      {"hardcopy_print", 3, 95},
      {"printer_setup", 3, 0},
      {"printer_fonts", 3, 0},
  };
  for (const Case &c : cases) {
    std::string order = c.order;
    std::vector<char *> p{server, order.data(), print.data()};
    p.resize(static_cast<std::size_t>(c.params));
    EXPECT_EQ(call(p, {false, false, true}), c.want) << '"' << c.order << "\" " << c.params;
  }
}

TEST_F(TdpDispatch, VeqPathOfTheEnvironmentBufferIsSet) {
  Image print(Image::Items{{"dp", "x"}});
  Image env(Image::Items{{"VEQ_PATH", "/veq/one:/veq/two"}});
  char server[] = "veqprint", order[] = "hardcopy_print";
  // The server's environment is its common-library context's.
  call({server, order, print.data(), env.data()}, {false, false, true, true});
  ASSERT_NE(com_genv("VEQ_PATH"), nullptr);
  EXPECT_STREQ(com_genv("VEQ_PATH"), "/veq/one:/veq/two");
}

TEST_F(TdpDispatch, EveryRequestAppendsItsParametersToTheLog) {
  const std::string log = testing::TempDir() + "tdp_log_" + std::to_string(getpid());
  std::remove(log.c_str());
  setenv("VEQTDP_LOG", log.c_str(), 1);
  Image print(Image::Items{{"pr", "Office"}, {"dp", "a=b"}});
  Image empty(Image::Items{});
  char server[] = "veqprint", order[] = "hardcopy_print", bad[] = "\xB4\x56\x00\x0C\xCF\x00\x00\x20zzzz";
  call({server, order, print.data(), empty.data()}, {false, false, true, true});
  // The name is kept from the first request: a change is not seen.
  setenv("VEQTDP_LOG", (log + ".other").c_str(), 1);
  // An image whose item runs past its end cannot be read.
  call({server, order, bad}, {false, false, true});
  std::ifstream in(log);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(),
            "\n# ==== veqprint parameter log ====\n"
            "+parameter 0 is a string:\nveqprint\n"
            "+parameter 1 is a string:\nhardcopy_print\n"
            "+parameter 2 is a buffer:\npr=Office\ndp=a=b\n"
            "+parameter 3 is a buffer:\n#empty\n"
            "\n# ==== veqprint parameter log ====\n"
            "+parameter 0 is a string:\nveqprint\n"
            "+parameter 1 is a string:\nhardcopy_print\n"
            "# cannot unpack parameter 2\n");
  EXPECT_NE(access(log.c_str(), F_OK), -1);
  EXPECT_EQ(access((log + ".other").c_str(), F_OK), -1);
  std::remove(log.c_str());
}

}  // namespace
