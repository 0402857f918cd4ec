// Request frames as they leave through TCPSend.CMD (lengths, places of the
// values, and an outside XML parser reading them back), and the
// classification of received frames.
#include <cstdio>

#include "tc_fixture.h"

namespace tc_frames_test {

using namespace tc_test;

TEST_F(TelctiTest, RequestFramesAsSent) {
  helper veq = runtime();
  EXPECT_EQ(veq.ask("setsocket 5"), "0");
  EXPECT_EQ(veq.ask("conectar 1.0 CTISERVER PUESTO07 3.2 AG01 clave REC9"), "0");
  EXPECT_EQ(veq.ask("setinvoke 6"), "0");
  EXPECT_EQ(veq.ask("desconectar"), "0");
  const auto f = sent();
  ASSERT_EQ(f.size(), 4u);
  // The stream opening: 50 characters more than its four values, each
  // between the quote marks after its attribute.
  const std::string open = f[0];
  EXPECT_EQ(open.size(), 50 + std::string("1.0CTISERVERPUESTO073.2").size());
  for (const auto &[attr, value] : std::vector<std::pair<std::string, std::string>>{
           {"<?xml version=", "1.0"}, {"to=", "CTISERVER"}, {"from=", "PUESTO07"}, {"xmlns=", "3.2"}}) {
    const std::size_t at = open.find(attr + "\"");
    ASSERT_NE(at, std::string::npos) << attr;
    EXPECT_EQ(open.substr(at + attr.size() + 1, value.size() + 1), value + "\"") << attr;
  }
  EXPECT_EQ(f[1],
            "<Request invokeID=\"1\"> <IniciarSesionAgente> <login>AG01</login> <pwd>clave</pwd> "
            "<iniciarParticipaciones>1</iniciarParticipaciones> <recurso>REC9</recurso> "
            "<puestoTrabajo>PUESTO07</puestoTrabajo> </IniciarSesionAgente> </Request>");
  // The logoff of invoke identifier 7: 90 characters ending "</Request>".
  EXPECT_EQ(f[2].size(), 90u);
  EXPECT_EQ(f[2].substr(0, 22), "<Request invokeID=\"7\">");
  EXPECT_EQ(f[2].substr(80), "</Request>");
  // End of stream: 11 characters ("</stream>" and two blanks; lineout keeps them).
  EXPECT_EQ(f[3], "</stream>  ");
  EXPECT_EQ(veq.ask("list ids"), "1 7 ");
}

TEST_F(TelctiTest, AnOutsideXmlParserReadsTheRequestsBack) {
  helper veq = runtime();
  EXPECT_EQ(veq.ask("setsocket 5"), "0");
  EXPECT_EQ(veq.ask("conectar 2 S W 4 agente pass recurso"), "0");
  EXPECT_EQ(veq.ask("setinfo texto de la transferencia"), "0");
  EXPECT_EQ(veq.ask("desconectar"), "0");
  const fs::path script = dir / "parse.py";
  std::ofstream(script)
      << "import sys, xml.etree.ElementTree as ET\n"
         "for line in open(sys.argv[1]):\n"
         "    frame = line.split(' ', 1)[1].rstrip('\\n')\n"
         "    if not frame.startswith('<Request'): continue\n"
         "    r = ET.fromstring(frame)\n"
         "    body = r[0]\n"
         "    vals = ','.join(c.tag + '=' + (c.text or '') for c in body)\n"
         "    print(r.get('invokeID') + ' ' + body.tag + ' ' + vals)\n";
  const std::string cmd = "python3 '" + script.string() + "' '" + (dir / "sent.txt").string() + "'";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char b[512];
  while (std::fgets(b, sizeof b, p)) out += b;
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(out,
            "1 IniciarSesionAgente login=agente,pwd=pass,iniciarParticipaciones=1,recurso=recurso,"
            "puestoTrabajo=W\n"
            "2 SetInfoTransferencia IdCall=0,Info=texto de la transferencia,IdDocumento=1\n"
            "3 FinalizarSesionAgente null=\n");
}

TEST_F(TelctiTest, KindsOfReceivedFrames) {
  helper h = start();
  struct row {
    const char *what;
    const char *text;
    const char *kind;
  };
  const row rows[] = {
      {"trama", "<?xml version=\"1.0\"?>", "1"},
      {"trama", "<stream to=\"a\">", "2"},
      {"trama", "<Response invokeID=\"3\">", "3"},
      {"trama", "</stream>", "4"},
      {"trama", "<Event>", "5"},
      {"trama", "<Fault>", "6"},
      {"trama", "<Otra>", "99"},
      {"resp", "<Response invokeID=\"1\"><IniciarSesionAgenteResponse></Response>", "1"},
      {"resp", "<Response invokeID=\"1\"><GetEstadoAgenteResponse><x/></GetEstadoAgenteResponse></Response>", "10"},
      {"resp", "<Response invokeID=\"1\"><SetInfoTransferenciaResponse/></Response>", "99"},
      {"resp", "<Response invokeID=\"1\"><SetInfoTransferenciaResponse></Response>", "15"},
      {"event", "<Event><ColgadaLlamada><IdCall>1</IdCall></ColgadaLlamada></Event>", "7"},
      {"event", "<Event><KeepAlive></KeepAlive></Event>", "8"},
      {"event", "<Event><Nada><IdCall>1</IdCall></Nada></Event>", "99"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(h.ask(std::string("query ") + r.what + " " + r.text), r.kind);
  }
}

}  // namespace tc_frames_test
