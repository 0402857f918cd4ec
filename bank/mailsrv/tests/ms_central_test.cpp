// MAILSRV's central thread, in the test's process on a stepped manual
// clock, with workstations' monitors as real torvane processes (or the
// test's own clients) on the real mailbox pipe: presentations, notices and
// their repetition, the removals of the check, dead and misbehaving
// monitors, a full set of instances, and its log.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "ms_fixture.h"
#include "ms_proc.h"
#include "veq/kernel/sem.h"

namespace ms_central_test {

using namespace mstest;

// A torvane process without service calls.
class Torvane : public Programa {
 public:
  Torvane(const std::string &nombre, const std::vector<std::string> &args) : Programa(argv(nombre, args)) {}
  void kill9() { mata(); }
  bool until(const std::string &what, int seconds = 20) { return !Programa::until(what, seconds).empty(); }

 private:
  static std::vector<std::string> argv(const std::string &nombre, const std::vector<std::string> &args) {
    std::vector<std::string> a{TORVANE, "-x", "-n", nombre};
    a.insert(a.end(), args.begin(), args.end());
    return a;
  }
};

class MailsrvCentral : public Mailsrv {
 protected:
  void SetUp() override {
    Mailsrv::SetUp();
    static int n = 0;
    nombre = "t" + std::to_string(getpid()) + "_" + std::to_string(++n);
    ms::mb().nombre = nombre;
    ms::mb().pipe_name = "\\PIPE\\DRUV\\MAILSRV\\TESSLOWE\\" + nombre;
    ms::mb().central_verbose = 5;
  }
  // Starts the central thread. Its pipe is not probed here: a probe is a
  // client of the pipe too, and one that the thread takes before it has
  // gone is logged as a client that broke the pipe. Clients wait for the
  // pipe themselves (abre, and torvane as a monitor does).
  void start() { ASSERT_GT(ms::StartServer(), 0); }
  // Opens a client end of the mailbox pipe, waiting (real time, generous)
  // while the starting thread has no pipe yet; a refused open makes no
  // client on the server's side.
  static k::err abre(k::pipe_end &e) {
    k::err rc = k::err::not_found;
    for (int i = 0; i < 2000 && rc == k::err::not_found; ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      rc = k::pipe_open(ms::mb().pipe_name, e, std::chrono::seconds(20));
    }
    return rc;
  }
  std::string centralLog() const { return read("b_" + nombre + ".log"); }
  static int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Waits (real time, generous) until cond holds under the table lock.
  template <typename F>
  bool espera(F cond) {
    for (int i = 0; i < 2000; ++i) {
      {
        ms::Cerrojo c("TEST", __LINE__);
        if (cond()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Moves the clock on by `seconds` and waits (real time, generous) until
  // the check has run.
  void check(int seconds = 6) {
    const std::string done = UPF_T("Comprobación de puestos terminada.\n");
    const int before = count(centralLog(), done);
    advance(seconds);
    for (int i = 0; i < 2000 && count(centralLog(), done) == before; ++i) {
      if (i % 50 == 49) advance(6);  // an event restarted the wait
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(count(centralLog(), done), before);
  }
  bool presentado(int f) {
    return espera([&] {
      ms::Puesto *p = fisico(f);
      return p && p->hp != 0;
    });
  }
  bool ausente(int f) {
    return espera([&] { return fisico(f) == nullptr; });
  }
  // A workstation registered in two phases around its monitor's
  // presentation, ready for notices.
  void listo(Torvane &t, int l, int f) {
    ASSERT_TRUE(t.until("presentado"));
    ASSERT_TRUE(presentado(f));
    ASSERT_EQ(call({"alta", std::to_string(l), std::to_string(f)}), 0);
    ASSERT_EQ(call({"listen", std::to_string(l), "1"}), 0);
    ASSERT_EQ(call({"pestado", std::to_string(l), "0"}), 0);
  }
  // A client of the mailbox pipe that the test drives itself.
  k::pipe_end cliente() {
    k::pipe_end e;
    EXPECT_EQ(abre(e), k::err::ok);
    return e;
  }
  static bool cerrado(k::pipe_end &e) {
    char b[64];
    std::size_t got = 1;
    return e.read(b, sizeof b, got, nullptr, std::chrono::seconds(20)) == k::err::ok && got == 0;
  }

  std::string nombre;
};

TEST_F(MailsrvCentral, PresentedWorkstationIsNoticedAndNoticedAgainAfter120Seconds) {
  start();
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  Torvane t(nombre, {"5", "7", "3"});
  listo(t, 7, 5);
  EXPECT_EQ(logico(7)->tipo_puesto, 3);
  EXPECT_GT(logico(7)->hp, 4);  // keys never fall to 4 or below
  ASSERT_EQ(call({"put", "7", "AVISO", "x"}), 0);
  check();
  ASSERT_TRUE(t.until("aviso: ALERTA"));
  int64_t avisado = 0;
  ASSERT_TRUE(espera([&] {
    avisado = logico(7)->ultimoaviso;
    return logico(7)->estado == 10;
  }));
  check(60);  // not yet 120 seconds
  EXPECT_EQ(logico(7)->ultimoaviso, avisado);
  check(61);
  ASSERT_TRUE(t.until("aviso: ALERTA"));
  EXPECT_GT(logico(7)->ultimoaviso, avisado);
  const std::string log = centralLog();
  EXPECT_EQ(count(log, "ComprobarAlertasPendientes: Mandamos alerta al puesto f5, l7\n"), 2) << log;
  EXPECT_NE(log.find(UPF_T("Nuevo puesto físico 5, de tipo 3, Torvane lo ha presentado\n")), std::string::npos);
}

TEST_F(MailsrvCentral, TheNoticeIsSevenBytesAndListenZeroGetsNone) {
  start();
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"alta", "0", "6"}), 0);
  k::pipe_end c5 = cliente();
  ASSERT_EQ(c5.write("pid=5;3", 7), k::err::ok);
  k::pipe_end c6 = cliente();
  ASSERT_EQ(c6.write("pid=6;3", 7), k::err::ok);
  ASSERT_TRUE(presentado(5));
  ASSERT_TRUE(presentado(6));
  for (const char *l : {"7", "8"}) ASSERT_EQ(call({"alta", l, l[0] == '7' ? "5" : "6"}), 0);
  ASSERT_EQ(call({"listen", "7", "1"}), 0);
  ASSERT_EQ(call({"listen", "8", "0"}), 0);
  for (const char *l : {"7", "8"}) {
    ASSERT_EQ(call({"pestado", l, "0"}), 0);
    ASSERT_EQ(call({"put", l, "T", "x"}), 0);
  }
  check();
  char b[64];
  std::size_t got = 0;
  ASSERT_EQ(c5.read(b, sizeof b, got, nullptr, std::chrono::seconds(20)), k::err::ok);
  EXPECT_EQ(std::string(b, got), std::string("ALERTA\0", 7));
  EXPECT_EQ(c6.read(b, sizeof b, got, nullptr, std::chrono::milliseconds(100)), k::err::timeout);
  EXPECT_EQ(logico(8)->estado, 0);
}

TEST_F(MailsrvCentral, CheckRemovesWhoNeverPresentsButNotAPreRegistration) {
  start();
  ASSERT_EQ(call({"alta", "0", "6"}), 0);
  ASSERT_EQ(call({"alta", "9", "0"}), 0);
  check(170);
  EXPECT_NE(fisico(6), nullptr);
  check(11);
  EXPECT_EQ(fisico(6), nullptr);
  EXPECT_NE(logico(9), nullptr);
  EXPECT_NE(centralLog().find(UPF_T("ComprobarAlertasPendientes: Forzamos baja físico 6, lógico 0. Razón: lleva ")),
            std::string::npos);
}

// A removal changes the table under the walk: the check starts again at
// the head and removes every workstation due in the same pass.
TEST_F(MailsrvCentral, OneCheckRemovesEveryWorkstationDue) {
  start();
  for (const char *f : {"5", "6", "7"}) ASSERT_EQ(call({"alta", "0", f}), 0);
  ASSERT_TRUE(espera([&] {
    for (int f : {5, 6, 7}) fisico(f)->estado = 100;
    return true;
  }));
  check();
  EXPECT_TRUE(tabla().empty());
}

TEST_F(MailsrvCentral, ASecondMessageIsRemovedAtTheNextCheckNotAtOnce) {
  start();
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  Torvane t(nombre, {"-m", "second", "5", "7", "3"});
  ASSERT_TRUE(t.until("segundo mensaje"));
  ASSERT_TRUE(espera([&] { return fisico(5) && fisico(5)->estado == 100; }));
  EXPECT_NE(fisico(5), nullptr);
  check();
  EXPECT_EQ(fisico(5), nullptr);
  EXPECT_TRUE(t.until("pipe cerrada"));
}

TEST_F(MailsrvCentral, AMonitorThatClosesItsPipeIsRemovedAtOnce) {
  start();
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  Torvane t(nombre, {"5", "7", "3"});
  listo(t, 7, 5);
  t.kill9();
  EXPECT_TRUE(ausente(5));  // without the clock moving
  EXPECT_TRUE(ms::mb().pipes.empty());
  EXPECT_NE(centralLog().find(UPF_T("El puesto físico 5  ha muerto... \n")), std::string::npos);
}

TEST_F(MailsrvCentral, AnUnknownPhysicalNumberIsClosed) {
  start();
  Torvane t(nombre, {"77", "7", "3"});
  EXPECT_TRUE(t.until("pipe cerrada"));
  EXPECT_TRUE(espera([&] {
    return centralLog().find(UPF_T("Recibido mensaje 'pid=77;3': no 77 no es puesto físico existente")) !=
           std::string::npos;
  }));
}

TEST_F(MailsrvCentral, ASecondPresentationClosesTheOldHandle) {
  start();
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  k::pipe_end a = cliente();
  ASSERT_EQ(a.write("pid=5;3", 7), k::err::ok);
  ASSERT_TRUE(presentado(5));
  uint16_t first = 0;
  espera([&] { return (first = fisico(5)->hp) != 0; });
  k::pipe_end b = cliente();
  ASSERT_EQ(b.write("pid=5;4", 7), k::err::ok);
  ASSERT_TRUE(espera([&] { return fisico(5)->hp != first; }));
  EXPECT_TRUE(cerrado(a));
  EXPECT_EQ(fisico(5)->tipo_puesto, 4);
}

TEST_F(MailsrvCentral, MonitorsThatSayNothingHoldUpNothing) {
  start();
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  Torvane gone(nombre, {"-m", "nopresent", "1", "1", "1"});
  ASSERT_TRUE(gone.until("cerrado sin presentarse"));
  Torvane silent(nombre, {"-m", "silent", "2", "2", "2"});
  ASSERT_TRUE(silent.until("conectado"));
  Torvane t(nombre, {"5", "7", "3"});
  listo(t, 7, 5);  // served while the silent one waits
  check();         // the silent one's period is over: closed as one that broke the pipe
  EXPECT_TRUE(silent.until("pipe cerrada"));
  EXPECT_EQ(count(centralLog(), UPF_T("rompió la pipe sin presentación")), 2) << centralLog();
}

TEST_F(MailsrvCentral, BadPresentationsAreClosedAndTheThreadGoesOn) {
  start();
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  const std::string cases[] = {
      "pid=",
      "pid=abc",
      "xpid=5;3",
      std::string("pid=\0"
                  "5;3",
                  8),
      "pid=99999999999;3",
      "pid=0;1",
      std::string(200, 'p'),
      std::string(1, '\0'),
  };
  for (const std::string &c : cases) {
    k::pipe_end e = cliente();
    ASSERT_EQ(e.write(c.data(), c.size()), k::err::ok);
    EXPECT_TRUE(cerrado(e)) << c;
  }
  // A 200-byte presentation that starts well is one message, not two.
  k::pipe_end e = cliente();
  std::string longer = "pid=5;3";
  longer.resize(200, 'x');
  ASSERT_EQ(e.write(longer.data(), longer.size()), k::err::ok);
  ASSERT_TRUE(presentado(5));
  check();
  EXPECT_NE(fisico(5), nullptr);
  EXPECT_EQ(fisico(5)->estado, 8);
}

TEST_F(MailsrvCentral, WithEveryInstanceInUseTheNextClientWaitsForAFreeOne) {
  ms::mb().l_max_pipe = 2;
  start();
  for (const char *f : {"5", "6"}) ASSERT_EQ(call({"alta", "0", f}), 0);
  Torvane t5(nombre, {"5", "7", "3"});
  ASSERT_TRUE(presentado(5));
  Torvane t6(nombre, {"6", "8", "3"});  // takes the second and last instance
  ASSERT_TRUE(presentado(6));
  ASSERT_EQ(call({"alta", "0", "9"}), 0);
  Torvane t9(nombre, {"9", "10", "3"});  // waits
  EXPECT_EQ(t9.line(1), "<none>");
  t5.kill9();
  ASSERT_TRUE(ausente(5));
  EXPECT_TRUE(t9.until("conectado"));
  EXPECT_TRUE(presentado(9));
}

// A mailbox of another name has a semaphore of its own: it starts its
// central thread beside a mailbox of the default name.
TEST_F(MailsrvCentral, ANamedMailboxStartsBesideTheDefaultOne) {
  k::event_sem other;
  ASSERT_EQ(k::event_sem::create("\\SEM32\\DRUV\\MAILSRV\\TESSLOWE", true, other), k::err::ok);
  start();
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  Torvane t(nombre, {"5", "7", "3"});
  EXPECT_TRUE(presentado(5));
}

TEST_F(MailsrvCentral, StopEndsTheThreadAndThePipe) {
  start();
  ms::StopServer();
  k::pipe_end e;
  EXPECT_EQ(k::pipe_open(ms::mb().pipe_name, e, std::chrono::milliseconds(10)), k::err::not_found);
  start();  // and starts again
  EXPECT_EQ(abre(e), k::err::ok);
}

// The central log in a shared TMP: never written through a link planted
// there, created for its owner only.
TEST_F(MailsrvCentral, TheCentralLogFollowsNoLinkAndIsPrivate) {
  const std::string target = dir + "/target", path = dir + "/b_" + nombre + ".log";
  { std::ofstream(target) << "mine\n"; }
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  start();
  ms::StopServer();
  EXPECT_EQ(read("target"), "mine\n");
  ASSERT_EQ(unlink(path.c_str()), 0);
  start();
  ms::StopServer();
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(centralLog().find("SrvMain: Semaforo="), std::string::npos);
}

}  // namespace ms_central_test
