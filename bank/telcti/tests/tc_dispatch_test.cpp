// Received texts handed to REXXProcesaTrama in the listener, and what
// reaches the runtime: a table of texts with the result, the packet posted
// (or none: then the next packet read is a marker the listener sends
// after), and the shared fields afterwards. Bad input gets the same
// treatment: the packets of the rules, never an overrun or a hang.
#include "tc_fixture.h"

namespace tc_dispatch_test {

using namespace tc_test;

struct dispatch_case {
  const char *name;
  std::vector<uint32_t> pending;  // identifiers appended by the runtime first
  std::string text;
  std::string result;
  std::vector<std::string> packets;  // posted, in order
  std::string seg_part;              // a piece of the shared fields afterwards
  std::string list_after;
};

std::string ev(const std::string &inner) { return "<Event>" + inner + "</Event>"; }

std::string resp(int id, const std::string &inner) {
  return "<Response invokeID=\"" + std::to_string(id) + "\">" + inner + "</Response>";
}

const std::string none;  // no packet

std::vector<dispatch_case> cases() {
  const std::string colgada = ev("<ColgadaLlamada><IdCall>123</IdCall></ColgadaLlamada>");
  return {
      {"declaration, stream opening and an event", {},
       "<?xml version=\"1.0\"?><stream:stream to=\"x\">" +
           ev("<AlertandoLlamadaEnCampanya><IdCall>77</IdCall><DevInterloc>4455</DevInterloc>"
              "<TipoContacto>3</TipoContacto></AlertandoLlamadaEnCampanya>"),
       "[0]", {"ALERTANDO_CAMPANYA  000000000000077000000445503"}, "evkind=1", ""},
      {"end of stream alone", {}, "</stream>", "[-2]", {}, "", ""},
      {"response not pending", {4}, resp(9, "<IniciarSesionAgenteResponse><Resultado>1</Resultado>"
                                            "</IniciarSesionAgenteResponse>"),
       "[0]", {"ERROR_INTERNO       InvokeID no esperado. Error de secuencia"}, "", "4 "},
      {"positive logon", {5, 6}, resp(5, "<IniciarSesionAgenteResponse><Resultado>1</Resultado>"
                                         "</IniciarSesionAgenteResponse>"),
       "[0]", {}, "", "6 "},
      {"negative logon with a cause", {5}, resp(5, "<IniciarSesionAgenteResponse><Resultado>0</Resultado>"
                                                   "<Causa>Agente ocupado</Causa></IniciarSesionAgenteResponse>"),
       "[0]", {"ERROR_INTERNO       Agente ocupado"}, "", ""},
      {"a result of 10 is negative", {5}, resp(5, "<IniciarSesionAgenteResponse><Resultado>10</Resultado>"
                                                  "</IniciarSesionAgenteResponse>"),
       "[0]", {cp850("ERROR_INTERNO       Error al procesar el inicio de sesión")}, "", ""},
      {"positive logoff", {2}, resp(2, "<FinalizarSesionAgenteResponse><Resultado>1</Resultado>"
                                       "</FinalizarSesionAgenteResponse>"),
       "[0]", {}, "logon=OFF", ""},
      {"negative transfer text without a call", {3},
       resp(3, "<SetInfoTransferenciaResponse><Resultado>0</Resultado><Causa>no</Causa>"
               "</SetInfoTransferenciaResponse>"),
       "[0]", {}, "", ""},
      {"the same hang-up twice", {}, colgada + colgada, "[0]", {"COLGADA_LLAMADA     000000000000123"}, "call=0", ""},
      {"an agent event without DevInterloc", {},
       ev("<AlertandoLlamadaAgente><IdCall>55</IdCall><IdAgenteInterloc>7</IdAgenteInterloc>"
          "<TipoContacto>1</TipoContacto></AlertandoLlamadaAgente>"),
       "[0]", {"ERROR_INTERNO       No se ha encontrado el DevInterloc en el evento alertando agente"},
       "evcall=55 evkind=3", ""},
      {"an established agent call without TipoContacto", {},
       ev("<EstablecidaLlamadaAgente><IdCall>56</IdCall><IdAgenteInterloc>7</IdAgenteInterloc>"
          "<DevInterloc>1</DevInterloc></EstablecidaLlamadaAgente>"),
       "[0]", {"ERROR_INTERNO       No se ha encontrado el TipoContacto en el evento establecida llamada agente"},
       "call=56 ", ""},
      {"keep-alive", {}, ev("<KeepAlive/>"), "[0]", {}, "evkind=4", ""},
      {"an event without its end tag", {}, "<Event><ColgadaLlamada><IdCall>1</IdCall></ColgadaLlamada>", "[0]", {},
       "evkind=4", ""},
      {"an established agent call and a transfer", {},
       ev("<EstablecidaLlamadaAgente><IdCall>900</IdCall><IdAgenteInterloc>12</IdAgenteInterloc>"
          "<DevInterloc>3344</DevInterloc><TipoContacto>2</TipoContacto></EstablecidaLlamadaAgente>") +
           ev("<RecibidaTransferenciaLlamada><IdCall>900</IdCall><IdTransferencia>8</IdTransferencia>"
              "<Info>cliente VIP</Info></RecibidaTransferenciaLlamada>"),
       "[0]",
       {"ESTABLECIDA_AGENTE  00000000000090000012000000334402",
        "RECIBIDA_TRANSFER   000000000000900000000000000008cliente VIP"},
       "call=900 transfers=0", ""},
      {"an emitted transfer counts", {},
       ev("<EmitidaTransferenciaLlamada><IdCall>1</IdCall><IdTransferencia>2</IdTransferencia><Info>i</Info>"
          "</EmitidaTransferenciaLlamada>"),
       "[0]", {"EMITIDA_TRANSFER    000000000000001000000000000002i"}, "transfers=1", ""},
      // Bad input.
      {"an IdCall of 30 digits keeps its last 15", {},
       ev("<ColgadaLlamada><IdCall>123456789012345678901234567890</IdCall></ColgadaLlamada>"), "[0]",
       {"COLGADA_LLAMADA     678901234567890"}, "evcall=123456789012345 ", ""},
      {"an IdCall of letters reads as 0", {}, ev("<ColgadaLlamada><IdCall>abc</IdCall></ColgadaLlamada>"), "[0]",
       {"COLGADA_LLAMADA     000000000000000"}, "evcall=abc ", ""},
      {"an invoke identifier that is no number", {7},
       resp(0, "<ColgarLlamadaResponse></ColgarLlamadaResponse>").replace(20, 1, "siete"), "[0]",
       {"ERROR_INTERNO       InvokeID no esperado. Error de secuencia"}, "", "7 "},
      {"a response without quote marks", {7}, "<Response invokeID=7><ColgarLlamadaResponse></ColgarLlamadaResponse></Response>", "[0]",
       {"ERROR_INTERNO       No se ha encontrado el InvokeID en la respuesta"}, "", "7 "},
      {"nested and repeated elements take the first", {},
       ev("<ColgadaLlamada><IdCall><IdCall>5</IdCall></IdCall><IdCall>6</IdCall></ColgadaLlamada>"), "[0]",
       {"COLGADA_LLAMADA     000000000000000"}, "", ""},
      {"NUL bytes and text around the frames", {},
       std::string("basura") + '\0' + "<Fault><FaultCode>X</FaultCode><FaultString>a" + '\0' +
           "b</FaultString></Fault>cola",
       "[0]", {"ERROR_PROTOCOLO     X              a"}, "", ""},
      {"no tag at all", {}, "solo texto sin marcas", "[0]", {}, "", ""},
      {"a tag that never closes", {}, "<Event", "[0]", {}, "", ""},
  };
}

TEST_F(TelctiTest, ReceivedTextsBecomeTheirPackets) {
  helper veq = runtime();
  helper rx = listener();
  EXPECT_EQ(rx.ask("verbose 3"), "0");
  for (const dispatch_case &c : cases()) {
    SCOPED_TRACE(c.name);
    veq.ask("list new");
    for (uint32_t id : c.pending) veq.ask("list add " + std::to_string(id));
    std::string escaped;
    for (char ch : c.text) {
      if (ch == '\0') escaped += "\\x00";
      else if (ch == '\\') escaped += "\\\\";
      else escaped += ch;
    }
    // The listener waits for each packet to be read before the next.
    const std::string cmd = "trama " + escaped + "\n";
    ASSERT_EQ(write(rx.in.get(), cmd.data(), cmd.size()), static_cast<ssize_t>(cmd.size()));
    for (const std::string &p : c.packets) EXPECT_EQ(veq.ask("postread"), "99|" + esc(p));
    EXPECT_EQ(rx.line(), c.result);
    // Nothing further: the marker comes next.
    EXPECT_EQ(rx.ask("rx REXXNotifyON"), "[]");
    EXPECT_EQ(veq.ask("postread"), "99|ESTABLECIDA_CONEXION");
    const std::string s = rx.ask("seg");
    EXPECT_NE(s.find(c.seg_part), std::string::npos) << s;
    EXPECT_NE(s.find("error=") + 6, std::string::npos);
    EXPECT_EQ(s.substr(s.find("error=") + 6), "");  // cleared after each frame
    EXPECT_EQ(veq.ask("list ids"), c.list_after);
    rx.ask("setsocket 0");
  }
  const std::string l = log(2);
  EXPECT_TRUE(has_line(l, cp850("REXXProcesaTrama: Trama de versión: <?xml version=\"1.0\"?>")));
  EXPECT_TRUE(has_line(l, cp850("ProcesaTokenVersion: Versión: 1.0")));
  EXPECT_TRUE(has_line(l, cp850("REXXProcesaTrama: Trama de Conexión: <stream:stream to=\"x\">")));
  EXPECT_TRUE(has_line(l, cp850("REXXProcesaTrama: Trama de Evento Errónea: <Event>")));
  EXPECT_TRUE(has_line(log(2), "ProcesaTokenEvento: Evento duplicado: ColgadaLlamada"));
  // Kind 4 logs its own line for a missing TipoContacto.
  EXPECT_TRUE(has_line(log(2), "ProcesaTokenEvento: No se ha encontrado el TipoContacto en el evento establecida agente"));
}

TEST_F(TelctiTest, LongTextsAreHandledWhole) {
  helper veq = runtime();
  helper rx = listener();
  // 100,000 characters of unrecognised tags and a last event behind them.
  std::string text;
  while (text.size() < 100000) text += "<x" + std::to_string(text.size()) + ">";
  text += ev("<ColgadaLlamada><IdCall>42</IdCall></ColgadaLlamada>");
  EXPECT_EQ(rx.ask("trama " + text), "[0]");
  EXPECT_EQ(veq.ask("postread"), "99|COLGADA_LLAMADA     000000000000042");
  // An event frame of 100,000 characters without its end tag.
  EXPECT_EQ(rx.ask("trama <Event>" + std::string(100000, 'e')), "[0]");
  EXPECT_EQ(rx.ask("rx REXXNotifyON"), "[]");
  EXPECT_EQ(veq.ask("postread"), "99|ESTABLECIDA_CONEXION");
}

}  // namespace tc_dispatch_test
