// kwe_init and kwe_close, and the configuration services lee_config,
// lee_cfg and leeIni, in process.
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>

#include "kw_fixture.h"
#include "veq/kernel/clock.h"

using namespace kwtest;

namespace {

using KweupsInit = Kwe;

TEST_F(KweupsInit, WorkstationLoadsEverything) {
  workstation();
  ASSERT_EQ(call({"kwe_init", "07"}), 0);
  const auto c = list("constan");
  auto has = [&](const std::string &s) { return std::find(c.begin(), c.end(), s) != c.end(); };
  EXPECT_TRUE(has("FICHERO_GRUPOS=" + dir + "/grupos.txt"));
  EXPECT_TRUE(has("ENTIDAD=2038"));
  EXPECT_TRUE(has("IMPRESORA=LPT1"));
  EXPECT_TRUE(has("HOST=H1"));
  EXPECT_TRUE(has("TERMINAL=T07"));
  EXPECT_FALSE(has("X=0")) << "the applications of workstation 07 only";
  EXPECT_EQ(kwe::cfg().totaliza, dir + "/totaliza.txt");
  EXPECT_EQ(upf_fichero_puesto(), dir + "/PUESTO.DAT");
  EXPECT_EQ(call({"contrap", "010023", "120"}), 0);
  EXPECT_EQ(call({"concept", "480", "27", "591", "3", "7"}), 0);
  EXPECT_EQ(call({"kwe_init", "07"}), 4) << "the composition loads once per process";
  EXPECT_EQ(get("retd", "mensaje"), "<none>");
}

TEST_F(KweupsInit, LevelFourLinesInOrder) {
  workstation();
  const std::string log = logOf(4, [&] { EXPECT_EQ(call({"kwe_init", "07"}), 0); });
  std::size_t at = 0;
  for (const char *line : {"Voy a llamar a veq, general\n", "Voy a llamar a ofic, GENERAL_OF\n",
                           "Voy a llamar a ofic, GENERAL_P07\n", "Voy a llamar a ofic, TPOPER_OF\n",
                           "Voy a llamar a ofic, TPOPER_P07\n", "Hecho.\n"}) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << log;
    at = found + 1;
  }
}

TEST_F(KweupsInit, OfficeLevelReadsFourKeys) {
  // No counterpart, concept or totals keys: an office-level call needs none.
  file("attr.txt", "0001SALDO1!0A*0100!\n0002TRASP1!0A*0100!\n");
  file("prop.txt", "0AFECH0006010\n0BIMPO1001015\n");
  file("dic.txt", "CTA [cuenta] = NUMC\n");
  file("ofic.ini", "[GENERAL_OF]\nA=1\n[GENERAL_P00]\nB=2\n[TPOPER_OF]\nC=3\n[TPOPER_P00]\nD=4\n");
  file("kwe.cfg", "!general\nFICHERO_ATRIBUTOS=" + dir + "/attr.txt\nFICHERO_PROPIEDADES=" + dir +
                      "/prop.txt\nFICHERO_PUESTO=" + dir + "/P.DAT\nFICHERO_DICCIONARIO=" + dir + "/dic.txt\n");
  setenv("CONFIG_OFIC", (dir + "/ofic.ini").c_str(), 1);
  setenv("VEQTP_APPL", (dir + "/kwe.cfg").c_str(), 1);
  EXPECT_EQ(call({"kwe_init", "00"}), 0);
  EXPECT_EQ(call({"contrap", "010023", "120"}), 2) << "the counterpart control stays unloaded";
  EXPECT_EQ(call({"concept", "480", "27", "591", "3", "7"}), 2);
}

TEST_F(KweupsInit, TotalsPathOfAnEarlierCallStays) {
  workstation();
  ASSERT_EQ(call({"kwe_init", "07"}), 0);
  file("kwe2.cfg", "!general\nFICHERO_ATRIBUTOS=" + dir + "/attr.txt\nFICHERO_PROPIEDADES=" + dir +
                       "/prop.txt\nFICHERO_PUESTO=" + dir + "/P2.DAT\nFICHERO_DICCIONARIO=" + dir + "/dic.txt\n");
  setenv("VEQTP_APPL", (dir + "/kwe2.cfg").c_str(), 1);
  EXPECT_EQ(call({"kwe_init", "00"}), 4);
  EXPECT_EQ(kwe::cfg().totaliza, dir + "/totaliza.txt");
  EXPECT_EQ(kwe::cfg().grupos, "") << "the other paths are emptied";
  EXPECT_EQ(upf_fichero_puesto(), dir + "/P2.DAT");
}

TEST_F(KweupsInit, Failures) {
  struct Case {
    const char *what;
    std::string cfgExtra, profile;
    bool dropTotals;
    int rc;
  } cases[] = {
      {"missing PATH_TOTALIZA", "", "", true, 105},
      {"no TPOPER_OF", "", "[GENERAL_OF]\nA=1\n[GENERAL_P07]\nB=2\n[TPOPER_P07]\nC=3\n", false, 106},
      {"value not expanded", "", "[GENERAL_OF]\nA=$(KWE_NO_SUCH_VAR)\n", false, 1201},
  };
  for (const Case &c : cases) {
    workstation();
    if (c.dropTotals) {
      std::string text = read("kwe.cfg");
      const std::size_t a = text.find("PATH_TOTALIZA");
      text.erase(a, text.find('\n', a) + 1 - a);
      file("kwe.cfg", text);
    }
    if (!c.profile.empty()) file("ofic.ini", c.profile);
    unsetenv("KWE_NO_SUCH_VAR");
    EXPECT_EQ(call({"kwe_init", "07"}), c.rc) << c.what;
    if (c.rc == 106) {
      EXPECT_EQ(get("constan", "A"), "1") << "GENERAL_OF read before the failure";
      EXPECT_EQ(get("constan", "B"), "2") << "GENERAL_P07 read before the failure";
    }
  }
  EXPECT_EQ(call({"kwe_init"}), 4);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("kwe_init: Número erróneo de parámetros"));
  unsetenv("VEQTP_APPL");
  EXPECT_EQ(call({"kwe_init", "07"}), 101);
  EXPECT_EQ(get("retd", "mensaje"), "kwe_init: No se encuentra la variable de entorno 'VEQTP_APPL'");
  unsetenv("CONFIG_OFIC");
  EXPECT_EQ(call({"kwe_init", "07"}), 101);
  EXPECT_EQ(get("retd", "mensaje"), "kwe_init: No se encuentra la variable de entorno 'CONFIG_OFIC'");
  workstation();
  file("grupos.txt", "05=120\n");
  EXPECT_EQ(call({"kwe_init", "07"}), 1) << "a groups file of one line";
  EXPECT_EQ(call({"contrap", "010023", "120"}), 2);
}

TEST_F(KweupsInit, MissingVariableLineAndLongPaths) {
  workstation();
  std::string text = read("kwe.cfg");
  const std::size_t a = text.find("FICHERO_CONCEPTOS");
  text.erase(a, text.find('\n', a) + 1 - a);
  file("kwe.cfg", text);
  const std::string log = logOf(1, [&] { EXPECT_EQ(call({"kwe_init", "07"}), 105); });
  EXPECT_NE(log.find("Variable 'FICHERO_CONCEPTOS' no encontrada\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("carga_ini"), std::string::npos) << log;
  // A path of 400 characters (through an environment variable: a line of
  // the file holds 254) is kept whole.
  const std::string deep = dir + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
  std::system(("mkdir -p '" + deep + "'").c_str());
  setenv("KWE_DEEP", deep.c_str(), 1);
  workstation();
  std::string longer = read("kwe.cfg");
  longer.replace(longer.find(dir + "/totaliza.txt"), (dir + "/totaliza.txt").size(), "$(KWE_DEEP)/totaliza.txt");
  file("kwe.cfg", longer);
  EXPECT_EQ(call({"kwe_init", "07"}), 0);
  EXPECT_EQ(kwe::cfg().totaliza, deep + "/totaliza.txt");
  unsetenv("KWE_DEEP");
}

TEST_F(KweupsInit, CloseAnswersTheCountAndUnknownNamesOne) {
  EXPECT_EQ(call({"kwe_close", "x"}), 3);
  EXPECT_EQ(call({"kwe_close"}), 2);
  EXPECT_EQ(call({"ups_init"}), 1);
  EXPECT_EQ(call({"carga_ini"}), 1) << "the commercial server's services are not KWEUPS's";
  int n = 0;
  while (upf_services[n].name) ++n;
  EXPECT_EQ(n, 28);
  EXPECT_STREQ(upf_services[0].name, "kwe_init");
  EXPECT_STREQ(upf_services[27].name, "traduce_para_listado");
}

using KweupsConf = Kwe;

TEST_F(KweupsConf, SectionReaderIntoTheNamedBuffer) {
  const std::string p = file("c.cfg", "!general\nA = 1\nB = 2\nsin igual\n!otra\nC = 3\n");
  EXPECT_EQ(call({"lee_cfg", p, "general", "datos"}), 0);
  EXPECT_EQ(list("datos"), (std::vector<std::string>{"A=1", "B=2"}));
  EXPECT_EQ(list("constan"), std::vector<std::string>{});
  EXPECT_NE(get("retd", "mensaje"), "<none>") << "the line without '=' is reported";
  EXPECT_EQ(call({"lee_config", p, "otra"}), 0);
  EXPECT_EQ(list("constan"), std::vector<std::string>{"C=3"});
  EXPECT_EQ(call({"lee_config", p, "nada"}), 100);
  EXPECT_EQ(get("retd", "mensaje"), "Clave 'nada' no encontrada\n");
  EXPECT_EQ(call({"lee_config", dir + "/none.cfg", "general"}), 102);
  std::string log = logOf(1, [&] { EXPECT_EQ(call({"lee_cfg", p, "general"}), 4); });
  EXPECT_NE(log.find(UPF_T("lee_config:Número incorrecto de parámetros")), std::string::npos) << log;
  log = logOf(1, [&] { EXPECT_EQ(call({"leeIni", p, "general"}), 4); });
  EXPECT_NE(log.find("leeIni:"), std::string::npos) << log;
}

TEST_F(KweupsConf, ProfileReader) {
  const std::string p = file("o.ini", "[APP]\nK1=v1\nK2=\"v 2\"\n");
  EXPECT_EQ(call({"leeIni", p, "app", "datos"}), 0);
  EXPECT_EQ(list("datos"), (std::vector<std::string>{"K1=v1", "K2=v 2"}));
  EXPECT_EQ(call({"leeIni", p, "OTRA", "datos"}), 6);
}

TEST_F(KweupsConf, LockedProfileAnswersTwoAfterAHundredTries) {
  const std::string p = file("o.ini", "[APP]\nK=1\n");
  const int fd = ::open(p.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  veq::kernel::manual_clock clock;
  veq::upf::upf_set_clock(&clock);
  EXPECT_EQ(call({"leeIni", p, "APP", "datos"}), 2);
  EXPECT_EQ(clock.now(), std::chrono::milliseconds(99 * 100)) << "99 pauses between 100 tries";
  ::close(fd);
}

}  // namespace
