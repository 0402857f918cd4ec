// The distributor between two processes: registrations, the codes of a
// request's life (0, 5, 14, 13) and the notifications 4200 with 101, 102
// and 103 and the request handle; the sweep of ended processes; requests
// for a name nobody has registered; the administration entry points.
#include <cstdio>
#include <cstring>
#include <string>

#include "rq_fixture.h"
#include "veq/kernel/module.h"
#include "veq/reqdist.h"

namespace rd_dist_test {

using kn_test::helper;
using rq_test::run_case;

class Distributor : public run_case {
 protected:
  uint32_t app(const char *name) {
    uint32_t h = 0;
    const PM_HWND w = window();
    EXPECT_EQ(APLICACION_crear(name, w, 4200, 101, w, 4200, 102, w, 4200, 103, 1, &h), RD_OK);
    return h;
  }
  // "rc handle" of a helper's answer.
  static uint32_t second(const std::string &answer) {
    return static_cast<uint32_t>(std::stoul(answer.substr(answer.find(' ') + 1)));
  }
};

TEST_F(Distributor, RequestLifeBetweenTwoProcesses) {
  const uint32_t tele = app("TELE");
  helper server = helper::start({});
  ASSERT_NE(server.ask("win"), "0");
  const std::string reg = server.ask("app|APL1");
  ASSERT_EQ(reg.substr(0, 2), "0 ");
  const uint32_t apl1 = second(reg);
  // The name is held by a live process.
  EXPECT_EQ(server.ask("app|TELE"), "3 0");

  char buf[256] = {};
  uint32_t req = 0;
  ASSERT_EQ(PETICION_crear("PIDE", tele, "APL1", "DATOS", buf, &req), RD_OK);
  EXPECT_EQ(server.ask("wait"), "101 " + std::to_string(req));
  EXPECT_EQ(server.ask("query|" + std::to_string(apl1)), "0 APL1 0 " + std::to_string(req));

  // The client's request is unattended; the server has not taken it.
  uint32_t other = 0;
  EXPECT_EQ(PETICION_crear("OTRA", tele, "APL1", "", buf, &other), RD_UNATTENDED);
  const uint32_t second_client = app("TELE2");
  EXPECT_EQ(PETICION_crear("OTRA", second_client, "APL1", "", buf, &other), RD_BUSY);

  // Taken by the server: another client may send.
  EXPECT_EQ(server.ask("read|" + std::to_string(req)),
            "0 PIDE|" + std::to_string(tele) + "|" + std::to_string(apl1) + "|DATOS|");
  ASSERT_EQ(PETICION_crear("OTRA", second_client, "APL1", "", buf, &other), RD_OK);
  EXPECT_EQ(server.ask("wait"), "101 " + std::to_string(other));

  // The answer reaches the client as 102.
  EXPECT_EQ(server.ask("answer|" + std::to_string(req) + "|HECHO"), "0");
  EXPECT_EQ(wait_post(), "102 " + std::to_string(req));
  char name[256], data[256], answer[256];
  uint32_t c = 0, s = 0, u1 = 0, u2 = 0;
  ASSERT_EQ(PETICION_consultar(req, name, &c, &s, &u1, &u2, data, answer), RD_OK);
  EXPECT_STREQ(answer, "HECHO");
  EXPECT_EQ(PETICION_borrar(req), RD_OK);
  EXPECT_EQ(PETICION_borrar(req), RD_UNKNOWN);

  // A general message: every application's third triple, then 13.
  EXPECT_EQ(MGP_crear("AVISO GENERAL"), RD_OK);
  EXPECT_EQ(server.ask("wait"), "103 0");
  EXPECT_EQ(server.ask("mgpq"), "0 AVISO GENERAL");
  EXPECT_EQ(server.ask("mgpq"), "13 ");
  EXPECT_EQ(wait_post(), "103 0");
  char mgp[256];
  EXPECT_EQ(MGP_consultar(mgp), RD_OK);
  EXPECT_STREQ(mgp, "AVISO GENERAL");
  EXPECT_EQ(MGP_consultar(mgp), RD_NOMESSAGE);

  // The server ends: its registration is swept, its unanswered request
  // waits for the next application of its name.
  server.kill();
  const uint32_t again = app("APL1");
  EXPECT_NE(again, apl1);
  uint32_t un = 0, pe = 0;
  ASSERT_EQ(APLICACION_consultar(again, name, &u1, &un, &pe, &u2), RD_OK);
  EXPECT_EQ(pe, other);
}

TEST_F(Distributor, RequestForAnUnregisteredNameWaits) {
  const uint32_t tele = app("TELE");
  char buf[256] = {};
  uint32_t req = 0;
  ASSERT_EQ(PETICION_crear("PIDE", tele, "NADIE", "X", buf, &req), RD_OK);
  EXPECT_TRUE(no_post());
  helper late = helper::start({});
  late.ask("win");
  const std::string reg = late.ask("app|NADIE");
  const uint32_t nadie = second(reg);
  EXPECT_EQ(late.ask("query|" + std::to_string(nadie)), "0 NADIE 0 " + std::to_string(req));
  // Registration posts nothing; the client's query shows its unattended one.
  uint32_t u1, u2, un = 0, pe = 0;
  char name[256];
  ASSERT_EQ(APLICACION_consultar(tele, name, &u1, &un, &pe, &u2), RD_OK);
  EXPECT_EQ(un, req);
  EXPECT_EQ(pe, 0u);
}

TEST_F(Distributor, HandlesAreNeverReusedAndUnknownOnesAnswerOne) {
  uint32_t first = app("A1");
  EXPECT_EQ(APLICACION_borrar(first), RD_OK);
  uint32_t next = app("A1");
  EXPECT_GT(next, first);
  EXPECT_EQ(APLICACION_borrar(first), RD_UNKNOWN);
  EXPECT_EQ(rd_delete(first), RD_UNKNOWN);
  EXPECT_EQ(rd_delete(next), RD_OK);
  EXPECT_EQ(rd_delete(0), RD_UNKNOWN);
  char name[256];
  uint32_t u1, u2, un, pe, c, s;
  EXPECT_EQ(APLICACION_consultar(987654, name, &u1, &un, &pe, &u2), RD_UNKNOWN);
  EXPECT_EQ(PETICION_consultar(987654, name, &c, &s, &u1, &u2, name, name), RD_UNKNOWN);
  EXPECT_EQ(PETICION_modificar(987654, 1, ""), RD_UNKNOWN);
  // Handle 0 names no request: nothing to answer.
  EXPECT_EQ(PETICION_modificar(0, 1, "ERRORES AL ARRANCAR"), RD_OK);
}

TEST_F(Distributor, LongTextsAreCutAndEmptyArgumentsRefused) {
  const std::string long_name(300, 'N'), long_data(300, 'D');
  const uint32_t tele = app(long_name.c_str());
  char name[256] = {};
  uint32_t u1, u2, un, pe;
  ASSERT_EQ(APLICACION_consultar(tele, name, &u1, &un, &pe, &u2), RD_OK);
  EXPECT_EQ(std::string(name), std::string(255, 'N'));
  char buf[256] = {};
  uint32_t req = 0;
  ASSERT_EQ(PETICION_crear(long_name.c_str(), tele, long_name.c_str(), long_data.c_str(), buf, &req), RD_OK);
  char data[256], answer[256];
  uint32_t c, s;
  ASSERT_EQ(PETICION_consultar(req, name, &c, &s, &u1, &u2, data, answer), RD_OK);
  EXPECT_EQ(std::string(data), std::string(255, 'D'));
  // Sent to itself (the name cut the same way): it is its own server.
  EXPECT_EQ(s, tele);
  uint32_t h = 0;
  EXPECT_EQ(APLICACION_crear("", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, &h), RD_BADARG);
  EXPECT_EQ(APLICACION_crear(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, &h), RD_BADARG);
  EXPECT_EQ(PETICION_crear("X", tele, "", "", buf, &req), RD_BADARG);
  EXPECT_EQ(PETICION_crear("X", 424242, "Y", "", buf, &req), RD_UNKNOWN);
}

TEST_F(Distributor, OrdinalsCheckListAndDelete) {
  veq::kernel::module m;
  ASSERT_EQ(veq::kernel::module::load("REQDIST", m), veq::kernel::err::ok);
  auto check = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(m.symbol(uint32_t{23}));
  auto list = reinterpret_cast<int32_t (*)(std::FILE *)>(m.symbol(uint32_t{37}));
  auto del = reinterpret_cast<int32_t (*)(uint32_t)>(m.symbol(uint32_t{6}));
  ASSERT_TRUE(check && list && del);
  EXPECT_EQ(check(0, 5), 0);
  const uint32_t tele = app("TELE");
  char buf[256] = {};
  uint32_t req = 0;
  ASSERT_EQ(PETICION_crear("PIDE", tele, "APL1", "D", buf, &req), RD_OK);
  char *text = nullptr;
  std::size_t size = 0;
  std::FILE *out = open_memstream(&text, &size);
  EXPECT_EQ(list(out), 0);
  std::fclose(out);
  const std::string listing(text, size);
  std::free(text);
  EXPECT_NE(listing.find("Aplicación " + std::to_string(tele) + ": 'TELE' pid " + std::to_string(getpid()) + "\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("Petición " + std::to_string(req) + ": 'PIDE' de " + std::to_string(tele) +
                         " para 'APL1' (0) pendiente\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(del(req), 0);
  EXPECT_EQ(del(req), 1);
}

}  // namespace rd_dist_test
