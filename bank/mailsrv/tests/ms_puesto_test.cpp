// MAILSRV's workstation table: the service table, registration in two
// phases and its edge cases, the state services, clear, the C-ISAM process
// ended only while its number still names it, wrong counts and the table
// lock that cannot be had.
#include <thread>

#include "ms_fixture.h"

namespace ms_puesto_test {

using namespace mstest;

using MailsrvPuesto = Mailsrv;

TEST_F(MailsrvPuesto, TableHasTheThirtyOneServicesInOrder) {
  const std::vector<std::string> want{
      "broad",    "nomasters", "put",        "get",         "pestado",     "estado", "alta",        "baja",
      "who",      "listen",    "pestadopid", "estadopid",   "bajapid",     "whopid", "cisampid",    "clear",
      "ars",      "anula",     "read",       "lee_cortado", "write",       "delete", "test",        "purge",
      "ups_init", "bajacomp",  "sign_off",   "alarma_init", "alarma_test", "alarma", "alarma_close"};
  std::vector<std::string> got;
  for (const upf_service *s = upf_services; s->name; ++s) got.push_back(s->name);
  EXPECT_EQ(got, want);
  EXPECT_STREQ(
      ups_version(),
      UPF_T("MAILSRV.20 - UPS de mensajería para TP Operativo\ncon alarma silenciosa\nPara VEQ 3.1 de 32 bits"));
}

TEST_F(MailsrvPuesto, TwoPhasesJoinThePhysicalRecordIntoTheLogicalOne) {
  ASSERT_EQ(call({"alta", "0", "5"}), 0);  // first phase
  ms::Puesto *f = fisico(5);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->npuesto, 0);
  EXPECT_EQ(f->tipo_puesto, -1);
  EXPECT_EQ(f->estado, 8);
  const int64_t creado = f->ultimoaviso;
  // The monitor's presentation gives the pipe and the type; the workstation
  // gives its C-ISAM process.
  Child cisam;
  ms::mb().pipes[9] = std::make_unique<k::pipe_instance>();
  f->hp = 9;
  f->tipo_puesto = 3;
  ASSERT_EQ(call({"cisampid", "5", std::to_string(cisam.pid)}), 0);
  advance(10);
  ASSERT_EQ(call({"alta", "7", "5"}), 0);                          // second phase
  ASSERT_EQ(tabla(), (std::vector<std::pair<int, int>>{{7, 5}}));  // the physical-only record went
  const ms::Puesto *p = logico(7);
  EXPECT_EQ(p->tipo_puesto, 3);
  EXPECT_EQ(p->cisam_pid, static_cast<uint32_t>(cisam.pid));
  EXPECT_EQ(p->hp, 9);
  EXPECT_EQ(p->ultimoaviso, creado);
  EXPECT_EQ(p->estado, 8);
  EXPECT_EQ(p->tiempo, now());
  EXPECT_EQ(ms::mb().pipes.count(9), 1u);  // the pipe is l's now, not closed
  EXPECT_TRUE(cisam.alive());
  ASSERT_EQ(call({"estadopid", "5", "st"}), 0);
  EXPECT_EQ(list("st"),
            (std::vector<std::string>{"estado=8", "pid=5", "cisam_pid=" + std::to_string(cisam.pid), "tiempo=0",
                                      "tiempo2=10", "cola=vacia", "listen=0", "tipo_puesto=3", "pto=07", "hp=9"}));
  ASSERT_EQ(call({"estado", "7", "retd"}), 0);
  EXPECT_EQ(list("retd"),
            (std::vector<std::string>{"estado=8", "pid=5", "cisam_pid=" + std::to_string(cisam.pid), "tiempo=0",
                                      "tiempo2=10", "cola=vacia", "listen=0", "tipo_puesto=3", "hp=9"}));
}

TEST_F(MailsrvPuesto, RegistrationEdgeCases) {
  // Both numbers 0 take the first record without a physical number: a
  // pre-registered one, whose logical number becomes 0.
  ASSERT_EQ(call({"alta", "4", "0"}), 0);
  ASSERT_EQ(call({"alta", "0", "0"}), 0);
  EXPECT_EQ(tabla(), (std::vector<std::pair<int, int>>{{0, 0}}));
  ASSERT_EQ(call({"alta", "0", "0"}), 0);  // and again: that same record
  EXPECT_EQ(tabla().size(), 1u);
  ASSERT_EQ(call({"clear"}), 0);

  // A second phase without a first gives 4 and leaves the record of l.
  const std::string log = logOf(1, [&] { EXPECT_EQ(call({"alta", "7", "5"}), 4); });
  EXPECT_NE(log.find(UPF_T("Intento de hacer 2ª fase alta sin que se haya hecho 1ª fase\n")), std::string::npos) << log;
  EXPECT_EQ(tabla(), (std::vector<std::pair<int, int>>{{7, 0}}));
  ASSERT_EQ(call({"clear"}), 0);

  // A repeated second phase only logs and resets estado and listen.
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"alta", "7", "5"}), 0);
  ASSERT_EQ(call({"pestado", "7", "0"}), 0);
  ASSERT_EQ(call({"listen", "7", "1"}), 0);
  const std::string again = logOf(1, [&] { EXPECT_EQ(call({"alta", "7", "5"}), 0); });
  EXPECT_NE(again.find(UPF_T("Atención: Puesto f:5, l:7 ya dado de alta anteriormente\n")), std::string::npos) << again;
  EXPECT_EQ(logico(7)->estado, 8);
  EXPECT_EQ(logico(7)->listen, 0);
  EXPECT_EQ(tabla().size(), 1u);
}

// A logical workstation that moves to another physical one takes that
// one's pipe; its old pipe is closed, not left without a workstation.
TEST_F(MailsrvPuesto, ASecondPhaseOnAnotherPhysicalClosesTheOldPipe) {
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ms::mb().pipes[9] = std::make_unique<k::pipe_instance>();
  fisico(5)->hp = 9;
  ASSERT_EQ(call({"alta", "7", "5"}), 0);
  ASSERT_EQ(call({"alta", "0", "6"}), 0);
  ms::mb().pipes[10] = std::make_unique<k::pipe_instance>();
  fisico(6)->hp = 10;
  ASSERT_EQ(call({"alta", "7", "6"}), 0);
  EXPECT_EQ(logico(7)->hp, 10);
  EXPECT_EQ(ms::mb().pipes.count(9), 0u);
  EXPECT_EQ(ms::mb().pipes.size(), 1u);
}

TEST_F(MailsrvPuesto, WhoListsReadyWorkstationsAndWhopidPhysicalOnes) {
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"alta", "7", "5"}), 0);
  ASSERT_EQ(call({"alta", "0", "6"}), 0);
  ASSERT_EQ(call({"alta", "8", "6"}), 0);
  ASSERT_EQ(call({"alta", "9", "0"}), 0);  // pre-registered
  ASSERT_EQ(call({"who", "retd"}), 0);
  EXPECT_EQ(list("retd"), (std::vector<std::string>{"puestos=0"}));  // all only registered (estado 8)
  ASSERT_EQ(call({"pestado", "7", "0"}), 0);
  ASSERT_EQ(call({"pestado", "9", "10"}), 0);
  ASSERT_EQ(call({"who", "w"}), 0);
  EXPECT_EQ(list("w"), (std::vector<std::string>{"p1=9", "p2=7", "puestos=2"}));
  ASSERT_EQ(call({"whopid", "w"}), 0);
  EXPECT_EQ(list("w"), (std::vector<std::string>{"p1=6", "p2=5", "puestos=2"}));
}

TEST_F(MailsrvPuesto, ArsCountsAlsoForAnAbsentWorkstation) {
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"alta", "7", "5"}), 0);
  ASSERT_EQ(call({"alta", "0", "6"}), 0);
  EXPECT_EQ(call({"ars", "44", "a"}), 3);
  EXPECT_EQ(list("a"), (std::vector<std::string>{"cuantos=2"}));
  advance(30);
  ASSERT_EQ(call({"put", "7", "T", "x"}), 0);
  ASSERT_EQ(call({"ars", "5", "a"}), 0);
  EXPECT_EQ(list("a"), (std::vector<std::string>{"cuantos=2", "estado=8", "pid=5", "cisam_pid=0", "tiempo=0",
                                                 "cola=llena", "listen=0", "pto=07"}));
  EXPECT_EQ(logico(7)->tiempo, now());
}

TEST_F(MailsrvPuesto, StateServicesSetEstadoAndTiempo) {
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"alta", "7", "5"}), 0);
  struct Case {
    std::string fn, num, val;
    bool cola;
    int estado;
    bool tiempo;  // tiempo set to now
  } cases[] = {
      {"pestado", "7", "0", true, 0, true},  // pestado stores the value, also over a queue
      {"pestado", "7", "9", false, 9, true},    {"pestado", "7", "5", false, 5, false},
      {"pestadopid", "5", "0", true, 1, true},  // over a queue: 1
      {"pestadopid", "5", "0", false, 0, true}, {"pestadopid", "5", "10", true, 10, false},
      {"cisampid", "5", "0", true, 1, true},  // 0, 1 and 9 over a queue: 1
      {"cisampid", "5", "9", true, 1, true},
  };
  for (const Case &c : cases) {
    ms::Puesto *p = logico(7);
    p->cola.clear();
    if (c.cola) p->cola.push_back({"T", "x"});
    p->estado = 33;
    p->tiempo = 0;
    advance(1);
    EXPECT_EQ(call({c.fn, c.num, c.val}), 0) << c.fn;
    EXPECT_EQ(p->estado, c.fn == "cisampid" && !c.cola ? 33 : c.estado) << c.fn << " " << c.val;
    EXPECT_EQ(p->tiempo, c.tiempo ? now() : 0) << c.fn << " " << c.val;
    p->cisam_pid = 0;  // the values stand for no process here
    p->cisam_start = 0;
  }
  EXPECT_EQ(call({"pestado", "8", "0"}), 3);
  EXPECT_EQ(call({"pestadopid", "8", "0"}), 3);
  EXPECT_EQ(call({"cisampid", "8", "0"}), 3);
  EXPECT_EQ(call({"listen", "8", "1"}), 3);
  EXPECT_EQ(call({"estado", "8", "retd"}), 3);
  EXPECT_EQ(call({"estadopid", "8", "retd"}), 3);
}

TEST_F(MailsrvPuesto, ClearEndsTheCisamProcessAndEmptiesTheTable) {
  Child cisam;
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"cisampid", "5", std::to_string(cisam.pid)}), 0);
  ASSERT_EQ(call({"put", "0", "T", "x"}), 0);
  ms::mb().pipes[9] = std::make_unique<k::pipe_instance>();
  fisico(5)->hp = 9;
  const std::string log = logOf(1, [&] { EXPECT_EQ(call({"clear"}), 0); });
  EXPECT_TRUE(cisam.endedBy(SIGTERM));
  EXPECT_TRUE(tabla().empty());
  EXPECT_TRUE(ms::mb().pipes.empty());
  EXPECT_NE(log.find(UPF_T("clear: El puesto f5, l0 tenía una Named Pipe abierta (9), la cerramos...\n")),
            std::string::npos)
      << log;
}

// A C-ISAM number given long ago may name another process by now: such a
// process is left alone (the number is compared with the start time it had
// when it was given).
TEST_F(MailsrvPuesto, AReusedCisamNumberEndsNoOtherProcess) {
  // As if each number had belonged to an earlier process: the recorded
  // start time is not the one the process has now.
  Child first, second;
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"cisampid", "5", std::to_string(first.pid)}), 0);
  fisico(5)->cisam_start += 1;
  ASSERT_EQ(call({"alta", "0", "5"}), 0);  // a new first phase ends the old C-ISAM
  EXPECT_EQ(first.endWith(), SIGKILL);     // it was still running
  ASSERT_EQ(call({"cisampid", "5", std::to_string(second.pid)}), 0);
  fisico(5)->cisam_start += 1;
  ASSERT_EQ(call({"clear"}), 0);
  EXPECT_EQ(second.endWith(), SIGKILL);
  // A number that names no process at all is recorded and ends nothing.
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"cisampid", "5", "999999999"}), 0);
  EXPECT_EQ(fisico(5)->cisam_start, 0u);
  EXPECT_EQ(call({"clear"}), 0);
  // The number that still names its process ends it.
  Child third;
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  ASSERT_EQ(call({"cisampid", "5", std::to_string(third.pid)}), 0);
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  EXPECT_EQ(third.endWith(), SIGTERM);
}

// Every service of the table with a wrong count: its code (2, or 100 for
// the alarm) and its log text.
TEST_F(MailsrvPuesto, WrongCountsGiveTheirCodeWithTheirText) {
  struct Case {
    std::vector<std::string> req;
    std::string text;
    int rc = 2;
  } cases[] = {
      {{"pestado", "7"}, UPF_T("pestado: Hay 3 parámetros y debieran ser 4\n")},
      {{"pestadopid", "7", "1", "2"}, UPF_T("pestadopid: Hay 5 parámetros y debieran ser 4\n")},
      {{"cisampid"}, UPF_T("cisampid: Hay 2 parámetros y debieran ser 4\n")},
      {{"estado", "7"}, UPF_T("estado: Hay 3 parámetros y debieran ser 4\n")},
      {{"estadopid", "7"}, UPF_T("estadopid: Hay 3 parámetros y debieran ser 4\n")},
      {{"ars"}, UPF_T("ars: Hay 2 parámetros y debieran ser 4\n")},
      {{"listen", "1", "2", "3"}, UPF_T("listen: Hay 5 parámetros y debieran ser 4\n")},
      {{"alta", "1"}, UPF_T("alta: Hay 3 parámetros y debieran ser 4 ó 5\n")},
      {{"alta", "1", "2", "3", "4"}, UPF_T("alta: Hay 6 parámetros y debieran ser 4 ó 5\n")},
      {{"who"}, UPF_T("who: Hay 2 parámetros y debieran ser 3\n")},
      {{"whopid", "a", "b"}, UPF_T("whopid: Hay 4 parámetros y debieran ser 3\n")},
      {{"clear", "x"}, UPF_T("clear: Hay 3 parámetros y debieran ser 2\n")},
      {{"put", "7", "T"}, UPF_T("put: Hay 4 parámetros y debieran ser 5\n")},
      {{"get", "7"}, UPF_T("get: Hay 3 parámetros y debieran ser 4\n")},
      {{"anula"}, UPF_T("anula: Hay 2 parámetros y debieran ser 4\n")},
      {{"broad", "T"}, UPF_T("broad: Hay 3 parámetros y debieran ser 4 ó 5\n")},
      {{"nomasters", "T"}, UPF_T("nomasters: Hay 3 parámetros y debieran ser 4\n")},
      {{"baja"}, UPF_T("bajacomp: número erróneo de parámetros\n")},
      {{"bajapid", "1", "2"}, UPF_T("bajacomp: número erróneo de parámetros\n")},
      {{"bajacomp"}, UPF_T("bajacomp: número erróneo de parámetros\n")},
      {{"sign_off"}, UPF_T("Sign_off:número erróneo de parámetros\n")},
      {{"write", "a"}, UPF_T("mwrite: Hay 3 parámetros y debieran ser 4\n")},
      {{"delete"}, UPF_T("mdelete: Hay 2 parámetros y debieran ser 3\n")},
      {{"read", "a"}, UPF_T("mread: Hay 3 parámetros y debieran ser 4\n")},
      {{"lee_cortado", "a"}, UPF_T("lee_cortado: Hay 3 parámetros y debieran ser 4\n")},
      {{"test", "a", "b"}, UPF_T("mtest: Hay 4 parámetros y debieran ser 7\n")},
      {{"purge", "x"}, UPF_T("mpurge: se esperan 2 parámetros\n")},
      {{"alarma_init", "COM4"}, UPF_T("alarma_init: Parámetros de inicialización de alarma erróneos. Ver ALARMA.TB\n"), 100},
      {{"alarma"}, UPF_T("alarma: Parámetros erróneos\n"), 100},
  };
  for (const Case &c : cases) {
    int rc = -1;
    const std::string log = logOf(1, [&] { rc = call(c.req); });
    EXPECT_EQ(rc, c.rc) << c.req[0];
    EXPECT_NE(log.find(c.text), std::string::npos) << c.req[0] << ": " << log;
  }
}

TEST_F(MailsrvPuesto, NumbersThatAreNoNumbersOrOverflowCountAsZero) {
  for (const char *t : {"", "x7", "99999999999", "-99999999999", "2147483648"}) EXPECT_EQ(ms::numero(t), 0) << t;
  EXPECT_EQ(ms::numero(" 7x"), 7);
  EXPECT_EQ(ms::numero("-2147483648"), INT32_MIN);
  EXPECT_EQ(ms::numero("+2147483647"), INT32_MAX);
  ASSERT_EQ(call({"alta", "abc", "99999999999"}), 0);  // both 0
  EXPECT_EQ(tabla(), (std::vector<std::pair<int, int>>{{0, 0}}));
}

// A request that cannot have the table lock within 60 seconds is not
// served: it answers 5 and the log names the holder.
TEST_F(MailsrvPuesto, ARequestWithoutTheLockAnswersFiveAndNamesTheHolder) {
  ASSERT_EQ(call({"alta", "0", "5"}), 0);
  k::manual_clock quick;  // a wait that finds the lock taken ends at its deadline at once
  veq::upf::upf_set_clock(&quick);
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    ms::Cerrojo c("CHECK.C", 4321);
    held = true;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int rc = -1;
  const std::string log = logOf(1, [&] { rc = call({"pestadopid", "5", "0"}); });
  done = true;
  holder.join();
  EXPECT_EQ(rc, 5);
  EXPECT_EQ(fisico(5)->estado, 8);  // not served
  EXPECT_NE(log.find(UPF_T("CogeSemaforo: MutexSemRequest()rc=640. El semáforo lo posee CHECK.C(4321)\n")),
            std::string::npos)
      << log;
  EXPECT_EQ(call({"pestadopid", "5", "0"}), 0);  // the next request is served
}

}  // namespace ms_puesto_test
