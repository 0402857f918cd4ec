// BATCHSRV's table, version and start: the paths under VEQ_INDIV, the
// start without it, an unknown name and lote_close.
#include "bt_fixture.h"

namespace {

using BatchsrvStart = bttest::Bt;
using bttest::Items;
using bttest::image;

TEST_F(BatchsrvStart, TableListsTheServicesInOrder) {
  const std::vector<std::string> want = {
      "ups_init",       "monta_buffer_ascii", "desmonta_buffer_ascii", "busca_lote_sus_des", "mira_lote_sus_des",
      "busca_lote_1001", "act_ind_lote",      "act_lote",              "lee_lote",           "anula_detalle",
      "carga_fillst_lotes", "lote_close",     "mirar_contable",        "sumar_importe",      "buscar_cdh",
      "sumar_importe_cdh", "prim_act",        "sumatorio_campos",      "carta_3106",         "busca_en_detalles"};
  std::vector<std::string> got;
  for (const upf_service *s = upf_services; s->name; ++s) {
    got.emplace_back(s->name);
    EXPECT_STREQ(s->alias, "");
  }
  EXPECT_EQ(got, want);
  EXPECT_STREQ(ups_version(), UPF_T("BATCHSRV.20 - UPS de gestión de lotes\nPara VEQ 3.1 32 bits"));
}

TEST_F(BatchsrvStart, StartPathsUnderIndiv) {
  struct Case {
    std::string indiv, puesto, indice;
  } cases[] = {
      {"C:\\BANCO\\", "C:\\BANCO\\FICHEROS\\PUESTO", "C:\\BANCO\\FICHEROS\\IND_LOT"},
      {"C:\\BANCO", "C:\\BANCO\\FICHEROS\\PUESTO", "C:\\BANCO\\FICHEROS\\IND_LOT"},
      {"T:\\", "T:\\FICHEROS\\PUESTO", "T:\\FICHEROS\\IND_LOT"},
      // Of any length: nothing is cut.
      {"D:\\" + std::string(300, 'x') + "\\\\", "D:\\" + std::string(300, 'x') + "\\\\FICHEROS\\PUESTO",
       "D:\\" + std::string(300, 'x') + "\\\\FICHEROS\\IND_LOT"},
  };
  for (const Case &c : cases) {
    setenv("VEQ_INDIV", c.indiv.c_str(), 1);
    const std::string log = logOf(4, [] { EXPECT_EQ(bts::lote_init(0, nullptr, 0, nullptr), 0); });
    EXPECT_EQ(log, " UPS-INIT >> " + c.puesto + "    " + c.indice + "\n") << c.indiv;
    EXPECT_EQ(upf_fichero_puesto(), c.puesto);
    EXPECT_EQ(bts::st().ind_lot, c.indice);
  }
}

TEST_F(BatchsrvStart, StartWithoutIndivFails) {
  unsetenv("VEQ_INDIV");
  const std::string log = logOf(1, [] { EXPECT_EQ(bts::lote_init(0, nullptr, 0, nullptr), -1); });
  EXPECT_EQ(log, " UPS-INIT >> Variable de entorno VEQ_INDIV no encontrada\n");
}

TEST_F(BatchsrvStart, UnknownNameAndLoteClose) {
  EXPECT_EQ(call({"no_existe"}), 1);
  EXPECT_EQ(call({"lote_close"}), 2);
  EXPECT_EQ(call({"lote_close", "a", "b"}), 4);
  EXPECT_EQ(call({"lote_close", image({{"a", "1"}})}), 3);
  EXPECT_TRUE(list("retd").empty());
}

TEST_F(BatchsrvStart, EveryServiceChecksItsParameterCount) {
  // Each answers 10 for a count it does not take, and writes nothing.
  const char *services[] = {"monta_buffer_ascii", "desmonta_buffer_ascii", "busca_lote_sus_des", "mira_lote_sus_des",
                            "busca_lote_1001",    "act_ind_lote",          "act_lote",           "lee_lote",
                            "anula_detalle",      "carga_fillst_lotes",    "mirar_contable",     "sumar_importe",
                            "buscar_cdh",         "sumar_importe_cdh",     "prim_act",           "sumatorio_campos",
                            "carta_3106",         "busca_en_detalles"};
  for (const char *s : services) {
    EXPECT_EQ(call({s, "a", "b", "c", "d", "e"}), 10) << s;
    EXPECT_TRUE(reply.list("lotes").empty() && reply.list("retd").empty()) << s;
  }
}

}  // namespace
