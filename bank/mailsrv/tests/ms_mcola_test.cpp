// MAILSRV's shared name-value table: write, delete, read and lee_cortado
// of names and patterns, test with its conditions and counter step, purge,
// and the flag lists of the workstations.
#include "ms_fixture.h"

namespace ms_mcola_test {

using namespace mstest;

using MailsrvMcola = Mailsrv;

std::vector<std::string> mcola() {
  std::vector<std::string> out;
  for (const auto &[n, v] : ms::mb().mcola) out.push_back(n + "=" + v);
  return out;
}

TEST_F(MailsrvMcola, WriteDeleteAndPurge) {
  EXPECT_EQ(call({"delete", "x"}), 0);  // an empty table
  ASSERT_EQ(call({"write", "a", "1"}), 0);
  ASSERT_EQ(call({"write", "b", "2"}), 0);
  ASSERT_EQ(call({"write", "a", "3"}), 0);  // one entry, the second value, at the front
  EXPECT_EQ(mcola(), (std::vector<std::string>{"a=3", "b=2"}));
  EXPECT_EQ(call({"delete", "x"}), 1);
  EXPECT_EQ(call({"delete", "a"}), 0);
  EXPECT_EQ(mcola(), (std::vector<std::string>{"b=2"}));
  // Names and values of any length are kept whole.
  const std::string name(300, 'n'), value(5000, 'v');
  ASSERT_EQ(call({"write", name, value}), 0);
  ASSERT_EQ(call({"read", name, "r"}), 0);
  EXPECT_EQ(get("r", name), value);
  EXPECT_EQ(call({"purge"}), 0);
  EXPECT_TRUE(mcola().empty());
  EXPECT_EQ(call({"purge", "x"}), 2);
  EXPECT_EQ(call({"write", "a"}), 2);
  EXPECT_EQ(call({"delete"}), 2);
  EXPECT_EQ(call({"read", "a"}), 2);
  EXPECT_EQ(call({"lee_cortado", "a"}), 2);
  EXPECT_EQ(call({"test", "a", "b", "c", "d"}), 2);
}

TEST_F(MailsrvMcola, ReadOfANameAndOfPatterns) {
  EXPECT_EQ(call({"read", "abc", "r"}), 1);
  ASSERT_EQ(call({"write", "abc", "1"}), 0);
  ASSERT_EQ(call({"write", "xyz", "9"}), 0);
  ASSERT_EQ(call({"write", "abd", "2"}), 0);
  ASSERT_EQ(call({"read", "abc", "r"}), 0);
  EXPECT_EQ(list("r"), (std::vector<std::string>{"abc=1"}));
  EXPECT_EQ(list("retd"), (std::vector<std::string>{"value=1"}));
  struct Case {
    std::string pattern;
    std::vector<std::string> items;
  } cases[] = {
      {"ab*?", {"abd=2", "f0=abd", "abc=1", "f1=abc"}},
      {"ab*", {"abd=2", "abc=1"}},
      {"*", {"abd=2", "xyz=9", "abc=1"}},
      {"***", {"abd=2", "xyz=9", "abc=1"}},
      {"q*?", {}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call({"read", c.pattern, "r"}), 0) << c.pattern;
    EXPECT_EQ(list("r"), c.items) << c.pattern;
    EXPECT_EQ(call({"lee_cortado", c.pattern, "r"}), 0) << c.pattern;
    EXPECT_EQ(list("r"), c.items) << c.pattern;
  }
}

TEST_F(MailsrvMcola, LeeCortadoCutsAtLineFeedsIntoTwentyLines) {
  ASSERT_EQ(call({"write", "t", "x\ny"}), 0);
  ASSERT_EQ(call({"lee_cortado", "t", "r"}), 0);
  EXPECT_EQ(list("r"), (std::vector<std::string>{"t=x\ny"}));
  std::vector<std::string> want{"l1=x", "l2=y"};
  for (int i = 3; i <= 20; ++i) want.push_back("l" + std::to_string(i) + "=");
  EXPECT_EQ(list("retd"), want);
  std::string many;
  for (int i = 1; i <= 22; ++i) many += std::to_string(i) + (i < 22 ? "\n" : "");
  ASSERT_EQ(call({"write", "t", many}), 0);
  ASSERT_EQ(call({"lee_cortado", "t", "r"}), 0);
  EXPECT_EQ(list("retd").size(), 22u);
  EXPECT_EQ(list("retd").back(), "l22=22");
  EXPECT_EQ(call({"lee_cortado", "nada", "r"}), 1);
}

TEST_F(MailsrvMcola, TestConditionsAndCounterStep) {
  ASSERT_EQ(call({"write", "c", "9"}), 0);
  ASSERT_EQ(call({"write", "v", "abc"}), 0);
  ASSERT_EQ(call({"write", "z", "0"}), 0);
  struct Case {
    std::string name, cond;
    int rc;
  } cases[] = {
      {"v", "abc", 0},    {"v", "abd", 1},    {"v", "!abd", 0},   {"v", "!abc", 1},
      {"c", "nonulo", 0}, {"z", "nonulo", 1}, {"v", "nonulo", 1}, {"w", "x", 3},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(call({"test", c.name, c.cond, "cnt", "fijo", "r"}), c.rc) << c.name << " " << c.cond;
    if (c.rc != 3) {
      EXPECT_EQ(list("r"), (std::vector<std::string>{c.name + "=" + ms::busca_mnodo(c.name)->second}));
    }
  }
  ASSERT_EQ(call({"delete", "cnt"}), 0);
  EXPECT_EQ(call({"test", "c", "nonulo", "c", "inc", "r"}), 0);
  EXPECT_EQ(ms::busca_mnodo("c")->second, "10");
  EXPECT_EQ(call({"test", "c", "nonulo", "z", "dec", "r"}), 0);
  EXPECT_EQ(ms::busca_mnodo("z")->second, "-1");
  EXPECT_EQ(call({"test", "c", "nonulo", "nada", "inc", "r"}), 4);
  EXPECT_EQ(call({"test", "c", "nonulo", "nuevo", "si", "r"}), 0);  // any other operation sets the text
  EXPECT_EQ(ms::busca_mnodo("nuevo")->second, "si");
}

TEST_F(MailsrvMcola, TestOfAPatternListsWhatFails) {
  ASSERT_EQ(call({"write", "k1", "0"}), 0);
  ASSERT_EQ(call({"write", "k2", "5"}), 0);
  ASSERT_EQ(call({"write", "k3", "0"}), 0);
  ASSERT_EQ(call({"write", "n", "1"}), 0);
  EXPECT_EQ(call({"test", "k*", "0", "n", "inc", "r"}), 1);
  EXPECT_EQ(list("r"), (std::vector<std::string>{"f1=k2=5", "n=1"}));
  EXPECT_EQ(ms::busca_mnodo("n")->second, "1");  // no step
  EXPECT_EQ(call({"test", "q*", "0", "n", "inc", "r"}), 3);
  EXPECT_TRUE(list("r").empty());
  ASSERT_EQ(call({"write", "k2", "0"}), 0);
  EXPECT_EQ(call({"test", "k*", "0", "n", "inc", "r"}), 0);
  EXPECT_EQ(ms::busca_mnodo("n")->second, "2");
}

TEST_F(MailsrvMcola, FlagListsSplitAtBlanksAndCommas) {
  ms::Puesto p;
  EXPECT_EQ(ms::IniciaListaFlags(p, " uno,, dos ,tres  ", 7), 0);
  EXPECT_EQ(p.flags, (std::vector<std::string>{"uno", "dos", "tres"}));
  const std::string n40(40, 'f'), n80(80, 'g'), n81(81, 'h');
  EXPECT_EQ(ms::IniciaListaFlags(p, n40 + " " + n80, 7), 0);
  EXPECT_EQ(p.flags, (std::vector<std::string>{n40, n80}));  // kept whole
  std::string log;
  log = logOf(1, [&] { EXPECT_EQ(ms::IniciaListaFlags(p, "a " + n81 + " b", 7), 1); });
  EXPECT_EQ(p.flags, (std::vector<std::string>{"a"}));
  EXPECT_NE(log.find(UPF_T("Nombre del flag demasiado largo: ") + n81 + UPF_T(". Longitud máxima 80\n")),
            std::string::npos);
  // Thousands of flags.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "f" + std::to_string(i) + ",";
  EXPECT_EQ(ms::IniciaListaFlags(p, many, 7), 0);
  EXPECT_EQ(p.flags.size(), 5000u);
  // Their entries go with EliminaListaFlags.
  ASSERT_EQ(call({"write", "f107", "x"}), 0);
  ASSERT_EQ(call({"write", "f1", "y"}), 0);
  EXPECT_EQ(ms::EliminaListaFlags(p.flags, 7), 0);
  EXPECT_EQ(mcola(), (std::vector<std::string>{"f1=y"}));
  EXPECT_TRUE(p.flags.empty());
  EXPECT_EQ(ms::EliminaListaFlags(p.flags, 7), 1);
}

}  // namespace ms_mcola_test
