// The sample: the ambassador on the sample capability file starts HKRSIM,
// hostcycle configures it from the sample's section, sends a transaction
// and prints the three segments of the recorded answer; the numbered trace
// and the error file lie where the README shows them.
#include "hkr_fixture.h"
#include "tam_fixture.h"

namespace hkr_sample_test {

using namespace upftest;

std::string run(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  char line[1024];
  while (p && std::fgets(line, sizeof line, p)) out += line;
  if (p) pclose(p);
  return out;
}

TEST(HkrSample, HostCycleThroughHkrsim) {
  const std::string dir = scratch("sample");
  const std::string tmp = dir + "/tmp";
  ::mkdir(tmp.c_str(), 0700);
  const std::string root = treeRoot();
  tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp},
                    {"VEQ_DRIVE_V", root},
                    {"VEQ_DRIVE_C", dir},
                    {"VEQ_LIBPATH", SCSIM_DIR},
                    {"SCSIM_SCRIPT", root + "/bank/hkr/sample/hkrdemo.sim"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  for (const char *mode : {"", "-a "}) {
    const std::string out = run(std::string(HOSTCYCLE) + " -c HKRDEMO " + mode + "'0001CONSULTA' 2>&1");
    EXPECT_TRUE(contains(out, "init HKRDEMO -> 0\nallocate -> 0\nsend 0 -> 0\n")) << out;
    EXPECT_TRUE(contains(out, "receive rcv_segm=JRNL  0001 18/12/2026 CAJA-07 CONSULTA DE SALDO")) << out;
    EXPECT_TRUE(contains(out, "receive rcv_segm=PANT  TITULAR : GARCIA LOPEZ, MARIA")) << out;
    EXPECT_TRUE(contains(out, "receive rcv_segm_no=+2\nreceive rcv_last_segm=+1\nreceive rcv_cdi=+1")) << out;
    EXPECT_TRUE(contains(out, "deallocate -> 0")) << out;
  }
  // One process per client: each run had its own server and trace.
  EXPECT_TRUE(contains(readFile(tmp + "/HKRSIM1.log"), "hkr_init: upf_logfile=HKRSIM"));
  EXPECT_TRUE(contains(readFile(tmp + "/HKRSIM1.log"), "open: SC_OPEN(,0,LUDEMO01, CICSDEMO, 10000,..)"));
  // A failure leaves its record in c:\tmp.
  const std::string bad = run(std::string(HOSTCYCLE) + " -c NOSECTION x 2>&1");
  EXPECT_TRUE(contains(bad, "init NOSECTION -> 400")) << bad;
  EXPECT_TRUE(contains(readFile(tmp + "/HKRSIM.err"), "hkr_conf: MAIN_KEY_NOT_FOUND, file=V:\\bank\\hkr\\sample\\HKR.CFG, key=NOSECTION"));
}

}  // namespace hkr_sample_test
