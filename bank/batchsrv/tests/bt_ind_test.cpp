// The batch-state index: new and suspended batches, corrections, state
// changes, the counter of the workstation record, the list, bad index
// files and the mailbox notice's workstation number (the notice itself
// through a running mailbox: bt_proc_test.cpp).
#include <sys/stat.h>

#include <cstdio>

#include "bt_fixture.h"

namespace {

using BatchsrvIndice = bttest::Bt;
using bttest::image;
using bttest::Items;

// The bytes Python's struct module makes of entries (trn, n_lote,
// tip_lot, estado), "<8siii" each.
std::string pyPack(const std::vector<std::tuple<std::string, int, int, int>> &entries) {
  std::string expr = "b''";
  for (const auto &[trn, n, t, e] : entries)
    expr += "+struct.pack('<8siii',b'" + trn + "'," + std::to_string(n) + "," + std::to_string(t) + "," +
            std::to_string(e) + ")";
  FILE *p = popen(("python3 -c \"import struct,sys; sys.stdout.write((" + expr + ").hex())\"").c_str(), "r");
  std::string hex;
  char buf[256];
  while (p && std::fgets(buf, sizeof buf, p)) hex += buf;
  if (p) pclose(p);
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<std::tuple<std::string, int, int, int>> freeEntries(int n) {
  return std::vector<std::tuple<std::string, int, int, int>>(n, {"nada", 0, 0, 0});
}

// An index of entries (the rest free) written as bytes.
std::string indexOf(const std::vector<bts::entrada> &entries) {
  std::string out;
  for (int i = 0; i < bts::kEntradas; ++i)
    out += bts::entrada_bytes(i < static_cast<int>(entries.size()) ? entries[i] : bts::entrada{});
  return out;
}

TEST_F(BatchsrvIndice, NewIndexAndNewBatch) {
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "3160"}, {"modolote", "ENTRAR"}})), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"modolote=ENTRAR", "lote_inc=001", "max_lote_sus=01"}));
  EXPECT_EQ(lot(), 1);
  auto want = freeEntries(11);
  want[0] = {"3160", 1, 0, 1};
  EXPECT_EQ(read("IND"), pyPack(want));
  // The same transaction again: its suspended batch, no new number.
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "3160"}})), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"modolote=ANADIR", "lote_inc=001", "max_lote_sus=01"}));
  EXPECT_EQ(lot(), 1);
  EXPECT_EQ(read("IND"), pyPack(want));
  // Another transaction takes the next number and the next free entry.
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "4106"}})), 0);
  EXPECT_EQ(get("lotes", "lote_inc"), "002");
  EXPECT_EQ(get("lotes", "max_lote_sus"), "02");
  want[1] = {"4106", 2, 0, 1};
  EXPECT_EQ(read("IND"), pyPack(want));
  // An unbalanced batch is not added to.
  file("IND", indexOf({{"3160", 7, 0, 2}}));
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "3160"}})), 0);
  EXPECT_EQ(get("lotes", "modolote"), "ENTRAR");
  EXPECT_EQ(get("lotes", "lote_inc"), "003");
}

TEST_F(BatchsrvIndice, FullIndex) {
  std::vector<bts::entrada> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({"T" + std::to_string(i), 100 + i, 0, 1 + i % 2});
  const std::string full10 = indexOf(ten);
  file("IND", full10);
  std::string log = logOf(4, [&] { EXPECT_EQ(req("busca_lote_sus_des", indice({{"transa", "9999"}})), 11); });
  EXPECT_NE(log.find("Bus.Lote:  Hay ( 10) lotes Suspendidos o Descuadrados\n"), std::string::npos) << log;
  EXPECT_EQ(read("IND"), full10);
  EXPECT_EQ(lot(), 0);
  EXPECT_TRUE(list("lotes").empty());
  // "ANADIR" still opens a batch in the free entry.
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "9999"}, {"modolote", "ANADIR"}})), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"modolote=ENTRAR", "lote_inc=001", "max_lote_sus=11"}));
  ten.push_back({"9999", 1, 0, 1});
  EXPECT_EQ(read("IND"), indexOf(ten));
  // No free entry left: refused before a number is taken.
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "8888"}, {"modolote", "ANADIR"}})), 11);
  EXPECT_EQ(lot(), 1);
  EXPECT_EQ(read("IND"), indexOf(ten));
}

TEST_F(BatchsrvIndice, Correction) {
  const std::string idx = indexOf({{"3160", 12, 0, 1}, {"3160", 14, 0, 2}});
  file("IND", idx);
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "3160"}, {"lote_inc", "14"}, {"modolote", "CORREGIR"}})), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"estado_orig=2", "lote_inc=014", "max_lote_sus=02"}));
  EXPECT_EQ(read("IND"), idx);
  EXPECT_EQ(lot(), 0);
  // A batch the index does not hold: nothing recorded.
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "3160"}, {"lote_inc", "99"}, {"modolote", "CORREGIR"}})), 11);
  EXPECT_TRUE(list("lotes").empty());
  EXPECT_EQ(read("IND"), idx);
  EXPECT_EQ(lot(), 0);
}

TEST_F(BatchsrvIndice, StateChangesAndTheCounter) {
  file("FICHEROS/PUESTO", bttest::puestoLine(5) + "\n");
  file("IND", indexOf({{"3160", 4, 0, 1}, {"4106", 5, 0, 1}}));
  // pto missing: the index is rewritten all the same, then 305.
  ASSERT_EQ(req("act_ind_lote", indice({{"transa", "3160"}, {"lote_inc", "004"}, {"estado", "2"}})), 305);
  EXPECT_EQ(read("IND"), indexOf({{"3160", 4, 0, 2}, {"4106", 5, 0, 1}}));
  EXPECT_EQ(get("lotes", "max_lote_sus"), "2");
  // Balanced: the entry goes, the counter stays.
  req("act_ind_lote", indice({{"transa", "3160"}, {"lote_inc", "4"}, {"estado", "0"}, {"reslote", "CUADRADO"}}));
  EXPECT_EQ(read("IND"), indexOf({{}, {"4106", 5, 0, 1}}));
  EXPECT_EQ(lot(), 5);
  // Given up: the entry goes and its number comes back.
  req("act_ind_lote", indice({{"transa", "4106"}, {"lote_inc", "5"}, {"estado", "0"}}));
  EXPECT_EQ(read("IND"), indexOf({}));
  EXPECT_EQ(get("lotes", "max_lote_sus"), "0");
  EXPECT_EQ(lot(), 4);
  // "swcan" "cab" gives a number back, also with no entry matched.
  std::string log = logOf(4, [&] { req("act_ind_lote", indice({{"transa", "1"}, {"lote_inc", "9"}, {"estado", "1"}, {"swcan", "cab"}})); });
  EXPECT_NE(log.find("numero de lote antes=4\nnumero de lote despues=3\n"), std::string::npos) << log;
  EXPECT_EQ(lot(), 3);
  EXPECT_EQ(read("IND"), indexOf({}));
  // At 0 the counter stays 0.
  file("FICHEROS/PUESTO", bttest::puestoLine(0) + "\n");
  req("act_ind_lote", indice({{"swcan", "cab"}}));
  EXPECT_EQ(lot(), 0);
  // No workstation record: 303.
  std::remove((dir + "/FICHEROS/PUESTO").c_str());
  EXPECT_EQ(req("act_ind_lote", indice({{"swcan", "cab"}})), 303);
  EXPECT_EQ(req("busca_lote_sus_des", indice({{"transa", "1"}})), 303);
}

TEST_F(BatchsrvIndice, CounterPastItsDigits) {
  file("FICHEROS/PUESTO", bttest::puestoLine(999) + "\n");
  const std::string puesto = read("FICHEROS/PUESTO");
  ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "3160"}})), 304);
  EXPECT_EQ(read("FICHEROS/PUESTO"), puesto);
  EXPECT_EQ(read("IND"), indexOf({}));
  EXPECT_TRUE(list("lotes").empty());
}

TEST_F(BatchsrvIndice, WorkstationNumberOfTheNotice) {
  file("IND", indexOf({{"3160", 4, 0, 1}}));
  struct Case {
    Items more;
    std::string log;
  } cases[] = {
      {{}, "Entro\nNo existe lotes.pto para actualizar flag\n"},
      {{{"pto", ""}}, "Entro\nNo existe lotes.pto para actualizar flag\n"},
      {{{"pto", "0"}}, UPF_T("Entro\nPuesto='0', valor='0', no válido\n")},
      {{{"pto", "abc"}}, UPF_T("Entro\nPuesto='abc', valor='0', no válido\n")},
      {{{"pto", "-7"}}, UPF_T("Entro\nPuesto='-7', valor='-7', no válido\n")},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(req("prim_act", indice(c.more)), 305); }), c.log);
    EXPECT_EQ(get("lotes", "max_lote_sus"), "1");
    EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(req("act_ind_lote", indice(c.more)), 305); }), c.log);
  }
  // prim_act counts "NADA" as free, whatever its case.
  file("IND", indexOf({{"NADA", 4, 0, 1}, {"x", 1, 0, 1}}));
  EXPECT_EQ(req("prim_act", indice()), 305);
  EXPECT_EQ(get("lotes", "max_lote_sus"), "1");
}

TEST_F(BatchsrvIndice, MiraAndList) {
  file("IND", indexOf({{}, {"3160", 12, 0, 1}, {"4106", 7, 0, 2}, {"5000", 3, 0, 9}}));
  ASSERT_EQ(req("mira_lote_sus_des", indice({{"lote_inc", "7"}})), 0);
  EXPECT_EQ(list("lotes"), std::vector<std::string>{"transa=4106"});
  EXPECT_EQ(req("mira_lote_sus_des", indice({{"lote_inc", "8"}})), 200);
  EXPECT_EQ(req("mira_lote_sus_des", indice({{"lote_inc", "0"}})), 200) << "a free entry holds no batch";
  EXPECT_TRUE(list("lotes").empty());
  file("IND", indexOf({{"3160", 12, 0, 1}}).substr(0, 40));
  const std::string log = logOf(1, [&] { ASSERT_EQ(call({"busca_lote_1001", dir + "/IND"}), 0); });
  EXPECT_EQ(log, "Busca Lote :  Leo TRN=3160 LOTE=12 ESTADO=1\n"
                 "Busca Lote :  Leo LISTA = <li>   012          3160       APARCADO,,n_lote=012;filtrn.trn=3160;estado=A\n"
                 "Busca Lote :  Leo TRN=nada LOTE=0 ESTADO=0\n");
  EXPECT_EQ(get("dial", "LIST"), std::string("<li>") + "   " + "012" + "          " + "3160" + "       " + "APARCADO" +
                                     ",,n_lote=012;filtrn.trn=3160;estado=A");
  file("IND", indexOf({{"4106", 7, 0, 2}, {"5000", 3, 0, 9}}));
  ASSERT_EQ(call({"busca_lote_1001", dir + "/IND"}), 0);
  EXPECT_EQ(get("dial", "LIST"),
            "<li>   007          4106       DESCUADRADO,,n_lote=007;filtrn.trn=4106;estado=D"
            "<li>   003          5000,,n_lote=003;filtrn.trn=5000;estado=");
  file("IND", "");
  ASSERT_EQ(call({"busca_lote_1001", dir + "/IND"}), 11);
  EXPECT_EQ(list("dial"), std::vector<std::string>{"LIST="});
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({"busca_lote_1001"}), 10); }), "Busca Lote :  Error Faltan parametros\n");
}

TEST_F(BatchsrvIndice, ParameterMessages) {
  struct Case {
    const char *fn;
    std::string log;
  } cases[] = {
      {"busca_lote_sus_des", "Falta el path del fichero de indices\n"},
      {"act_ind_lote", "Error falta el path del indice de lotes\n"},
      {"prim_act", "Error falta el path del indice de lotes\n"},
      {"mira_lote_sus_des", "Error falta el path del indice de lotes\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(req(c.fn, {{"transa", "1"}}), 10); }), c.log) << c.fn;
    EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({c.fn}), 10); }), "Falta el Buffer LOTES\n") << c.fn;
  }
}

TEST_F(BatchsrvIndice, BadIndexFiles) {
  // Short and long files, a transaction code without its terminator.
  const std::string twelve = indexOf({{"3160", 1, 0, 1}}) + std::string(20, 'x');
  std::string noTerm = indexOf({});
  noTerm.replace(0, 8, "ABCDEFGH");
  struct Case {
    std::string what, bytes, max;
  } cases[] = {
      {"empty", "", "01"},
      {"19 bytes", std::string(19, 'q'), "01"},
      {"221 bytes", indexOf({{"3160", 1, 0, 1}}) + "z", "01"},
      {"1,000 bytes", twelve + std::string(1000 - twelve.size(), 'y'), "01"},
      {"trn without terminator", noTerm, "02"},
  };
  for (const Case &c : cases) {
    file("IND", c.bytes);
    file("FICHEROS/PUESTO", bttest::puestoLine(0) + "\n");
    ASSERT_EQ(req("busca_lote_sus_des", indice({{"transa", "3160"}})), 0) << c.what;
    EXPECT_EQ(get("lotes", "max_lote_sus"), c.max) << c.what;
    const std::string now = read("IND");
    EXPECT_GE(now.size(), 220u) << c.what;
    EXPECT_EQ(now.substr(220), c.bytes.size() > 220 ? c.bytes.substr(220) : "") << c.what;
    ASSERT_EQ(req("mira_lote_sus_des", indice({{"lote_inc", "1"}})), 0) << c.what;
    EXPECT_EQ(get("lotes", "transa"), "3160") << c.what;
  }
  EXPECT_EQ(bts::entrada_de(noTerm.data()).trn, "ABCDEFGH");
  // An index that exists but cannot be opened for writing is left as it
  // is: no new file in its place.
  const std::string d = dir + "/IDXDIR";
  mkdir(d.c_str(), 0755);
  EXPECT_EQ(req("busca_lote_sus_des", {{"PATH_LOTE_ESTADOS", d}, {"transa", "1"}}), 300);
  struct stat s{};
  EXPECT_TRUE(stat(d.c_str(), &s) == 0 && S_ISDIR(s.st_mode));
  if (geteuid() != 0) {
    file("RO", indexOf({{"3160", 1, 0, 1}}));
    chmod((dir + "/RO").c_str(), 0444);
    EXPECT_EQ(req("busca_lote_sus_des", {{"PATH_LOTE_ESTADOS", dir + "/RO"}, {"transa", "1"}}), 300);
    EXPECT_EQ(read("RO"), indexOf({{"3160", 1, 0, 1}}));
  }
  // It cannot be created: ten attempts, 300.
  const std::string log = logOf(1, [&] {
    EXPECT_EQ(req("busca_lote_sus_des", {{"PATH_LOTE_ESTADOS", dir + "/no/such/IND"}, {"transa", "1"}}), 300);
  });
  EXPECT_NE(log.find("Error apertura del fichero de indices intentos = 10\n"), std::string::npos) << log;
  // The other services make an empty index; it reads as free entries.
  EXPECT_EQ(req("mira_lote_sus_des", {{"PATH_LOTE_ESTADOS", dir + "/NEW"}, {"lote_inc", "0"}}), 200);
  EXPECT_EQ(read("NEW"), "");
}

}  // namespace
