// The sample of MAILSRV through the real ambassador with real processes:
// the sample capability file starts MAILSRV, torvane registers a
// workstation and presents its monitor, SRVTEST runs demo.srv against an
// alarmsim device on COM4 (its "#->" lines are those of demo.out, but for
// the seconds of estado), and an alert sent with SNDALERT reaches the
// monitor as a notice and a two-line alert.
#include <regex>

#include "ms_proc.h"
#include "tam_fixture.h"
#include "upf_proc.h"

namespace ms_sample_test {

using mstest::Programa;

// The seconds of estado depend on how long the steps took.
std::string sinSegundos(const std::string &lines) {
  return std::regex_replace(lines, std::regex(R"(\.(tiempo2?)=[0-9]+\))"), ".$1=N)");
}

TEST(MailsrvSample, DemoSessionWithTorvaneAlarmsimAndSndalert) {
  const std::string tmp = upftest::scratch("mailsample");
  const std::string root = upftest::treeRoot();
  Programa alarm({ALARMSIM, "-a", "S"});
  const std::string port = alarm.until("/dev/");
  ASSERT_FALSE(port.empty());
  tamtest::Tam tam(upftest::readFile(root + "/servers/veqtam/sample/sample.tb"),
                   {{"TMP", tmp}, {"VEQ_COM4", port.substr(0, port.size() - 1)}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  Programa torvane({TORVANE, "5", "7", "3"});
  ASSERT_FALSE(torvane.until("pestado 7 0 -> 0").empty());

  const std::string got = upftest::srvtestResults("MAILSRV", root + "/bank/mailsrv/sample/demo.srv");
  EXPECT_EQ(sinSegundos(got), sinSegundos(upftest::readFile(root + "/bank/mailsrv/sample/demo.out")));
  EXPECT_FALSE(alarm.until("texto: 'ALARMA'").empty());

  FILE *p = popen((upftest::stageBin() + "SNDALERT MAILSRV 7 AVISO 'Caja@cerrada'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char line[512];
  while (std::fgets(line, sizeof line, p)) out += line;
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 0) << out;
  EXPECT_TRUE(upftest::contains(out, "La llamada se ha realizado satisfactoriamente\n")) << out;
  // The notice comes at the first check, within five seconds.
  const std::string seen = torvane.until("cerrada", 20);
  EXPECT_TRUE(upftest::contains(seen, "aviso: ALERTA\nALERTA=AVISO\nTEXTO=Caja\ncerrada\n")) << seen;
  const std::string central = upftest::readFile(tmp + "/central.log");
  EXPECT_TRUE(upftest::contains(central, "ComprobarAlertasPendientes: Mandamos alerta al puesto f5, l7\n")) << central;
  const std::string log = upftest::readFile(tmp + "/MAILSRV1.log");
  EXPECT_TRUE(upftest::contains(log, "VERSION UPS: MAILSRV.20 - UPS de mensajer")) << log;
  EXPECT_TRUE(upftest::contains(log, "): << alarma(0)")) << log;
}

}  // namespace ms_sample_test
