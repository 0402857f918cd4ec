// The sample: the ambassador on the sample capability file starts HKRLUA
// (HKR over SCLUA32), HKRSIM (HKR over the stand-in library) and HOSTTRN;
// hostcycle packs the sample transaction through HOSTTRN and prints the
// same unpacked answer through both, and HKRLUA1.log holds the library's
// lines.
#include "sl_fixture.h"
#include "tam_fixture.h"
#include "upf_proc.h"

namespace sl_sample_test {

using namespace upftest;

// The lines of hostcycle's output from the first "receive".
std::string answer(const std::string &out) {
  const auto p = out.find("receive");
  return p == std::string::npos ? "" : out.substr(p);
}

TEST(Sclua32Sample, HostCycleThroughHkrluaAsThroughHkrsim) {
  const std::string dir = scratch("lua");
  const std::string tmp = dir + "/tmp";
  ::mkdir(tmp.c_str(), 0700);
  const std::string root = treeRoot();
  veq::sna::host_sim host(readFile(root + "/bank/sclua32/sample/hkrlua.sna"));
  const int port = host.start(0);
  ASSERT_GT(port, 0);
  writeFile(dir + "/node.txt", "link LINKLUA 127.0.0.1 " + std::to_string(port) + "\nlu LULUA01 LINKLUA\n");
  tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp},
                    {"VEQ_DRIVE_V", root},
                    {"VEQ_DRIVE_C", dir},
                    {"VEQ_SNANODE", dir + "/node.txt"},
                    {"VEQ_LIBPATH", std::string(SCSIM_DIR) + ";" + VEQ_STAGE_DIR + "/lib"},
                    {"SCSIM_SCRIPT", root + "/bank/hkr/sample/hkrdemo.sim"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string lua = commandOutput(std::string(HOSTCYCLE) + " -s HKRLUA -c HKRLUA TRN100000420TOFI0001 2>&1");
  const std::string sim = commandOutput(std::string(HOSTCYCLE) + " -s HKRSIM -c HKRDEMO TRN100000420TOFI0001 2>&1");
  EXPECT_TRUE(contains(lua, "init HKRLUA -> 0\npack 0 -> 0\nallocate -> 0\nsend 0 -> 0\n")) << lua;
  EXPECT_TRUE(contains(lua, "deallocate -> 0")) << lua;
  EXPECT_FALSE(answer(lua).empty()) << lua;
  EXPECT_TRUE(contains(lua, "unpack ln_1=FIN DE OPERACION\n")) << lua;
  EXPECT_EQ(answer(lua), answer(sim));
  const std::string log = readFile(tmp + "/HKRLUA1.log");
  EXPECT_TRUE(contains(log, "> SC_OPEN(0)")) << log;
  EXPECT_TRUE(contains(log, "< SC_OPEN(0000)")) << log;
  EXPECT_TRUE(contains(log, "< SC_RECEIVE(0000)")) << log;
  EXPECT_TRUE(contains(log, "< SC_CLOSE(0000)")) << log;
  host.stop();
  // The host saw the transaction as HOSTTRN packed it (EBCDIC).
  bool seen = false;
  for (const auto &l : host.record()) seen = seen || l.find(" E3D9D5F1F0F0F0F0F0F4F2F0E3D6C6C9F0F0F0F1") != std::string::npos;
  EXPECT_TRUE(seen);
}

}  // namespace sl_sample_test
