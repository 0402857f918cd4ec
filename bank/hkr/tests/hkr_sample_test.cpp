// The sample: the ambassador on the sample capability file starts HKRSIM
// and HOSTTRN; hostcycle configures HKRSIM from the sample's section,
// packs the sample transaction through HOSTTRN, sends it through HKRSIM,
// receives the three segments of the recorded answer and prints the
// journal, screen and totals items HOSTTRN unpacks from them; the numbered
// trace and the error file lie where the README shows them.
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
    const std::string out = run(std::string(HOSTCYCLE) + " -c HKRDEMO " + mode + "TRN100000420TOFI0001 2>&1");
    EXPECT_TRUE(contains(out, "init HKRDEMO -> 0\npack 0 -> 0\nallocate -> 0\nsend 0 -> 0\n")) << out;
    // Each segment received, then unpacked; the last one ends the answer.
    EXPECT_TRUE(contains(out, "receive -> 0\nreceive rcv_segm_len=+122\nreceive rcv_bzero=+1\nreceive rcv_segm_no=+0\n")) << out;
    EXPECT_TRUE(contains(out, "receive rcv_segm_no=+2\nreceive rcv_last_segm=+1\nreceive rcv_cdi=+1")) << out;
    for (const char *line : {"unpack 0 -> 0\nunpack msg_type=RSP\n",
                             "unpack jrnl_1=010042PAGO CHEQUE 0000123   IMPORTE 1.500,00\n",
                             "unpack ln_1=SALDO DISPONIBLE\n",
                             "unpack docu_2=CUENTA 0123-4567\\n\n",
                             "unpack filpto00.lot=001\n",
                             "unpack 1 -> 0\n",
                             "unpack filpto01.tabtot3=-12.34\n",
                             "unpack filpto01.tabtot24=20.00\n",
                             "unpack 2 -> 0\n",
                             "unpack jrnl_1=010042TOTALIZADOR 01 IMPORTE         +123.456,78\n",
                             "unpack ln_1=FIN DE OPERACION\n",
                             "unpack ln_2=CONTRASIENTO REALIZADO\n",
                             "unpack sal_screen=true\nunpack sal_passbook=false\ndeallocate -> 0\n"})
      EXPECT_TRUE(contains(out, line)) << line << out;
    EXPECT_FALSE(contains(out, "unpack 3")) << out;
  }
  // One process per client: each run had its own server and trace.
  EXPECT_TRUE(contains(readFile(tmp + "/HKRSIM1.log"), "hkr_init: upf_logfile=HKRSIM"));
  EXPECT_TRUE(contains(readFile(tmp + "/HKRSIM1.log"), "open: SC_OPEN(,0,LUDEMO01, CICSDEMO, 10000,..)"));
  // A failure leaves its record in c:\tmp.
  const std::string bad = run(std::string(HOSTCYCLE) + " -c NOSECTION TRN100000420TOFI0001 2>&1");
  EXPECT_TRUE(contains(bad, "init NOSECTION -> 400")) << bad;
  EXPECT_TRUE(contains(readFile(tmp + "/HKRSIM.err"), "hkr_conf: MAIN_KEY_NOT_FOUND, file=V:\\bank\\hkr\\sample\\HKR.CFG, key=NOSECTION"));
}

}  // namespace hkr_sample_test
