// Help texts, help lists and the currency list: TextoAyuda,
// MoverListaAyuda and divisa, with the framework's message flag they turn
// off and on.
#include "k2_fixture.h"

namespace k2test {
namespace {

using Kweups2Help = Kweups2;

TEST_F(Kweups2Help, TextoAyuda) {
  EXPECT_EQ(call({"TextoAyuda", "uno\ndos\n\ntres\n", "dial", "ayu"}), 0);
  EXPECT_EQ(list("dial"), (std::vector<std::string>{"ayu1=uno", "ayu2=dos", "ayu3=tres"}));
  EXPECT_EQ(call({"TextoAyuda", "", "dial", "ayu"}), 0);
  EXPECT_EQ(list("dial"), std::vector<std::string>{"ayu1="});
  const std::string prefix(300, 'p');
  std::string many;
  for (int i = 1; i <= 10000; ++i) many += "linea " + std::to_string(i) + "\n";
  EXPECT_EQ(call({"TextoAyuda", many, std::string(200, 'b'), prefix}), 0);
  EXPECT_EQ(list(std::string(200, 'b')).size(), 10000u);
  EXPECT_EQ(get(std::string(200, 'b'), prefix + "10000"), "linea 10000");
  EXPECT_EQ(call({"TextoAyuda", "x", "dial"}), 100);
  EXPECT_EQ(list("dial").size(), 0u);
}

TEST_F(Kweups2Help, ErrorTraceOffFromTextoAyudaUntilMoverListaAyuda) {
  const auto failedReads = [&] {
    return logOf(2, [&] { call({"FormateaCampos", image({})}); }).find("upf_unpack_item: error when getting field = trn") !=
           std::string::npos;
  };
  EXPECT_TRUE(failedReads());
  EXPECT_EQ(call({"TextoAyuda", "x"}), 100);
  EXPECT_FALSE(failedReads());
  EXPECT_EQ(logOf(1, [&] { call({"limpia", image({}), "b"}); }), "") << "upf_get_string is silent too";
  EXPECT_EQ(call({"TextoAyuda", "x", "b", "p"}), 0);
  EXPECT_FALSE(failedReads());
  EXPECT_EQ(call({"MoverListaAyuda", "1", image({}), "res"}), 0);
  EXPECT_TRUE(failedReads());
  EXPECT_EQ(logOf(1, [&] { call({"limpia", image({}), "b"}); }),
            "upf_get_string: The index doesn't point to a string.\n");
}

TEST_F(Kweups2Help, MoverListaAyudaRotates) {
  upflocal::Items in;
  for (int i = 1; i <= 50; ++i) {
    in.push_back({"l" + std::to_string(i), "L" + std::to_string(i)});
    in.push_back({"clave" + std::to_string(i), "K" + std::to_string(i)});
  }
  const std::string help = image(in);
  const auto expect = [&](const std::vector<int> &order, const std::vector<int> &from) {
    std::vector<std::string> want;
    for (std::size_t n = 0; n < order.size(); ++n) {
      want.push_back("l" + std::to_string(order[n]) + "=L" + std::to_string(from[n]));
      want.push_back("clave" + std::to_string(order[n]) + "=K" + std::to_string(from[n]));
    }
    EXPECT_EQ(list("res"), want);
  };
  std::vector<int> order, from;
  EXPECT_EQ(call({"MoverListaAyuda", "1", help, "res"}), 0);
  for (int i = 1; i <= 50; ++i) order.push_back(i), from.push_back(i % 50 + 1);
  expect(order, from);
  order.clear(), from.clear();
  for (const char *down : {"2", "0", "x"}) {
    EXPECT_EQ(call({"MoverListaAyuda", down, help, "res"}), 0);
    order.clear(), from.clear();
    for (int i = 1; i < 50; ++i) order.push_back(i + 1), from.push_back(i);
    order.push_back(1), from.push_back(50);
    expect(order, from);
  }
  EXPECT_EQ(call({"MoverListaAyuda", "1", image({{"l2", "solo"}}), "res"}), 0);
  EXPECT_EQ(get("res", "l1"), "solo");
  EXPECT_EQ(get("res", "clave1"), "");
  EXPECT_EQ(list("res").size(), 100u);
  EXPECT_EQ(call({"MoverListaAyuda", "1", help}), 10);
  EXPECT_TRUE(list("res").empty());
}

const std::string kTwo = "<li>USDDOLAR USA.........0011<li>ESBPESETAS CONV. ....1100";

std::string flags(const char *f) {
  std::string out;
  for (int k = 0; k < 4; ++k) {
    out += std::string(5, ' ') + (f[k] == '1' ? '*' : ' ');
    if (k < 3) out += std::string(5, ' ');
  }
  return out;
}

TEST_F(Kweups2Help, DivisaLines) {
  EXPECT_EQ(call({"divisa", kTwo}), 0);
  const std::string got = get("retd", "LIST");
  const std::string first = "<li>USD" + std::string(6, ' ') + "DOLAR USA........ " + flags("0011");
  const std::string second = "<li>ESB" + std::string(6, ' ') + "PESETAS CONV  ... " + flags("1100");
  ASSERT_EQ(first.size(), 70u);
  ASSERT_EQ(second.size(), 70u);
  ASSERT_EQ(got.size(), 140u);
  for (std::size_t i = 0; i < 70; ++i) {
    EXPECT_EQ(got[i], first[i]) << "first line, character " << i;
    EXPECT_EQ(got[70 + i], second[i]) << "second line, character " << i;
  }
  EXPECT_EQ(call({"divisa", ""}), 0);
  EXPECT_EQ(get("retd", "LIST"), "");
  EXPECT_EQ(call({"divisa"}), 10);
  EXPECT_EQ(call({"divisa", kTwo, "x"}), 10);
}

TEST_F(Kweups2Help, DivisaIncompleteRecord) {
  const std::string one = kTwo.substr(0, 29);
  std::string log;
  int rc = -1;
  log = logOf(1, [&] { rc = call({"divisa", one.substr(0, 28)}); });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(get("retd", "LIST"), "");
  EXPECT_NE(log.find("28"), std::string::npos) << log;
  log = logOf(1, [&] { rc = call({"divisa", one + "x"}); });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(get("retd", "LIST"), "<li>USD" + std::string(6, ' ') + "DOLAR USA........ " + flags("0011"));
  EXPECT_NE(log.find(" 1 "), std::string::npos) << log;
  EXPECT_EQ(logOf(1, [&] { call({"divisa", one}); }), "");
}

}  // namespace
}  // namespace k2test
