// The provider against s3270 and hostsim3270: each function with its
// codes, the screen read back equal to the script's text, three letters at
// once, the host holding the keyboard, an emulator that ends or hangs, and
// hosts that send faulty data.
#include <signal.h>

#include <cstdlib>

#include "hl_int.h"
#include "hl_sim.h"

namespace hl_provider_test {

using hltest::Call;
using hltest::HostSim;

const char *const kScript = R"(# the provider's test screens
screen signon
text 1 2 "SIGN ON SCREEN"
text 3 2 "USER:"
field 3 10 8 user
text 5 2 "PROTECTED"
field 24 80 1 corner
on ENTER user=STUCK goto later delay 60
on ENTER goto menu
end
screen menu
text 1 2 "MAIN MENU {user}"
field 2 2 5 opt
cursor 2 2
on PF3 goto signon
end
screen later
text 1 2 "LATER"
field 2 2 5 opt
end
)";

std::string pad(const std::string &s) { return s + std::string(80 - s.size(), ' '); }

// The sign-on screen as the script draws it (column 1 holds attributes).
std::string signonScreen() {
  std::string scr;
  for (int row = 1; row <= 24; ++row) {
    if (row == 1) scr += pad(" SIGN ON SCREEN");
    else if (row == 3) scr += pad(" USER:");
    else if (row == 5) scr += pad(" PROTECTED");
    else scr += pad("");
  }
  return scr;
}

void useHost(char letter, const std::string &addr) {
  setenv((std::string("VEQ_HLLAPI_") + letter).c_str(), addr.c_str(), 1);
}

TEST(HllapiProvider, CodesWithoutASession) {
  unsetenv("VEQ_HLLAPI_Q");
  Call c;
  EXPECT_EQ(c(1, "Q"), HLLAPI_NOT_CONNECTED);  // no host named
  EXPECT_EQ(c(1, "1"), HLLAPI_NOT_CONNECTED);  // not a letter
  setenv("VEQ_HLLAPI_Q", "127.0.0.1:1;Quit", 1);
  EXPECT_EQ(c(1, "Q"), HLLAPI_NOT_CONNECTED);  // not a host:port
  for (int fn : {2, 3, 4, 5, 6, 7, 8, 15}) EXPECT_EQ(c(fn, "x", 1, 1), HLLAPI_NOT_CONNECTED) << fn;
  EXPECT_EQ(c(99, "x"), HLLAPI_PARAMETER);
  int32_t fn = 5, len = 0, rc = 0;
  HLLAPI(&fn, nullptr, &len, &rc);
  EXPECT_EQ(rc, HLLAPI_PARAMETER);
}

TEST(HllapiProvider, EachFunctionOnTheSignOnScreen) {
  HostSim sim(hltest::scratch("hlfn"), kScript);
  ASSERT_FALSE(sim.addr().empty());
  useHost('A', sim.addr());
  Call c;
  ASSERT_EQ(c(1, "A"), 0);
  ASSERT_EQ(c(5, ""), 0);
  EXPECT_EQ(c.text(), signonScreen());
  // Search: the position in the length; 24 and 0 when absent.
  EXPECT_EQ(c(6, "USER:"), 0);
  EXPECT_EQ(c.len, 162);
  EXPECT_EQ(c(6, "NOWHERE"), HLLAPI_NOT_FOUND);
  EXPECT_EQ(c.len, 0);
  EXPECT_EQ(c(7, ""), 0);
  EXPECT_EQ(c.len, 170);  // the first input field
  // Copy to string: line 3 is position 161, 80 characters.
  EXPECT_EQ(c(8, "", 80, 161), 0);
  EXPECT_EQ(c.text(), pad(" USER:"));
  struct {
    int32_t pos, len;
    int rc;
  } copies[] = {{0, 1, 7}, {1921, 1, 7}, {1900, 30, 7}, {1, 0, 2}, {1920, 1, 0}};
  for (const auto &k : copies) EXPECT_EQ(c(8, "", k.len, k.pos), k.rc) << k.pos << "/" << k.len;
  // Copy string to the screen: 1920 is the bottom right, 1921 is past it,
  // a protected position is inhibited; the cursor stays where it was.
  EXPECT_EQ(c(15, "Z", 1, 1920), 0);
  EXPECT_EQ(c(8, "", 1, 1920), 0);
  EXPECT_EQ(c.text(), "Z");
  EXPECT_EQ(c(15, "Z", 1, 1921), HLLAPI_POSITION);
  EXPECT_EQ(c(15, "Z", 1, 0), HLLAPI_POSITION);
  EXPECT_EQ(c(15, "ZZ", 2, 1920), HLLAPI_POSITION);
  EXPECT_EQ(c(15, "X", 1, 322), HLLAPI_INHIBITED);
  EXPECT_EQ(c(7, ""), 0);
  EXPECT_EQ(c.len, 170);
  // Send Key: parameter errors before anything is typed.
  EXPECT_EQ(c(3, "AB@Q"), HLLAPI_PARAMETER);
  EXPECT_EQ(c(3, "AB@"), HLLAPI_PARAMETER);
  EXPECT_EQ(c(3, std::string(2001, 'k')), HLLAPI_PARAMETER);
  EXPECT_EQ(c(8, "", 80, 161), 0);
  EXPECT_EQ(c.text(), pad(" USER:"));
  // Typing and Enter: the menu with the user the host read.
  EXPECT_EQ(c(3, "TELLER1@E"), 0);
  EXPECT_EQ(c(4, ""), 0);
  EXPECT_EQ(c(8, "", 80, 1), 0);
  EXPECT_EQ(c.text(), pad(" MAIN MENU TELLER1"));
  EXPECT_EQ(c(7, ""), 0);
  EXPECT_EQ(c.len, 82);
  EXPECT_EQ(c(3, "@3"), 0);  // PF3 back
  EXPECT_EQ(c(4, ""), 0);
  EXPECT_EQ(c(6, "SIGN ON"), 0);
  EXPECT_EQ(c(2, "A"), 0);
  EXPECT_EQ(c(5, ""), HLLAPI_NOT_CONNECTED);
}

TEST(HllapiProvider, HostHoldingTheKeyboard) {
  HostSim sim(hltest::scratch("hllock"), kScript);
  useHost('B', sim.addr());
  setenv("VEQ_HLLAPI_WAIT", "1", 1);
  Call c;
  ASSERT_EQ(c(1, "B"), 0);
  EXPECT_EQ(c(3, "STUCK@E"), 0);
  EXPECT_EQ(c(5, ""), HLLAPI_BUSY);  // the host is writing: the last screen read
  EXPECT_EQ(c(4, ""), HLLAPI_BUSY);  // still locked at the limit
  EXPECT_EQ(c(3, "X"), HLLAPI_BUSY);
  EXPECT_EQ(c(21, ""), 0);  // a waiting emulator is working: it stays
  EXPECT_EQ(c(1, "B"), 0);
  EXPECT_EQ(c(5, ""), HLLAPI_BUSY);
  unsetenv("VEQ_HLLAPI_WAIT");
}

TEST(HllapiProvider, ThreeLettersAtOnce) {
  HostSim one(hltest::scratch("hl3a"), kScript), two(hltest::scratch("hl3b"), kScript);
  useHost('C', one.addr());
  useHost('D', two.addr());
  useHost('E', one.addr());
  Call c;
  const char *users[] = {"CARLOS", "DIANA", "ELENA"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(c(1, std::string(1, static_cast<char>('C' + i))), 0);
    EXPECT_EQ(c(3, std::string(users[i]) + "@E"), 0);
  }
  for (int i = 2; i >= 0; --i) {
    ASSERT_EQ(c(1, std::string(1, static_cast<char>('C' + i))), 0);
    EXPECT_EQ(c(4, ""), 0);
    EXPECT_EQ(c(8, "", 80, 1), 0);
    EXPECT_EQ(c.text(), pad(std::string(" MAIN MENU ") + users[i]));
  }
  EXPECT_NE(veq::hllapi::hl_session_pid('C'), veq::hllapi::hl_session_pid('E'));
}

TEST(HllapiProvider, EndedOrHangingEmulatorIsReplacedByReset) {
  HostSim sim(hltest::scratch("hlkill"), kScript);
  useHost('F', sim.addr());
  Call c;
  ASSERT_EQ(c(1, "F"), 0);
  const pid_t first = veq::hllapi::hl_session_pid('F');
  ASSERT_GT(first, 0);
  kill(first, SIGKILL);
  EXPECT_EQ(c(5, ""), HLLAPI_SYSTEM);
  EXPECT_EQ(c(1, "F"), HLLAPI_SYSTEM);  // stays ended until Reset System
  EXPECT_EQ(c(21, ""), 0);
  EXPECT_EQ(c(5, ""), HLLAPI_NOT_CONNECTED);  // the reset disconnected the caller
  ASSERT_EQ(c(1, "F"), 0);
  EXPECT_EQ(c(5, ""), 0);
  EXPECT_EQ(c.text(), signonScreen());
  const pid_t second = veq::hllapi::hl_session_pid('F');
  EXPECT_NE(second, first);
  // A stopped emulator does not answer within the reply limit.
  setenv("VEQ_HLLAPI_REPLY", "1", 1);
  kill(second, SIGSTOP);
  EXPECT_EQ(c(7, ""), HLLAPI_SYSTEM);
  EXPECT_EQ(c(21, ""), 0);
  unsetenv("VEQ_HLLAPI_REPLY");
  ASSERT_EQ(c(1, "F"), 0);
  EXPECT_EQ(c(6, "SIGN ON"), 0);
}

// Hosts that send faulty records: a code, never a crash or a hang, and the
// next session still works.
TEST(HllapiProvider, FaultyHosts) {
  const char *bodies[] = {
      "raw F5 C3 11 7F 7F C1 C2\n",          // an address past 1920
      "raw F5 C3 2E 2E 2E 11\n",             // wrong orders, a cut order
      "raw 42 42 42\n",                      // no command at all
      "text 1 2 \"HALF A SCREEN\"\ncut 9\n"  // closes in mid-screen
  };
  char letter = 'G';
  for (const char *b : bodies) {
    HostSim bad(hltest::scratch("hlbad"), std::string("screen s\n") + b + "end\n");
    useHost(letter, bad.addr());
    Call c;
    const int rc = c(1, std::string(1, letter));
    EXPECT_TRUE(rc == 0 || rc == 1 || rc == 9) << b << rc;
    const int copy = c(5, "");
    EXPECT_TRUE(copy == 0 || copy == 1 || copy == 4 || copy == 9) << b << copy;
    ++letter;
  }
  HostSim good(hltest::scratch("hlgood"), kScript);
  useHost(letter, good.addr());
  Call c;
  ASSERT_EQ(c(1, std::string(1, letter)), 0);
  EXPECT_EQ(c(6, "SIGN ON"), 0);
}

}  // namespace hl_provider_test
