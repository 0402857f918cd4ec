// Batch totals: the field-1 value reader, the amounts, and the six totals
// services over batch files made record by record.
#include <cmath>
#include <random>

#include "bt_fixture.h"

namespace {

using BatchsrvTotales = bttest::Bt;
using bttest::batch;
using bttest::image;
using bttest::Items;

TEST(BatchsrvCampo, ValueAtTheStartOrAfterAmpersand) {
  struct Case {
    const char *campo, *name;
    bool found;
    const char *value;
  } cases[] = {
      {"ximp=5&imp=3&", "imp", true, "3"},  // a name that ends another name is not it
      {"imp=5&", "imp", true, "5"},
      {"a=1&imp=&", "imp", true, ""},
      {"a=1&imp=7", "imp", false, ""},      // no '&' after the value
      {"a=imp=4&b=2&", "imp", false, ""},
      {"a=1&&imp=2&", "imp", true, "2"},
      {"", "imp", false, ""},
      {"imp", "imp", false, ""},
  };
  for (const Case &c : cases) {
    std::string v;
    EXPECT_EQ(bts::valor_campo(c.campo, c.name, v), c.found) << c.campo;
    if (c.found) {
      EXPECT_EQ(v, c.value) << c.campo;
    }
  }
}

TEST(BatchsrvCampo, Amounts) {
  struct Case {
    const char *text;
    double value;
  } cases[] = {
      {"100.5", 100.5}, {"-3", -3},    {"+2.25x", 2.25}, {" 7", 7},     {"1e3", 1000},  {"1.5E-1", 0.15},
      {"2e", 2},        {"2e+", 2},    {"abc", 0},       {"", 0},       {".5", 0.5},    {"-.", 0},
      {"12a34", 12},    {"0x10", 0},   {"inf", 0},       {"nan", 0},    {"5.", 5},
  };
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(bts::importe(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(bts::importe("1e400")));
}

TEST_F(BatchsrvTotales, MirarContable) {
  file("L1", batch("c=1&", {"a=1&", "vacio", "ccc=56&"}));
  EXPECT_EQ(req("mirar_contable", lote()), 11);
  file("L1", batch("c=1&", {"a=1&", "ccc=57&"}));
  const std::string log = logOf(4, [&] { EXPECT_EQ(req("mirar_contable", lote()), 0); });
  EXPECT_NE(log.find("Mirar_contable: Cuenta Contable encontrada\n"), std::string::npos) << log;
  file("L1", batch("c=1&", {"a=1&", "anulado"}));
  EXPECT_EQ(req("mirar_contable", lote()), 11);
  file("L1", batch("c=1&", {"xccc=57&", "ccc=58&"}));
  EXPECT_EQ(req("mirar_contable", lote()), 0);
}

TEST_F(BatchsrvTotales, SumarImporte) {
  file("L1", batch("ipc=150.00&", {"imp=100.5&", "imp=49.5&"}));
  ASSERT_EQ(req("sumar_importe", lote()), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"total_cab=+150.00", "imp_total=+150.00", "det_total=2"}));
  file("L1", batch("ipc=150.00&", {"imp=100.5&", "imp=49.5&", "anulado"}));
  ASSERT_EQ(req("sumar_importe", lote()), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"total_cab=+150.00", "imp_total=+150.00", "det_total=3"}));
  // The mended reader: ximp is not imp.
  file("L1", batch("x=1&", {"ximp=5&imp=3&", "imp=abc&", "imp=1e400&"}));
  ASSERT_EQ(req("sumar_importe", lote()), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"total_cab=+0.00", "imp_total=+inf", "det_total=3"}));
  file("L1", batch("x=1&", {"ximp=5&imp=3&", "imp=-1.25E1&"}));
  ASSERT_EQ(req("sumar_importe", lote()), 0);
  EXPECT_EQ(get("lotes", "imp_total"), "-9.50");
  file("L1", "");
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(req("sumar_importe", lote()), 302); }),
            "OpFilLote:Error al leer registro\nSumar_Importe: error al leer cabecera\n");
}

TEST_F(BatchsrvTotales, Cdh) {
  struct Case {
    std::vector<std::string> details;
    int rc;
  } cases[] = {
      {{"cdh=2&", "cdh=2&"}, 12}, {{"cdh=1&", "cdh=1&"}, 11}, {{"cdh=2&", "cdh=1&"}, 0},
      {{"cdh=1&", "anulado"}, 11}, {{}, 12},                   {{"cdh=1&", "cdh=x&"}, 0},
  };
  for (const Case &c : cases) {
    file("L1", batch("c=1&", c.details));
    EXPECT_EQ(req("buscar_cdh", lote()), c.rc) << c.details.size();
  }
  file("L1", batch("c=1&", {"cdh=1&imp=10&", "cdh=2&imp=4.5&", "cdh=3&imp=1&", "imp=100&", "cdh=1&", "anulado"}));
  ASSERT_EQ(req("sumar_importe_cdh", lote()), 0);
  EXPECT_EQ(list("lotes"), (std::vector<std::string>{"imp_total=+10.00", "imp_total1=+5.50"}));
}

TEST_F(BatchsrvTotales, SumatorioCampos) {
  auto det = [](const char *imp, int tst, int xretx) {
    return std::string("imp=") + imp + "&lqd=1&min=0.5&com=0.25&tst=" + std::to_string(tst) +
           "&xretx=" + std::to_string(xretx) + "&";
  };
  file("L1", batch("c=1&", {det("10", 7, 15), det("20", 4, 0), det("30", 0, 15), "vacio", "imp=99&",
                            det("1", 1, 3), det("2", 2, 4), det("4", 3, 5), det("8", 3, 6), "anulado"}));
  ASSERT_EQ(req("sumatorio_campos", lote()), 0);
  EXPECT_EQ(list("sect"),
            (std::vector<std::string>{"imp=+75.00", "lqd=+7.00", "tpb=+55.00", "tob=+20.00", "min=+3.50",
                                      "com=+1.75", "dr1=+40.00", "ret1=+15", "dr2=+20.00", "ret2=+0",
                                      "dr3=+1.00", "ret3=+3", "dr4=+2.00", "ret4=+4", "dr5=+4.00", "ret5=+5"}));
  file("L1", batch("c=1&", {det("10", 7, 15), det("20", 4, 0), det("30", 0, 15)}));
  ASSERT_EQ(req("sumatorio_campos", lote()), 0);
  EXPECT_EQ(get("sect", "dr1"), "+40.00");
  EXPECT_EQ(get("sect", "dr2"), "+20.00");
  for (const char *k : {"3", "4", "5"}) {
    EXPECT_EQ(get("sect", std::string("ret") + k), "-1");
    EXPECT_EQ(get("sect", std::string("dr") + k), "+0.00");
  }
  EXPECT_EQ(get("sect", "tpb"), "+40.00");
  EXPECT_EQ(get("sect", "tob"), "+20.00");
}

TEST_F(BatchsrvTotales, Carta3106) {
  std::vector<std::string> d;
  for (int i = 1; i <= 12; ++i)
    d.push_back(i == 3 ? "anulado"
                       : "imp=" + std::to_string(i) + "&min=1&com=2&por=" + std::to_string(i * 10) + "&");
  d[4] = "vacio";  // detail 5: padding, no items
  file("L1", batch("c=1&", d));
  ASSERT_EQ(call({"carta_3106", image(lote()), "1", "10"}), 11);
  const auto items = list("sect");
  ASSERT_EQ(items.size(), 4u * 8);
  EXPECT_EQ(items[0], "imp0=+1.00");
  EXPECT_EQ(items[3], "por0=+10.00");
  EXPECT_EQ(items[8], "imp2=+4.00") << "cancelled 3 and padding 5 take no number";
  EXPECT_EQ(items[12], "imp3=+6.00");
  EXPECT_EQ(items[31], "por7=+100.00");
  EXPECT_EQ(call({"carta_3106", image(lote()), "1", "12"}), 0);
  EXPECT_EQ(list("sect").size(), 4u * 10);
  EXPECT_EQ(call({"carta_3106", image(lote()), "-5", "2"}), 11);
  EXPECT_EQ(list("sect").size(), 4u * 2) << "ini below 1 starts at 1";
  EXPECT_EQ(call({"carta_3106", image(lote()), "12", "99"}), 0);
  EXPECT_EQ(list("sect"), (std::vector<std::string>{"imp0=+12.00", "correo0=+1.00", "com0=+2.00", "por0=+120.00"}));
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({"carta_3106", image(lote()), "1"}), 10); }),
            "Carta de gastos para 3160 y 4106:  Faltan parametros LOTES\n");
}

TEST_F(BatchsrvTotales, RequestErrors) {
  for (const char *fn : {"mirar_contable", "sumar_importe", "buscar_cdh", "sumar_importe_cdh", "sumatorio_campos"}) {
    EXPECT_EQ(req(fn, {{"fichero", "L1"}}), 10) << fn;
    EXPECT_EQ(req(fn, {{"PATH_LOTES", dir + "/"}}), 10) << fn;
    EXPECT_EQ(req(fn, lote()), 300) << fn;
    EXPECT_EQ(call({fn}), 10) << fn;
  }
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(req("sumar_importe", {{"fichero", "L1"}}), 10); }),
            "Sumar Importe:  Falta el path del fichero ' PATH_LOTES '\n");
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(req("buscar_cdh", {{"PATH_LOTES", "x"}}), 10); }),
            "Buscar CDH:  Falta el Fichero ' fichero ' \n");
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({"sumatorio_campos"}), 10); }),
            "Sumar Campos 3160 y 4106:  Falta el buffer LOTES\n");
}

// Sums of random amounts against Python's "%+0.2f" % sum(float(t) ...).
TEST_F(BatchsrvTotales, RandomSumsAgainstPython) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 5; ++round) {
    std::vector<std::string> texts, details;
    const int n = std::uniform_int_distribution<int>(1, 60)(rng);
    for (int i = 0; i < n; ++i) {
      std::string t = std::uniform_int_distribution<int>(0, 1)(rng) ? "-" : "";
      t += std::to_string(std::uniform_int_distribution<long>(0, 99999999)(rng));
      if (std::uniform_int_distribution<int>(0, 2)(rng)) t += "." + std::to_string(std::uniform_int_distribution<int>(0, 999)(rng));
      if (!std::uniform_int_distribution<int>(0, 5)(rng)) t += "e" + std::to_string(std::uniform_int_distribution<int>(-3, 3)(rng));
      texts.push_back(t);
      details.push_back("a=1&imp=" + t + "&");
    }
    file("L1", batch("ipc=0&", details));
    ASSERT_EQ(req("sumar_importe", lote()), 0);
    std::string py = "import sys; sys.stdout.write('%+0.2f' % sum(float(t) for t in [";
    for (const auto &t : texts) py += "'" + t + "',";
    py += "]))";
    FILE *p = popen(("python3 -c \"" + py + "\"").c_str(), "r");
    char out[128] = {};
    ASSERT_TRUE(p && std::fgets(out, sizeof out, p));
    pclose(p);
    EXPECT_EQ(get("lotes", "imp_total"), out) << "seed " << seed;
  }
}

}  // namespace
