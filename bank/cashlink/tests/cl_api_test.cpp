// The driver interface against cashsim: connection and session sequence,
// the first open, paying out with its checks and limits, the simulation
// switch, the extended error texts, the cassette status of a CX70 and the
// unloading of mixed notes in portions.
#include <sys/stat.h>

#include "cl_sim.h"

namespace cl_api_test {

using namespace cl_sim;
using namespace cashlink;
using namespace std::chrono_literals;

using CashDriver = session;

TEST_F(CashDriver, ConnectionAndSessionSequence) {
  EXPECT_EQ(CX80Close(), 2);  // nothing connected
  EXPECT_EQ(CX80Disconnect(), 2);
  ASSERT_EQ(connect(), 0);
  EXPECT_EQ(cl_get16(Serial + CL_SER_CONNECTED), 1);
  const std::string name = f.at("CX80CONF");
  EXPECT_EQ(CX80Connect(name.c_str(), static_cast<uint16_t>(name.size())), 2);  // connected twice
  EXPECT_EQ(CX80Close(), 2);  // not open
  ASSERT_EQ(CX80Open("", 1, 'L'), 0);
  EXPECT_EQ(CX80[CL_CX80_STATE], 'O');
  EXPECT_EQ(dev.commands().front(), "O,1,L,907518");  // the first command of the process
  EXPECT_EQ(CX80Disconnect(), 2);                     // while open: the port stays
  uint8_t cash[24 * CL_CASH];
  EXPECT_EQ(GetCashData(cash), 0);
  EXPECT_EQ(dev.letters(), "G");
  EXPECT_EQ(CX80Close(), 0);
  EXPECT_EQ(dev.commands(), std::vector<std::string>{"C,6,L"});  // after O, T, V, G, G
  EXPECT_EQ(GetCashData(cash), 2);
  EXPECT_EQ(CX80Disconnect(), 0);
  EXPECT_EQ(cl_get16(Serial + CL_SER_CONNECTED), 0);
  EXPECT_EQ(SerialClose(1), 1);  // the port was closed
}

TEST_F(CashDriver, ConnectFailures) {
  struct {
    const char *what;
    std::string extra;
    bool device;
    int16_t rc;
  } cases[] = {
      {"a key code of seven characters", "Password=1234567\n", true, 52},
      {"a port without a device", "Port=2\n", true, 1},
      {"a device that is not there", "", false, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_driver();
    sim d;
    if (c.device) {
      d.start();
      setenv("VEQ_COM1", d.path.c_str(), 1);
    } else {
      setenv("VEQ_COM1", f.at("nosuch").c_str(), 1);
    }
    unsetenv("VEQ_COM2");
    f.write("CX80CONF.INI", f.config(c.extra));
    const std::string name = f.at("CX80CONF");
    EXPECT_EQ(CX80Connect(name.c_str(), static_cast<uint16_t>(name.size())), c.rc);
    EXPECT_FALSE(cl_st().connected);
    EXPECT_EQ(SerialClose(1), 1);  // the port is closed
  }
  const std::string missing = f.at("NOFILE");
  EXPECT_EQ(CX80Connect(missing.c_str(), static_cast<uint16_t>(missing.size())), 51);
}

// The configuration is found without regard to case, as the dispenser
// layer names it ("<TMP>\cx80conf" + ".ini").
TEST_F(CashDriver, TheConfigurationIsFoundByItsNameInAnyCase) {
  dev.start();
  setenv("VEQ_COM1", dev.path.c_str(), 1);
  f.write("CX80CONF.INI", f.config());
  const std::string name = f.dir.string() + "\\cx80conf";
  EXPECT_EQ(CX80Connect(name.c_str(), static_cast<uint16_t>(name.size())), 0);
  EXPECT_STREQ(caFile, name.c_str());
}

TEST_F(CashDriver, TheFirstOpenAsksModelAndVersionAndSetsTheClock) {
  struct {
    const char *firmware;
    std::string first, second;
  } cases[] = {
      {"0500", "OTVFG", "OF"},  // no totals file yet: the cassette status builds it
      {"0717", "OTVG", "O"},
      {"J900", "OTVG", "O"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.firmware);
    reset_driver();
    folder own;
    sim d;
    d.start({std::string("firmware 2 0100 ") + c.firmware});
    setenv("VEQ_COM1", d.path.c_str(), 1);
    own.write("CX80CONF.INI", own.config());
    const std::string name = own.at("CX80CONF");
    ASSERT_EQ(CX80Connect(name.c_str(), static_cast<uint16_t>(name.size())), 0);
    ASSERT_EQ(CX80Open("", 1, 'L'), 0);
    EXPECT_EQ(d.letters(), c.first);
    EXPECT_STREQ(VersionCX80, c.firmware);
    EXPECT_EQ(CMTYPE, 1);
    EXPECT_EQ(iSCX70, 0);
    EXPECT_EQ(CX80Close(), 0);
    ASSERT_EQ(CX80Open("", 1, 'L'), 0);
    EXPECT_EQ(d.letters(), "C" + c.second);
    CX80Close();
    CX80Disconnect();
  }
}

TEST_F(CashDriver, OpenWithAWrongKeyOrTheCallersKeyAndSide) {
  ASSERT_EQ(connect({"key 123456"}), 0);
  EXPECT_EQ(CX80Open("", 1, 'L'), 5);
  char text[40];
  EXPECT_EQ(CX80GetExtendedError(5, text), 5 + 65 * 256);
  EXPECT_STREQ(text, "Wrong Key");
  EXPECT_EQ(CX80Open("1234567", 0, 'R'), 0);  // six characters are taken
  EXPECT_EQ(dev.commands()[1], "O,2,R,123456");
  char side = 0;
  CX80GetSide(&side);
  EXPECT_EQ(side, 'R');
}

TEST_F(CashDriver, DispensingChecksMapsAndCutsAt200Notes) {
  open({"positions 0", "pos 0 EUKA 300 400 A Y", "pos 1 EULA 300 400 B Y", "pos 2 EUMA 5 400 C N"});
  struct {
    const char *what;
    std::vector<note> request;
    int16_t rc;
    std::string paid, sent;
  } cases[] = {
      {"150 and 100 notes", {{1000, 150, "EUR"}, {2000, 100, "EUR"}}, 57, "150 x 1000 EUR; 50 x 2000 EUR",
       "W,1,L,EUKA,150,EULA,50"},
      {"the mixed-value marker", {{9999999, 1, "EUR"}}, 4, "", ""},
      {"a currency outside the table", {{1000, 1, "XYZ"}}, 4, "", ""},
      {"a disabled cassette's value", {{5000, 1, "EUR"}}, 54, "", "G"},
      {"more than the cassettes hold", {{1000, 301, "EUR"}}, 54, "", "G"},
      {"nothing asked", {}, 4, "", "G"},
      {"two notes", {{2000, 2, "EUR"}}, 0, "2 x 2000 EUR", "W,3,L,EULA,2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> req = notes(c.request), res(8 * CL_NOTE);
    EXPECT_EQ(CX80Dispense(req.data(), res.data()), c.rc);
    EXPECT_EQ(shown(res), c.paid);
    const std::vector<std::string> sent = dev.commands();
    std::string last = sent.empty() ? "" : sent.back();
    if (last.rfind("G,", 0) == 0) last = "G";
    if (!last.empty() && last[0] == 'W') last.replace(2, 1, "1");  // the sequence number moves on
    EXPECT_EQ(last, c.paid.empty() ? c.sent : std::string(c.sent).replace(2, 1, "1"));
  }
}

TEST_F(CashDriver, DenominationEmptyIsAPartialPayment) {
  open();
  dev.ask("result 14 W");
  std::vector<uint8_t> req = notes({{1000, 1, "EUR"}}), res(8 * CL_NOTE);
  EXPECT_EQ(CX80Dispense(req.data(), res.data()), 5);
  EXPECT_EQ(shown(res), "1 x 1000 EUR");
  char text[40];
  EXPECT_EQ(CX80GetExtendedError(5, text), 3589);
  EXPECT_STREQ(text, "Denomination Empty");
}

TEST_F(CashDriver, TheSimulationSwitchAnswersWithoutTalking) {
  open({}, "Currency=EUR\nSimulad=YES\n");
  EXPECT_EQ(CX80SetCassetteStatus('A', 'N'), 0);
  EXPECT_EQ(CX80SetCassetteStatus('Z', 'N'), 0);
  EXPECT_EQ(CX80CassetteOnOff('A', 'Y'), 0);
  int16_t w[16];
  EXPECT_EQ(CX80PhotosInputOutput(w), 0);
  uint8_t units[11 * CL_UNIT];
  EXPECT_EQ(CX80GetVersion(units), 0);
  EXPECT_STREQ(reinterpret_cast<char *>(units + 15), "version");
  EXPECT_STREQ(reinterpret_cast<char *>(units + 25), "release");
  EXPECT_EQ(dev.commands(), std::vector<std::string>{});
  EXPECT_EQ(iSCX70, 0);
}

TEST_F(CashDriver, ExtendedErrorTexts) {
  struct {
    int16_t code;
    int device;
    int16_t type;
    int16_t rc;
    const char *text;
  } cases[] = {
      {0, 0, 1, 0, "OK"},
      {1, 0, 1, 1, "Comm Failed"},
      {2, 0, 1, 2, "Sequence Error"},
      {4, 0, 1, 4, "Parameter Error"},
      {5, 14, 1, 3589, "Denomination Empty"},
      {5, 38, 1, 5 + 38 * 256, "Internal Cummunication Error"},
      {5, 28, 1, 5 + 28 * 256, "Note overflow"},
      {5, 29, 2, 5 + 29 * 256, "Cassette H jam"},
      {5, 40, 1, 5 + 40 * 256, "Cassette A  CNT"},
      {5, 0, 1, 5, "Internal Error"},
      {5, 100, 1, 5 + 100 * 256, "Internal Error"},
      {50, 0, 1, 50, "Not CX80"},
      {53, 0, 1, 53, "Wrong Totals File"},
      {55, 0, 1, 55, "Diference Error"},
      {60, 0, 1, 60, "Different Value for same Cassette"},
      {61, 0, 1, 61, "Wrong Key-Code"},
      {77, 9, 1, 9, ""},  // no text: the last device code
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    cl_st().last_device = c.device;
    CMTYPE = c.type;
    char text[40] = {};
    EXPECT_EQ(CX80GetExtendedError(c.code, text), c.rc);
    EXPECT_STREQ(text, c.text);
  }
  char release[6];
  EXPECT_EQ(CX80Release(release), 0);
  EXPECT_STREQ(release, "06.00");
}

TEST_F(CashDriver, CassetteStatusOfACX70MergesItsDenominationPositions) {
  open({"model CX70", "positions 0", "pos 0 EUKA 50 400 A Y", "pos 1 EULA 60 400 B Y", "pos 2 EUMA 10 300 8 N",
        "pos 3 EUMB 5 300 8 Y", "pos 4 XXXX 3 100 8 Y", "pos 5 EUNA 7 200 8 Y"});
  EXPECT_EQ(iSCX70, 1);
  EXPECT_EQ(CMTYPE, 0);
  uint8_t cas[8 * CL_CASSETTE];
  ASSERT_EQ(CX80GetCassettesStatus(cas), 0);
  auto rec = [&](int i) {
    const uint8_t *c = cas + i * CL_CASSETTE;
    return std::string(reinterpret_cast<const char *>(c), strnlen(reinterpret_cast<const char *>(c), 6)) + " " +
           std::to_string(cl_get16(c + 6)) + " " + std::to_string(cl_get16(c + 8)) + " " + static_cast<char>(c[10] ? c[10] : '-') +
           static_cast<char>(c[11] ? c[11] : '-') + " " + std::to_string(cl_get32(c + 12));
  };
  EXPECT_EQ(rec(0), "EUKA 50 400 YA 1000");
  EXPECT_EQ(rec(1), "EULA 60 400 YB 2000");
  EXPECT_EQ(rec(2), "EUM* 15 300 Y8 5000");  // two variants, capacity of the cassette 8
  EXPECT_EQ(rec(3), "EUNA 7 200 Y8 10000");
  EXPECT_EQ(rec(4), " 0 0 -- 0");
}

TEST_F(CashDriver, CassetteStatusIsCompletedFromTheConfiguredCodes) {
  open({"positions 0", "pos 0 EUKA 50 400 A Y", "pos 1 EULA 60 400 C Y"});
  uint8_t cas[8 * CL_CASSETTE];
  ASSERT_EQ(CX80GetCassettesStatus(cas), 0);
  EXPECT_EQ(dev.letters(), "GR");
  // The R codes are per position: position 1 holds EULA, in cassette C.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(cas + CL_CASSETTE)), "EULA");
  EXPECT_EQ(cas[CL_CASSETTE + 11], 'B');
  EXPECT_EQ(std::string(reinterpret_cast<char *>(cas + 2 * CL_CASSETTE)), "0000");
}

TEST_F(CashDriver, MixedNotesAreUnloadedInPortionsOf200WaitingForTheMouth) {
  open({"pos 4 EU** 450 500 E Y", "autotake 2"});
  veq::kernel::manual_clock waits;
  cl_st().clk = &waits;
  int16_t count = 0;
  EXPECT_EQ(CX80UnloadMultiValue(&count, "EUR", 5), 0);
  EXPECT_EQ(count, 450);
  std::vector<std::string> ws;
  std::string letters;
  for (const std::string &c : dev.commands()) {
    letters += c[0];
    if (c[0] == 'W') ws.push_back(c.substr(c.find(",L,")));
  }
  EXPECT_EQ(ws, (std::vector<std::string>{",L,EU**,200", ",L,EU**,200", ",L,EU**,50"}));
  // The totals are balanced, each portion reads the cash data, and each
  // later one waits for two sensor readings (T and E), the mouth being
  // full at the first.
  EXPECT_EQ(letters, "GGWTETEGWTETEGW");
  EXPECT_EQ(waits.now(), 2s);
  EXPECT_EQ(dev.position(4), "EU** 0 500 E Y");
  ASSERT_TRUE(TotalsReadFile(nullptr));
  int mixed = -1;
  for (int i = 0; i < 8; ++i)
    if (std::string(reinterpret_cast<char *>(GTotals + i * CL_TOTAL + CL_TOT_CODE)) == "EU**") mixed = i;
  ASSERT_GE(mixed, 0);
  EXPECT_EQ(cl_get32(GTotals + mixed * CL_TOTAL + CL_TOT_MARK), 0);  // all expected notes came
  EXPECT_EQ(cl_get16(GTotals + mixed * CL_TOTAL + CL_TOT_UNLOADED), 450);
  EXPECT_EQ(CX80UnloadMultiValue(&count, "eur", 5), 4);
}

TEST_F(CashDriver, AlarmStatus) {
  open();
  struct {
    int16_t set, stored;
    std::string sent;
  } cases[] = {{0, 0, ""}, {1, 1, ""}, {2, 1, "W,1,L,9999,00"}, {3, 1, "B,1,1"}, {9, 0, "B,1,0"}, {7, 7, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(CX80SetAlarmStatus(c.set), 0);
    int16_t a = -1;
    EXPECT_EQ(CX80GetAlarmStatus(&a), 0);
    EXPECT_EQ(a, c.stored);
    std::vector<std::string> sent = dev.commands();
    if (!sent.empty()) sent.back().replace(2, 1, "1");
    EXPECT_EQ(sent.empty() ? "" : sent.back(), c.sent);
  }
}

}  // namespace cl_api_test
