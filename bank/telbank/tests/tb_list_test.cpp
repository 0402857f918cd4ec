// ProcesaCuentas through the library loaded by module name: the parameter
// checks, the weights text, the sort into display order, the saved output
// buffers and the check digits of accounts and cards as they show in them.
#include <cstring>

#include "tb_fixture.h"

namespace tb_list_test {

using namespace tbtest;

TEST_F(Telbank, ParameterChecksAnswer100AndStillSave) {
  const std::string r = record("VS", "00000000000009");
  inputs({{r.substr(0, 28), cuenta()}}, {});
  struct row {
    std::string list;
    unsigned width;
    int rc;
  } rows[] = {
      {r + r, 29, 0},
      {(r + r).substr(0, 57), 29, 100},
      {r, 0, 100},
      {std::string(49, 'X'), 49, 100},  // wider than the work buffer
      {std::string(65535, 'X'), 65535, 100},
      {"", 29, 0},
      {r + std::string(1, '\0') + r, 29, 0},  // the list ends at its zero byte
      {r.substr(0, 10) + std::string(1, '\0') + r.substr(11) + r, 29, 100},
  };
  for (row &w : rows) {
    SCOPED_TRACE(std::to_string(w.list.size()) + " at " + std::to_string(w.width));
    inputs({{r.substr(0, 28), cuenta()}}, {});
    EXPECT_EQ(run(w.list, w.width), w.rc);
  }
  // A missing list or weights text.
  std::string none = kWeights;
  EXPECT_EQ(call_(nullptr, 29, none.data(), "", "", 0), 100);
  std::string list = r;
  EXPECT_EQ(call_(list.data(), 29, nullptr, "", "", 0), 100);
}

TEST_F(Telbank, AnEmptyListSucceedsWithNothingToSave) {
  std::string list;
  EXPECT_EQ(run(list, 29), 0);
  EXPECT_TRUE(outputs().empty());
}

TEST_F(Telbank, OutputThatCannotBeSavedIsAnError) {
  // 250 accounts make a "LISTACTA" longer than a buffer file can hold.
  std::vector<std::pair<std::string, std::string>> cuentas;
  std::string list;
  for (int i = 0; i < 250; ++i) {
    std::string folio = std::to_string(10000000000000LL + i);
    const std::string r = record("VS", folio);
    cuentas.push_back({r.substr(0, 28), cuenta()});
    list += r;
  }
  inputs(cuentas, {});
  EXPECT_EQ(run(list, 29), 104);
  EXPECT_NE(log().find("No se han podido grabar los buffers de salida"), std::string::npos);
}

TEST_F(Telbank, TwoRecordsGiveTheirFiveFieldsEach) {
  const std::string a = record("AH", "00000000000009"), b = record("VS", "00000000000009", "0001");
  inputs({{a.substr(0, 28), cuenta()}, {b.substr(0, 28), cuenta()}}, {});
  std::string list = a + b;
  ASSERT_EQ(run(list, 29), 0);
  const auto out = outputs();
  for (const char *name : {"FORMA", "FORMASIN", "FORMALIST", "LISTACTASIN", "LISTACTA"}) {
    EXPECT_TRUE(out.count(name)) << name;
    for (const std::string &r : {a, b}) {
      char v[512];
      EXPECT_EQ(ContenidoEnCampo(name, r.substr(0, 28).c_str(), v, sizeof v), 0) << name << " " << r;
    }
  }
  EXPECT_EQ(list, b + a);  // VS before AH
}

TEST_F(Telbank, WeightsLinesNameGroups00To13) {
  struct row {
    std::string weights;
    int rc;
    const char *logged;
  } rows[] = {
      {"01111111111111111\n09212121212121212", 0, nullptr},
      {"01111111111111111\n14212121212121212\n", 101, "Recibido peso 14 no v\xA0lido"},
      {"01111111111111111\n\n09212121212121212\n", 101, "no v\xA0lido"},
      {"0", 101, "no v\xA0lido"},
      {"4\n", 101, "no v\xA0lido"},  // one character: no group, though 10 x 4 + '\n' - '0' is 2
      {"", 0, nullptr},
  };
  for (row &w : rows) {
    SCOPED_TRACE(w.weights);
    std::string list;
    EXPECT_EQ(run(list, 29, w.weights), w.rc);
    if (w.logged) {
      EXPECT_NE(log().find(w.logged), std::string::npos) << log();
    }
  }
}

TEST_F(Telbank, TheCallersTextsAreLeftSortedAndCut) {
  std::string list = record("TC", "41111111111111", "0002") + record("AH", "1") + record("ZZ", "1") +
                     record("VS", "2", "0009") + record("BT", "1") + record("VS", "1", "0001") +
                     record("VS", "0", "0001");
  std::vector<std::pair<std::string, std::string>> cuentas;
  for (std::size_t i = 0; i < list.size(); i += 29) cuentas.push_back({list.substr(i, 28), cuenta()});
  inputs(cuentas, {});
  ASSERT_EQ(run(list, 29), 0);
  std::string types, branches;
  for (std::size_t i = 0; i < list.size(); i += 29) {
    types += list.substr(i + 12, 2) + " ";
    branches += list.substr(i + 5, 4) + list.substr(i + 14, 1) + " ";
  }
  EXPECT_EQ(types, "VS VS VS AH TC BT ZZ ");
  EXPECT_EQ(branches.substr(0, 18), "00010 00011 00092 ");
  EXPECT_EQ(std::string(weights_.c_str()), "01111111111111111");
  EXPECT_EQ(std::string(weights_.c_str() + 18), "09212121212121212");
}

TEST_F(Telbank, MissingOrShortWeightsFailTheRecordThatNeedsThem) {
  const std::string pr = record("PR", "00000000000009"), vs = record("VS", "00000000000009"),
                    tc = record("TC", "41111111111111");
  inputs({{pr.substr(0, 28), cuenta()}, {vs.substr(0, 28), cuenta()}, {tc.substr(0, 28), cuenta()}}, {});
  struct row {
    std::string list, weights;
    int rc;
    const char *logged;
  } rows[] = {
      {pr + vs, "09212121212121212\n", 103, "Faltan los pesos del grupo 01"},
      {pr + vs, "0111111111111111\n", 103, "Faltan los pesos del grupo 01"},  // fourteen digits
      {tc, "01111111111111111\n", 103, "Faltan los pesos del grupo 09"},
      {pr, "", 0, nullptr},  // PR needs no weights
  };
  for (row &w : rows) {
    SCOPED_TRACE(w.weights);
    inputs({{pr.substr(0, 28), cuenta()}, {vs.substr(0, 28), cuenta()}, {tc.substr(0, 28), cuenta()}}, {});
    EXPECT_EQ(run(w.list, 29, w.weights), w.rc);
    if (w.logged) {
      EXPECT_NE(log().find(w.logged), std::string::npos) << log();
    }
  }
  // The weights of an earlier call are not used; the VA record sorted
  // before the failing BT is saved.
  const std::string va = record("VA", "00000000000009"), bt = record("BT", "00000000000009");
  for (const char *weights : {kWeights, "09212121212121212"}) {
    inputs({{va.substr(0, 28), cuenta()}, {bt.substr(0, 28), cuenta()}}, {});
    std::string list = bt + va;
    EXPECT_EQ(run(list, 29, weights), weights == kWeights ? 0 : 103);
  }
  EXPECT_EQ(output("FORMA", va.substr(0, 28)), "VA-0049-1234-00000009        ");
  EXPECT_EQ(output("FORMA", bt.substr(0, 28)), "<15>");
}

TEST_F(Telbank, ARecordMissingFromCuentasFails) {
  const std::string a = record("AH", "00000000000009"), b = record("VS", "00000000000009");
  inputs({{b.substr(0, 28), cuenta()}}, {});
  std::string list = a + b;
  EXPECT_EQ(run(list, 29), 103);
  EXPECT_NE(output("FORMA", b.substr(0, 28)), "<15>");  // VS came first and was saved
  EXPECT_EQ(output("FORMA", a.substr(0, 28)), "<15>");
}

}  // namespace tb_list_test

namespace tb_list_test {

TEST_F(Telbank, TracesEveryStepAtLevel5) {
  reinterpret_cast<void (*)(int, int)>(osd_lib_getFunc(mod_, "ChangeVerbose"))(0, 5);
  const std::string a = record("VS", "00000000000009"), c = record("TC", "41111111111111");
  inputs({{a.substr(0, 28), cuenta()}, {c.substr(0, 28), cuenta()}}, {{saldo_name(a), saldo("     12345")}});
  std::string list = c + a;
  ASSERT_EQ(run(list, 29), 0);
  const std::string l = log();
  for (const char *line : {"ProcesaCuentas[", "Par\xA0metros recibidos:", "Las cuentas despu\x82s:",
                           "****** Cuenta a procesar: X00491234001VS", "Escribiendo LISTACTA . X00491234001TC",
                           "Saldo_Euro despu\x82s de limpiar", "Recibido rc=0, status=0", "ACUMUL acum 21",
                           "VERCAL dcv 1"})
    EXPECT_NE(l.find(line), std::string::npos) << line;
}

}  // namespace tb_list_test
