// The field dictionary: loading and its syntax messages, composing
// destination fields from whole fields, parts and procedures, the four
// services of the "traduce" family, the listing broken into lines, and the
// make-up procedures.
#include <unistd.h>

#include <fstream>

#include "upf_local_fixture.h"

namespace {

using upflocal::call;
using upflocal::image;

class Dictionary : public upflocal::Local {
 protected:
  std::string file(const std::string &text) {
    const std::string path = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/dic" +
                             std::to_string(getpid()) + "_" + std::to_string(++n_) + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  int load(const std::string &text) {
    reply.clear();
    return call({"cargadic", file(text)});
  }
  std::vector<std::string> items(const std::string &buffer) const { return reply.list(buffer); }
  int n_ = 0;

  const std::string input = image({{"FECVAL", "991231"},
                                   {"CUENTA", "+20381234567890"},
                                   {"IMPORTE", "-98765.43"},
                                   {"NOMBRE", "MARIA"},
                                   {"YA", "+hola"}});
};

const char *kSample =
    "# sample dictionary\n"
    "FECHA [(MaquillaFecha)Fecha de valor] = FECVAL\n"
    "   \t\n"
    "ULTIMAS[cuatro] = CUENTA(-4:-1)\n"
    "PRIMERAS = CUENTA(1:4)\n"
    "MEDIO = CUENTA(5:2)&%SIGNO(IMPORTE)\n"
    "ABS = %VALOR_ABSOLUTO(IMPORTE)\n"
    "CORTO = %trunca(NOMBRE,3)\n"
    "IMP [(MaquillaImporte)] = IMPORTE\n"
    "FALTA = NOEXISTE\n"
    "FUERA = CUENTA(14:2)\n"
    "YA = NOEXISTE\n";

TEST_F(Dictionary, TraduceComposesEachDestination) {
  ASSERT_EQ(load(kSample), 0) << get("retd", "mensaje");
  reply.clear();
  EXPECT_EQ(call({"traduce", input}), 0);
  // A destination already in the input passes through (without its '+');
  // destinations whose sources fail are left out.
  EXPECT_EQ(items("retd"), (std::vector<std::string>{"FECHA=991231", "ULTIMAS=7890", "PRIMERAS=2038", "MEDIO=121",
                                                      "ABS=98765.43", "CORTO=MAR", "IMP=-98765.43", "YA=hola"}));

  reply.clear();
  EXPECT_EQ(call({"traduce_con_info", input, "destino"}), 0);
  EXPECT_EQ(get("destino", "info_FALTA"), "No se encuentra el campo fuente 'NOEXISTE'");
  EXPECT_EQ(get("destino", "info_FUERA"), UPF_T("CUENTA(14:2) fuera de límites"));
  EXPECT_EQ(get("destino", "ULTIMAS"), "7890");
  EXPECT_TRUE(items("retd").empty());

  reply.clear();
  EXPECT_EQ(call({"traduce_con_denom", input}), 0);
  EXPECT_EQ(get("retd", "denom_FECHA"), "Fecha de valor");
  EXPECT_EQ(get("retd", "denom_ULTIMAS"), "cuatro");
  EXPECT_EQ(get("retd", "denom_PRIMERAS"), "PRIMERAS");
  EXPECT_EQ(get("retd", "denom_FALTA"), "<none>");

  // The colon form of the function name chooses the default reply buffer.
  reply.clear();
  EXPECT_EQ(call({"traduce:otro", input}), 0);
  EXPECT_EQ(get("otro", "FECHA"), "991231");
}

TEST_F(Dictionary, ListingMakesUpValuesAndBreaksLines) {
  ASSERT_EQ(load("FECHA [(MaquillaFecha)Fecha de valor] = FECVAL\n"
                 "CTA [(MaquillaFolio)] = CUENTA(-5:-1)\n"
                 "IMP [(MaquillaImporte)Importe] = IMPORTE\n"
                 "FALTA [nada] = NOEXISTE\n"),
            0);
  reply.clear();
  EXPECT_EQ(call({"traduce_para_listado", input, "; ", "25"}), 0);
  // "Fecha de valor=31/12/99; CTA=6789-0; Importe=-98.765,43": the first
  // 25 columns end in a blank and stay whole.
  EXPECT_EQ(items("retd"), (std::vector<std::string>{"linea_1=Fecha de valor=31/12/99; ", "linea_2=CTA=6789-0;",
                                                      "linea_3=Importe=-98.765,43", "lineas=3"}));

  // Lines of w columns: a line followed by a blank or ending in one stays
  // whole; otherwise it ends at its last blank, or is cut hard.
  ASSERT_EQ(load("T [a] = V\n"), 0);
  struct Case {
    std::string value;
    std::vector<std::string> lines;
  } cases[] = {
      {"bcd efgh ijk", {"a=bcd efgh", "ijk"}},
      {"bcd efg  ijk", {"a=bcd efg ", "ijk"}},
      {"bcdefghijklmno", {"a=bcdefghi", "jklmno"}},
      {"bc defghijk lm", {"a=bc", "defghijk", "lm"}},
      {"bc defgh", {"a=bc defgh"}},  // exactly ten: one line
      {"bc defghi", {"a=bc", "defghi"}},
  };
  for (const Case &c : cases) {
    reply.clear();
    EXPECT_EQ(call({"traduce_para_listado", image({{"V", c.value}}), ",", "10"}), 0) << c.value;
    std::vector<std::string> want;
    for (std::size_t i = 0; i < c.lines.size(); ++i) want.push_back("linea_" + std::to_string(i + 1) + "=" + c.lines[i]);
    want.push_back("lineas=" + std::to_string(c.lines.size()));
    EXPECT_EQ(items("retd"), want) << c.value;
  }
  reply.clear();
  EXPECT_EQ(call({"traduce_para_listado", image({{"X", "1"}}), ",", "10"}), 0);
  EXPECT_EQ(items("retd"), (std::vector<std::string>{"lineas=0"}));  // no entry gave a value

  // A make-up procedure that fails ends the listing with 10 and no message;
  // a listing past its buffer gives 12.
  ASSERT_EQ(load("S [(SIGNO)signo] = IMPORTE\n"), 0);
  reply.clear();
  EXPECT_EQ(call({"traduce_para_listado", input, ",", "10"}), 10);
  EXPECT_EQ(get("retd", "mensaje"), "<none>");
  std::string many;
  for (int i = 0; i < 7; ++i) many += "L" + std::to_string(i) + " = V\n";
  ASSERT_EQ(load(many), 0);
  reply.clear();
  EXPECT_EQ(call({"traduce_para_listado", image({{"V", std::string(300, 'x')}}), ",", "40"}), 12);
  EXPECT_EQ(get("retd", "mensaje"), UPF_T("La cadena para listado ocupa más de los 2048 bytes que se reservaron"));
}

TEST_F(Dictionary, MakeUpProcedures) {
  ASSERT_EQ(load("I1 = %MaquillaImporte(98765.43)\n"
                 "I2 = %MaquillaImporte(45000)\n"
                 "I3 = %MaquillaImporte(4500)\n"
                 "I4 = %MaquillaImporte(1234567,5)\n"
                 "I5 = %MaquillaImporte(-45000)\n"
                 "I6 = %MaquillaImporte(+4500.1)\n"
                 "I7 = %MaquillaImporte(123456.789)\n"
                 "F1 = %MaquillaFecha(991231)\n"
                 "F2 = %MaquillaFecha(12345)\n"
                 "B1 = %MaquillaByof(123456)\n"
                 "B2 = %MaquillaByof(1234)\n"
                 "O1 = %MaquillaFolio(12345)\n"
                 "O2 = %MaquillaFolio\n"
                 "S1 = %SIGNO(IMPORTE)\n"
                 "S2 = %SIGNO(NOMBRE)\n"
                 "T1 = %TRUNCA(NOMBRE,9)\n"
                 "T2 = %TRUNCA(NOMBRE)\n"
                 "T3 = %TRUNCA(NOMBRE,0)\n"
                 "T4 = %TRUNCA(NADA,2)\n"),
            0);
  reply.clear();
  EXPECT_EQ(call({"traduce_con_info", input}), 0);
  EXPECT_EQ(items("retd"),
            (std::vector<std::string>{
                "I1=98.765,43", "I2=45.000", "I3=4500", "I4=1.234.567,5", "I5=-45.000", "I6=+4500,1", "I7=123.456,789",
                "F1=31/12/99", "F2=12345", "B1=12/3456", "B2=1234", "O1=1234-5", "O2=", "S1=1", "S2=0", "T1=MARIA",
                UPF_T("info_T2=Campo destino 'T2', procedimiento 'TRUNCA': Función %TRUNCA(NOMBRE) : sintaxis errónea. "
                      "Correcto: %TRUNCA(campo,longitud)\n"),
                UPF_T("info_T3=Campo destino 'T3', procedimiento 'TRUNCA': Función %TRUNCA(NOMBRE,0) : '0' no es válido "
                      "como longitud de truncado\n"),
                "info_T4=Campo destino 'T4', procedimiento 'TRUNCA': No se encuentra el campo 'NADA,2'\n"}));
}

TEST_F(Dictionary, SyntaxErrorsLeaveNoDictionary) {
  struct Case {
    std::string line, mensaje;
  } cases[] = {
      {"X [   ] = A", UPF_T("Diccionario, línea 2: Comentario mal construido")},
      {"X [(MaquillaFecha = A] = B", UPF_T("Diccionario, línea 2: Función de maquillaje mal definida")},
      {"X [(Nada)c] = A", UPF_T("Diccionario, línea 2, campo destino 'X': no se encuentra la función de maquillaje 'Nada'")},
      {"X : A", UPF_T("Diccionario, línea 2: Se encontró ':' donde se buscaba '='")},
      {"X =A", UPF_T("Diccionario, línea 2: Se encontró '=A' donde se buscaba '='")},
      {"X", UPF_T("Diccionario, línea 2: Se encontró '' donde se buscaba '='")},
      {"X =", UPF_T("Diccionario, línea 2: Campo destino 'X' debe tener un método de composición")},
      {"X = A(1:2", UPF_T("Diccionario, línea 2: Hay un paréntesis sin cerrar en el campo destino 'X'")},
      {"X = %NADA(A)", UPF_T("Diccionario, línea 2, campo destino 'X': no se encuentra el procdimiento 'NADA'")},
      {"X = A(12)", UPF_T("Diccionario, línea 2, campo destino 'X': Falta ':' en el campo origen 'A(12)'")},
      {"X = CUENTA(5:0)", UPF_T("Diccionario, línea 2, campo destino 'X': Argumentos no válidos en el campo origen 'CUENTA(5:0)'")},
      {"X = A(0:1)", UPF_T("Diccionario, línea 2, campo destino 'X': Argumentos no válidos en el campo origen 'A(0:1)'")},
      {"X = A(1:-2)", UPF_T("Diccionario, línea 2, campo destino 'X': Argumentos no válidos en el campo origen 'A(1:-2)'")},
      {"X = A(a:1)", UPF_T("Diccionario, línea 2, campo destino 'X': Argumentos no válidos en el campo origen 'A(a:1)'")},
      {"X = A&&B", UPF_T("Diccionario, línea 2, campo destino 'X': el identificador '' no es válido")},
      {"X = A:B", UPF_T("Diccionario, línea 2, campo destino 'X': el identificador 'A:B' no es válido")},
      {"X = " + std::string(32, 'A'), UPF_T("Diccionario, línea 2, campo destino 'X': el identificador '") +
                                          std::string(32, 'A') + UPF_T("' no es válido")},
      {"X = %TRUNCA(" + std::string(32, 'A') + ")",
       UPF_T("Diccionario, línea 2, campo destino 'X': Argumentos no válidos en el campo origen '%TRUNCA(") +
           std::string(32, 'A') + ")'"},
      {std::string(32, 'D') + " = A", UPF_T("Diccionario, línea 2: el nombre '") + std::string(32, 'D') +
                                          UPF_T("' tiene más de 31 caracteres")},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(load("OK = A\n"), 0);
    EXPECT_EQ(load("OK = A\n" + c.line + "\nLUEGO = B\n"), 6) << c.line;
    EXPECT_EQ(get("retd", "mensaje"), c.mensaje) << c.line;
    reply.clear();
    EXPECT_EQ(call({"traduce", input}), 13) << c.line;  // a failed load leaves none
    EXPECT_EQ(get("retd", "mensaje"), UPF_T("No se ha leido el diccionario con éxito anteriormente"));
  }
  // Identifiers may hold any other character; a name may end at '['.
  EXPECT_EQ(load("X[c] = A.B-C[1]/#$\n"), 0);
  reply.clear();
  EXPECT_EQ(call({"traduce", image({{"A.B-C[1]/#$", "v"}})}), 0);
  EXPECT_EQ(get("retd", "X"), "v");

  EXPECT_EQ(load(""), 0);  // an empty dictionary
  reply.clear();
  EXPECT_EQ(call({"cargadic", "/no/such/dictionary"}), 5);
  EXPECT_EQ(get("retd", "mensaje"), "No se pudo abrir el fichero de diccionario de campos '/no/such/dictionary'");
}

TEST_F(Dictionary, ParametersOfTheServices) {
  const std::string e = UPF_T("Parámetros erróneos, consultar notas de referencia");
  const std::string missing = UPF_T("Faltan cadena de separación y/o nº columnas, consultar notas de referencia");
  EXPECT_EQ(call({"traduce", input}), 13);
  ASSERT_EQ(load("X = A\n"), 0);
  struct Case {
    std::vector<std::string> params;
    int rc;
    std::string mensaje;
  } cases[] = {
      {{"traduce"}, 4, e},
      {{"traduce", input, "r", "x", "y"}, 4, e},
      {{"traduce", "texto"}, 4, "No se ha encontrado el buffer de entrada"},
      {{"traduce", input, input}, 4, e},
      {{"traduce_para_listado", input, ","}, 4, missing},
      {{"traduce_para_listado", input, ",", "0"}, 4, missing},
      {{"traduce_para_listado", input, ",", "x"}, 4, missing},
      {{"traduce_para_listado", input, input, "10"}, 4, missing},
      {{"cargadic"}, 4, e},
      {{"cargadic", input}, 4, e},
  };
  for (const Case &c : cases) {
    reply.clear();
    EXPECT_EQ(call(c.params), c.rc) << c.params[0] << " " << c.params.size();
    EXPECT_EQ(get("retd", "mensaje"), c.mensaje) << c.params[0] << " " << c.params.size();
  }
}

TEST_F(Dictionary, LongLinesAndNulBytes) {
  // A line past 253 characters is read in pieces; a NUL byte ends a line.
  std::string text = "X = A\nY = B";
  text += '\0';
  text += "&C\nZ = C " + std::string(300, 'z') + "\n";
  EXPECT_EQ(load(text), 6);  // the piece after the first 253 characters
  EXPECT_EQ(load(std::string("X = A\nY = B") + '\0' + "&C\n"), 0);
  reply.clear();
  EXPECT_EQ(call({"traduce", image({{"A", "1"}, {"B", "2"}, {"C", "3"}})}), 0);
  EXPECT_EQ(items("retd"), (std::vector<std::string>{"X=1", "Y=2"}));
}

}  // namespace
