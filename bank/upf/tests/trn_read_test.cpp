// Transaction definition files: the statements and what they build, and
// every refusal with its text, line number and code, each from a file of
// its own.
#include <unistd.h>

#include <fstream>

#include "upf_local_fixture.h"

using namespace upflocal;
using veq::upf::Bloque;
using veq::upf::Campo;
using veq::upf::DefinicionesPool;
using veq::upf::Transaccion;

namespace {

class TrnRead : public Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    dir_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/dft" +
           std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
  }
  std::string file(const std::string &text) {
    const std::string p = dir_ + "/F" + std::to_string(++n_) + ".DFT";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  int load(const std::string &text) {
    reply.clear();
    return call({"cargadeftrn", file(text)});
  }
  const Transaccion &def(std::size_t i) { return *DefinicionesPool().at(i); }
  std::string dir_;
  int n_ = 0;
};

std::string fields(const Bloque &b) {
  std::string s;
  for (const Campo &f : b.campos)
    s += f.nombre + "@" + std::to_string(f.posicion) + ":" + std::to_string(f.longitud) + ":" +
         std::to_string(f.decimales) + (f.signo ? "S" : "") + (f.tipo == 11 ? "N" : "") + " ";
  return s;
}

std::string block(const Bloque &b) {
  return "[" + b.etiqueta + "|" + std::to_string(b.repeticiones) + "|" + std::to_string(b.posicion) + "|" +
         std::to_string(b.longitud) + (b.cerosrompen ? "|0" : "") + "] " + fields(b);
}

TEST_F(TrnRead, TransactionsAndTheirFlags) {
  ASSERT_EQ(load("# comment\n"
                 "transaccion tx01 envia 120 recibe ?\n"
                 "envia\n  campo a 1:2\n"
                 "recibe\n"
                 "\tTRANSACCION TX02 ENVIA 400 RECIBE 30 SEPAR_ANTIGUO INDEXADO\nENVIA DELIMITANDO MAS\nCAMPO B\n"
                 "RECIBE DELIMITANDO FIN\n"
                 "TRANSACCION TX03 400 ? INDEXADO SEPAR_ANTIGUO\nENVIA\nCAMPO C 1:1\nRECIBE\n"
                 "TRANSACCION TX04 1 1 SEPAR_ANTIGUO\n"),
            0)
      << get("retd", "mensaje");
  ASSERT_EQ(DefinicionesPool().size(), 4u);
  struct Want {
    const char *name;
    int send, recv, separ, idx, edelim;
    const char *efin;
    int rdelim;
    const char *rfin;
  } want[] = {{"tx01", 120, -1, 0, 0, 0, "", 0, ""},
              {"TX02", 400, 30, 1, 1, -3, "MAS", -3, "FIN"},
              {"TX03", 400, -1, 0, 1, 0, "", 0, ""},
              {"TX04", 1, 1, 1, 0, 0, "", 0, ""}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Transaccion &t = def(i);
    const Want &w = want[i];
    EXPECT_EQ(t.nombre, w.name);
    EXPECT_EQ(std::tuple(t.longitud_envio, t.longitud_recepcion, t.separ_antiguo, t.indexado),
              std::tuple(w.send, w.recv, w.separ, w.idx))
        << w.name;
    EXPECT_EQ(std::tuple(t.e_delimitada, t.e_campo_fin, t.r_delimitada, t.r_campo_fin),
              std::tuple(w.edelim, std::string(w.efin), w.rdelim, std::string(w.rfin)))
        << w.name;
  }
}

TEST_F(TrnRead, FieldsAndBlocks) {
  ASSERT_EQ(load("TRANSACCION T 400 ?\nENVIA\n"
                 "CAMPO NOMBRE\nCAMPO NOTA # comentario\nCAMPO X ?:3\n"
                 "NUMERICO IMPORTE 10:12:2:S\nNUMERICO N2 ?:5:0\nNUMERICO D !:6:1:xSx\n"
                 "REPITE NUMREG VECES 30:8\nCAMPO R ?:8\nFINREPITE\n"
                 "REPITE 0 VECES 30:8\nCAMPO R0 1:8\nFINREPITE\n"
                 "REPITE 3 VECES ?:20\nCAMPO A 1:12\nCAMPO B ?:8\nFINREPITE\n"
                 "REPITE\nCAMPO L\nFINREPITE\n"
                 "CAMPO TRAS 1:1\n"
                 "RECIBE\n"
                 "REPITE ? VECES\t?:10 CEROSROMPEN\nCAMPO Q 1:10\nFINREPITE"),  // no newline at the end
            0)
      << get("retd", "mensaje");
  const Transaccion &t = def(0);
  std::vector<std::string> got;
  for (const auto &b : t.envio) got.push_back(block(*b));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "[|1|0|0] NOMBRE@-1:-3:0 NOTA@-1:-3:0 X@-1:3:0 IMPORTE@10:12:2SN N2@-1:5:0N D@-3:6:1SN ",
                     "[NUMREG|-2|30|8] R@-1:8:0 ",
                     "[0|-2|30|8] R0@1:8:0 ",
                     "[|3|-1|20] A@1:12:0 B@-1:8:0 ",
                     "[|-3|-1|-3] L@-1:-3:0 ",
                     "[|1|0|0] TRAS@1:1:0 ",
                 }));
  ASSERT_EQ(t.recepcion.size(), 1u);
  EXPECT_EQ(block(*t.recepcion[0]), "[|-1|-1|10|0] Q@1:10:0 ");
}

TEST_F(TrnRead, TypeBranchesBuildAlternatives) {
  ASSERT_EQ(load("TRANSACCION T 10 ?\nENVIA\nCAMPO S 1:1\nRECIBE\n"
                 "CAMPO HDR 1:4\nTIPO T ?:1\n"
                 "PARA TIPO a\nCAMPO X ?:2\nREPITE 2 VECES ?:3\nCAMPO R ?:3\nFINREPITE\n"
                 "PARA TIPO B\nCAMPO Y ?:4\n"
                 "FINTIPO\n"
                 "REPITE 3 VECES ?:2\nCAMPO Z ?:2\nFINREPITE\n"),
            0)
      << get("retd", "mensaje");
  const auto &r = def(0).recepcion;
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(block(*r[0]), "[|1|0|0] HDR@1:4:0 T@-1:1:0 ");
  EXPECT_EQ(block(*r[1]), "[T|1|0|0] ");
  ASSERT_EQ(r[1]->alternativas.size(), 2u);
  const auto &a = r[1]->alternativas[0];
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(block(*a[0]), "[a|1|0|0] X@-1:2:0 ");
  EXPECT_EQ(block(*a[1]), "[|2|-1|3] R@-1:3:0 ");
  ASSERT_EQ(r[1]->alternativas[1].size(), 1u);
  EXPECT_EQ(block(*r[1]->alternativas[1][0]), "[B|1|0|0] Y@-1:4:0 ");
  EXPECT_EQ(block(*r[2]), "[|3|-1|2] Z@-1:2:0 ");
}

TEST_F(TrnRead, RefusalsNameTheirLine) {
  const std::string t = "TRANSACCION T 10 ?\n";
  const std::string s = t + "ENVIA\n";
  const std::string r = s + "CAMPO S 1:1\nRECIBE\n";
  struct Case {
    std::string text;
    int line;
    std::string message;
  } cases[] = {
      {"CABECERA X\n", 1, UPF_T("se esperaba 'MULTISEGMENTO' después de 'CABECERA'")},
      {"CABECERA MULTISEGMENTO\n", 1, "falta longitud de cabecera multisegmento"},
      {"CABECERA MULTISEGMENTO abc\n", 1, "'abc' no vale como longitud de cabecera multisegmento"},
      {"CABECERA MULTISEGMENTO 4\n" + t + "cabecera multisegmento 5\n", 3, UPF_T("la cabecera multisegmento ya está definida")},
      {"TRANSACCION\n", 1, UPF_T("falta nombre de transacción después de TRANSACCION")},
      {"TRANSACCION T\n", 1, UPF_T("falta longitud de envío")},
      {"TRANSACCION T ? ?\n", 1, UPF_T("como longitud de envío, poner la máxima prevista")},
      {"TRANSACCION T x0 5\n", 1, UPF_T("'x0' no vale como longitud de envío")},
      {"TRANSACCION T 10\n", 1, UPF_T("falta longitud de recepción")},
      {"TRANSACCION T 10 0\n", 1, UPF_T("'0' no vale como longitud de recepción")},
      {t + "ENVIA DELIMITANDO\n", 2, UPF_T("falta nombre de campo de fin de transacción")},
      {s + "REPITE 5\n", 3, UPF_T("falta palabra clave DESDE, y posición de bloque")},
      {s + "REPITE 5 VEZ 1:2\n", 3, "'VEZ' : se esperaba palabra clave VECES"},
      {s + "REPITE 5 VECES\n", 3, UPF_T("falta posición de bloque 'REPITE'")},
      {s + "REPITE 5 VECES 1\n", 3, "falta longitud de bloque 'REPITE'"},
      {s + "REPITE 5 VECES 1:x\n", 3, UPF_T("'x' no es válido como longitud de bloque")},
      {s + "CAMPO\n", 3, UPF_T("falta nombre de campo después de CAMPO/TIPO/NUMERICO")},
      {s + "CAMPO A:B 1:2\n", 3, UPF_T("falta nombre de campo después de CAMPO/TIPO/NUMERICO")},
      {s + "NUMERICO X\n", 3, UPF_T("Faltan parámetros en cmapo NUMERICO")},
      {s + "CAMPO X 1\n", 3, "falta longitud de campo"},
      {s + "CAMPO X 1:0\n", 3, UPF_T("'0' no es válido como longitud de campo")},
      {s + "NUMERICO X 1:5\n", 3, UPF_T("falta número de decimales")},
      {s + "NUMERICO IMPORTE 10:12:12\n", 3, UPF_T("El número de decimales ha de ser menor que la longitud total del campo")},
      {s + "NUMERICO IMPORTE 10:12:2:X\n", 3, "Identificador de signo ilegal (signo = 'S')"},
      {r + "PARA X\n", 5, UPF_T("falta la palabra 'TIPO' después de 'PARA'")},
      {r + "PARA TIPO\n", 5, "falta el tipo concreto del PARA TIPO..."},
      {s + "SALTA\n", 3, "identificador no reconocido"},
      {t + "TRANSACCION U 10 ?\n", 2, "se esperaba 'TRANSACCION'"},
      {"ENVIA\n", 1, "no se esperaba 'ENVIA'"},
      {t + "RECIBE\n", 2, "no se esperaba 'RECIBE'"},
      {s + "REPITE 2 VECES 1:5\nCAMPO X 1:5\nRECIBE\n", 5, "no se esperaba 'RECIBE'"},
      {t + "CAMPO X 1:1\n", 2, "no se esperaba 'CAMPO'"},
      {t + "NUMERICO X 1:1:0\n", 2, "no se esperaba 'CAMPO'"},
      {t + "REPITE\n", 2, "no se esperaba 'REPITE'"},
      {s + "FINREPITE\n", 3, "no se esperaba 'FINREPITE'"},
      {s + "REPITE\nFINREPITE\n", 4, "no se esperaba 'FINREPITE'"},
      {r + "PARA TIPO A\n", 5, "no se esperaba 'PARA'"},
      {r + "TIPO T ?:1\nFINTIPO\n", 6, "no se esperaba 'FINTIPO'"},
      {s + "REPITE 5 VECES ?:20\nCAMPO A 1:12\nCAMPO B ?:10\n", 5,
       UPF_T("La longitud del campo excede el tamaño disponible para el bloque")},
      {s + "TIPO T 1:1\n", 3, UPF_T("la bifurcación por tipo sólo está disponible en recepción")},
      {r + "TIPO T ?:1\nPARA TIPO A\nTIPO U ?:1\n", 7, "las bifurcaciones por tipo no se pueden anidar"},
      // Names and labels over 31 characters, negative counts and decimals,
      // position 0 have no place.
      {"TRANSACCION " + std::string(32, 'N') + " 10 ?\n", 1,
       UPF_T("el nombre '") + std::string(32, 'N') + UPF_T("' tiene más de 31 caracteres")},
      {s + "CAMPO " + std::string(32, 'C') + " 1:1\n", 3,
       UPF_T("el nombre '") + std::string(32, 'C') + UPF_T("' tiene más de 31 caracteres")},
      {r + "TIPO T 1:1\nPARA TIPO " + std::string(40, 'v') + "\n", 6,
       UPF_T("el nombre '") + std::string(40, 'v') + UPF_T("' tiene más de 31 caracteres")},
      {s + "REPITE -1 VECES 1:5\n", 3, UPF_T("'-1' no vale como número de repeticiones")},
      {s + "REPITE 2 VECES 0:5\n", 3, UPF_T("'0' no vale como posición")},
      {s + "CAMPO X 0:5\n", 3, UPF_T("'0' no vale como posición")},
      {s + "CAMPO X !:5\n", 3, UPF_T("'!' no vale como posición")},
      {s + "NUMERICO X 1:5:-1\n", 3, UPF_T("'-1' no vale como número de decimales")},
      // A line over 254 characters is read in pieces: the second is a line
      // of its own.
      {s + "# " + std::string(260, 'x') + "\n", 4, "identificador no reconocido"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(load(c.text), 6) << c.text;
    EXPECT_EQ(get("retd", "mensaje"), UPF_T("Error, línea ") + std::to_string(c.line) + ": " + c.message) << c.text;
    EXPECT_TRUE(DefinicionesPool().empty()) << c.text;
  }
}

TEST_F(TrnRead, TransaccionClosesABranchLeftOpen) {
  const std::string open = "TRANSACCION T1 10 ?\nENVIA\nCAMPO S 1:1\nRECIBE\nTIPO K 1:1\nPARA TIPO A\nCAMPO X ?:1\n";
  EXPECT_EQ(load(open + "TRANSACCION T2 10 ?\nENVIA\nCAMPO S 1:1\nRECIBE\nCAMPO Y 1:1\n"), 0) << get("retd", "mensaje");
  EXPECT_EQ(load(open + "TRANSACCION T2 10 ?\nENVIA\nCAMPO S 1:1\nRECIBE\nPARA TIPO B\n"), 6);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Error, línea 12: no se esperaba 'PARA'"));
  EXPECT_EQ(load(open + "TRANSACCION T2 10 ?\nENVIA\nCAMPO S 1:1\nRECIBE\nFINTIPO\n"), 6);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Error, línea 12: no se esperaba 'FINTIPO'"));
}

}  // namespace
