// The five fields of an account, byte for byte, as the library loaded by
// module name saves them: identification by type, balances in pesetas and
// euros, the hidden fields, and the check digits of accounts and cards.
#include "tb_fixture.h"

namespace tb_form_test {

using namespace tbtest;

// One record formatted alone; the five fields, or "<rc>" for a failed call.
struct formatted {
  std::string forma, formasin, formalist, listactasin, listacta;
};

class TelbankForm : public Telbank {
 protected:
  formatted one(const std::string &rec, const std::string &cta, const std::string *sal, int flags,
                const std::string &weights = kWeights, int rc = 0) {
    std::vector<std::pair<std::string, std::string>> s;
    if (sal) s.push_back({saldo_name(rec), *sal});
    inputs({{rec.substr(0, 28), cta}}, s);
    std::string list = rec;
    EXPECT_EQ(run(list, 29, weights, flags), rc);
    const std::string name = rec.substr(0, 28);
    return {output("FORMA", name), output("FORMASIN", name), output("FORMALIST", name),
            output("LISTACTASIN", name), output("LISTACTA", name)};
  }
};

const std::string kZeroLine4 = ";Saldo_Euro=                 0;Disponible_Euro=                0";

TEST_F(TelbankForm, AVistaAccountFieldByField) {
  // Digits 011234 001 000009 add up to 21: with weights all 1 the digit is 1.
  const std::string rec = record("VS", "00000000000009");
  const std::string sal = saldo("    -12345", "      1234");
  const formatted f = one(rec, cuenta("TIT", '1', '2'), &sal, 3);
  EXPECT_EQ(f.forma, "VS-0049-1234-001-00000009-1  ");
  const std::string cols = "        12.345-         1.234         Man";
  EXPECT_EQ(f.formasin, "<li>VS  0049-1234-001-00000009-1    TIT 1");
  EXPECT_EQ(f.formalist, "<li>VS  0049-1234-001-00000009-1    TIT 1" + cols);
  const std::string tail = ";Estado=Man;Fecha_caducidad=    ;Descripcion_cta=CUENTA VISTA" + std::string(20, ' ') +
                           ";Descripcion_pr=PRODUCTO" + std::string(24, ' ') +
                           ";Folio=00000000000009;Fecha_Valor=20011231";
  EXPECT_EQ(f.listacta, "<li>VS  1234-001-00000009-1  " + cols + "@@Tipo=TIT 1;Div=   ;Contrapartida=001" +
                            ";Saldo_Euro=             12,45;Disponible_Euro=           123,56" + tail);
  EXPECT_EQ(f.listactasin, "<li>VS  1234-001-00000009-1  @@Tipo=TIT 1;Div=   ;Contrapartida=001" + kZeroLine4 + tail);
}

TEST_F(TelbankForm, IdentificationByType) {
  struct row {
    const char *type;
    std::string folio, forma;
  } rows[] = {
      {"AH", "00000000000009", "AH-0049-1234-001-00000009-1  "},
      {"BT", "00000000000009", "BT-0049-1234-00000090        "},  // 010000 000 000009: 10
      {"PR", "ABCDEFGHIJKLMN", "PR-0049-1234-GH-IJKLMN       "},
      {"SE", "ABCDEFGHIJKLMN", "SE-0049-1234-001-EFGHIJKLMN  "},
      {"VA", "ABCDEFGHIJKLMN", "VA-0049-1234-GHIJKLMN        "},
      {"FI", "ABCDEFGHIJKLMN", "FI-0049-1234-GHIJKLMN        "},
      {"ZZ", "ABCDEFGHIJKLMN", "ZZ-0049-1234-ABCDEFGHIJKLMN  "},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.type);
    const formatted f = one(record(r.type, r.folio), cuenta(), nullptr, 7);
    EXPECT_EQ(f.forma, r.forma);
    EXPECT_EQ(f.forma.size(), 29u);
  }
}

TEST_F(TelbankForm, TheTestCardGetsItsLuhnDigitAndExpiry) {
  // 4111 1111 1111 11 and the holder digit 1: 4111 1111 1111 1111.
  const formatted f = one(record("TC", "41111111111111"), cuenta("TIT", '1', ' ', "0412"), nullptr, 7);
  EXPECT_EQ(f.forma, "TC-0049-1234-4111111111111111 1204");
  EXPECT_EQ(f.formalist, "<li>TC  0049-1234-4111111111111111  TIT 1  (PRODUCTO" + std::string(24, ' ') + ") 1204");
  EXPECT_NE(f.listacta.find(";Fecha_caducidad=1204;"), std::string::npos) << f.listacta;
}

TEST_F(TelbankForm, AZeroCardIsRefusedAndLeavesNoIdentification) {
  const formatted f = one(record("TC", "00000000000000"), cuenta("TIT", '0', ' ', "0412"), nullptr, 7);
  EXPECT_EQ(f.forma, "<15>");
  EXPECT_EQ(f.formasin, "<li>TC    TIT 0  (PRODUCTO" + std::string(24, ' ') + ")");
  EXPECT_NE(f.listacta.find(";Fecha_caducidad=    ;"), std::string::npos);
  EXPECT_NE(log().find("Error durante la llamada a vercal, retorno -7, status 7, cuenta X00491234001TC00000000000000"),
            std::string::npos)
      << log();
}

TEST_F(TelbankForm, VisibleBalances) {
  struct row {
    const char *type, *credit, *currency;
    int flags;
    std::string shown, cur;
  } rows[] = {
      {"VS", "    -12345", "ESP", 1, "       12.345-", "   "},
      {"VS", "      1234", "ESP", 1, "        1.234", "   "},
      {"VS", "        45", "EUR", 5, "           45", "EUR"},
      {"IP", "        45", "EUR", 5, "          ,45", "EUR"},
      {"VS", "      1234", "ESP", 5, "        1.234", "   "},  // ESP shows blank
      {"EX", "     12345", "USD", 5, "       123,45", "USD"},  // EX: always euro form
      {"VS", "      1234", "ESP", 4, std::string(13, ' '), "   "},  // credit not asked
      {"PR", "      1234", "EUR", 7, std::string(13, ' '), "   "},  // no balances for PR
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.type) + " '" + r.credit + "' " + r.currency);
    const std::string sal = saldo(r.credit, "          ", r.currency);
    const formatted f = one(record(r.type, "00000000000009"), cuenta("TIT", '1', ' '), &sal, r.flags);
    const std::string cols = " " + r.shown + (r.shown.back() == '-' ? " " : "  ") + std::string(13, ' ') + "   " +
                             r.cur + "   " + "   ";
    EXPECT_NE(f.listacta.find(cols + "@@Tipo="), std::string::npos) << "'" << f.listacta << "'";
    EXPECT_NE(f.listacta.find(";Div=" + r.cur + ";"), std::string::npos) << f.listacta;
  }
}

TEST_F(TelbankForm, EuroHiddenAmountsAndMissingBalances) {
  const std::string sal = saldo("        45", "          ", "EUR", "      -1234567", "       +12345");
  const formatted f = one(record("VS", "00000000000009"), cuenta(), &sal, 7);
  EXPECT_NE(f.listacta.find(";Saldo_Euro=        -1.234.567;Disponible_Euro=           12.345;"), std::string::npos)
      << f.listacta;
  // No SALDOS field: blank balances and amounts.
  const formatted g = one(record("VS", "00000000000009"), cuenta(), nullptr, 7);
  EXPECT_NE(g.listacta.find(";Saldo_Euro=" + std::string(18, ' ') + ";Disponible_Euro=" + std::string(17, ' ') + ";"),
            std::string::npos)
      << g.listacta;
  EXPECT_EQ(g.formalist, "<li>VS  0049-1234-001-00000009-1    TIT 1 " + std::string(13, ' ') + "  " +
                             std::string(13, ' ') + "   " + "   " + "   " + "   ");
}

TEST_F(TelbankForm, ShortAndOddValuesReadAsEmpty) {
  // A CUENTAS value of 5 characters, a SALDOS value of 20 with letters.
  const std::string sal = "S12345678901ABCDEFGH";
  const formatted f = one(record("VS", "00000000000009"), "TIT  ", &sal, 7);
  EXPECT_EQ(f.forma, "VS-0049-1234-001-00000009-1  ");
  EXPECT_NE(f.listacta.find(";Descripcion_cta=;Descripcion_pr=;Folio=00000000000009;Fecha_Valor="),
            std::string::npos)
      << f.listacta;
  // Letters in the number part: no check digit, no identification.
  const formatted g = one(record("VS", "000000000000X9"), cuenta(), nullptr, 7);
  EXPECT_EQ(g.forma, "<15>");
}

}  // namespace tb_form_test
