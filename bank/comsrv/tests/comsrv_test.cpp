// COMSRV as a server process: every name of its table reaches its handler,
// its own composition front end, the journal, its start header and log,
// and bad input answered with the services' codes while the server goes
// on.
#include "upf_proc.h"
#include "veq/upf.h"

using namespace upftest;

namespace {

class Comsrv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tam_.ok());
    dir_ = scratch("com");
    writeFile(dir_ + "/attr.txt", "XXXXCLAVE1!0A*0100!0B*2010\nXXXXCLAVE2!0C*0100!\n");
    writeFile(dir_ + "/prop.txt", "0ANUMC1005012\n0BALFA0000010\n0CFECH0006010\n");
    writeFile(dir_ + "/dic.txt", "CTA [cuenta] = NUMC\n");
    writeFile(dir_ + "/ofic.ini", "[GENERAL_OF]\nOFICINA=0123\n[TPCOM_OF]\nA=1\n[GENERAL_P07]\nB=2\n[TPCOM_P07]\nC=3\n");
    writeFile(dir_ + "/tpc.cfg", "!general\nFICHERO_ATRIBUTOS=" + dir_ + "/attr.txt\nFICHERO_PROPIEDADES=" + dir_ +
                                     "/prop.txt\nFICHERO_DICCIONARIO=" + dir_ + "/dic.txt\n");
  }
  std::vector<std::string> env() const {
    return {"TMP=" + dir_, "PTO=07", "CONFIG_OFIC=" + dir_ + "/ofic.ini", "VEQTPC_APPL=" + dir_ + "/tpc.cfg"};
  }
  int call(const std::string &fn, const std::vector<Param> &params) { return callWith("com", fn, params); }
  struct Case {
    std::string fn;
    std::vector<Param> params;
    int rc;
  };
  // Each call answers its code (a negative one as its value), and server s
  // answers the next call.
  void expectCodes(const Server &s, const std::vector<Case> &cases) {
    for (const Case &c : cases) {
      EXPECT_EQ(call(c.fn, c.params), std::abs(c.rc)) << c.fn << " " << (c.params.empty() ? "" : c.params[0].text);
      EXPECT_EQ(upx_call("com", "upf_getpid", nullptr), 0) << "after " << c.fn;
      EXPECT_EQ(field("retd", "PID"), "+" + std::to_string(s.pid())) << "after " << c.fn;
    }
  }

  Ambassador tam_{{"com"}};
  std::string dir_;
};

TEST_F(Comsrv, EveryNameReachesItsHandler) {
  Server s("COMSRV", "com", {}, env());
  const std::string e = UPF_T("Número erróneo de parámetros");
  struct Case {
    std::string fn;
    std::vector<Param> params;
    int rc;
    std::string item, value;  // an item of "retd" that shows the handler
  } cases[] = {
      {"cargadeftrn", {}, 4, "mensaje", "<none>"},
      {"inittrnpool", {}, 4, "mensaje", e},
      {"asigna", {}, 4, "mensaje", UPF_T("Parámetros erróneos")},
      {"cif_digito_control", {}, -7, "error_ups", "+19"},
      {"check_nif", {}, -7, "error_ups", "+19"},
      {"desglosa_lista", {}, 4, "mensaje", "<none>"},
      {"carga_ini", {"x"}, 4, "mensaje", e},
      {"formatea", {}, 4, "mensaje", "<none>"},
      {"descarga_transacciones", {"x", "y"}, 0, "mensaje", "<none>"},
      {"desformatea", {}, 4, "mensaje", "<none>"},
      {"desformatea_siguiente", {}, 4, "mensaje", "<none>"},
      {"dif_fechas", {}, 4, "mensaje", "<none>"},
      {"dif_fechas_aaaa", {"1"}, 4, "mensaje", "<none>"},
      {"agenda", {}, 4, "mensaje", UPF_T("Hay 2 parámetros. Sólo se admiten 3 o 4")},
      {"nmpipe", {}, 4, "mensaje", UPF_T("Hay 2 parámetros. Sólo se admiten 4")},
      {"formatea_importe", {}, 4, "mensaje", UPF_T("Se necesitan uno o tres parámetros")},
      {"tae", {}, 4, "mensaje", e},
      {"log", {}, 4, "mensaje", UPF_T("Hay 2 parámetros. Sólo se admiten 4")},
      {"diario", {}, 4, "mensaje", UPF_T("Hay 2 parámetros. Sólo se admiten 3")},
      {"initlog", {}, 4, "mensaje", UPF_T("Hay 2 parámetros. Sólo se admiten 4")},
      {"actualiza_log", {"x"}, 4, "mensaje", UPF_T("Hay 3 parámetros. Sólo se admiten 2")},
      {"infofich", {}, 4, "mensaje", e},
      {"mayus", {}, 4, "mensaje", e},
      {"veq_a_cp850", {"a", "b"}, 4, "mensaje", e},
      {"cp850_a_veq", {}, 4, "mensaje", e},
      {"seleccion_unica", {}, 4, "mensaje", UPF_T("Parámetros erróneos")},
      {"compbuf", {}, 4, "mensaje", "<none>"},
      {"cargadic", {}, 4, "mensaje", UPF_T("Parámetros erróneos, consultar notas de referencia")},
      {"traduce", {}, 4, "mensaje", UPF_T("Parámetros erróneos, consultar notas de referencia")},
      {"traduce_con_info", {}, 4, "mensaje", UPF_T("Parámetros erróneos, consultar notas de referencia")},
      {"traduce_con_denom", {}, 4, "mensaje", UPF_T("Parámetros erróneos, consultar notas de referencia")},
      {"traduce_para_listado", {{{"a", "1"}}, ","}, 4, "mensaje",
       UPF_T("Faltan cadena de separación y/o nº columnas, consultar notas de referencia")},
      {"hexa", {}, 4, "mensaje", "<none>"},
      {"vercal", {"3"}, -7, "#status", "+19"},
      // No such name, and none of the reserved ones: the framework answers 1.
      {"compbuf_init", {"a", "b"}, 1, "mensaje", "<none>"},
      {"ups_init", {}, 1, "mensaje", "<none>"},
      {"Mayus", {"a"}, 1, "mensaje", "<none>"},
  };
  // A negative result travels as its absolute value: -7 arrives as 7.
  for (const Case &c : cases) {
    EXPECT_EQ(call(c.fn, c.params), std::abs(c.rc)) << c.fn;
    EXPECT_EQ(field("retd", c.item.c_str()), c.value) << c.fn;
  }
}

TEST_F(Comsrv, OwnCompositionFrontEnd) {
  Server s("COMSRV", "com", {}, env());
  // Before carga_ini the composition is refused (2, reported as 15).
  ASSERT_EQ(call("compbuf", {{"CLAVE1"}, {"1"}, {{"NUMC", "1"}}}), 15);
  ASSERT_EQ(call("carga_ini", {}), 0) << field("retd", "mensaje");
  EXPECT_EQ(items("CONSTAN").size(), 7u);
  const Param fields{{"NUMC", "-1.5"}, {"ALFA", "12/05"}};
  struct Case {
    std::vector<Param> params;
    int rc;
    std::string mensaje;
  } cases[] = {
      // The front end leaves the number mode as it is: external, '.' kept.
      {{{"CLAVE1"}, {"2"}, fields}, 0, std::string("^\x0A" "001.\xD5^\xFF")},
      {{{"CLAVE1"}, {"2"}, fields, {"EXT"}}, 0, std::string("^\x0A" "001.\xD5^\x0B" "12^O05^\xFF")},
      {{{"CLAVE1"}, {"2"}, fields, {"int"}}, 4, "<none>"},
      {{{"CLAVE1"}, {"1"}, {{"NUMC", "x"}}}, 10, "Error en campos de entrada, mirar en retd.errcode y retd.campomal\n"},
      {{{"CLAVE1"}, {"1"}, {{"ALFA", "x"}}}, 15, "Un campo obligatorio no se ha incluido, mirar retd.campomal\n"},
      {{{"CLAVE9"}, {"1"}, fields}, 4, UPF_T("Parámetros erróneos, consultar log\n")},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call("compbuf", c.params), c.rc) << c.params[1].text;
    EXPECT_EQ(field("retd", "mensaje"), c.mensaje);
  }
  EXPECT_EQ(call("compbuf", {{"CLAVE1"}, {"1"}, {{"NUMC", "x"}}}), 10);
  EXPECT_EQ(field("retd", "errorcode"), "2");
  EXPECT_EQ(field("retd", "campomal"), "NUMC");
  EXPECT_EQ(call("traduce", {{{"NUMC", "7"}}}), 0);
  EXPECT_EQ(field("retd", "CTA"), "7");
}

TEST_F(Comsrv, StartHeaderJournalAndLog) {
  Server s("COMSRV", "com", {"-V", "-l", "COMSRV"}, env());
  const std::string journal = dir_ + "/diario.txt";
  ASSERT_EQ(call("initlog", {{journal}, {"9"}}), 0);
  ASSERT_EQ(call("log", {{"1"}, {"por log"}}), 0);
  ASSERT_EQ(call("diario", {{"por diario"}}), 0);
  const auto jl = lines(journal);
  ASSERT_EQ(jl.size(), 2u);
  EXPECT_EQ(jl[0].substr(0, 8), "9 07  L ");
  EXPECT_EQ(jl[0].substr(jl[0].size() - 8), " por log");
  EXPECT_EQ(jl[1].substr(0, 8), "4 07  D ");
  // Without VEQ_SYSPATH every conversion says so in the log.
  ASSERT_EQ(call("veq_a_cp850", {{"caf\xE9"}}), 0);
  EXPECT_EQ(field("retd", "campo"), "caf\x82");
  ASSERT_EQ(call("veq_a_cp850", {{"x"}}), 0);
  s.stop();
  const std::string log = readFile(dir_ + "/COMSRV.log");
  EXPECT_TRUE(contains(log, UPF_T("VERSION UPS: COMSRV 1.50 - UPS multiservicio para TP Comercial\n"
                                  "Versión con multisegmento real, y COMPBUF propia\nPara VEQ 3.1 de 32 bits\n")))
      << log;
  std::size_t n = 0;
  for (std::size_t at = 0; (at = log.find("No se ha encontrado la variable de entorno VEQ_SYSPATH", at)) != std::string::npos; ++at)
    ++n;
  EXPECT_EQ(n, 2u) << log;
}

TEST_F(Comsrv, BadInputGetsItsCodeAndTheServerGoesOn) {
  writeFile(dir_ + "/bad.dic", "X = A\nY = B" + std::string(1, '\0') + "&C\nZ = " + std::string(400, 'z') + "\n");
  writeFile(dir_ + "/ofic.ini", "[GENERAL_OF]\n" + std::string(9000, 'k') + "=" + std::string(300, 'v') +
                                    "\n=x\n[TPCOM_OF]\nA\n[GENERAL_P07]\nB=" + std::string(1, '\0') + "\n");
  std::string many;
  for (int i = 0; i <= 100; ++i) many += "A" + std::to_string(i) + "=1;";
  Server s("COMSRV", "com", {}, env());
  expectCodes(s, {
      {"cargadic", {{dir_ + "/bad.dic"}}, 6},
      {"traduce", {{{"A", "1"}}}, 13},
      {"carga_ini", {}, 9},  // TPCOM_OF has no key
      {"asigna", {{many}, {"D"}}, 10},
      {"asigna", {{std::string(51, 'n') + "=1"}, {"D"}}, 10},
      {"asigna", {{"n=" + std::string(2050, 'v')}, {"D"}}, 10},
      {"desglosa_lista", {{"<01>" + std::string(100, 'x') + ",a,b"}}, 10},
      {"cif_digito_control", {{"1"}, {"A588185012X"}}, -7},
      {"check_nif", {{"123456789012"}}, -7},
      {"formatea_importe", {{std::string(100, '9')}}, 10},
      {"dif_fechas", {{"01a199"}, {"010199"}}, 0},
      {"dif_fechas_aaaa", {{"0101199a"}, {"01011999"}}, 0},
      {"hexa", {{"texto"}}, 10},
      {"infofich", {{dir_}}, 5},
      {"vercal", {{"1"}, {"1234567890"}, {"7"}, {"12345"}, {"1"}, {{"PESO_01", "1"}}}, -7},
      {"mayus", {{{"a", "b"}}}, 4},
      {"tae", {{"10"}, {"0"}}, 10},
      {"agenda", {{{"tareas", "99"}}, {"r"}}, 10},
  });
}

// A FIFO, an endless device or a file past the size limit (64 MiB) named by
// a request is refused at once: the server neither waits for the FIFO's
// other end nor reads without end, and answers its next call.
TEST_F(Comsrv, FifosAndDevicesCannotHoldTheServer) {
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  writeFile(dir_ + "/forms.txt", "FORM1\n");
  writeFile(dir_ + "/big.dic", "");
  ASSERT_EQ(::truncate((dir_ + "/big.dic").c_str(), (64L << 20) + 1), 0);  // sparse, past the limit
  Server s("COMSRV", "com", {}, env());
  expectCodes(s, {
      {"infofich", {{dir_ + "/fifo"}}, 5},
      {"cargadic", {{"/dev/zero"}}, 5},
      {"cargadic", {{dir_ + "/fifo"}}, 5},
      {"cargadic", {{dir_ + "/big.dic"}}, 5},
      {"nmpipe", {{"/dev/zero"}, {"/dev/null"}}, 5},
      {"nmpipe", {{dir_ + "/fifo"}, {"/dev/null"}}, 5},
      {"nmpipe", {{dir_ + "/forms.txt"}, {dir_ + "/fifo"}}, 16},  // no reader at the other end
      {"nmpipe", {{dir_ + "/forms.txt"}, {"/dev/null"}}, 0},
  });
}

}  // namespace
