// Currencies and the values file: the file made at connect time, files of
// other sizes, the currency of a code, SetCurrency, and the fill levels
// read from the marks.
#include "cl_sim.h"

namespace cl_val_test {

using namespace cl_sim;
using namespace cashlink;

using CashValues = session;

TEST_F(CashValues, ConnectingWithoutAValuesFileMakesTheDefaultRecords) {
  ASSERT_EQ(connect(), 0);
  const std::string v = f.read("VALUES.INI");
  ASSERT_EQ(v.size(), 152u);
  const auto *b = reinterpret_cast<const uint8_t *>(v.data());
  EXPECT_EQ(std::string(v.c_str()), "EUR");
  EXPECT_EQ(std::string(v.c_str() + 76), "ESP");
  EXPECT_EQ(cl_get32(b + 4), 2000);
  EXPECT_EQ(cl_get32(b + 76 + 4), 300000);
  EXPECT_EQ(cl_get16(b + 8), 200);
  for (const uint8_t *r : {b, b + 76}) {
    auto arr = [&](int off) {
      std::vector<int> a;
      for (int i = 0; i < 8; ++i) a.push_back(cl_get16(r + off + 2 * i));
      return a;
    };
    EXPECT_EQ(arr(10), (std::vector<int>{1000, 2000, 5000, 10000, 0, 0, 0, 0}));
    EXPECT_EQ(arr(26), (std::vector<int>{25, 25, 20, 15, 0, 0, 0, 0}));
    EXPECT_EQ(arr(42), (std::vector<int>{400, 400, 350, 350, 0, 0, 0, 0}));
    EXPECT_EQ(arr(58), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(cl_get16(r + 74), 0);
  }
  int16_t marks[8];
  EXPECT_EQ(cl_values_read(3, "USD", marks), 73);
  EXPECT_EQ(cl_values_read(3, "ESP", marks), 70);
  EXPECT_EQ(marks[2], 20);
  EXPECT_EQ(cl_values_read(9, "ESP", marks), 75);
  EXPECT_EQ(cl_values_read(3, "usd", marks), 4);
  int32_t n = 0;
  EXPECT_EQ(cl_values_read(1, "ESP", marks, &n), 70);
  EXPECT_EQ(n, 300000);
}

TEST_F(CashValues, FilesOfOtherSizes) {
  struct {
    const char *what;
    std::size_t size;
    int ensure;
    std::size_t after;
    int read;
  } cases[] = {
      {"152 bytes of its own", 152, 70, 152, 73},
      {"longer", 400, 70, 400, 73},
      {"short", 10, 74, 10, 73},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    cl_st().conf.values = f.at("OWN.INI");
    const std::string own(c.size, 'z');
    f.write("OWN.INI", own);
    EXPECT_EQ(cl_values_ensure(), c.ensure);
    EXPECT_EQ(f.read("OWN.INI"), own);  // never rewritten
    int16_t marks[8];
    EXPECT_EQ(cl_values_read(3, "EUR", marks), c.read);
  }
  cl_st().conf.values = f.at("none/VALUES.INI");
  EXPECT_EQ(cl_values_ensure(), 71);
  int16_t marks[8];
  EXPECT_EQ(cl_values_read(3, "EUR", marks), 72);
}

TEST(CashCurrencies, CurrencyOfCodesAndSetCurrency) {
  reset_driver();
  cl_st().conf.currency = "GBP";
  struct {
    const char *code, *currency;
  } codes[] = {{"EUKA", "EUR"}, {"ESNA", "ESP"}, {"XXKA", "GBP"}, {"euKA", "GBP"}, {"USQA", "USD"}, {"", "GBP"}};
  for (const auto &c : codes) EXPECT_EQ(cl_code_currency(c.code), c.currency) << c.code;
  EXPECT_EQ(SetCurrency("eur"), 0);
  EXPECT_EQ(SetCurrency("USD"), 1);
  EXPECT_STREQ(CX80Currency, "USD");
  EXPECT_EQ(SetCurrency(nullptr), 1);
  EXPECT_STREQ(CX80Currency, "GBP");
  EXPECT_EQ(SetCurrency("USD"), 1);
  EXPECT_EQ(SetCurrency(""), 1);
  EXPECT_STREQ(CX80Currency, "GBP");
  EXPECT_EQ(SetCurrency("EURO"), 0);
  int n = 0;
  while (pcCX80Currency[n]) ++n;
  EXPECT_EQ(n, 25);
  EXPECT_STREQ(pcCX80Currency[24], "USD");
}

TEST_F(CashValues, CassetteLevelsFromTheMarks) {
  open({"positions 0", "pos 0 EUKA 10 400 A Y", "pos 1 EULA 100 400 B Y", "pos 2 EUMA 360 400 C Y",
        "pos 3 EUNA 20 400 D Y", "pos 4 EUNB 20 400 E N", "pos 5 ESKA 5 400 F Y"});
  uint8_t cas[8 * CL_CASSETTE];
  // ESP's marks are those of the default file too; position F has none.
  ASSERT_EQ(CX80GetCassetteLevel(cas), 0);
  std::string levels;
  for (int i = 0; i < 8; ++i) levels += std::to_string(cl_get16(cas + i * CL_CASSETTE + 8));
  EXPECT_EQ(levels, "13230100");
  EXPECT_STREQ(CX80Currency, "EUR");  // reading the marks leaves the current currency
  dev.ask("pos 5 USKA 5 400 F Y");
  EXPECT_EQ(CX80GetCassetteLevel(cas), 73);
}

}  // namespace cl_val_test
