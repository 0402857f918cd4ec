// REQBRIDGE's command line and the communication file's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rb_int.h"

namespace rb_text_test {

using namespace reqbridge;

options parse(std::vector<std::string> args) {
  args.insert(args.begin(), "REQBRIDGE");
  std::vector<const char *> argv;
  for (const auto &a : args) argv.push_back(a.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(BridgeOptions, ValuesJoinedOrNextAndTheirDefaults) {
  options o = parse({"-aTELE", "-f", "/x/tele.txt", "-pARRANQUE", "-t0", "-v", "5", "-gX"});
  EXPECT_EQ(o.wrong, 0);
  EXPECT_EQ(o.app, "TELE");
  EXPECT_EQ(o.file, "/x/tele.txt");
  EXPECT_EQ(o.start, "ARRANQUE");
  EXPECT_EQ(o.period, 1000);  // 0 samples every second
  EXPECT_EQ(o.level, 5);
  EXPECT_TRUE(o.again);
  o = parse({"-aA"});
  EXPECT_EQ(o.period, 1000);
  EXPECT_EQ(o.level, 1);
  EXPECT_FALSE(o.again);
  EXPECT_FALSE(o.has_file);
  EXPECT_EQ(parse({"-t250", "-g"}).period, 250);
  EXPECT_TRUE(parse({"-g"}).again);
}

TEST(BridgeOptions, WrongArgumentsAndLongValues) {
  struct row {
    std::vector<std::string> args;
    int wrong;
  } rows[] = {
      {{"-aTELE", "-x1"}, 2},
      {{"-a", "-fF"}, 1},          // a value may not begin with '-'
      {{"-aTELE", "-f"}, 2},       // missing at the end
      {{"-aTELE", "resto", "-x"}, 0},  // parsing stops at "resto"
      {{"-"}, 1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.args.back());
    EXPECT_EQ(parse(r.args).wrong, r.wrong);
  }
  const options o = parse({"-a" + std::string(300, 'A'), "-f", std::string(200, 'F')});
  EXPECT_EQ(o.app, std::string(127, 'A'));
  EXPECT_EQ(o.file, std::string(127, 'F'));
}

TEST(BridgeFile, SplitsThreeLinesWithinTheirLimits) {
  message m;
  ASSERT_TRUE(split_message("APL1\nPIDE\nDATOS", 15, m));
  EXPECT_EQ(m.name, "APL1");
  EXPECT_EQ(m.request, "PIDE");
  EXPECT_EQ(m.data, "DATOS");
  EXPECT_FALSE(split_message("APL1 sin salto", 14, m));  // nothing until a line end
  ASSERT_TRUE(split_message("APL1\r\nPIDE\r\n", 12, m));
  EXPECT_EQ(m.name, "APL1");
  EXPECT_EQ(m.request, "PIDE");
  EXPECT_EQ(m.data, "");
  ASSERT_TRUE(split_message("SOLO\n", 5, m));
  EXPECT_EQ(m.request, "");
  // A NUL ends the text.
  const char nul[] = "APL1\nPI\0DE\nX";
  ASSERT_TRUE(split_message(nul, sizeof nul - 1, m));
  EXPECT_EQ(m.request, "PI");
  EXPECT_EQ(m.data, "");
  EXPECT_FALSE(split_message("APL1\0\nX", 7, m));
  // Lines over 255 characters are cut; only the first 769 bytes count.
  const std::string big = std::string(300, 'S') + "\n" + std::string(300, 'R') + "\n" + std::string(9000, 'D');
  ASSERT_TRUE(split_message(big.data(), big.size(), m));
  EXPECT_EQ(m.name, std::string(255, 'S'));
  EXPECT_EQ(m.request, std::string(255, 'R'));
  EXPECT_EQ(m.data, std::string(769 - 602, 'D'));  // what is left of the 769 bytes
  const std::string late = std::string(769, 'x') + "\nY\nZ";
  EXPECT_FALSE(split_message(late.data(), late.size(), m));  // the line end is past the bytes read
}

TEST(BridgeFile, ComposesAndRecognisesItsOwnMessages) {
  EXPECT_EQ(compose_message("TELE", "PIDE", "DATOS"), "TELE\nPIDE\nDATOS");
  EXPECT_EQ(compose_message("TELE", "AVISO", ""), "TELE\nAVISO\n");
  message m{"TELEX", "A", "B"};
  EXPECT_TRUE(waiting_for_app(m, "TELE"));
  m.name = "TEL";
  EXPECT_FALSE(waiting_for_app(m, "TELE"));
  m.name = "APL1";
  EXPECT_FALSE(waiting_for_app(m, "TELE"));
}

}  // namespace rb_text_test
