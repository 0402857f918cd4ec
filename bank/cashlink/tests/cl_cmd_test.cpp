// The command set: sequence numbers, the reply header, the tokeniser on bad
// replies, the cash data of command G, the unit records of E and V and the
// sensor words from T or from the pass-through queries.
#include "cl_sim.h"

namespace cl_cmd_test {

using namespace cl_sim;
using namespace cashlink;

TEST(CashCommands, TheSequenceNumberRunsFrom1To9) {
  reset_driver();
  std::string seen;
  for (int i = 0; i < 12; ++i) seen += std::to_string(IncrementSequentialNumber());
  EXPECT_EQ(seen, "123456789123");
}

TEST(CashCommands, TheReplyHeader) {
  struct {
    std::string block;
    char letter;
    int error;
    char side;  // CX80Side after the parse ('-' untouched)
    std::string data;
  } cases[] = {
      {"\x02" "0J,3,L,Q,1,DATA", 'Q', 1, 'L', "DATA"},
      {"\x02" "0E,3,1,x40", 'E', 1, '-', "x40"},
      {"\x02" "0V,3,0,0100,0900", 'V', 0, '-', "0100,0900"},
      {"\x02" "0T,3,0,1,1,CX80", 'T', 1, '-', "CX80"},
      {"\x02" "0F,3,0,1", 'F', 1, '-', ""},
      {"\x02" "0I,3,R,0,1,0,12", 'I', 1, 'R', "0,12"},
      {"\x02" "0G,3,L,14,EUKA", 'G', 14, 'L', "EUKA"},
      {"\x02" "0G,3,L,abc,EUKA", 'G', 0, 'L', "EUKA"},  // a result that is no number
      {"\x02" "0G", 'G', 0, 0, ""},                      // fields missing
      {"\x02" "0", 0, 255, '-', ""},                     // too short to parse
      {"\x02", 0, 255, '-', ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.block));
    CX80Side = '-';
    CX80Error = 255;
    CX80Response = 0;
    const auto *b = reinterpret_cast<const uint8_t *>(c.block.data());
    EXPECT_EQ(cl_parse_header(b, c.block.size()), c.letter);
    EXPECT_EQ(CX80Error, c.error);
    EXPECT_EQ(CX80Side, c.side);
    if (c.block.size() >= 3) {
      EXPECT_EQ(c.block.substr(std::min<std::size_t>(CX80Response, c.block.size())), c.data);
    }
  }
  std::string big = "\x02" "0G,3,L,1," + std::string(2000, '7');  // fields past 1,024 bytes
  EXPECT_EQ(cl_parse_header(reinterpret_cast<const uint8_t *>(big.data()), big.size()), 'G');
  EXPECT_EQ(CX80Error, 1);
}

TEST(CashCommands, TheTokeniser) {
  cl_tok t;
  const char text[] = "12,-7, 42,abc,,X";
  t.set(text, sizeof text - 1);
  EXPECT_EQ(t.number(), 12);
  EXPECT_EQ(t.number(), -7);
  EXPECT_EQ(t.number(), 42);
  EXPECT_EQ(t.number(), 0);
  EXPECT_EQ(t.first(), 0);
  EXPECT_EQ(t.next(), "X");
  EXPECT_TRUE(t.at_end());
  EXPECT_EQ(t.next(), "");
  EXPECT_EQ(t.number(), 0);
  const std::string huge(5000, '9');
  t.set(huge.data(), huge.size());
  EXPECT_EQ(t.next().size(), 1024u);  // the work copy holds 1,024 bytes
}

using CashCommandSet = session;

TEST_F(CashCommandSet, TheTenthCommandCarriesSequenceNumber1Again) {
  open();  // O, T, V, G: four commands
  uint8_t cash[24 * CL_CASH];
  for (int i = 0; i < 6; ++i) ASSERT_EQ(GetCashData(cash), 0);
  const std::vector<std::string> c = dev.commands();
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[4], "G,9,L");
  EXPECT_EQ(c[5], "G,1,L");
}

TEST_F(CashCommandSet, CashDataKeepsItsPositionsAndReadsStatusOAsN) {
  std::vector<std::string> script = {"positions 0"};
  for (int i = 0; i < 24; ++i)  // more positions than a CX80 has
    script.push_back("pos " + std::to_string(i) + " EUKA " + std::to_string(i) + " 400 " +
                     std::string(1, static_cast<char>(i == 2 ? 'Z' : 'A' + i % 8)) + " " + (i == 1 ? "O" : "Y"));
  open(script);
  uint8_t cash[25 * CL_CASH];
  std::memset(cash, 0x5a, sizeof cash);
  ASSERT_EQ(GetCashData(cash), 0);
  EXPECT_EQ(cash[24 * CL_CASH], 0x5a);  // nothing past 24 records
  std::string got;
  for (int i = 0; i < 24; ++i) {
    const cl_cash c = cl_cash_get(cash, i);
    if (!c.code[0]) continue;
    got += std::to_string(c.count) + c.cas + c.flag + " ";
  }
  // Position 2 is in no cassette of the module; eight are kept.
  EXPECT_EQ(got, "0AY 1BN 3DY 4EY 5FY 6GY 7HY 8AY ");
}

TEST_F(CashCommandSet, UnitRecordsOfVersionsAndStatus) {
  open({"firmware 1 0101 0711", "firmware 2 0102 0900", "firmware E 0105 0905", "unit 0 03", "unit 2 41",
        "unit 3 05", "nopos 3"});
  uint8_t units[11 * CL_UNIT];
  std::memset(units, 0x5a, sizeof units);
  ASSERT_EQ(CX80GetVersion(units), 0);
  EXPECT_EQ(dev.commands().size(), 9u);  // units 1, 2, 3, A to F
  auto text = [&](int unit, int off) { return std::string(reinterpret_cast<char *>(units + unit * CL_UNIT + off)); };
  EXPECT_EQ(text(0, 0), "Feeder");
  EXPECT_EQ(text(0, 15), "0711");
  EXPECT_EQ(text(0, 25), "0101");
  EXPECT_EQ(text(1, 15), "0900");
  EXPECT_EQ(text(7, 0), "Cassette E");
  EXPECT_EQ(text(7, 15), "0905");
  EXPECT_EQ(units[9 * CL_UNIT], 0x5a);  // nine records on a CX80
  int nums[8];
  ASSERT_EQ(cl_module_status(units, nums), 0);
  struct {
    int unit;
    std::string name, status, text;
    char presence;
  } rows[] = {
      {0, "Feeder", "03", "Feeder Jam", 0},     {1, "Controller", "40", "OK", 0},
      {2, "Reader", "41", "Unknow status", 0},  {3, "Cassette A", "05", "Cassette Empty", 'P'},
      {6, "Cassette D", "40", "OK", 'N'},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.unit);
    EXPECT_EQ(text(r.unit, 0), r.name);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(units + r.unit * CL_UNIT + 15), 2), r.status);
    EXPECT_EQ(text(r.unit, 25), r.text);
    EXPECT_EQ(units[r.unit * CL_UNIT + 45], r.presence);
  }
  EXPECT_EQ(nums[0], 3);
  EXPECT_EQ(nums[3], 5);
}

// The same module state read through command T and, on firmware 0717,
// through the pass-through queries E107 and E201.
TEST_F(CashCommandSet, SensorWordsFromTAndFromThePassThroughQueries) {
  for (const char *fw : {"0900", "0717"}) {
    SCOPED_TRACE(fw);
    reset_driver();
    folder own;
    sim d;
    d.start({std::string("firmware 2 0100 ") + fw, "mouth L 3", "closure 1 1", "closure 3 1", "reject EUKA 1",
             "unit 0 05", "unit 1 04", "unit 3 00", "unit 4 77"});
    setenv("VEQ_COM1", d.path.c_str(), 1);
    own.write("CX80CONF.INI", own.config());
    const std::string name = own.at("CX80CONF");
    ASSERT_EQ(CX80Connect(name.c_str(), static_cast<uint16_t>(name.size())), 0);
    ASSERT_EQ(CX80Open("", 1, 'L'), 0);
    d.ask("clear");
    int16_t w[16];
    ASSERT_EQ(CX80PhotosInputOutput(w), 0);
    const std::vector<int16_t> words(w, w + 16);
    EXPECT_EQ(words, (std::vector<int16_t>{0, 1, 0, 1, 0, 1, 1, 0, 1, 2, 0, 5, 3, 0, 0, 0}));
    const std::vector<std::string> sent = d.commands();
    std::string kinds;
    for (const std::string &s : sent) kinds += s.substr(0, s.rfind("raw", 0) == 0 ? 8 : 1) + " ";
    EXPECT_EQ(kinds, std::string(fw) == "0717" ? "X raw E107 raw E201 Y E " : "T E ");
    CX80Close();
    CX80Disconnect();
  }
}

}  // namespace cl_cmd_test
