// SCRNSRV under the real ambassador, s3270 against hostsim3270: the
// commands and their codes, the reply, the session list, the recovery of
// an ended emulator, the log's levels, rotation and links, bad input.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sc_proc.h"

namespace sc_server_test {

using sctest::has;
using sctest::Session;

TEST(ScrnsrvServer, ControlSessionListAndReply) {
  Session s;
  ASSERT_TRUE(s.ok()) << s.tam().early();
  // 99 before any 00 answers 60, after 00 with 120 it answers 120.
  EXPECT_EQ(s.call("99", {}), "0");
  EXPECT_EQ(upftest::field("retd", "time_out"), "60");
  EXPECT_EQ(upftest::items("stat"), std::vector<std::string>{"ret_lu2=0"});
  EXPECT_EQ(s.call("00", {{"t", "120"}}), "0");
  EXPECT_EQ(s.call("99", {}), "0");
  EXPECT_EQ(upftest::field("retd", "time_out"), "120");
  // 03 without a 01 of this process still runs Send Key: no session is
  // connected for it.
  EXPECT_EQ(s.call("03", {{"k", "X"}}), "1");
  EXPECT_TRUE(has(s.log(), "Error Imposible. No se ha encontrado el proceso en la lista\n"));
  EXPECT_TRUE(has(s.log(), ">escribir(texto: X)\n"));
  // B then C from the same process: one entry, and the link follows it.
  EXPECT_EQ(s.call("01", {{"s", "B"}}), "0");
  EXPECT_EQ(s.call("01", {{"s", "C"}}), "0");
  EXPECT_EQ(s.call("02", {{"l", "1"}, {"t", "OTHER HOST"}}), "0");
  EXPECT_EQ(s.call("02", {{"l", "1"}, {"t", "SIGN ON"}}), "20");
  const std::string log = s.log();
  EXPECT_TRUE(has(log, ": Lista de sesiones: 1 elementos\n")) << log;
  EXPECT_FALSE(has(log, ": Lista de sesiones: 2 elementos\n")) << log;
  EXPECT_TRUE(has(log, "Ultima sesión a la que se intentó conectar = 0\n")) << log;
  // Reading commands: the named buffer holds the one item.
  EXPECT_EQ(s.call("01", {{"s", "A"}}), "0");
  EXPECT_EQ(s.call("05", {{"l", "3"}, {"b", "linea"}, {"i", "texto"}}), "0");
  EXPECT_EQ(upftest::items("linea"), std::vector<std::string>{"texto= USER:" + std::string(74, ' ')});
  EXPECT_EQ(s.call("09", {{"b", "cur"}, {"i", "pos"}}), "0");
  EXPECT_EQ(upftest::items("cur"), std::vector<std::string>{"pos=170"});
  EXPECT_EQ(s.call("14", {{"t", "NOWHERE"}, {"b", "bus"}, {"i", "pos"}}), "0");  // 24 -> 0, item written
  EXPECT_EQ(upftest::items("bus"), std::vector<std::string>{"pos=0"});
  EXPECT_EQ(s.call("06", {{"p", "1920"}, {"t", "Z"}}), "0");
  EXPECT_EQ(s.call("06", {{"p", "1921"}, {"t", "Z"}}), "7");
  EXPECT_EQ(s.call("06", {{"p", "322"}, {"t", "Z"}}), "5");  // protected
  EXPECT_EQ(s.call("12", {{"b", "pan"}, {"i", "todo"}}), "0");
  const std::string screen = upftest::field("pan", "todo");
  ASSERT_EQ(screen.size(), 1920u);
  EXPECT_EQ(screen.substr(1919), "Z");
  EXPECT_EQ(screen.substr(0, 8), " SIGN ON");
  // The waits: the menu comes, the cursor moves to line 2.
  EXPECT_EQ(s.call("03", {{"k", "PEDRO@E"}}), "0");
  EXPECT_EQ(s.call("07", {{"l", "1"}, {"t", "MAIN MENU PEDRO"}}), "0");
  EXPECT_EQ(s.call("10", {{"l", "2"}}), "0");
  EXPECT_EQ(s.call("11", {{"l", "3"}}), "0");
  EXPECT_EQ(s.call("13", {{"s", "A"}}), "0");
  EXPECT_EQ(s.call("88", {}), "0");
}

TEST(ScrnsrvServer, RequestErrorsTable) {
  Session s;
  ASSERT_TRUE(s.ok()) << s.tam().early();
  struct Case {
    std::string code;
    sctest::Fields fields;
    std::string ret, txt;
  };
  sctest::Fields hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back({"p" + std::to_string(i), "v"});
  const Case cases[] = {
      {"05", {{"a", "1"}, {"b", "x"}, {"c", "y"}, {"d", "z"}}, "1000", "Número de parámetros muy grande"},
      {"05", hundred, "1000", "Número de parámetros muy grande"},
      {"15", {{"a", "1"}}, "8", "<none>"},
      {"", {{"a", "1"}}, "8", "<none>"},
      {"05", {{"a", "1"}, {"b", "x"}}, "1100", "<none>"},
      {"00", {}, "1100", "<none>"},
      {"07", {{"a", "1"}}, "1100", "<none>"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(s.call(c.code, c.fields), c.ret) << c.code << " " << c.fields.size();
    EXPECT_EQ(upftest::field("stat", "txt_err"), c.txt) << c.code;
  }
  // No parameter 2, and a text in its place.
  upx_pstr(1, "99");
  EXPECT_EQ(upx_exch("SCRNSRV"), 1);
  EXPECT_EQ(upftest::field("stat", "ret_lu2"), "1010");
  EXPECT_EQ(upftest::field("stat", "txt_err"), "No se recibió segundo parámetro");
  upx_pstr(1, "99");
  upx_pstr(2, "texto");
  EXPECT_EQ(upx_exch("SCRNSRV"), 1);
  EXPECT_EQ(upftest::field("stat", "ret_lu2"), "1011");
  EXPECT_EQ(upftest::field("stat", "txt_err"), "Tipo del 2º parámetro no esperado");
  // Bad lines, positions and keys: codes, and the next request is served.
  ASSERT_EQ(s.call("01", {{"s", "A"}}), "0");
  const std::pair<sctest::Fields, std::string> bad[] = {
      {{{"l", "0"}, {"b", "x"}, {"i", "y"}}, "2"},
      {{{"l", "25"}, {"b", "x"}, {"i", "y"}}, "2"},
      {{{"l", "abc"}, {"b", "x"}, {"i", "y"}}, "2"},
      {{{"l", "-3"}, {"b", "x"}, {"i", "y"}}, "2"},
      {{{"l", "99999999999999999999"}, {"b", "x"}, {"i", "y"}}, "2"},
  };
  for (const auto &[f, ret] : bad) EXPECT_EQ(s.call("05", f), ret) << f[0].second;
  for (const char *p : {"0", "-1", "x", "99999999999999999999"}) EXPECT_EQ(s.call("06", {{"p", p}, {"t", "Z"}}), "7") << p;
  EXPECT_EQ(s.call("03", {{"k", std::string(10000, 'k')}}), "2");
  EXPECT_EQ(s.call("03", {{"k", "AB@"}}), "2");
  EXPECT_EQ(s.call("03", {{"k", "@Q"}}), "2");
  EXPECT_EQ(s.call("02", {{"l", "1"}, {"t", std::string(2001, 't')}}), "2");
  EXPECT_EQ(s.call("02", {{"l", "1"}, {"t", "SIGN ON"}}), "0");
}

TEST(ScrnsrvServer, LockedKeyboardAndWaitsOnTheHost) {
  Session s("p1=-v : p2=vvvvv", {{"VEQ_HLLAPI_WAIT", "1"}});
  ASSERT_TRUE(s.ok()) << s.tam().early();
  ASSERT_EQ(s.call("01", {{"s", "A"}}), "0");
  ASSERT_EQ(s.call("00", {{"t", "30"}}), "0");
  // The host shows the notice after two seconds and clears it two seconds
  // later.
  EXPECT_EQ(s.call("03", {{"k", "SLOW@E"}}), "0");
  EXPECT_EQ(s.call("07", {{"l", "1"}, {"t", "NOTICE"}}), "0");
  EXPECT_EQ(s.call("08", {{"l", "1"}, {"t", "NOTICE"}}), "0");
  EXPECT_EQ(s.call("02", {{"l", "1"}, {"t", "MAIN MENU SLOW"}}), "0");
  // A host that keeps the keyboard locked past the provider's limit.
  EXPECT_EQ(s.call("13", {{"s", "A"}}), "0");
  ASSERT_EQ(s.call("01", {{"s", "B"}}), "0");
  EXPECT_EQ(s.call("03", {{"k", "STUCK@E"}}), "0");
  EXPECT_EQ(s.call("04", {}), "21");
  // The polls trace two lines each without pause: the log may have been
  // rotated meanwhile.
  const std::string log = upftest::readFile(s.dir() + "/LU2.BAK") + s.log();
  EXPECT_TRUE(has(log, "Time Out = 30 y Literal Time Out = 30\n"));
}

TEST(ScrnsrvServer, EndedEmulatorIsResetAndTheCommandRetried) {
  Session s;
  ASSERT_TRUE(s.ok()) << s.tam().early();
  ASSERT_EQ(s.call("01", {{"s", "A"}}), "0");
  const auto emus = s.emulators();
  ASSERT_EQ(emus.size(), 1u);
  kill(emus[0], SIGKILL);
  for (int i = 0; i < 500 && veq::kernel::process_alive(emus[0]); ++i) usleep(10000);
  EXPECT_EQ(s.call("05", {{"l", "1"}, {"b", "x"}, {"i", "y"}}), "0");
  EXPECT_EQ(upftest::field("x", "y").substr(0, 8), " SIGN ON");
  const std::string log = s.log();
  EXPECT_EQ(sctest::count(log, "Se va a intentar recuperar el error. Reset system.\n"), 1u) << log;
  EXPECT_TRUE(has(log, "Error de la función: 9\n")) << log;
  const auto now = s.emulators();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], emus[0]);
}

// The trace lines of each level, and none of a level above the one set.
TEST(ScrnsrvServer, TraceLevels) {
  const struct {
    const char *opts;
    int level;
  } levels[] = {{"p1=-v : p2=v", 1}, {"p1=-v : p2=vv", 2}, {"p1=-V : p2=vvv", 3}, {"p1=-v : p2=vvvv", 4},
                {"p1=-v : p2=vvvvv", 5}};
  const char *marks[] = {"INIT (", "Reset del sistema.\n", "Entrando en ups_func...\n", "Time Out = 5 y Literal",
                         "Lista de sesiones: 1 elementos\n"};
  for (const auto &l : levels) {
    Session s(l.opts);
    ASSERT_TRUE(s.ok()) << s.tam().early();
    ASSERT_EQ(s.call("01", {{"s", "A"}}), "0");
    ASSERT_EQ(s.call("00", {{"t", "5"}}), "0");
    ASSERT_EQ(s.call("07", {{"l", "1"}, {"t", "SIGN"}}), "0");
    const std::string log = s.log();
    for (int m = 0; m < 5; ++m) EXPECT_EQ(has(log, marks[m]), m < l.level) << l.opts << " " << marks[m] << "\n" << log;
  }
}

TEST(ScrnsrvServer, LogRotationAndPlantedLinks) {
  // Links planted in TMP: LU2.LOG and LU2.TMP point at files of another
  // owner's; neither is written through.
  const std::string victim = upftest::scratch("scvictim");
  upftest::writeFile(victim + "/log", "keep\n");
  upftest::writeFile(victim + "/tmp", "keep\n");
  {
  Session s("p1=-v : p2=vvv");
  ASSERT_TRUE(s.ok()) << s.tam().early();
  ASSERT_EQ(s.call("99", {}), "0");
  struct stat st {};
  ASSERT_EQ(::stat((s.dir() + "/LU2.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Past 500,000 bytes: the next request moves it to LU2.BAK.
  {
    std::ofstream f(s.dir() + "/LU2.LOG", std::ios::app);
    f << std::string(500001, 'x');
  }
  symlink((victim + "/tmp").c_str(), (s.dir() + "/LU2.TMP").c_str());
  ASSERT_EQ(s.call("99", {}), "0");
  ASSERT_EQ(::stat((s.dir() + "/LU2.BAK").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 500000);
  EXPECT_EQ(upftest::readFile(victim + "/tmp"), "keep\n");
  ASSERT_EQ(s.call("99", {}), "0");
  const std::string log = s.log();
  EXPECT_LT(log.size(), 5000u);
  EXPECT_TRUE(has(log, "Tipo Petición = 99\n")) << log;
  }
  // A server started over a planted LU2.LOG link leaves its target alone.
  const std::string tmp2 = upftest::scratch("sclink");
  symlink((victim + "/log").c_str(), (tmp2 + "/LU2.LOG").c_str());
  Session t("p1=-v : p2=vvv", {{"TMP", tmp2}});
  ASSERT_TRUE(t.ok()) << t.tam().early();
  EXPECT_EQ(t.call("99", {}), "0");
  EXPECT_EQ(upftest::readFile(victim + "/log"), "keep\n");
}

}  // namespace sc_server_test
