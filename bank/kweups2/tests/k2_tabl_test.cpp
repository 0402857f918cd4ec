// KWEUPS2's table: names dispatched exactly, asigna without the limits of
// the framework's list reader, check_nif as COMSRV's.
#include "k2_fixture.h"

namespace k2test {
namespace {

using Kweups2Table = Kweups2;

TEST_F(Kweups2Table, ThirteenNamesInOrder) {
  const char *want[] = {"asigna", "FormateaCampos", "divisa", "TextoAyuda", "MoverListaAyuda",
                        "check_nif", "cla_autoriz", "Leer_msg", "caracter_no_imprimible", "diario_on",
                        "quitar_caracter", "campos", "limpia"};
  int n = 0;
  for (; upf_services[n].name; ++n) {
    ASSERT_LT(n, 13);
    EXPECT_STREQ(upf_services[n].name, want[n]);
    EXPECT_STREQ(upf_services[n].alias, "");
  }
  EXPECT_EQ(n, 13);
  EXPECT_EQ(std::string(ups_version()), "KWEUPS2 - UPS multiservicio para TP Operativo (2)\nPara VEQ 3.1 de 32 bits");
}

TEST_F(Kweups2Table, NamesCompareExactly) {
  for (const char *name : {"formateacampos", "FORMATEACAMPOS", "ups_init", "ups_close", "asignar", "kwe_init"}) {
    EXPECT_EQ(call({name, image({})}), 1) << name;
  }
  EXPECT_EQ(call({"FormateaCampos", image({})}), 0);
}

TEST_F(Kweups2Table, Asigna) {
  EXPECT_EQ(call({"asigna", "A=1;B=2", "DATOS"}), 0);
  EXPECT_EQ(list("DATOS"), (std::vector<std::string>{"A=1", "B=2"}));
  EXPECT_EQ(call({"asigna", "A=1;X", "DATOS"}), 10);
  EXPECT_EQ(list("DATOS"), std::vector<std::string>{"A=1"}) << "A was assigned before the fault";
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("Error de sintaxis en la 2ª asignación:'X'"));
  EXPECT_EQ(call({"asigna", "A= x ;otro.B= y ", "DATOS", "limpia"}), 0);
  EXPECT_EQ(get("DATOS", "A"), "x");
  EXPECT_EQ(get("otro", "B"), "y");
  EXPECT_EQ(call({"asigna", "A=1"}), 4);
  EXPECT_EQ(call({"asigna", "A=1", "D", "otra"}), 4);
}

TEST_F(Kweups2Table, AsignaTakesAnyNumberAndLength) {
  std::string many;
  for (int i = 0; i < 500; ++i) many += "n" + std::to_string(i) + "=" + std::to_string(i) + ";";
  many += std::string(300, 'N') + "=" + std::string(10000, 'v');
  EXPECT_EQ(call({"asigna", many, "D"}), 0);
  EXPECT_EQ(list("D").size(), 501u);
  EXPECT_EQ(get("D", "n499"), "499");
  EXPECT_EQ(get("D", std::string(300, 'N')), std::string(10000, 'v'));
  // The framework's list reader keeps its limits for COMSRV.
  EXPECT_EQ(metecampos(many, "D", false), 10);
}

TEST_F(Kweups2Table, CheckNif) {
  EXPECT_EQ(call({"check_nif", "+12345678"}), 0);
  EXPECT_EQ(get("retd", "letra_nif"), "Z");
  EXPECT_NE(call({"check_nif"}), 0);
  EXPECT_EQ(get("retd", "letra_nif"), "<none>");
}

}  // namespace
}  // namespace k2test
