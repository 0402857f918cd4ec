// formatea: the host message laid out from a definition's send part.
#include <unistd.h>

#include <fstream>

#include "upf_local_fixture.h"

using namespace upflocal;

namespace {

class TrnForm : public Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    path_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/form" +
            std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".DFT";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    Local::TearDown();
  }
  // Loads the definition and formats transaction T with the items: the
  // code, and the message (or "<none>").
  std::pair<int, std::string> fmt(const std::string &def, const Items &items, const char *brackets = nullptr) {
    std::ofstream(path_, std::ios::binary) << def;
    reply.clear();
    if (int rc = call({"cargadeftrn", path_})) return {1000 + rc, get("retd", "mensaje")};
    reply.clear();
    std::vector<std::string> p = {"formatea", "T", image(items), "res"};
    if (brackets) p.push_back(brackets);
    const int rc = call(p);
    return {rc, get("res", "message")};
  }
  std::string path_;
};

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

TEST_F(TrnForm, FixedFieldsAndNumbers) {
  const std::string t1 = "TRANSACCION T 20 ?\nENVIA\nCAMPO NOM 1:5\nNUMERICO IMP 6:6:2:S\nCAMPO REF 12:3\n";
  EXPECT_EQ(fmt(t1, {{"NOM", "XY"}, {"IMP", "-12.5"}, {"REF", "12345"}}), std::pair(0, std::string("XY   00125}123")));
  EXPECT_EQ(get("retd", "trace"), "XY,00125},12345") << "the values as processed, before a field cuts them";
  struct Case {
    std::string field, value;
    int rc;
    std::string message;
  } cases[] = {
      {"NUMERICO IMP 1:6:2", "12.345", 10, "<none>"},
      {"NUMERICO IMP 1:6:2", "12", 0, "001200"},
      {"NUMERICO IMP 1:6:2", "1234.5", 0, "123450"},
      {"NUMERICO IMP 1:6:2", "12345", 10, "<none>"},
      {"NUMERICO IMP 1:6:2", "-1", 10, "<none>"},
      {"NUMERICO IMP 1:6:2", "1.2.3", 10, "<none>"},
      {"NUMERICO IMP 1:6:2", "1a", 10, "<none>"},
      {"NUMERICO IMP 1:6:2", "", 0, "000000"},
      {"NUMERICO IMP 1:6:2", ".", 0, "000000"},
      {"NUMERICO IMP 1:4:0:S", "", 0, "000{"},  // an empty signed value is zero with its sign
      {"NUMERICO IMP 1:4:0:S", "+7", 0, "000G"},
      {"NUMERICO IMP 1:4:1:S", "-0.3", 0, "000L"},
      {"CAMPO C 1:4", "+7", 0, "0007"},
      {"CAMPO C 1:4", "-7", 0, "0007"},
      {"CAMPO C 1:4", "7", 0, "7   "},
      {"CAMPO C 1:4", "abcdef", 0, "abcd"},
      {"CAMPO C 3:2", "ab", 0, "  ab"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fmt("TRANSACCION T 20 ?\nENVIA\n" + c.field + "\n", {{"IMP", c.value}, {"C", c.value}}),
              std::pair(c.rc, c.message))
        << c.field << " = " << c.value;
    if (c.rc == 10) {
      EXPECT_EQ(get("retd", "mensaje"), "<none>") << "bad values go to the log only";
    }
  }
}

TEST_F(TrnForm, DelimitedFieldsAndMarkers) {
  struct Case {
    std::string def;
    Items items;
    std::string message;
  } cases[] = {
      {"ENVIA\nCAMPO F 1:1\nCAMPO D\n", {{"D", "ab"}, {"F", "z"}}, "zab" + bytes({1})},
      {"ENVIA\nCAMPO D\nCAMPO F 1:1\n", {{"D", "ab"}, {"F", "z"}}, "z"},  // ends after the last field written
      {"ENVIA\nCAMPO D\nCAMPO E ?:2\n", {{"D", "ab"}, {"E", "x"}}, "ab" + bytes({1}) + "x "},
      {"ENVIA\nREPITE 3 VECES ?:10\nCAMPO D\nFINREPITE\n", {{"D_1", "a"}, {"D_2", ""}, {"D_3", "c"}},
       "a" + bytes({2, 2}) + "c" + bytes({2})},
      {"ENVIA\nREPITE\nCAMPO X\nCAMPO Y\nFINREPITE\nCAMPO Z ?:1\n", {{"X_1", "1"}, {"Y_1", "2"}, {"X_2", "3"}, {"Y_2", "4"}, {"Z", "z"}},
       "1" + bytes({2}) + "2" + bytes({2}) + "3" + bytes({2}) + "4" + bytes({2, 3}) + "z"},
      {"ENVIA DELIMITANDO MAS\nCAMPO A 1:2\n", {{"A", "a"}, {"MAS", "0"}}, "a " + bytes({0xFE})},
      {"ENVIA DELIMITANDO MAS\nCAMPO A 1:2\n", {{"A", "a"}, {"MAS", "1"}}, "a " + bytes({0xFF})},
      {"ENVIA DELIMITANDO MAS\nCAMPO A 1:2\n", {{"A", "a"}}, "a " + bytes({0xFF})},
      {"ENVIA\nNUMERICO N !:4:1:S\nCAMPO F ?:1\n", {{"N", "-2.5"}, {"F", "f"}}, "2N" + bytes({1}) + "f"},
      // The old layout: every delimited field ends with 0x01, an iteration
      // of a delimited block with 0x02 and the block with 0x03, each in
      // place of the marker before it, and so the end of the transaction.
      {"ENVIA DELIMITANDO MAS\nREPITE\nCAMPO X\nCAMPO Y\nFINREPITE\n", {{"X_1", "1"}, {"Y_1", "2"}, {"X_2", "3"}, {"Y_2", "4"}},
       "1" + bytes({1}) + "2" + bytes({2}) + "3" + bytes({1}) + "4" + bytes({0xFF})},
  };
  int n = 0;
  for (const Case &c : cases) {
    const bool old = ++n == 10;
    const std::string head = std::string("TRANSACCION T 30 ?") + (old ? " SEPAR_ANTIGUO" : "") + "\n";
    EXPECT_EQ(fmt(head + c.def, c.items), std::pair(0, c.message)) << c.def;
  }
}

TEST_F(TrnForm, RepetitionsAndItemNames) {
  const std::string def = "TRANSACCION T 60 ?\nENVIA\nCAMPO NUM 1:2\nREPITE NUM VECES 30:8\nCAMPO X 1:8\nFINREPITE\n";
  const Items under = {{"NUM", "3"}, {"X_1", "a"}, {"X_2", "b"}, {"X_3", "c"}};
  const Items brackets = {{"NUM", "3"}, {"X[1]", "a"}, {"X[2]", "b"}, {"X[3]", "c"}};
  const std::string want = "3 " + std::string(27, ' ') + "a       b       c       ";
  EXPECT_EQ(fmt(def, under), std::pair(0, want));
  EXPECT_EQ(fmt(def, brackets, "1"), std::pair(0, want));
  EXPECT_EQ(fmt(def, brackets, "0").first, 15);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Transacción 'T': no se encontró el campo requerido 'X_1', rc:1"));
  const std::string indexed = "TRANSACCION T 60 ? INDEXADO\nENVIA\nCAMPO NUM 1:2\nREPITE NUM VECES 30:8\nCAMPO X 1:8\nFINREPITE\n";
  EXPECT_EQ(fmt(indexed, brackets), std::pair(0, want));
  EXPECT_EQ(fmt("TRANSACCION T 60 ?\nENVIA\nREPITE NUM VECES 30:8\nCAMPO X 1:8\nFINREPITE\n", under).first, 15);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Transacción 'T': No se encontró el campo 'NUM' de número de repeticiones"));
  EXPECT_EQ(fmt("TRANSACCION T 60 ?\nENVIA\nREPITE ? VECES 1:8\nCAMPO X 1:8\nFINREPITE\nCAMPO E ?:1\n", {{"E", "e"}}),
            std::pair(0, std::string("e"))) << "a count of '?' sends nothing";
}

TEST_F(TrnForm, TheMessageNeverPassesItsSendLength) {
  struct Case {
    std::string def;
    Items items;
    std::string item;
    int iteration;
  } cases[] = {
      {"CAMPO X 18:5\n", {{"X", "a"}}, "X", 1},
      {"CAMPO X 1:18\nCAMPO D\n", {{"X", "a"}, {"D", "abc"}}, "D", 1},
      {"CAMPO X 1:20\nCAMPO D\n", {{"X", "a"}, {"D", ""}}, "D", 1},
      {"REPITE 3 VECES 1:8\nCAMPO X 1:8\nFINREPITE\n", {{"X_1", "a"}, {"X_2", "b"}, {"X_3", "c"}}, "X_3", 3},
      {"CAMPO X 1:20\nREPITE\nCAMPO Y\nFINREPITE\n", {{"X", "a"}}, "Y_1", 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fmt("TRANSACCION T 20 ?\nENVIA\n" + c.def, c.items).first, 6) << c.def;
    EXPECT_EQ(get("retd", "mensaje"), UPF_T("Transacción 'T': el campo '") + c.item + UPF_T("' (iteración ") +
                                          std::to_string(c.iteration) + UPF_T(") se saldría de la transacción"))
        << c.def;
  }
  EXPECT_EQ(fmt("TRANSACCION T 20 ?\nENVIA DELIMITANDO M\nCAMPO X 1:20\n", {{"X", "a"}}).first, 6);
}

TEST_F(TrnForm, ArgumentsAndState) {
  reply.clear();
  EXPECT_EQ(call({"formatea", "T", image({}), "res"}), 13);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("No se ha llamado a 'cargadeftrn', o se llamó con error"));
  EXPECT_EQ(fmt("TRANSACCION U 20 ?\nENVIA\nCAMPO X 1:1\n", {}).first, 14);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("No se encontró la definición de transacción 'T'"));
  for (auto params : {std::vector<std::string>{"formatea", "T", image({})},
                      std::vector<std::string>{"formatea", "T", image({}), "res", "2"},
                      std::vector<std::string>{"formatea", "T", image({}), "res", "1", "x"},
                      std::vector<std::string>{"formatea", image({}), image({}), "res"},
                      std::vector<std::string>{"formatea", "T", image({}), image({})}}) {
    reply.clear();
    EXPECT_EQ(call(params), 4);
    EXPECT_EQ(get("retd", "mensaje"), "<none>");
  }
  // The data as a text, not a buffer.
  std::ofstream(path_) << "TRANSACCION T 20 ?\nENVIA\nCAMPO X 1:1\n";
  ASSERT_EQ(call({"cargadeftrn", path_}), 0);
  EXPECT_EQ(call({"formatea", "T", "X=1", "res"}), 15);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Transacción 'T': no se encontró el campo requerido 'X', rc:2"));
}

TEST_F(TrnForm, TraceIsCutWithAMark) {
  std::string def = "TRANSACCION T 5000 ?\nENVIA\nREPITE 100 VECES ?:40\nCAMPO V ?:40\nFINREPITE\n";
  Items items;
  for (int i = 1; i <= 100; ++i) items.emplace_back("V_" + std::to_string(i), std::string(30, 'a' + i % 26) + "  ");
  ASSERT_EQ(fmt(def, items).first, 0);
  const std::string trace = get("retd", "trace");
  EXPECT_LT(trace.size(), 2042u);
  EXPECT_EQ(trace.substr(trace.size() - 4), ",...");
  EXPECT_EQ(trace.substr(0, 32), std::string(30, 'b') + "," + "c");
}

}  // namespace
