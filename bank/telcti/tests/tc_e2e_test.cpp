// End to end: ctidemo as the runtime process with libtelcti.so, the
// listener ESCUCHA.CMD run by regina with librxtcp, and ctisim as the CTI
// server. A response and an event each cut over two TCP segments arrive as
// one packet each; the requests leave from the runtime process on the
// listener's connection; the end of the stream gives CAIDA_CONEXION.
#include "tc_fixture.h"

namespace tc_e2e_test {

using namespace tc_test;
namespace k = veq::kernel;

struct running {
  k::child proc;
  k::unique_fd out;
};

running run(const std::vector<std::string> &argv) {
  running r;
  int o[2];
  EXPECT_EQ(pipe2(o, O_CLOEXEC), 0);
  k::spawn_options so;
  so.program = argv[0];
  so.argv = argv;
  so.inherit_env = true;
  so.stdout_fd = o[1];
  EXPECT_EQ(k::spawn(so, r.proc), k::err::ok);
  close(o[1]);
  r.out.reset(o[0]);
  return r;
}

std::string read_line(int fd) {
  std::string l;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') l += c;
  return l;
}

std::string read_all(int fd) {
  std::string s;
  char b[4096];
  ssize_t n;
  while ((n = read(fd, b, sizeof b)) > 0) s.append(b, static_cast<std::size_t>(n));
  return s;
}

TEST_F(TelctiTest, ListenerUnderReginaAgainstTheSimulator) {
#ifdef VEQ_SANITIZE
  // regina is not instrumented: it cannot load an instrumented library.
  GTEST_SKIP() << "regina cannot load the sanitizer build of libtelcti.so";
#endif
  setenv("VEQ_REXXPATH", TC_REXXDIR, 1);
  running sim = run({TC_CTISIM, TC_SAMPLE});  // the README's call
  const std::string port = read_line(sim.out.get());
  ASSERT_EQ(port.substr(0, 5), "port ");
  running demo = run({TC_CTIDEMO, "-server", "127.0.0.1:" + port.substr(5), "-verbose", "3", "-seconds", "60"});
  const std::string shown = read_all(demo.out.get());
  k::exit_status st;
  ASSERT_EQ(demo.proc.wait(st, std::chrono::seconds(90)), k::err::ok);
  EXPECT_TRUE(st.exited && st.code == 0) << shown;
  EXPECT_EQ(shown,
            "VEQInit: 0\n"
            "4214 (99): [REINICIAR_PROCESO   ]\n"
            "VEQLanzaCMD: 0\n"
            "4214 (99): [ESTABLECIDA_CONEXION]\n"
            "VEQConectar: 0\n"
            "4214 (99): [ERROR_INTERNO       Agente bloqueado]\n"
            "4214 (99): [ALERTANDO_AGENTE    00000000000471100012000000334401]\n"
            "4214 (99): [ESTABLECIDA_AGENTE  00000000000471100012000000334401]\n"
            "VEQSetInfo: 0\n"
            "4214 (99): [ERROR_PROTOCOLO     E1             Recurso no disponible]\n"
            "4214 (99): [COLGADA_LLAMADA     000000000004711]\n"
            "VEQDesconectar: 0\n"
            "4214 (99): [CAIDA_CONEXION      ]\n");
  const std::string served = read_all(sim.out.get());
  ASSERT_EQ(sim.proc.wait(st, std::chrono::seconds(30)), k::err::ok);
  // The cut texts left in two segments each, one after the other among the
  // lines sent (a request may come in between them).
  std::string sent;
  for (const std::string &l : lines_of(served))
    if (l.compare(0, 5, "sent ") == 0) sent += "\n" + l;
  EXPECT_NE(sent.find("\nsent <Response invokeID=\"1\"><IniciarSesionAgenteResponse><Resultado>0</Res\n"
                      "sent ultado><Causa>"),
            std::string::npos)
      << served;
  EXPECT_NE(sent.find("<DevInterloc>33\nsent 44</DevInterloc>"), std::string::npos) << served;
  EXPECT_NE(served.find("recv <Request invokeID=\"2\"> <SetInfoTransferencia> <IdCall>4711</IdCall>"),
            std::string::npos);
  EXPECT_NE(served.find("recv </stream>"), std::string::npos);
  // The listener's log: its own lines and the keep-alive.
  const std::string listener_log = log(2);
  EXPECT_NE(listener_log.find("REXXInit: PID del CMD: "), std::string::npos) << listener_log;
  EXPECT_NE(listener_log.find("RX: ESCUCHA: conectado a 127.0.0.1:"), std::string::npos) << listener_log;
  EXPECT_NE(listener_log.find("QueryEvento: Keep Alive"), std::string::npos);
  EXPECT_EQ(log(1).find("clave-del-agente"), std::string::npos);
  EXPECT_EQ(listener_log.find("clave-del-agente"), std::string::npos);
}

}  // namespace tc_e2e_test
