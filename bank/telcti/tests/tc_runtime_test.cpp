// Runtime operations and REXX functions across the two processes: the
// requests sent and the identifiers they take, the roles and what their
// ending posts, the line and logon states, the connection through
// TCPConn.CMD, and REXX calls with missing or extra arguments.
#include <signal.h>

#include <algorithm>

#include "tc_fixture.h"

namespace tc_runtime_test {

using namespace tc_test;

TEST_F(TelctiTest, SetInfoBeforeAnyCallSendsCallZeroAndDocumentOne) {
  helper veq = runtime();
  EXPECT_EQ(veq.ask("setsocket 9"), "0");
  EXPECT_EQ(veq.ask("setinfo datos del cliente"), "0");
  const auto f = sent();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0],
            "<Request invokeID=\"1\"> <SetInfoTransferencia> <IdCall>0</IdCall> <Info>datos del cliente</Info> "
            "<IdDocumento>1</IdDocumento> </SetInfoTransferencia> </Request>");
  EXPECT_EQ(lines_of(slurp(dir / "sent.txt"))[0].substr(0, 2), "9 ");
  EXPECT_EQ(veq.ask("list ids"), "1 ");
}

TEST_F(TelctiTest, TheIdentifierAwaitsItsResponseWhileTheRequestIsLeaving) {
  setenv("TC_HOLD", (dir / "go").c_str(), 1);  // TCPSend.CMD waits for it
  helper veq = runtime();
  helper rx = listener();
  EXPECT_EQ(veq.ask("setsocket 9"), "0");
  const std::string cmd = "setinfo x\n";
  ASSERT_EQ(write(veq.in.get(), cmd.data(), cmd.size()), static_cast<ssize_t>(cmd.size()));
  // The listener may get the response before the send has returned.
  for (int i = 0; i < 1000 && rx.ask("list ids") != "1 "; ++i) usleep(10000);
  EXPECT_EQ(rx.ask("list ids"), "1 ");
  EXPECT_EQ(rx.ask("trama <Response invokeID=\"1\"><SetInfoTransferenciaResponse><Resultado>1</Resultado>"
                   "</SetInfoTransferenciaResponse></Response>"),
            "[0]");
  std::ofstream(dir / "go") << "";
  EXPECT_EQ(veq.line(), "0");
  EXPECT_NE(veq.ask("seg").find("invoke=1 "), std::string::npos);
  EXPECT_EQ(veq.ask("list ids"), "");
  // No sequence error was posted: the next packet is the marker.
  EXPECT_EQ(rx.ask("rx REXXNotifyON"), "[]");
  EXPECT_EQ(veq.ask("postread"), "99|ESTABLECIDA_CONEXION");
}

TEST_F(TelctiTest, WithoutAConnectionRequestsGiveMinus99AndTakeNoIdentifier) {
  helper veq = runtime();
  EXPECT_EQ(veq.ask("setinvoke 4"), "0");
  for (const char *cmd : {"conectar v s w x a p r", "conectar v s w x a p r", "setinfo x", "desconectar"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(veq.ask(cmd), "-99");
  }
  EXPECT_NE(veq.ask("seg").find("invoke=4 "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "sent.txt"));
  EXPECT_TRUE(has_line(log(1), cp850("VEQConectar: No hay comunicación con el MiddleWare. Socket no creado")));
  EXPECT_TRUE(has_line(log(1), cp850("VEQDesconectar: No hay comunicación con el MiddleWare. Socket no creado")));
}

TEST_F(TelctiTest, AFailedSendKeepsTheIdentifierForTheNextRequest) {
  setenv("TC_FAIL", "<Request", 1);  // the stream opening goes, the logon fails
  helper veq = runtime();
  EXPECT_EQ(veq.ask("setsocket 3"), "0");
  const std::string rc = veq.ask("conectar 1.0 CTI PC1 2 ag pw rc");
  EXPECT_NE(rc, "0");
  EXPECT_NE(veq.ask("seg").find("invoke=0 "), std::string::npos);
  EXPECT_EQ(veq.ask("list ids"), "");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].substr(0, 22), "<?xml version=\"1.0\"?> ");
  EXPECT_TRUE(has_line(log(1), cp850("VEQConectar: Error en TCPSend envío logon: " +
                                     std::to_string(static_cast<unsigned>(std::stoi(rc))))));
  unsetenv("TC_FAIL");
  helper again = start();  // a process without TC_FAIL sends the same number
  EXPECT_EQ(again.ask("desconectar"), "0");
  EXPECT_EQ(sent()[1].substr(0, 22), "<Request invokeID=\"1\">");
  EXPECT_EQ(veq.ask("list ids"), "1 ");
}

TEST_F(TelctiTest, VEQInitEndsARecordedListenerWhoseEndingIsPosted) {
  helper veq = runtime();
  helper rx = listener();
  EXPECT_NE(veq.ask("seg").find("listener=set"), std::string::npos);
  EXPECT_EQ(veq.ask("verbose 2"), "0");
  EXPECT_EQ(veq.ask("init"), "0");
  veq::kernel::exit_status st;
  ASSERT_EQ(rx.proc.wait(st, kn_test::patience), veq::kernel::err::ok);
  EXPECT_EQ(st.signal, SIGTERM);
  // VEQInit's own restart request, and the listener's CAIDA_CONEXION and
  // REINICIAR_PROCESO (the sweep stands in for the detach it could not run).
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) got.push_back(veq.ask("postread"));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"99|CAIDA_CONEXION      ", "99|REINICIAR_PROCESO   ",
                                           "99|REINICIAR_PROCESO   "}));
  EXPECT_NE(veq.ask("seg").find("listener=0"), std::string::npos);
  EXPECT_TRUE(has_line(log(1), cp850("VEQInit: ESCUCHA.CMD ya está arrancado. Lo mato y lo vuelvo a arrancar")));
  // A new listener may register.
  helper rx2 = listener();
}

TEST_F(TelctiTest, LineStateIntoFiveBytes) {
  helper veq = runtime();
  helper rx = listener();
  EXPECT_EQ(veq.ask("linea"), "OFF\\x00\\x00");
  EXPECT_EQ(rx.ask("rx REXXNotifyON"), "[]");
  EXPECT_EQ(veq.ask("postread"), "99|ESTABLECIDA_CONEXION");
  EXPECT_EQ(veq.ask("linea"), "ON\\x00\\x00\\x00");
}

TEST_F(TelctiTest, AListenerEndingWithoutNotifyOffIsReportedAndKeepsTheLine) {
  for (const char *how : {"exit", "crash"}) {
    SCOPED_TRACE(how);
    helper veq = runtime();
    helper rx = listener();
    EXPECT_EQ(rx.ask("setsocket 44"), "0");
    EXPECT_EQ(rx.ask("rx REXXNotifyON"), "[]");
    EXPECT_EQ(veq.ask("postread"), "99|ESTABLECIDA_CONEXION");
    // Ended by its detach, or crashed: then the runtime's watcher sweeps.
    EXPECT_EQ(rx.ask(how), "bye");
    EXPECT_EQ(veq.ask("postread"), "99|CAIDA_CONEXION      ");
    EXPECT_EQ(veq.ask("postread"), "99|REINICIAR_PROCESO   ");
    rx.finish();
    const std::string s = veq.ask("seg");
    EXPECT_NE(s.find("socket=44 "), std::string::npos) << s;
    EXPECT_NE(s.find("line=ON "), std::string::npos) << s;
    EXPECT_NE(s.find("listener=0"), std::string::npos) << s;
    EXPECT_NE(s.find("attached=1 "), std::string::npos) << s;
    veq.ask("exit");
    veq.finish();
  }
}

TEST_F(TelctiTest, RexxFunctionsOfTheListener) {
  helper veq = runtime();
  helper rx = listener();
  EXPECT_EQ(rx.ask("rx REXXEstadoLogon"), "[ON   ]");  // VEQInit set it
  EXPECT_EQ(veq.ask("logon off"), "0");
  EXPECT_EQ(rx.ask("rx REXXEstadoLogon"), "[OFF  ]");
  EXPECT_EQ(rx.ask("rx REXXInit"), "[-1]");  // twice in the same listener
  helper second = start();
  EXPECT_EQ(second.ask("rx REXXInit"), "[-1]");
  EXPECT_TRUE(has_line(log(3), cp850("ESCUCHA.CMD ya está arrancado. No se vuelve a arrancar")));
  EXPECT_EQ(rx.ask("rx REXXGetVerbose"), "[1]");
  EXPECT_EQ(veq.ask("verbose 3"), "0");
  EXPECT_EQ(rx.ask("rx REXXGetVerbose"), "[3]");
  EXPECT_EQ(rx.ask("rx REXXWriteLOG hola extra args"), "[]");
  EXPECT_TRUE(has_line(log(2), "RX: hola"));
  EXPECT_EQ(rx.ask("rx REXXWriteLOG"), "[]");  // no argument: an empty text
  EXPECT_EQ(rx.ask("rx REXXProcesaTrama"), "[0]");
  EXPECT_EQ(rx.ask("rx REXXEstadoLogon a b"), "[OFF  ]");
  EXPECT_TRUE(has_line(log(2), "RX: "));
}

TEST_F(TelctiTest, CreaSocketTakesOnlyAPositiveNumberFromTCPConn) {
  struct row {
    const char *conn;
    const char *answer;
    const char *socket;
  };
  const row rows[] = {
      {"17", "[17]", "socket=17 "}, {"0", "[-1]", "socket=0 "},        {"abc", "[-1]", "socket=0 "},
      {"-5", "[-1]", "socket=0 "},  {"12x", "[-1]", "socket=0 "},      {"99999999999", "[-1]", "socket=0 "},
      {"", "[-1]", "socket=0 "},    {" 23 ", "[23]", "socket=23 "},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.conn);
    setenv("TC_CONN", r.conn, 1);
    helper rx = start();
    EXPECT_EQ(rx.ask("rx REXXCreaSocket 127.0.0.1 5000"), r.answer);
    EXPECT_NE(rx.ask("seg").find(r.socket), std::string::npos);
    rx.ask("exit");
    rx.finish();
  }
  // Missing arguments are empty texts; a missing procedure is a start error.
  setenv("VEQ_REXXPATH", (dir / "none").c_str(), 1);
  helper rx = start();
  EXPECT_EQ(rx.ask("setsocket 5"), "0");
  EXPECT_EQ(rx.ask("rx REXXCreaSocket"), "[-1]");
  EXPECT_NE(rx.ask("seg").find("socket=5 "), std::string::npos);  // left as it was
}

TEST_F(TelctiTest, NotifyOffMakesTheNextConectarMinus99) {
  helper veq = runtime();
  helper rx = listener();
  setenv("TC_CONN", "8", 1);
  EXPECT_EQ(rx.ask("setsocket 8"), "0");
  EXPECT_EQ(veq.ask("conectar 1 s w 2 a p r"), "0");
  EXPECT_EQ(rx.ask("rx REXXNotifyOFF"), "[]");
  EXPECT_EQ(veq.ask("postread"), "99|CAIDA_CONEXION      ");
  EXPECT_EQ(veq.ask("conectar 1 s w 2 a p r"), "-99");
  EXPECT_EQ(sent().size(), 2u);
}

}  // namespace tc_runtime_test
