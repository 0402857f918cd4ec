// desformatea and desformatea_siguiente: replies joined, split into
// application segments and taken apart into items.
#include <unistd.h>

#include <fstream>

#include "host_sim.h"
#include "upf_local_fixture.h"

using namespace upflocal;

namespace {

class TrnUnfm : public Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    path_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/unfm" +
            std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".DFT";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    Local::TearDown();
  }
  void define(const std::string &receive, const std::string &head = "CABECERA MULTISEGMENTO 4\nTRANSACCION T 10 ?\n") {
    std::ofstream(path_, std::ios::binary) << head << "ENVIA\nCAMPO S 1:1\nRECIBE\n" << receive;
    reply.clear();
    ASSERT_EQ(call({"cargadeftrn", path_}), 0) << get("retd", "mensaje");
  }
  // Reference items of responses announced with their own lengths.
  static Items responses(const std::vector<std::string> &texts) {
    Items items = {{"nr_of_segm", std::to_string(texts.size())}};
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const std::string n = std::to_string(k + 1);
      items.insert(items.end(), {{"len_rsp_" + n, std::to_string(texts[k].size())}, {"type_rsp_" + n, "RSP"},
                                 {"response_" + n, texts[k]}});
    }
    return items;
  }
  int unfm(const Items &ref, const char *brackets = nullptr) {
    reply.clear();
    std::vector<std::string> p = {"desformatea", "T", image(ref), "res"};
    if (brackets) p.push_back(brackets);
    return call(p);
  }
  int next() {
    reply.clear();
    return call({"desformatea_siguiente", "res"});
  }
  std::string path_;
};

TEST_F(TrnUnfm, FieldsOfOneSegment) {
  define("CAMPO HDR 1:4\nNUMERICO SALDO 5:8:2:S\n");
  EXPECT_EQ(unfm(responses({"ABCD0001234J"})), 0) << get("retd", "mensaje");
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"HDR=ABCD", "SALDO=-123.41", "ultimo_mensaje=1"}));
  EXPECT_EQ(get("retd", "ErrorMemoria"), "NO");
  EXPECT_EQ(get("retd", "trace"), "ABCD,0001234J");
  struct Case {
    std::string def, digits, value;
  } numbers[] = {
      {"NUMERICO N 5:8:2:S", "0000100{", "+10"},  {"NUMERICO N 5:8:2", "00001000", "10"},
      {"NUMERICO N 5:8:2", "0000100{", "10"},     {"NUMERICO N 5:8:2:S", "0000000}", "+0"},
      {"NUMERICO N 5:8:2:S", "0000000N", "-0.05"}, {"NUMERICO N 5:8:0:S", "0000012C", "+123"},
      {"NUMERICO N 5:3:2", "5", "0.05"},          // fewer digits than decimals
      {"NUMERICO N 5:40:2:S", std::string(36, '9') + "123A", "+" + std::string(36, '9') + "12.31"},
  };
  for (const Case &c : numbers) {
    define("CAMPO HDR 1:4\n" + c.def + "\n", "CABECERA MULTISEGMENTO 4\nTRANSACCION T 10 ?\n");
    EXPECT_EQ(unfm(responses({"ABCD" + c.digits})), 0) << c.def << " " << c.digits;
    EXPECT_EQ(get("res", "N"), c.value) << c.def << " " << c.digits;
  }
  for (const char *bad : {"    ", "12a4", "12-4", "1{34"}) {
    define("CAMPO HDR 1:4\nNUMERICO N 5:4:0:S\n");
    EXPECT_EQ(unfm(responses({std::string("ABCD") + bad})), 10) << bad;
    EXPECT_EQ(get("res", "N"), "<none>");
  }
}

TEST_F(TrnUnfm, SegmentAfterSegment) {
  define("CAMPO HDR 1:4\nCAMPO V 5:2\n");
  EXPECT_EQ(unfm(responses({"ABCD11", "ABCD22"})), 0);
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"HDR=ABCD", "V=11", "ultimo_mensaje=0"}));
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"HDR=ABCD", "V=22", "ultimo_mensaje=1"}));
  EXPECT_EQ(next(), 999);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("No hay más segmentos"));
  EXPECT_EQ(next(), 13);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("No se ha llamado a DesformateaTransaccion, o se llamó con error"));
  // Segments split by the header wherever it recurs, not by responses.
  EXPECT_EQ(unfm(responses({"ABCD1", "1ABC", "D22ABCD33"})), 0);
  EXPECT_EQ(get("res", "V"), "11");
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(get("res", "V"), "22");
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(get("res", "V"), "33");
  EXPECT_EQ(get("res", "ultimo_mensaje"), "1");
  // A failing segment is read again by the next call.
  define("CAMPO HDR 1:4\nNUMERICO V 5:2:0\n");
  EXPECT_EQ(unfm(responses({"ABCD11ABCDxxABCD33"})), 0);
  EXPECT_EQ(next(), 10);
  EXPECT_EQ(next(), 10);
}

TEST_F(TrnUnfm, CompactionOfResponses) {
  define("CAMPO HDR 1:4\nCAMPO V 5:4\nCAMPO W ?:2\n");
  // 0x1F with its next byte is one '*'; those at a response's end go, and so
  // does a 0x1F that ends it.
  EXPECT_EQ(unfm(responses({"ABCDa\x1Fxb\x1F\x1F\x1F", "c*\x1F"})), 0);
  EXPECT_EQ(get("res", "V"), "a*bc");
  EXPECT_EQ(get("res", "W"), "*");
}

TEST_F(TrnUnfm, RepetitionsAndTheirEnds) {
  define("REPITE ? VECES ?:10\nCAMPO F ?:10\nFINREPITE\n");
  EXPECT_EQ(unfm(responses({"ABCDEFGHIJ1234567890abcdefghij12345"})), 0);
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"F_1=ABCDEFGHIJ", "F_2=1234567890", "F_3=abcdefghij",
                                                         "ultimo_mensaje=1"}));
  EXPECT_EQ(unfm(responses({"ABCDEFGHIJ1234567890"}), "1"), 0);
  EXPECT_EQ(get("res", "F[2]"), "1234567890");

  define("CAMPO HDR 1:4\nCAMPO N ?:1\nREPITE N VECES ?:2\nCAMPO X 1:2\nFINREPITE\nCAMPO Z ?:1\n");
  EXPECT_EQ(unfm(responses({"ABCD2aabbz"})), 0);
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"HDR=ABCD", "N=2", "X_1=aa", "X_2=bb", "Z=z", "ultimo_mensaje=1"}));

  define("CAMPO HDR 1:4\nREPITE 9 VECES ?:2 CEROSROMPEN\nCAMPO X 1:2\nFINREPITE\n");
  EXPECT_EQ(unfm(responses({"ABCDaabb0000"})), 0);
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"HDR=ABCD", "X_1=aa", "X_2=bb", "ultimo_mensaje=1"}));

  // Delimited fields and blocks ended by markers.
  define("CAMPO HDR 1:4\nREPITE\nCAMPO D\nFINREPITE\nCAMPO E\n", "CABECERA MULTISEGMENTO 4\nTRANSACCION T 10 ?\n");
  EXPECT_EQ(unfm(responses({"ABCDa\x02" "bb\x02" "\x03"})), 10) << "0x03 is no separator: no end of the block";
}

TEST_F(TrnUnfm, DelimitedRepliesEndWithTheirMarkers) {
  const std::string head = "CABECERA MULTISEGMENTO 4\nTRANSACCION T 10 ?\n";
  std::ofstream(path_, std::ios::binary) << head
                                         << "ENVIA\nCAMPO S 1:1\nRECIBE DELIMITANDO MAS\nCAMPO HDR 1:4\nREPITE\nCAMPO D\n"
                                            "FINREPITE\nCAMPO E\n";
  ASSERT_EQ(call({"cargadeftrn", path_}), 0);
  EXPECT_EQ(unfm(responses({"ABCDa\x02" "bb\x02" "\x03" "e\x01" "\xFF"})), 0) << get("retd", "mensaje");
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"HDR=ABCD", "D_1=a", "D_2=bb", "E=e", "MAS=+1", "ultimo_mensaje=1"}));
  EXPECT_EQ(unfm(responses({"ABCDa\x02" "\x03" "e\x01" "\xFE"})), 0);
  EXPECT_EQ(get("res", "MAS"), "+0");
  EXPECT_EQ(unfm(responses({"ABCDa\x02" "\x03" "e\x01"})), 10);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Transacción 'T': no se encontró separador requerido de fin de transacción"));
  EXPECT_EQ(unfm(responses({"ABCDa\x01" "\x03" "e\x01" "\xFF"})), 10);
  EXPECT_EQ(get("retd", "mensaje"),
            UPF_T("Transacción 'T', campo 'D_1', iteración 1: no se encontró delimitador requerido de fin de iteración"));
  EXPECT_EQ(unfm(responses({"ABCDabc"})), 10);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Transacción 'T': el campo 'D_1' (iteración 1) no tiene separador de campo"));
}

TEST_F(TrnUnfm, OpenAndKnownReplyLengths) {
  define("CAMPO HDR 1:4\nCAMPO L ?:10\n");
  EXPECT_EQ(unfm(responses({"ABCDwxyz"})), 0);
  EXPECT_EQ(get("res", "L"), "wxyz");
  EXPECT_EQ(unfm(responses({"ABCD"})), 6);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Transacción 'T': el campo 'L' (iteración 1) no se puede rellenar, ni siquiera en parte"));
  define("CAMPO HDR 1:4\nCAMPO L ?:10\n", "CABECERA MULTISEGMENTO 4\nTRANSACCION T 10 8\n");
  EXPECT_EQ(unfm(responses({"ABCDwxyz"})), 6);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Transacción 'T': el campo 'L' (iteración 1) se saldría de la transacción"));
  EXPECT_EQ(unfm(responses({"ABCDwxy"})), 10);
  EXPECT_EQ(get("retd", "mensaje"), "Se esperaba un mensaje de longitud 8 y era de longitud 7");
  EXPECT_EQ(get("res", "ultimo_mensaje"), "<none>");
}

TEST_F(TrnUnfm, TypeBranches) {
  define("CAMPO HDR 1:4\nTIPO T ?:1\nPARA TIPO A\nCAMPO X ?:2\nPARA TIPO B\nCAMPO Y ?:3\nFINTIPO\n"
         "REPITE 1 VECES ?:1\nCAMPO Z ?:1\nFINREPITE\n");
  EXPECT_EQ(unfm(responses({"ABCDb123z"})), 0) << get("retd", "mensaje");
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"HDR=ABCD", "T=b", "Y=123", "Z=z", "ultimo_mensaje=1"}));
  EXPECT_EQ(unfm(responses({"ABCDA12z"})), 0);
  EXPECT_EQ(reply.list("res"), (std::vector<std::string>{"HDR=ABCD", "T=A", "X=12", "Z=z", "ultimo_mensaje=1"}));
  EXPECT_EQ(unfm(responses({"ABCDc12z"})), 10);
  EXPECT_EQ(get("retd", "mensaje"), "'c' no es uno de los valores definidos para 'T'");
}

TEST_F(TrnUnfm, ReferenceBuffersThatDoNotHold) {
  define("CAMPO HDR 1:4\nCAMPO V 5:2\n");
  struct Case {
    Items ref;
    int rc;
    std::string message;
  } cases[] = {
      {{}, 15, UPF_T("No se pudo tomar el parámetro 'nr_of_segm' del buffer de referencia")},
      {{{"nr_of_segm", "2"}, {"len_rsp_1", "6"}, {"type_rsp_1", "RSP"}, {"response_1", "ABCD11"}}, 15,
       UPF_T("No se pudo tomar el parámetro 'len_rsp_2' del buffer de referencia")},
      {{{"nr_of_segm", "1"}, {"len_rsp_1", "6"}, {"response_1", "ABCD11"}}, 15,
       UPF_T("No se pudo tomar el parámetro 'type_rsp_1' del buffer de referencia")},
      {{{"nr_of_segm", "1"}, {"len_rsp_1", "6"}, {"type_rsp_1", "RSP"}}, 15,
       UPF_T("No se pudo tomar el parámetro 'response_1' del buffer de referencia")},
      {{{"nr_of_segm", "1"}, {"len_rsp_1", "6"}, {"type_rsp_1", "rsp"}, {"response_1", "ABCD11"}}, 15,
       UPF_T("El segmento 1º no es del tipo RSP, sino del tipo 'rsp'")},
      {{{"nr_of_segm", "1"}, {"len_rsp_1", "5"}, {"type_rsp_1", "RSP"}, {"response_1", "ABCD11"}}, 10,
       UPF_T("El conjunto de segmentos ocupa más de lo indicado por los campos 'len_rsp_n'")},
      {{{"nr_of_segm", "1"}, {"len_rsp_1", "-9"}, {"type_rsp_1", "RSP"}, {"response_1", "ABCD11"}}, 10,
       UPF_T("El conjunto de segmentos ocupa más de lo indicado por los campos 'len_rsp_n'")},
      {{{"nr_of_segm", "2000000000"}, {"len_rsp_1", "2000000000"}, {"type_rsp_1", "RSP"}}, 15,
       UPF_T("No se pudo tomar el parámetro 'len_rsp_2' del buffer de referencia")},
      {{{"nr_of_segm", "1"}, {"len_rsp_1", "16004"}, {"type_rsp_1", "RSP"}, {"response_1", [] {
          std::string s;
          for (int i = 0; i < 4001; ++i) s += "ABCD";
          return s;
        }()}},
       12, UPF_T("La respuesta contiene más segmentos de aplicación que el máximo")},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(unfm(c.ref), c.rc) << c.message;
    EXPECT_EQ(get("retd", "mensaje"), c.message);
  }
  // 3,999 segments are fine.
  std::string many;
  for (int i = 0; i < 3999; ++i) many += "ABCD12";
  EXPECT_EQ(unfm(responses({many})), 0);
  EXPECT_EQ(get("res", "ultimo_mensaje"), "0");

  define("CAMPO HDR 1:4\n", "TRANSACCION T 10 ?\n");
  EXPECT_EQ(unfm(responses({"ABCD"})), 12) << "without a header size the reply cannot be split";
  EXPECT_EQ(call({"descarga_transacciones"}), 0);
  EXPECT_EQ(unfm(responses({"ABCD"})), 13);
}

TEST_F(TrnUnfm, ArgumentsAndStorage) {
  define("CAMPO HDR 1:4\nCAMPO V 5:2\n");
  for (auto params : {std::vector<std::string>{"desformatea", "T", image({})},
                      std::vector<std::string>{"desformatea", "T", image({}), "res", "x"},
                      std::vector<std::string>{"desformatea", "T", image({}), image({})},
                      std::vector<std::string>{"desformatea_siguiente"},
                      std::vector<std::string>{"desformatea_siguiente", "res", "2"},
                      std::vector<std::string>{"desformatea_siguiente", image({})}}) {
    reply.clear();
    EXPECT_EQ(call(params), 4) << params[0] << " " << params.size();
  }
  EXPECT_EQ(call({"desformatea", "X", image(responses({"ABCD11"})), "res"}), 14);
  // A result item that cannot be stored.
  reply.clear();
  reply.room = 20;
  EXPECT_EQ(call({"desformatea", "T", image(responses({"ABCD11"})), "res"}), 11);
  EXPECT_EQ(get("retd", "ErrorMemoria"), "SI");
}

}  // namespace
