// Value services: CIF and NIF control characters, the display form of
// amounts, the equivalent annual rate (against bc) and hexadecimal numbers.
#include <cmath>
#include <cstdio>

#include "upf_local_fixture.h"

namespace {

using upflocal::call;

class Values : public upflocal::Local {
 protected:
  struct Case {
    std::vector<std::string> params;
    int rc;
    std::string item, value;
  };
  void run(const std::vector<Case> &cases, const std::string &buffer = "retd") {
    for (const Case &c : cases) {
      reply.clear();
      std::string shown;
      for (const auto &p : c.params) shown += p + " ";
      EXPECT_EQ(call(c.params), c.rc) << shown;
      EXPECT_EQ(get(buffer, c.item), c.value) << shown;
    }
  }
};

TEST_F(Values, CompanyTaxCode) {
  run({
      // 5881850: even 8 + 1 + 5 = 14, odd 1 + 7 + 7 + 0 = 15, k = 1.
      {{"cif_digito_control", "1", "A5881850X"}, 0, "digito_cif", "1"},
      {{"cif_digito_control", "3", "A5881850X"}, 0, "digito_cif", "A"},
      // 1234569: even 12, odd 2 + 6 + 1 + 9 = 18: k = 10.
      {{"cif_digito_control", "1", "B12345690"}, 0, "digito_cif", "0"},
      {{"cif_digito_control", "3", "B12345690"}, 0, "digito_cif", "J"},
      {{"cif_digito_control", "1", "12345690"}, 0, "digito_cif", "0"},
      {{"cif_digito_control", "1", "XYB12345690"}, -7, "error_ups", "+91"},
      {{"cif_digito_control", "1", "1234569"}, -7, "error_ups", "+91"},
      {{"cif_digito_control", "1", "A58X1850X"}, -7, "error_ups", "+91"},
      {{"cif_digito_control", "1"}, -7, "error_ups", "+19"},
      {{"cif_digito_control", "1", "A5881850X", "x"}, -7, "error_ups", "+19"},
  });
  reply.clear();
  EXPECT_EQ(call({"cif_digito_control:empresa", "1", "A5881850X"}), 0);
  EXPECT_EQ(get("empresa", "digito_cif"), "1");
}

TEST_F(Values, IdentityNumber) {
  run({
      {{"check_nif", "30021957"}, 0, "letra_nif", "B"},  // remainder 11
      {{"check_nif", "+30021957"}, 0, "letra_nif", "B"},
      {{"check_nif", "50889017"}, 0, "letra_nif", "E"},  // remainder 22
      {{"check_nif", "12345678Z"}, 0, "letra_nif", "Z"},
      {{"check_nif", "0"}, 0, "letra_nif", "T"},
      {{"check_nif", "12345678901"}, -7, "error_ups", "+91"},
      {{"check_nif"}, -7, "error_ups", "+19"},
  });
}

TEST_F(Values, Amounts) {
  run({
      {{"formatea_importe", "7650912.5"}, 0, "imp", "7.650.912,5"},
      {{"formatea_importe", "-1234,500"}, 0, "imp", "-1.234,50"},
      {{"formatea_importe", "12,0"}, 0, "imp", "12"},
      {{"formatea_importe", "+1000"}, 0, "imp", "1.000"},
      {{"formatea_importe", "12,00"}, 0, "imp", "12,00"},
      {{"formatea_importe", "123456"}, 0, "imp", "123.456"},
      {{"formatea_importe", ""}, 0, "imp", ""},
      {{"formatea_importe", "12,3", "2", "4"}, 0, "imp", "12,30"},
      {{"formatea_importe", "12,34567", "2", "4"}, 0, "imp", "12,3456"},
      {{"formatea_importe", "1234.5000", "0", "3"}, 0, "imp", "1.234,5"},
      {{"formatea_importe", "12", "2", "4"}, 0, "imp", "12,00"},
      {{"formatea_importe", "-7,10", "0", "0"}, 0, "imp", "-7"},
      {{"formatea_importe", std::string(99, '1')}, 0, "imp", [] {
         std::string s(99, '1');
         for (long k = 96; k > 0; k -= 3) s.insert(static_cast<std::size_t>(k), 1, '.');
         return s;
       }()},
      {{"formatea_importe", std::string(100, '1')}, 10, "mensaje", UPF_T("El importe '") + std::string(100, '1') +
                                                                    UPF_T("' tiene más de 99 caracteres")},
      {{"formatea_importe", "1", "2"}, 4, "mensaje", UPF_T("Se necesitan uno o tres parámetros")},
      {{"formatea_importe", "1", "a", "2"}, 4, "mensaje", UPF_T("Se necesitan uno o tres parámetros")},
  });
}

// bc's value of ((1 + r / (100 n))^n - 1) * 100 for a whole n.
double byBc(const std::string &r, int n) {
  const std::string cmd = "echo 'scale=30; ((1 + " + r + " / (100 * " + std::to_string(n) + "))^" + std::to_string(n) +
                          " - 1) * 100' | bc -l";
  FILE *p = popen(cmd.c_str(), "r");
  char line[256] = {};
  if (!p || !std::fgets(line, sizeof line, p)) return NAN;
  pclose(p);
  return std::strtod(line, nullptr);
}

TEST_F(Values, EquivalentAnnualRate) {
  reply.clear();
  ASSERT_EQ(call({"tae", "10", "12"}), 0);
  EXPECT_EQ(get("retd", "tae"), "10,471");
  EXPECT_EQ(get("retd", "tae_puro"), "10.471307");
  const struct {
    std::string r;
    int n;
  } cases[] = {{"10", 12}, {"5", 1}, {"3.5", 4}, {"7.25", 365}, {"0", 12}, {"18", 2}};
  for (const auto &c : cases) {
    reply.clear();
    ASSERT_EQ(call({"tae", c.r, std::to_string(c.n)}), 0) << c.r;
    const double want = byBc(c.r, c.n);
    ASSERT_FALSE(std::isnan(want)) << "bc -l is needed";
    EXPECT_NEAR(std::stod(get("retd", "tae_puro")), want, 5.1e-7) << c.r << " " << c.n;
    std::string rounded = get("retd", "tae");
    rounded[rounded.find(',')] = '.';
    EXPECT_NEAR(std::stod(rounded), want, 5.1e-4) << c.r << " " << c.n;
  }
  run({
      {{"tae", "10", "0"}, 10, "mensaje", UPF_T("'0' no vale como número de periodos")},
      {{"tae", "10", "-12"}, 10, "mensaje", UPF_T("'-12' no vale como número de periodos")},
      {{"tae", "diez", "12"}, 10, "mensaje", "'diez' no vale como tipo nominal"},
      {{"tae", "10"}, 4, "mensaje", UPF_T("Número erróneo de parámetros")},
  });
}

TEST_F(Values, Hexadecimal) {
  run({
      {{"hexa", "255"}, 0, "hexa", "FF"},
      {{"hexa", "0"}, 0, "hexa", "0"},
      {{"hexa", "+4096"}, 0, "hexa", "1000"},
      {{"hexa", "-1"}, 0, "hexa", "FFFFFFFF"},
      {{"hexa", "-2147483648"}, 0, "hexa", "80000000"},
      {{"hexa", "4294967295"}, 0, "hexa", "FFFFFFFF"},
      {{"hexa", "4294967296"}, 10, "hexa", "<none>"},
      {{"hexa", "12ab"}, 10, "mensaje", UPF_T("'12ab' no es un número de 32 bits")},
      {{"hexa", ""}, 10, "hexa", "<none>"},
      {{"hexa"}, 4, "mensaje", "<none>"},
  });
}

}  // namespace
