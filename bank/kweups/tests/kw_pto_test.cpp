// actualiza_puesto and leer_mi_puesto: the record from a dialogue's buffer
// and back, and the record that cannot be written.
#include "kw_fixture.h"

using namespace kwtest;

namespace {

class KweupsPto : public Kwe {
 protected:
  void SetUp() override {
    Kwe::SetUp();
    upf_set_fichero_puesto(dir + "/PUESTO.DAT");
  }
  static upflocal::Items items() {
    return {{"bco", "20"},      {"nomofi", "OFICINA CENTRAL"}, {"ofi", "0123"},  {"pto", "07"},
            {"mvto", "100698"}, {"fmv", "ABC123"},             {"lot", "7"},     {"ntrn", "12"},
            {"ntrnp", "3"},     {"contro", "4"},               {"region", "North"}, {"timer", "120000000000"}};
  }
  static upflocal::Items without(const std::string &name) {
    upflocal::Items out;
    for (const auto &i : items())
      if (i.first != name) out.push_back(i);
    return out;
  }
  static upflocal::Items with(const std::string &name, const std::string &value) {
    upflocal::Items out = items();
    for (auto &i : out)
      if (i.first == name) i.second = value;
    return out;
  }
};

TEST_F(KweupsPto, WrittenAndReadBack) {
  ASSERT_EQ(call({"actualiza_puesto", image(items())}), 0);
  const std::string line = read("PUESTO.DAT");
  EXPECT_EQ(line, recordLine("100698") + "\n");
  EXPECT_EQ(line.substr(55, 3), "007");
  ASSERT_EQ(call({"leer_mi_puesto"}), 0);
  EXPECT_EQ(list("filpto"),
            (std::vector<std::string>{"timer=120000000000", "bco=20", "ofi=0123", "pto=07",
                                      "nomofi=OFICINA CENTRAL               ", "mvto=100698", "fmv=ABC123",
                                      "region=N", "contro=4", "ntrn=12", "lot=7", "ntrnp=3"}));
}

TEST_F(KweupsPto, MissingWorkstationKeepsTheOldOne) {
  ASSERT_EQ(call({"actualiza_puesto", image(items())}), 0);
  const std::string log = logOf(1, [&] { EXPECT_EQ(call({"actualiza_puesto", image(without("pto"))}), 0); });
  EXPECT_NE(log.find("NO SE PASO EL PUESTO"), std::string::npos);
  EXPECT_EQ(read("PUESTO.DAT").substr(7, 2), "07");
  EXPECT_EQ(call({"actualiza_puesto", image(with("pto", ""))}), 0);
  EXPECT_EQ(read("PUESTO.DAT").substr(7, 2), "07");
}

TEST_F(KweupsPto, ItemsOfAnotherWidthAreRefused) {
  ASSERT_EQ(call({"actualiza_puesto", image(items())}), 0);
  const std::string good = read("PUESTO.DAT");
  struct {
    const char *item, *value;
  } cases[] = {{"bco", "2"},          {"ofi", "12345"}, {"mvto", "1006"},    {"fmv", "ABCDEFG"},
               {"lot", "1000"},       {"ntrn", "10000"}, {"ntrnp", "99999"}, {"contro", "12"},
               {"timer", "1"},        {"region", ""},    {"pto", "7"},       {"bco", "2\n"}};
  for (const auto &c : cases) {
    const std::string log = logOf(1, [&] { EXPECT_EQ(call({"actualiza_puesto", image(with(c.item, c.value))}), 304); });
    EXPECT_NE(log.find(std::string("'") + c.item + "'"), std::string::npos) << c.item << ": " << log;
    EXPECT_EQ(read("PUESTO.DAT"), good) << c.item;
  }
  // The record kept in memory is the last good one: a later write without
  // "pto" keeps 07.
  ASSERT_EQ(call({"actualiza_puesto", image(without("pto"))}), 0);
  EXPECT_EQ(read("PUESTO.DAT"), good);
  EXPECT_EQ(call({"actualiza_puesto", "not a buffer"}), 304);
  EXPECT_EQ(read("PUESTO.DAT"), good);
}

TEST_F(KweupsPto, ReadFailures) {
  EXPECT_EQ(call({"leer_mi_puesto"}), 1) << "no file";
  file("PUESTO.DAT", recordLine("100698").substr(0, 74) + "\n");
  EXPECT_EQ(call({"leer_mi_puesto"}), 2);
  file("PUESTO.DAT", recordLine("100698") + "X\n");
  EXPECT_EQ(call({"leer_mi_puesto"}), 2);
  EXPECT_EQ(list("filpto"), std::vector<std::string>{});
  upf_set_fichero_puesto(dir + "/none/PUESTO.DAT");
  EXPECT_EQ(call({"actualiza_puesto", image(items())}), 304);
}

}  // namespace
