// fechas: dates against the movement date in both calendars, J2G, the
// refusals, and DIF and INC compared with Python's datetime.
#include <cstdio>
#include <random>

#include "kw_fixture.h"

using namespace kwtest;

namespace {

class KweupsFechas : public Kwe {
 protected:
  void SetUp() override {
    Kwe::SetUp();
    upf_set_fichero_puesto(dir + "/PUESTO.DAT");
    movement("100698");
  }
  void movement(const std::string &mvto) { file("PUESTO.DAT", recordLine(mvto) + "\n"); }
};

TEST_F(KweupsFechas, DifferencesAndForms) {
  struct {
    std::string date, modo, dif;
  } cases[] = {
      {"150698", "NAT", "+5"}, {"050698", "NAT", "-5"}, {"100698", "NAT", "0"},
      {"150698", "COM", "+5"}, {"010798", "NAT", "+21"}, {"010798", "com", "+22"},
      {"100699", "NAT", "+365"}, {"100600", "NAT", "+731"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(call({"fechas", c.date, "dif", c.modo}), 0) << c.date;
    EXPECT_EQ(get("retd", "dif"), c.dif) << c.date << " " << c.modo;
  }
  ASSERT_EQ(call({"fechas:otro", "150698", "DIF", "NAT"}), 0);
  EXPECT_EQ(list("retd"), (std::vector<std::string>{"dif=+5", "dmafec=150698", "amdfec=980615", "julfec=1998166"}))
      << "into retd whatever buffer was named";
}

TEST_F(KweupsFechas, Increments) {
  movement("250298");
  ASSERT_EQ(call({"fechas", "010398", "INC", "NAT", "10"}), 0);
  EXPECT_EQ(list("retd"), (std::vector<std::string>{"dmamovinc=070398", "amdmovinc=980307", "dmafecinc=110398",
                                                    "amdfecinc=980311", "dmafec=010398", "amdfec=980301",
                                                    "julfec=1998060"}));
  ASSERT_EQ(call({"fechas", "010398", "INC", "NAT", "-60"}), 0);
  EXPECT_EQ(get("retd", "dmamovinc"), "271297");
  ASSERT_EQ(call({"fechas", "010398", "INC", "COM", "10"}), 0);
  EXPECT_EQ(get("retd", "dmamovinc"), "040398") << "February has 31 days";
}

TEST_F(KweupsFechas, YearAndDay) {
  struct {
    std::string date, modo, amafec;
  } cases[] = {
      {"1998032", "NAT", "01021998"}, {"2000366", "NAT", "31122000"}, {"1998366", "NAT", "00001998"},
      {"1998372", "COM", "31121998"}, {"19", "NAT", "00000019"},      {"19a8032", "NAT", "01020019"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(call({"fechas", c.date, "J2G", c.modo}), 0) << c.date;
    EXPECT_EQ(get("retd", "amafec"), c.amafec) << c.date;
  }
  EXPECT_EQ(call({"fechas", "1998032", "J2G", "NAT", "extra"}), 0);
  movement("      ");
  EXPECT_EQ(call({"fechas", "1998032", "J2G", "NAT"}), 0) << "no check of the movement date";
}

TEST_F(KweupsFechas, Refusals) {
  struct {
    std::vector<std::string> params;
    int rc;
  } cases[] = {
      {{"fechas", "50", "DIF", "NAT"}, 1},
      {{"fechas", "1506980", "DIF", "NAT"}, 2},
      {{"fechas", "290200", "DIF", "NAT"}, 0},
      {{"fechas", "290201", "DIF", "NAT"}, 1},
      {{"fechas", "310299", "DIF", "NAT"}, 1},
      {{"fechas", "310299", "DIF", "COM"}, 0},
      {{"fechas", "1a0698", "DIF", "NAT"}, 1},
      {{"fechas", "150698", "DIF", "NAT", "3"}, 2},
      {{"fechas", "150698", "INC", "NAT"}, 2},
      {{"fechas", "150698", "INC", "NAT", "1x"}, 2},
      {{"fechas", "150698", "INC", "NAT", ""}, 2},
      {{"fechas", "150698", "SUM", "NAT"}, 2},
      {{"fechas", "150698", "DIF", "JUL"}, 2},
      {{"fechas", "150698", "DIF"}, 2},
      {{"fechas", "150698", "DIF", "NAT", "1", "2"}, 2},
  };
  for (const auto &c : cases) EXPECT_EQ(call(c.params), c.rc) << c.params[1] << " " << c.params[2];
  for (const char *bad : {"      ", "320698", "10069X"}) {
    movement(bad);
    EXPECT_EQ(call({"fechas", "150698", "DIF", "NAT"}), 3) << bad;
    EXPECT_EQ(call({"fechas", "150698", "INC", "NAT", "1"}), 3) << bad;
  }
  movement("310298");
  EXPECT_EQ(call({"fechas", "150698", "DIF", "COM"}), 3) << "the movement date is Gregorian";
  std::remove((dir + "/PUESTO.DAT").c_str());
  EXPECT_EQ(call({"fechas", "150698", "DIF", "NAT"}), 3);
}

// Random dates of both centuries against Python's datetime.
TEST_F(KweupsFechas, AgreesWithPython) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  std::string script = "import datetime as d\n"
                       "def p(s):\n"
                       "  y=int(s[4:]); return d.date(1900+y if y>49 else 2000+y,int(s[2:4]),int(s[:2]))\n"
                       "def f(x): return x.strftime('%d%m%y')\n";
  struct one {
    std::string mov, date;
    long days;
  };
  std::vector<one> cases;
  auto randomDate = [&] {
    for (;;) {
      const int d = 1 + static_cast<int>(rng() % 31), m = 1 + static_cast<int>(rng() % 12),
                y = static_cast<int>(rng() % 100);
      if (upf_valid_date(d, m, y > 49 ? 1900 + y : 2000 + y, 0)) return veq::upf::format("%02d%02d%02d", d, m, y);
    }
  };
  for (int i = 0; i < 200; ++i) {
    cases.push_back({randomDate(), randomDate(), static_cast<long>(rng() % 20000) - 10000});
    const one &c = cases.back();
    script += "m=p('" + c.mov + "');g=p('" + c.date + "');n=d.timedelta(" + std::to_string(c.days) + ")\n";
    script += "print((g-m).days, f(m+n), f(g+n))\n";
  }
  const std::string py = file("check.py", script);
  FILE *p = popen(("python3 '" + py + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128];
  for (const one &c : cases) {
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    long dif = 0;
    char mov[16] = {}, fec[16] = {};
    ASSERT_EQ(std::sscanf(line, "%ld %15s %15s", &dif, mov, fec), 3) << line;
    movement(c.mov);
    ASSERT_EQ(call({"fechas", c.date, "DIF", "NAT"}), 0);
    EXPECT_EQ(get("retd", "dif"), dif > 0 ? "+" + std::to_string(dif) : std::to_string(dif)) << c.mov << " " << c.date;
    ASSERT_EQ(call({"fechas", c.date, "INC", "NAT", std::to_string(c.days)}), 0);
    EXPECT_EQ(get("retd", "dmamovinc"), mov) << c.mov << " + " << c.days;
    EXPECT_EQ(get("retd", "dmafecinc"), fec) << c.date << " + " << c.days;
  }
  pclose(p);
}

}  // namespace
