// Bad input to a running bank server: wrong parameter counts, buffers where
// texts belong and the reverse, broken definition, configuration and
// reference data. Each request gets its code; the server goes on.
#include "upf_proc.h"

using namespace upftest;

namespace {

int callWith(const std::string &fn, const std::vector<Param> &params) { return upftest::callWith("s1", fn, params); }

TEST(UpfBadInput, TheServerAnswersEveryRequestAndGoesOn) {
  Ambassador tam({"s1"});
  ASSERT_TRUE(tam.ok());
  const std::string dir = scratch("bad");
  writeFile(dir + "/LONG.DFT", "TRANSACCION T 10 ?\nENVIA\nCAMPO X 1:1 " + std::string(300, 'x') + "\n");
  writeFile(dir + "/GOOD.DFT", "CABECERA MULTISEGMENTO 4\nTRANSACCION T 10 ?\nENVIA\nCAMPO X 1:1\nRECIBE\nCAMPO H 1:4\n");
  writeFile(dir + "/bad.cfg", "!S\nA = \"open\nB = $(HOME\nC = 1\n");
  std::string nul = "!S\nA = x";
  nul += '\0';
  nul += "y\n";
  writeFile(dir + "/nul.cfg", nul);
  Server s("upfsrv", "s1", {"-V", "-l", "BAD"}, {"TMP=" + dir});
  const Param buf{{"a", "1"}};
  struct Case {
    std::string fn;
    std::vector<Param> params;
    int rc;
  } cases[] = {
      {"cargadeftrn", {}, 4},
      {"cargadeftrn", {buf}, 4},
      {"cargadeftrn", {{dir + "/LONG.DFT"}, {"x"}}, 4},
      {"cargadeftrn", {{dir + "/LONG.DFT"}}, 6},
      {"inittrnpool", {{dir}, {"5"}}, 4},
      {"inittrnpool", {{dir}, buf, {"5"}}, 4},
      {"formatea", {{"T"}, buf}, 4},
      {"formatea", {{"T"}, buf, {"res"}}, 13},
      {"cargadeftrn", {{dir + "/GOOD.DFT"}}, 0},
      {"formatea", {{"T"}, {"X=1"}, {"res"}}, 15},
      {"formatea", {buf, buf, {"res"}}, 4},
      {"desformatea", {{"T"}, buf, {"res"}}, 15},
      {"desformatea", {{"T"}, {{"nr_of_segm", "3"}, {"len_rsp_1", "4"}}, {"res"}}, 15},
      {"desformatea", {{"T"}, {{"nr_of_segm", "1"}, {"len_rsp_1", "2"}, {"type_rsp_1", "RSP"}, {"response_1", "ABCD"}}, {"res"}}, 10},
      {"desformatea", {{"T"}, {{"nr_of_segm", "1"}, {"len_rsp_1", "4"}, {"type_rsp_1", "RSP"}, {"response_1", "ABCD"}}, {"res"}}, 0},
      {"desformatea_siguiente", {{"res"}}, 999},
      {"desformatea_siguiente", {buf}, 4},
      {"leecfg", {{dir + "/bad.cfg"}, {"S"}}, 104},
      {"leecfg", {{dir + "/nul.cfg"}, {"S"}}, 0},
      {"leecfg", {{dir + "/none.cfg"}, {"S"}}, 102},
      {"leecfg", {buf, {"S"}}, 4},
      {"upf_verbose", {buf}, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(callWith(c.fn, c.params), c.rc) << c.fn << " with " << c.params.size();
    EXPECT_EQ(upx_call("s1", "upf_getpid", nullptr), 1) << "after " << c.fn;
    EXPECT_EQ(field("retd", "PID"), "+" + std::to_string(s.pid()));
  }
  // A reply too large for the reply message: the item that does not fit is
  // reported, and "ErrorMemoria", already packed, is changed in place.
  writeFile(dir + "/MANY.DFT", "CABECERA MULTISEGMENTO 4\nTRANSACCION M 10 ?\nENVIA\nCAMPO X 1:1\nRECIBE\n"
                               "CAMPO H 1:4\nREPITE ? VECES ?:1\nCAMPO F 1:1\nFINREPITE\n");
  ASSERT_EQ(callWith("cargadeftrn", {{dir + "/MANY.DFT"}}), 0);
  const std::string big = "HDR!" + std::string(20000, 'x');
  EXPECT_EQ(callWith("desformatea", {{"M"},
                                     {{"nr_of_segm", "1"}, {"len_rsp_1", std::to_string(big.size())},
                                      {"type_rsp_1", "RSP"}, {"response_1", big}},
                                     {"res"}}),
            11) << items("res").size() << " " << field("res", "F_19999") << field("retd", "mensaje");
  EXPECT_EQ(field("retd", "ErrorMemoria"), "SI");
  EXPECT_EQ(upx_call("s1", "upf_getpid", nullptr), 1);

  EXPECT_EQ(callWith("leecfg", {{dir + "/bad.cfg"}, {"S"}}), 104);
  EXPECT_EQ(field("CONSTAN", "A"), "open") << "an unclosed quote runs to the end of the value";
  EXPECT_EQ(callWith("leecfg", {{dir + "/nul.cfg"}, {"S"}}), 0);
  EXPECT_EQ(field("CONSTAN", "A"), "x");
}

}  // namespace
