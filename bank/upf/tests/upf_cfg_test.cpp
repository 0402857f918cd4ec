// Private configuration files: sections, definitions, the value syntax,
// the variable table and every failure code.
#include <unistd.h>

#include <fstream>

#include "upf_local_fixture.h"

using namespace upflocal;

namespace {

class UpfCfg : public Local {
 protected:
  void SetUp() override {
    Local::SetUp();
    dir_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/cfg" +
           std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    setenv("UPF_CFG_A", "alfa", 1);
    unsetenv("UPF_CFG_NONE");
  }
  std::string file(const std::string &text) {
    const std::string p = dir_ + "/f" + std::to_string(++n_) + ".cfg";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string dir_;
  int n_ = 0;
};

TEST_F(UpfCfg, SectionsAndValues) {
  const std::string p = file(
      "X = before the first section\n"
      "  !OTRA\n"
      "X = other section\n"
      "!GENERAL comentario\n"
      "  # a comment\n"
      "\t; another\n"
      "\n"
      "PATH = \"C:\\A;B\" ; a comment\n"
      "QUOTE = \"\"\n"
      "EMPTY =\n"
      "\tENV = $(UPF_CFG_A)/x # trailing\n"
      "MIXED = a\"#;$(none)\"b\n"
      "OPEN = \"no closing quote ; kept\n"
      "Dup = 1\n"
      "DUP = 2\n"
      "!NEXT\n"
      "Y = 1\n");
  upf_cfgvar table[] = {{"path", {}, 7}, {"dup", {}, 0}, {"ENV", {}, 0}, {nullptr, {}, 0}};
  EXPECT_EQ(lee_cfg(p.c_str(), "general", table), 0);
  EXPECT_EQ(reply.list("CONSTAN"),
            (std::vector<std::string>{"PATH=C:\\A;B", "QUOTE=\"", "EMPTY=", "ENV=alfa/x", "MIXED=a#;$(none)b",
                                      "OPEN=no closing quote ; kept", "Dup=1", "DUP=2"}));
  EXPECT_EQ(table[0].value, "C:\\A;B");
  EXPECT_EQ(table[0].found, 1);
  EXPECT_EQ(table[1].value, "2") << "the last definition of a name wins";
  EXPECT_EQ(table[2].value, "alfa/x");
  EXPECT_EQ(get("retd", "mensaje"), "<none>");
}

TEST_F(UpfCfg, FailuresAndTheirCodes) {
  struct Case {
    std::string text, key;
    int rc;
    std::vector<std::string> constan;
    std::string mensaje;
  } cases[] = {
      {"!S\nA = 1\nB = $(UPF_CFG_NONE)\nC = 3\n", "S", 101, {"A=1"}, "Variable de entorno 'UPF_CFG_NONE' no encontrada\n"},
      {"!S\nA = 1\nB = x$(UPF_CFG_A\nC = 3\n", "S", 104, {"A=1"},
       UPF_T("Línea 'B = x$(UPF_CFG_A': paréntesis variable entorno sin cerrar\n")},
      {"!S\nA = $\n", "S", 104, {}, UPF_T("Línea 'A = $': paréntesis variable entorno sin cerrar\n")},
      {"!S\nFOO\nA = 1\n", "S", 0, {"A=1"}, UPF_T("Línea 'FOO': no contiene '='\n")},
      {"!S\nA = 1\n", "T", 100, {}, "Clave 'T' no encontrada\n"},
      {"", "S", 100, {}, "Clave 'S' no encontrada\n"},
      {"!S", "S", 0, {}, "<none>"},  // a section at the end without definitions
  };
  for (const Case &c : cases) {
    reply.clear();
    const std::string p = file(c.text);
    EXPECT_EQ(lee_cfg(p.c_str(), c.key.c_str(), nullptr), c.rc) << c.text;
    EXPECT_EQ(reply.list("CONSTAN"), c.constan) << c.text;
    EXPECT_EQ(get("retd", "mensaje"), c.mensaje) << c.text;
  }
  reply.clear();
  EXPECT_EQ(lee_cfg((dir_ + "/missing.cfg").c_str(), "S", nullptr), 102);
  EXPECT_EQ(get("retd", "mensaje"), "No se pudo abrir '" + dir_ + "/missing.cfg'");
  reply.clear();
  EXPECT_EQ(lee_cfg(dir_.c_str(), "S", nullptr), 103) << "a directory cannot be read";
  EXPECT_EQ(get("retd", "mensaje"), "Error lectura fichero\n");
}

TEST_F(UpfCfg, WantedVariablesMissing) {
  const std::string p = file("!S\nA = 1\n!T\n");
  upf_cfgvar table[] = {{"A", {}, 0}, {"B", {}, 1}, {nullptr, {}, 0}};
  EXPECT_EQ(lee_cfg(p.c_str(), "S", table), 105);
  EXPECT_EQ(table[0].found, 1);
  EXPECT_EQ(table[1].found, 0) << "reset before reading";
  EXPECT_EQ(reply.list("CONSTAN"), (std::vector<std::string>{"A=1"})) << "read to the end of the section";
  EXPECT_EQ(get("retd", "mensaje"), "<none>") << "105 goes to the log only";
  upf_cfgvar one[] = {{"B", {}, 0}, {nullptr, {}, 0}};
  EXPECT_EQ(lee_cfg(p.c_str(), "T", one), 105);
}

TEST_F(UpfCfg, BadBytesAndLongLines) {
  std::string nul = "!S\nA = ab";
  nul += '\0';
  nul += "cd\nB = 2\n";
  const std::string longValue(300, 'v');
  const std::string p = file(nul + "C = " + longValue + "\n");
  EXPECT_EQ(lee_cfg(p.c_str(), "S", nullptr), 0);
  // A NUL ends its line's text; a line over 254 characters comes in pieces,
  // the second of which has no '='.
  const auto items = reply.list("CONSTAN");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], "A=ab");
  EXPECT_EQ(items[1], "B=2");
  EXPECT_EQ(items[2], "C=" + longValue.substr(0, 250));
  EXPECT_EQ(get("retd", "mensaje"), std::string(UPF_T("Línea '")) + longValue.substr(250) + "': no contiene '='\n");
  // CR-LF files read as their text.
  reply.clear();
  EXPECT_EQ(lee_cfg(file("!S\r\nA = 1\r\n").c_str(), "S", nullptr), 0);
  EXPECT_EQ(reply.list("CONSTAN"), (std::vector<std::string>{"A=1"}));
}

TEST_F(UpfCfg, ExpandingAValueAlone) {
  struct Case {
    std::string in, out;
    int rc;
  } cases[] = {
      {"  $(UPF_CFG_A)#;x\t ", "alfa#;x", 0},
      {"\"\"a\"b c\"", "\"ab c", 0},
      {"$(UPF_CFG_NONE)", "", 101},
      {"a$(UPF_CFG_A", "a", 104},
      {std::string(5000, 'z') + "$(UPF_CFG_A)", std::string(5000, 'z') + "alfa", 0},
  };
  for (const Case &c : cases) {
    std::string v = c.in, out;
    EXPECT_EQ(expande_valor(v, out), c.rc) << c.in;
    if (c.rc == 0) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

}  // namespace
