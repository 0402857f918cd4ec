// Batch file services: act_lote, lee_lote, anula_detalle and
// busca_en_detalles over batch files made record by record.
#include "bt_fixture.h"

namespace {

using bttest::batch;
using BatchsrvLote = bttest::Bt;
using bttest::Items;
using bttest::image;
using bttest::padding;
using bttest::record;

TEST_F(BatchsrvLote, ActLoteWritesHeaderAndDetailBeyondTheEnd) {
  ASSERT_EQ(req("act_lote", lote({{"CAMPOS", "trn=3160&"}, {"buffercon", "con"}, {"fillst", "a=1&"}})), 0);
  EXPECT_EQ(read("L1"), record("trn=3160&", "con", "a=1&"));
  ASSERT_EQ(req("act_lote", lote({{"num_det", "3"}, {"CAMPOS", "imp=1&"}, {"buffercon", ""}})), 0);
  EXPECT_EQ(read("L1"), record("trn=3160&", "con", "a=1&") + padding() + padding() + padding() + record("imp=1&"));
  ASSERT_EQ(req("lee_lote", lote({{"num_det", "cab"}})), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"LOTE_TOT=trn=3160&", "buffercon=con", "fillst=a=1&",
                                                     "det_quedan= 1"}));
  // Rewriting detail 3 leaves the rest as it was.
  ASSERT_EQ(req("act_lote", lote({{"num_det", "3"}, {"CAMPOS", "imp=2&"}, {"buffercon", "b"}, {"fillst", "f"}})), 0);
  EXPECT_EQ(read("L1").substr(4 * kLoteReg), record("imp=2&", "b", "f"));
}

TEST_F(BatchsrvLote, ActLoteTextsOfTheFieldsWidth) {
  const std::string full(1024, 'c');
  ASSERT_EQ(req("act_lote", lote({{"CAMPOS", full}, {"buffercon", full}, {"fillst", full}})), 0);
  ASSERT_EQ(req("lee_lote", lote({{"num_det", "cab"}})), 11);
  EXPECT_EQ(get("lotes", "LOTE_TOT"), full);
  EXPECT_EQ(get("lotes", "buffercon"), full);
  EXPECT_EQ(get("lotes", "fillst"), full);
  // One character more would be cut: nothing is written.
  const std::string before = read("L1");
  const std::string over = full + "d";
  const Items overs[] = {lote({{"num_det", "1"}, {"CAMPOS", over}, {"buffercon", "y"}}),
                         lote({{"num_det", "1"}, {"CAMPOS", "x"}, {"buffercon", over}}),
                         lote({{"num_det", "1"}, {"CAMPOS", "x"}, {"buffercon", "y"}, {"fillst", over}})};
  for (const Items &it : overs) {
    const std::string log = logOf(1, [&] { EXPECT_EQ(req("act_lote", it), 301); });
    EXPECT_NE(log.find("no cabe en el registro"), std::string::npos) << log;
    EXPECT_EQ(read("L1"), before);
  }
  EXPECT_EQ(req("act_lote", {{"PATH_LOTES", dir + "/"}, {"fichero", "NUEVO"}, {"CAMPOS", full + "x"}, {"buffercon", ""}}),
            301);
  EXPECT_FALSE(std::ifstream(dir + "/NUEVO").good()) << "no file is made for a record that is not written";
}

TEST_F(BatchsrvLote, LeeLoteDetailWalks) {
  file("L1", batch("cab=1&", {"d=1&", "anulado", "d=3&", "vacio", "anulado"}));
  struct Case {
    std::string what;
    Items more;
    int rc;
    std::string lote_tot;
  } cases[] = {
      {"cancelled 2: on to 3", {{"num_det", "2"}}, 0, "d=3&"},
      {"correction of cancelled 2", {{"num_det", "2"}, {"modolote", "CORREGIR"}}, 12, "anulado"},
      {"correction, cancelling", {{"num_det", "2"}, {"modolote", "CORREGIR"}, {"anular", "si"}}, 0, "d=3&"},
      {"correction of empty 4", {{"num_det", "4"}, {"modolote", "CORREGIR"}}, 12, "vacio"},
      {"correction of live 1", {{"num_det", "1"}, {"modolote", "CORREGIR"}}, 0, "d=1&"},
      {"below 1 starts at 1", {{"num_det", "-4"}}, 0, "d=1&"},
      {"not a number reads from 1", {{"num_det", "x"}}, 0, "d=1&"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(req("lee_lote", lote(c.more)), c.rc) << c.what;
    EXPECT_EQ(get("lotes", "LOTE_TOT"), c.lote_tot) << c.what;
    EXPECT_EQ(get("dial", "num_det"), "<none>") << c.what;
  }
  // Nothing live from 4 on: a new detail is due.
  EXPECT_EQ(req("lee_lote", lote({{"num_det", "4"}})), 11);
  EXPECT_EQ(list("lotes"), std::vector<std::string>{"modolote=ENTRAR"});
  EXPECT_EQ(list("dial"), std::vector<std::string>{"num_det=6"});
  // Beyond the count: nothing.
  EXPECT_EQ(req("lee_lote", lote({{"num_det", "6"}})), 11);
  EXPECT_TRUE(list("lotes").empty() && list("dial").empty());
}

TEST_F(BatchsrvLote, LeeLoteLastLiveDetail) {
  file("L1", batch("cab=1&", {"d=1&", "d=2&", "d=3&", "anulado", "anulado"}));
  EXPECT_EQ(req("lee_lote", lote({{"num_det", "ult"}})), 0);
  EXPECT_EQ(get("lotes", "LOTE_TOT"), "d=3&");
  EXPECT_EQ(get("dial", "num_det"), " 6");
  file("L1", batch("cab=1&", {"anulado", "vacio"}));
  EXPECT_EQ(req("lee_lote", lote({{"num_det", "ult"}})), 11);
  EXPECT_EQ(get("dial", "num_det"), " 3");
  EXPECT_TRUE(list("lotes").empty());
  // A header alone: nothing to walk, the next detail is 1.
  file("L1", record("cab=1&"));
  EXPECT_EQ(req("lee_lote", lote({{"num_det", "ult"}})), 11);
  EXPECT_EQ(list("dial"), std::vector<std::string>{"num_det= 1"});
  EXPECT_TRUE(list("lotes").empty());
  EXPECT_EQ(req("lee_lote", lote({{"num_det", "cab"}})), 11);
  EXPECT_EQ(get("lotes", "LOTE_TOT"), "cab=1&");
  EXPECT_EQ(get("lotes", "det_quedan"), "<none>");
}

TEST_F(BatchsrvLote, AnulaDetalleCountsWhatRemains) {
  file("L1", batch("cab=1&", {"d=1&", "d=2&", "d=3&"}));
  EXPECT_EQ(req("anula_detalle", lote({{"num_det", "2"}})), 0);
  EXPECT_EQ(get("lotes", "det_quedan"), " 2");
  EXPECT_EQ(read("L1").substr(3 * kLoteReg, kLoteReg), record("anulado", "anulado", "anulado"));
  // A detail beyond the end: the file grows.
  EXPECT_EQ(req("anula_detalle", lote({{"num_det", "5"}})), 0);
  EXPECT_EQ(get("lotes", "det_quedan"), " 2");
  EXPECT_EQ(read("L1").size(), 7u * kLoteReg);
  // Detail 0 would be the padding record: not a detail.
  EXPECT_EQ(req("anula_detalle", lote({{"num_det", "0"}})), 301);
  EXPECT_EQ(req("anula_detalle", lote()), 301);
  EXPECT_EQ(req("anula_detalle", {{"PATH_LOTES", dir + "/"}, {"fichero", "NADA"}, {"num_det", "1"}}), 300);
  EXPECT_FALSE(std::ifstream(dir + "/NADA").good());
}

TEST_F(BatchsrvLote, BuscaEnDetallesListsLiveMatches) {
  file("L1", batch("ccc=57&", {"a=1&ccc=57&", "ccc=58&", "anulado", "ccc=57&b=2&", "vacio", "x=ccc=57&"}));
  EXPECT_EQ(req("busca_en_detalles", lote({{"cadena_buscar", "ccc=57"}})), 0);
  EXPECT_EQ(list("retd"), (std::vector<std::string>{"oc_1=1", "oc_2=4", "oc_3=6", "no_ocur=3"}));
  EXPECT_EQ(req("busca_en_detalles", lote({{"cadena_buscar", "zzz"}})), 0);
  EXPECT_EQ(list("retd"), std::vector<std::string>{"no_ocur=0"});
}

TEST_F(BatchsrvLote, ParameterMessages) {
  struct Case {
    std::string fn;
    Items items;
    std::string message;
  } cases[] = {
      {"act_lote", {{"fichero", "L1"}}, "Actualiza Lote:  Falta el path del fichero ' PATH_LOTES '\n"},
      {"act_lote", {{"PATH_LOTES", dir + "/"}, {"fichero", ""}}, "Actualiza Lote:  Falta el Fichero ' fichero ' \n"},
      {"act_lote", lote({{"buffercon", ""}}), "Actualiza Lote:  Falta la variable CAMPOS\n"},
      {"act_lote", lote({{"CAMPOS", ""}}), "Actualiza Lote:  Falta la variable buffercon\n"},
      {"lee_lote", {{"PATH_LOTES", ""}}, "Lee Lote:  Falta el path del fichero ' PATH_LOTES '\n"},
      {"lee_lote", {{"PATH_LOTES", "x"}}, "Lee Lote:  Falta el Fichero ' fichero ' \n"},
      {"anula_detalle", {}, "Anula Detalle:  Falta el path del fichero ' PATH_LOTES '\n"},
      {"anula_detalle", {{"PATH_LOTES", "x"}}, "Anula Detalle:  Falta el Fichero ' fichero ' \n"},
      {"busca_en_detalles", {}, "busca_en_detalles:  Falta el path del fichero ' PATH_LOTES '\n"},
      {"busca_en_detalles", {{"PATH_LOTES", "x"}}, "busca_en_detalles:  Falta el Fichero ' fichero ' \n"},
      {"busca_en_detalles", lote({{"cadena_buscar", ""}}), "busca_en_detalles:  Falta el campo 'cadena_buscar' \n"},
  };
  for (const Case &c : cases) {
    const std::string log = logOf(1, [&] { EXPECT_EQ(req(c.fn, c.items), 10) << c.message; });
    EXPECT_EQ(log, c.message);
  }
  for (const char *fn : {"act_lote", "lee_lote", "anula_detalle", "busca_en_detalles"}) {
    const std::string prefix = std::string(fn) == "act_lote" ? "Actualiza Lote: "
                               : std::string(fn) == "lee_lote" ? "Lee Lote: "
                               : std::string(fn) == "anula_detalle" ? "Anula Detalle: "
                                                                     : "busca_en_detalles: ";
    EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({fn}), 10); }), prefix + " Falta el buffer LOTES\n");
    // A text in place of the buffer: every item is missing.
    EXPECT_EQ(call({fn, "PATH_LOTES=x"}), 10) << fn;
  }
}

TEST_F(BatchsrvLote, BadBatchFiles) {
  struct Case {
    std::string what, bytes;
    Items more;
    int rc;
  } cases[] = {
      {"empty file, header", "", {{"num_det", "cab"}}, 302},
      {"a cut header", std::string(100, 'x'), {{"num_det", "cab"}}, 302},
      {"odd length: the part record is no detail", record("c=1&") + padding() + record("d=1&") + "xyz",
       {{"num_det", "cab"}}, 0},
      {"a detail cut short", record("c=1&") + padding() + std::string(3000, 'd'), {{"num_det", "ult"}}, 11},
      {"fields without their zero byte", std::string(3 * kLoteReg, 'z'), {{"num_det", "1"}}, 0},
  };
  for (const Case &c : cases) {
    file("L1", c.bytes);
    EXPECT_EQ(req("lee_lote", lote(c.more)), c.rc) << c.what;
  }
  EXPECT_EQ(get("lotes", "LOTE_TOT"), std::string(1024, 'z'));
  EXPECT_EQ(req("lee_lote", {{"PATH_LOTES", dir + "/"}, {"fichero", "NO"}, {"num_det", "cab"}}), 300);
  EXPECT_EQ(req("busca_en_detalles", {{"PATH_LOTES", dir + "/"}, {"fichero", "NO"}, {"cadena_buscar", "a"}}), 300);
  EXPECT_EQ(req("act_lote", {{"PATH_LOTES", dir + "/no/such/"}, {"fichero", "L"}, {"CAMPOS", ""}, {"buffercon", ""}}),
            300);
}

}  // namespace
