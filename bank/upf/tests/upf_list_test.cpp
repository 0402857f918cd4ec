// Lists and field assignment: "desglosa_lista", "seleccion_unica",
// "asigna" and the assignment lists of metecampos.
#include "upf_local_fixture.h"

namespace {

using upflocal::call;

class Lists : public upflocal::Local {};

TEST_F(Lists, SplitIntoNumberedItems) {
  const std::string header = "<!ENTITY STARTTAG \"|\">";
  struct Case {
    std::string list;
    std::vector<std::string> items;
  } cases[] = {
      {"<01>Corriente,A,B<02>Ahorro,C,D",
       {"e0_1=01", "e1_1=Corriente", "e2_1=A", "e3_1=B", "e0_2=02", "e1_2=Ahorro", "e2_2=C", "e3_2=D", "entradas=2"}},
      {header + "<01>Corriente|A,x|B", {"e0_1=01", "e1_1=Corriente", "e2_1=A,x", "e3_1=B", "entradas=1"}},
      // Entries with fewer or more than three values are not counted.
      {"<01>dos,valores<02>a,b,c<03>a,b,c,d", {"e0_1=02", "e1_1=a", "e2_1=b", "e3_1=c", "entradas=1"}},
      {"<01>,,", {"e0_1=01", "e1_1=", "e2_1=", "e3_1=", "entradas=1"}},
      {"", {"entradas=0"}},
      {"sin entradas", {"entradas=0"}},
      {"<!ENTITY STARTTAG sin comillas", {"entradas=0"}},
  };
  for (const Case &c : cases) {
    reply.clear();
    EXPECT_EQ(call({"desglosa_lista", c.list}), 0) << c.list;
    EXPECT_EQ(reply.list("retd"), c.items) << c.list;
  }
  reply.clear();
  EXPECT_EQ(call({"desglosa_lista"}), 4);
  EXPECT_EQ(call({"desglosa_lista", "a", "b"}), 4);
  EXPECT_TRUE(reply.list("retd").empty());
  EXPECT_EQ(call({"desglosa_lista", "<01>" + std::string(100, 'x') + ",a,b"}), 10);
  EXPECT_EQ(call({"desglosa_lista", "<01>" + std::string(99, 'x') + ",a,b"}), 0);
}

TEST_F(Lists, AssignmentsGoToTheirBuffers) {
  reply.clear();
  EXPECT_EQ(call({"seleccion_unica", "<07>Nomina,X,CTA=12;OFI.COD=3", "DATOS"}), 0);
  EXPECT_EQ(reply.list("DATOS"), (std::vector<std::string>{"CTA=12"}));
  EXPECT_EQ(reply.list("OFI"), (std::vector<std::string>{"COD=3"}));

  reply.clear();
  EXPECT_EQ(call({"seleccion_unica", "<!ENTITY STARTTAG \"|\"><07>Nomina,1|X|A=1,2", "D"}), 0);
  EXPECT_EQ(reply.list("D"), (std::vector<std::string>{"A=1,2"}));

  reply.clear();
  EXPECT_EQ(call({"asigna", "A=  x  ;B= ;C=a=b", "D", "limpia"}), 0);
  EXPECT_EQ(reply.list("D"), (std::vector<std::string>{"A=x", "B=", "C=a=b"}));
  reply.clear();
  EXPECT_EQ(call({"asigna", "A=  x  ", "D"}), 0);
  EXPECT_EQ(get("D", "A"), "  x  ");
}

TEST_F(Lists, BadListsAndParameters) {
  std::string many;
  for (int i = 0; i < 101; ++i) many += (i ? ";" : "") + std::string("A") + std::to_string(i) + "=1";
  struct Case {
    std::vector<std::string> params;
    int rc;
    std::string mensaje;
    std::vector<std::string> assigned;  // items of D
  } cases[] = {
      {{"asigna", "A=1;", "D"}, 10, UPF_T("Error de sintaxis en la 2ª asignación:''"), {"A=1"}},
      {{"asigna", "A=1;B", "D"}, 10, UPF_T("Error de sintaxis en la 2ª asignación:'B'"), {"A=1"}},
      {{"asigna", "=1", "D"}, 10, UPF_T("Error de sintaxis en la 1ª asignación:'=1'"), {}},
      {{"asigna", "X.=1", "D"}, 10, UPF_T("Error de sintaxis en la 1ª asignación:'X.=1'"), {}},
      {{"asigna", many, "D"}, 10, UPF_T("Número excesivo de asignaciones (101). Máximo 100"), {}},
      {{"asigna", std::string(51, 'N') + "=1", "D"}, 10,
       "Longitud excesiva de variable '" + std::string(51, 'N') + UPF_T("' (51). Máxima 50"), {}},
      {{"asigna", "A=1;B=" + std::string(2050, 'v'), "D"}, 10, UPF_T("Longitud excesiva de variable 'B' (2050). Máximo 2049"),
       {"A=1"}},
      {{"asigna", std::string(50, 'N') + "=" + std::string(2049, 'v'), "D"}, 0, "<none>",
       {std::string(50, 'N') + "=" + std::string(2049, 'v')}},
      {{"asigna", "A=1", "D", "LIMPIA"}, 4, UPF_T("Parámetros erróneos"), {}},
      {{"asigna", "A=1"}, 4, UPF_T("Parámetros erróneos"), {}},
      {{"seleccion_unica", "<07>Nomina,X", "D"}, 10, "No se encontraron asignaciones de campo en la lista", {}},
      {{"seleccion_unica", "<07>Nomina,X,A=1", "D", "limpia", "x"}, 4, UPF_T("Parámetros erróneos"), {}},
  };
  for (const Case &c : cases) {
    reply.clear();
    EXPECT_EQ(call(c.params), c.rc) << c.params[1].substr(0, 20);
    EXPECT_EQ(get("retd", "mensaje"), c.mensaje) << c.params[1].substr(0, 20);
    EXPECT_EQ(reply.list("D"), c.assigned) << c.params[1].substr(0, 20);
  }
}

}  // namespace
