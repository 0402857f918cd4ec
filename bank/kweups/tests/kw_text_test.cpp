// The text and buffer services: limpia_buffer, salva_en_dup, itemlist,
// mayus, ayuda_sql, desatrib, maquilla_importe and borra_fichero.
#include <sys/stat.h>

#include <cstdio>
#include <random>

#include "kw_fixture.h"

using namespace kwtest;

namespace {

using KweupsText = Kwe;
using V = std::vector<std::string>;

TEST_F(KweupsText, LimpiaBuffer) {
  EXPECT_EQ(call({"limpia_buffer", "datos", "imp,,cta"}), 0);
  EXPECT_EQ(list("datos"), (V{"imp=", "cta="}));
  std::string names;
  for (int i = 0; i < 150; ++i) names += "n" + std::to_string(i) + ",";
  EXPECT_EQ(call({"limpia_buffer", "datos", names}), 0);
  EXPECT_EQ(list("datos").size(), 150u) << "more than 100 names are all written";
  EXPECT_EQ(call({"limpia_buffer", "datos"}), 10);
}

TEST_F(KweupsText, SalvaEnDup) {
  const std::string src = image({{"cta", "1"}, {"Nombre", "x"}, {"#status", "+0"}, {"imp", "2"}, {"zeta", ""}});
  EXPECT_EQ(call({"salva_en_dup", "dup", src}), 0);
  EXPECT_EQ(list("dup"), (V{"cta=1", "imp=2", "zeta="}));
  EXPECT_EQ(call({"salva_en_dup", "dup", "text"}), 0);
  EXPECT_EQ(list("dup"), V{});
  EXPECT_EQ(call({"salva_en_dup", "dup", image({})}), 0);
  EXPECT_EQ(call({"salva_en_dup", "dup"}), 10);
  const std::string big = image({{"a", "1"}, {"b", std::string(40000, 'x')}, {"c", "3"}});
  EXPECT_EQ(call({"salva_en_dup", "dup", big}), 10);
  EXPECT_EQ(list("dup"), V{"a=1"}) << "the items before stay copied";
}

TEST_F(KweupsText, Itemlist) {
  struct {
    std::string list, search, n;
    int rc;
    std::string item;
  } cases[] = {
      {"x001,x003,x004,", "x0", "2", 0, "x003"},
      {"x001,x003,x004,", "x0", "3", 0, "x004"},
      {"x001,x003,x004,", "x0", "4", 2, ""},       // would begin at the end
      {"x001,x003,x004,", "x003", "1", 0, "x003"},
      {"x001,,x004", "x0", "2", 0, ""},            // empty between two commas
      {"a<b>,c", "a", "1", 0, "a"},
      {"x001,x003", "y", "1", 2, ""},
      {"x001,x003", "x0", "0", 0, "x001"},
      {"x001,x003", "x0", "-5", 0, "x001"},
      {"x001,x003", "x0", "99999999999999999999", 2, ""},
      {"x001,x003", "x0", "abc", 0, "x001"},
      {std::string(300, 'q'), "q", "1", 0, std::string(199, 'q')},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(call({"itemlist", c.list, c.search, c.n}), c.rc) << c.list << " " << c.n;
    EXPECT_EQ(get("retd", "item"), c.rc == 0 ? c.item : "<none>") << c.list << " " << c.n;
  }
  EXPECT_EQ(call({"itemlist", "a", "a"}), 3);
}

TEST_F(KweupsText, Mayus) {
  EXPECT_EQ(call({"mayus", "cuenta abc", "datos", "NOMBRE"}), 0);
  EXPECT_EQ(get("datos", "NOMBRE"), "CUENTA ABC");
  EXPECT_EQ(call({"mayus", "x", "datos"}), 2);
}

TEST_F(KweupsText, AyudaSql) {
  EXPECT_EQ(call({"ayuda_sql", "A!Nombre!B\n\n----!Saldo!Z\n"}), 0);
  EXPECT_EQ(list("retd"), (V{"c001=A", "d001=Nombre", "c002=B", "c003=----", "d002=Saldo", "c004=Z",
                             "lista_campos=x001,x002,x004,"}));
  EXPECT_EQ(call({"ayuda_sql", "solo"}), 0);
  EXPECT_EQ(list("retd"), (V{"c001=solo", "d001=", "c002=", "lista_campos=x001,x002,"}));
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "a!b!c\n";
  EXPECT_EQ(call({"ayuda_sql", many}), 0);
  EXPECT_EQ(get("retd", "c20000"), "c");
  const std::string campos = get("retd", "lista_campos");
  EXPECT_EQ(campos.substr(0, 10), "x001,x002,");
  EXPECT_EQ(campos.substr(campos.size() - 14), "x19999,x20000,") << "any length";
  reply.room = 1000;
  EXPECT_EQ(call({"ayuda_sql", many}), 101) << "a reply too small";
  reply.room = static_cast<std::size_t>(-1);
  EXPECT_EQ(call({"ayuda_sql"}), 10);
}

TEST_F(KweupsText, Desatrib) {
  EXPECT_EQ(call({"desatrib", "^\x0A" "12"}), 4);
  EXPECT_EQ(get("retd", "mensaje"), "No se ha llamado a kwe_ini");
  workstation();
  ASSERT_EQ(call({"kwe_init", "07"}), 0);
  struct {
    std::string text;
    int rc;
    V fields;
    std::string mensaje;
  } cases[] = {
      {"^\x0A" "12^O05", 0, {"FECH=12/05"}, ""},
      {"^\x0A" "a^[b^mc^\xBE" "d^\xBC" "e^\xBB" "f^\x0B" "7", 0, {"FECH=a&b-c/d&e-f", "IMPO=7"}, ""},
      {"^\x0A" "1^\x0B" "2^\xFF", 4, {"FECH=1", "IMPO=2"}, "Delimitador ff no encontrado en tabla"},
      {"^\x0A", 0, {"FECH="}, ""},
      {"^\x0A" "1^", 4, {"FECH=1"}, "Delimitador 0 no encontrado en tabla"},
      {"^\x0A" "1^^", 4, {"FECH=1"}, "Delimitador 5e no encontrado en tabla"},
      {"^\x0A" + std::string(200, 'v'), 0, {"FECH=" + std::string(119, 'v')}, ""},
      {"^", 4, {}, "La cadena no empieza con delimitador"},
      {"x^\x0A", 4, {}, "La cadena no empieza con delimitador"},
      {"", 4, {}, "La cadena no empieza con delimitador"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(call({"desatrib", c.text, "campos"}), c.rc) << c.text;
    EXPECT_EQ(list("campos"), c.fields) << c.text;
    EXPECT_EQ(get("retd", "mensaje"), c.mensaje.empty() ? "<none>" : c.mensaje) << c.text;
  }
  EXPECT_EQ(call({"desatrib", "^\x0A" "9"}), 0);
  EXPECT_EQ(get("retd", "FECH"), "9") << "retd with three parameters";
  EXPECT_EQ(call({"desatrib"}), 4);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Parámetros erróneos"));
}

TEST_F(KweupsText, MaquillaImporte) {
  struct {
    std::string in, out;
  } cases[] = {
      {"7654321.89", "7.654.321,89"}, {"+1000", "1.000"}, {"-987654", "-987.654"}, {"12", "12"},
      {"1234,5", "1.234,5"},          {"", ""},           {",5", ",5"},             {"abcdef", "abcdef"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(call({"maquilla_importe", c.in}), 0) << c.in;
    EXPECT_EQ(get("retd", "imp"), c.out) << c.in;
  }
  EXPECT_EQ(call({"maquilla_importe"}), 2);
}

// Random amounts against Python's grouping with the separators swapped.
TEST_F(KweupsText, MaquillaAgreesWithPython) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937_64 rng(seed);
  std::vector<std::string> amounts;
  std::string script = "from decimal import Decimal\n";
  for (int i = 0; i < 300; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 15);
    std::string s = std::to_string(1 + rng() % 9);
    for (int d = 1; d < digits; ++d) s += static_cast<char>('0' + rng() % 10);
    if (rng() % 2) s += "." + std::to_string(10 + rng() % 90);
    if (rng() % 3 == 0) s = "-" + s;
    amounts.push_back(s);
    script += "print(f\"{Decimal('" + s + "'):,}\".replace(',', '_').replace('.', ',').replace('_', '.'))\n";
  }
  FILE *p = popen(("python3 '" + file("g.py", script) + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128];
  for (const std::string &a : amounts) {
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    std::string want = line;
    want.pop_back();
    EXPECT_EQ(kwe::maquilla(a), want) << a;
  }
  pclose(p);
}

TEST_F(KweupsText, BorraFichero) {
  for (const char *n : {"X1.DAT", "x2.dat", "X3.TXT", "Y1.DAT"}) file(n, "1");
  ::mkdir((dir + "/XDIR.DAT").c_str(), 0700);
  EXPECT_EQ(call({"borra_fichero", dir + "/", "X*.DAT"}), 0);
  struct stat st{};
  EXPECT_NE(::stat((dir + "/X1.DAT").c_str(), &st), 0);
  EXPECT_NE(::stat((dir + "/x2.dat").c_str(), &st), 0) << "letters without regard to case";
  EXPECT_EQ(::stat((dir + "/X3.TXT").c_str(), &st), 0);
  EXPECT_EQ(::stat((dir + "/Y1.DAT").c_str(), &st), 0);
  EXPECT_EQ(::stat((dir + "/XDIR.DAT").c_str(), &st), 0) << "never a directory";
  EXPECT_EQ(call({"borra_fichero", dir + "/", "X*.DAT"}), 100) << "nothing matches";
  EXPECT_EQ(call({"borra_fichero", dir + "/", "?1.dat"}), 0);
  EXPECT_NE(::stat((dir + "/Y1.DAT").c_str(), &st), 0);
  EXPECT_EQ(call({"borra_fichero", dir + "/", "X3.TXT; rm -rf /"}), 100) << "a name, never a command";
  EXPECT_EQ(::stat((dir + "/X3.TXT").c_str(), &st), 0);
  EXPECT_EQ(call({"borra_fichero", dir + "/none/", "*"}), 100);
  EXPECT_EQ(call({"borra_fichero", dir + "/"}), 10);
}

}  // namespace
