// Text form of batch buffers: mounting a buffer's items, unmounting a
// record's text and fill list into named buffers, and loading a fill list.
#include <random>

#include "bt_fixture.h"

namespace {

using BatchsrvTexto = bttest::Bt;
using bttest::image;
using bttest::Items;

TEST_F(BatchsrvTexto, MountSkipsKeySizeAndHashItems) {
  const Items it = {{"nombre", "Ana"}, {"key1", "k"}, {"i5", "x"}, {"icono", "ic"},
                    {"#cajas", "2"},   {"#x", "y"},   {"esize2", "9"}};
  ASSERT_EQ(call({"monta_buffer_ascii", image(it), "CAMPOS"}), 0);
  EXPECT_EQ(list("lotes"), std::vector<std::string>{"CAMPOS=nombre=Ana&icono=ic&#cajas=2&"});
  ASSERT_EQ(call({"monta_buffer_ascii", image({}), "vacio"}), 0);
  EXPECT_EQ(list("lotes"), std::vector<std::string>{"vacio="});
  struct Case {
    const char *pair;
    bool skipped;
  } cases[] = {
      {"key1=a", true},          {"key4x=a", true},   {"key5=a", false},       {"pathname=a", true},
      {"sizes=a", true},         {"esize=a", true},   {"i0=a", true},          {"ia=a", false},
      {"i=a", false},            {"#auto1=a", false}, {"#grupo=a", false},     {"#clave_imp_tot=a", false},
      {"#clave=a", true},        {"#=a", true},       {"nombre=key1", false},  {"=x", false},
  };
  for (const Case &c : cases) EXPECT_EQ(bts::se_salta(c.pair), c.skipped) << c.pair;
}

TEST_F(BatchsrvTexto, UnmountDetailAndHeader) {
  ASSERT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", "a=1&b=2&c=3&"}, {"fillst", "f=1&"}}), "det"}), 0);
  EXPECT_EQ(list("lotes"), std::vector<std::string>{"ultimo_detalle=1"});
  EXPECT_EQ(list("buf_lot"), (std::vector<std::string>{"b=2", "c=3"}));
  EXPECT_TRUE(list("fillst").empty()) << "a fill list goes with a header only";
  ASSERT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", "a=1&&b=x=y&c=3"}, {"fillst", "f=1&&g=&"}}), "cab"}),
            0);
  EXPECT_EQ(list("buf_cab"), (std::vector<std::string>{"a=1", "b=x=y", "c=3"}));
  EXPECT_EQ(list("fillst"), (std::vector<std::string>{"f=1", "g="}));
  EXPECT_TRUE(list("lotes").empty());
  // An empty LOTE_TOT is accepted; a missing one is not.
  EXPECT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", ""}}), "cab"}), 0);
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({"desmonta_buffer_ascii", image({{"x", "1"}}), "cab"}), 10); }),
            "Desmonta Buffer: Falta la variable LOTE_TOT \n");
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", ""}})}), 10); }),
            "Desmonta Buffer: Falta la el buffer \n");
}

TEST_F(BatchsrvTexto, UnmountDamagedPieces) {
  // A blank-led piece goes with the kept piece before it.
  std::string log = logOf(1, [&] {
    EXPECT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", "a=1&b=2& c=3&d=4&"}}), "cab"}), 0);
  });
  EXPECT_EQ(log, "Esta mal el fichero\n");
  EXPECT_EQ(list("buf_cab"), (std::vector<std::string>{"a=1", "d=4"}));
  // Pieces without '=' give a message and no item; the rest go on.
  log = logOf(1, [&] {
    EXPECT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", "a=1&nada&c=3&"}, {"fillst", "x&y=1&z&"}}), "cab"}),
              0);
  });
  EXPECT_EQ(log, UPF_T("Desmonta Buffer: 1º Error partiendo buffer \nDesmonta Buffer: 2º Error partiendo buffer \n"
                       "Desmonta Buffer: 3º Error partiendo buffer \n"));
  EXPECT_EQ(list("buf_cab"), (std::vector<std::string>{"a=1", "c=3"}));
  EXPECT_EQ(list("fillst"), std::vector<std::string>{"y=1"});
}

TEST_F(BatchsrvTexto, TargetOutlivesTheCall) {
  // No call has set a target yet: the pieces are dropped, logged.
  const std::string log =
      logOf(1, [&] { EXPECT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", "a=1&"}}), "otro"}), 0); });
  EXPECT_NE(log.find("sin buffer de destino"), std::string::npos) << log;
  EXPECT_TRUE(list("buf_cab").empty() && list("buf_lot").empty());
  ASSERT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", "n=0&"}}), "det"}), 0);
  // Another mode, or a first piece without '=', keeps the last target.
  ASSERT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", "a=1&b=2&"}, {"fillst", "f=1&"}}), "cabx"}), 0);
  EXPECT_EQ(list("buf_lot"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_TRUE(list("fillst").empty());
  ASSERT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", "sin&b=2&"}}), "cab"}), 0);
  EXPECT_EQ(list("buf_lot"), std::vector<std::string>{"b=2"});
}

TEST_F(BatchsrvTexto, CargaFillst) {
  ASSERT_EQ(call({"carga_fillst_lotes", "obsv=x&cta=1&"}), 0);
  EXPECT_EQ(list("fillst"), std::vector<std::string>{"cta=1"});
  const std::string log = logOf(1, [&] { EXPECT_EQ(call({"carga_fillst_lotes", "a&=x&b=c=d&&obs=1&"}), 0); });
  EXPECT_EQ(log.rfind("CARGA FILLST LOTES ERROR CAMPO Strchr->a\n", 0), 0u) << log;
  EXPECT_NE(log.find("par sin nombre"), std::string::npos) << log;
  EXPECT_EQ(list("fillst"), std::vector<std::string>{"b=c=d"});
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({"carga_fillst_lotes"}), 10); }), "Carga Fillst: Error parametros\n");
  EXPECT_EQ(logOf(1, [&] { EXPECT_EQ(call({"monta_buffer_ascii", image({})}), 10); }),
            "Monta Buffer: Error en parametros\n");
}

TEST_F(BatchsrvTexto, LongTextsAndManyPieces) {
  // 1,000 pieces in a text of more than 10,000 characters: all of them.
  std::string lote, fill;
  for (int i = 0; i < 1000; ++i) lote += "n" + std::to_string(i) + "=" + std::string(8, 'v') + "&";
  fill = "largo=" + std::string(10000, 'f') + "&";
  ASSERT_GT(lote.size(), 10000u);
  ASSERT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", lote}, {"fillst", fill}}), "cab"}), 0);
  EXPECT_EQ(list("buf_cab").size(), 1000u);
  EXPECT_EQ(get("buf_cab", "n999"), "vvvvvvvv");
  EXPECT_EQ(get("fillst", "largo"), std::string(10000, 'f'));
  ASSERT_EQ(call({"carga_fillst_lotes", lote}), 0);
  EXPECT_EQ(list("fillst").size(), 1000u);
  Items many;
  for (int i = 0; i < 300; ++i) many.push_back({"c" + std::to_string(i), std::string(40, 'x')});
  ASSERT_EQ(call({"monta_buffer_ascii", image(many), "T"}), 0);
  EXPECT_EQ(get("lotes", "T").size(), bts::monta(many).size());
  EXPECT_GT(get("lotes", "T").size(), 12000u);
}

TEST_F(BatchsrvTexto, RoundTripOfRandomBuffers) {
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  const std::string nameChars = "abcdeiksz#_019 ", valueChars = "abc=xyz019 .-#";
  auto text = [&](const std::string &chars, int most) {
    std::string s(std::uniform_int_distribution<int>(0, most)(rng), ' ');
    for (char &c : s) c = chars[std::uniform_int_distribution<std::size_t>(0, chars.size() - 1)(rng)];
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    Items items;
    const int n = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < n; ++i) {
      std::string name = text(nameChars, 8);
      if (name.empty() || name[0] == ' ') name.insert(0, "n");
      items.push_back({name, text(valueChars, 20)});
    }
    // The items that mounting keeps and unmounting can give back (a name
    // read back is unique in the buffer it goes to).
    ASSERT_EQ(call({"monta_buffer_ascii", image(items), "T"}), 0) << "seed " << seed;
    const std::string mounted = get("lotes", "T");
    std::vector<std::string> want;
    for (const auto &[name, value] : items)
      if (!bts::se_salta(name + "=" + value) && !(name[0] == '#' && name.size() > 1 && name[1] < ' '))
        want.push_back(name + "=" + value);
    ASSERT_EQ(call({"desmonta_buffer_ascii", image({{"LOTE_TOT", mounted}}), "cab"}), 0) << "seed " << seed;
    EXPECT_EQ(list("buf_cab"), want) << "seed " << seed << " text " << mounted;
  }
}

}  // namespace
