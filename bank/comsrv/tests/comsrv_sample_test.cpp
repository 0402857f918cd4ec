// The sample of COMSRV: the ambassador on the sample capability file starts
// COMSRV with the sample's office profile and configuration, SRVTEST runs
// demo.srv, and its "#->" lines are those of demo.out; the journal and the
// server's numbered log lie in TMP.
#include "tam_fixture.h"
#include "upf_proc.h"

namespace {

TEST(ComsrvSample, DemoScriptGivesItsExpectedLines) {
  const std::string tmp = upftest::scratch("sample");
  const std::string root = upftest::treeRoot();
  tamtest::Tam tam(upftest::readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp},
                    {"VEQ_DRIVE_V", root},
                    {"VEQ_DRIVE_T", tmp},
                    {"PTO", "07"},
                    {"CONFIG_OFIC", "V:\\bank\\comsrv\\sample\\OFICINA.INI"},
                    {"VEQTPC_APPL", "V:\\bank\\comsrv\\sample\\COMSRV.CFG"},
                    {"TZ", "UTC"}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string got = upftest::srvtestResults("COMSRV", root + "/bank/comsrv/sample/demo.srv");
  std::string want = upftest::readFile(root + "/bank/comsrv/sample/demo.out");
  // The office profile takes TMP from the environment.
  const std::string tag = "DIRECTORIO_TMP=";
  const std::size_t at = want.find(tag);
  if (at != std::string::npos) want.replace(at + tag.size(), want.find(')', at) - at - tag.size(), tmp);
  EXPECT_EQ(got, want);
  const auto journal = upftest::lines(tmp + "/diario.txt");
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].substr(0, 17), "4 07  D          ");
  EXPECT_EQ(journal[0].substr(26), "Consulta de saldos de la cuenta 203801234567");
  const std::string log = upftest::readFile(tmp + "/COMSRV1.log");
  EXPECT_TRUE(upftest::contains(log, "VERSION UPS: COMSRV 1.50 - UPS multiservicio para TP Comercial")) << log;
  EXPECT_TRUE(upftest::contains(log, "): << carga_ini(0)")) << log;
}

}  // namespace
