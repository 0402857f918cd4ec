// The reader of CX80CONF.INI: keys in any case and by prefix, comments,
// blanks, switches compared in exact case, key codes, long names and bad
// lines; and the line the port is opened with.
#include <termios.h>

#include "cl_sim.h"
#include "veq/kernel/serial.h"

namespace cl_conf_test {

using namespace cl_sim;
using namespace cashlink;

cl_conf parse(const std::string &text, int expect_rc = 0) {
  cl_conf c;
  EXPECT_EQ(cl_conf_parse(text.data(), text.size(), c), expect_rc) << text;
  return c;
}

TEST(CashConfiguration, TheLinesAsTheWriterMakesThem) {
  const cl_conf c = parse(
      "Port=3\nSpeed=4800\nBITS=7\nParity=Odd\nStopBits=0\nSide=R\nPassword=907518\n"
      "TotalsFile=C:\\TOTALS.DAT\nValuesFile=C:\\VALUES.INI\nTrace=NO\nAlgoritmo=2\nSimulad=NO\n");
  EXPECT_EQ(c.port, 3);
  EXPECT_EQ(c.speed, 4800);
  EXPECT_EQ(c.bits, 7);
  EXPECT_EQ(c.parity, 'O');
  EXPECT_EQ(c.stop, 0);
  EXPECT_EQ(c.side, 'R');
  EXPECT_EQ(c.key, "907518");
  EXPECT_EQ(c.totals, "C:\\TOTALS.DAT");
  EXPECT_EQ(c.values, "C:\\VALUES.INI");
  EXPECT_FALSE(c.trace);
  EXPECT_EQ(c.algorithm, 2);
  EXPECT_FALSE(c.simulad);
  EXPECT_EQ(c.currency, "");
  // StopBits 0 opens the line with one stop bit, parity Odd as odd.
  const serport::sp_request rq = serport::sp_line_request(static_cast<uint16_t>(c.speed), c.parity, c.bits, c.stop);
  termios t{};
  ASSERT_EQ(veq::kernel::serial_line_fields(rq.cfg, t), veq::kernel::err::ok);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_cflag & PARODD, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
}

TEST(CashConfiguration, LinesKeysAndValues) {
  struct {
    const char *what;
    std::string text;
    int rc;
    std::string field, value;
  } cases[] = {
      {"yes in lower case", "Trace=yes\n", 0, "trace", "0"},
      {"YESPLEASE", "Trace=YESPLEASE\n", 0, "trace", "1"},
      {"Simulad YES", "Simulad = YES\n", 0, "simulad", "1"},
      {"a comment before Port", "/Port=4\nPort=2\n", 0, "port", "2"},
      {"a commented Port alone", "/ Port=4\n", 0, "port", "1"},
      {"a key by its prefix", "Portx=5\n", 0, "port", "5"},
      {"any case", "pORT=6\r\n", 0, "port", "6"},
      {"blanks and commas", " Port = 7 , 8\n", 0, "port", "7"},
      {"the last of two", "Port=2\nPort=3\n", 0, "port", "3"},
      {"a value that is no number", "Port=x\n", 0, "port", "0"},
      {"a key without a value", "Port\n", 0, "port", "0"},
      {"a key without a value, then =", "Port=\n", 0, "port", "0"},
      {"a key code of six", "Password=123456\n", 0, "key", "123456"},
      {"a key code of seven", "Password=1234567\n", 52, "key", "1234567"},
      {"a long currency", "Currency=EURO\n", 0, "currency", "EUR"},
      {"a NUL ends the line", std::string("Port=9\0Speed=1\n", 15) + "Speed=2400\n", 0, "speed", "2400"},
      {"a NUL before the value", std::string("Port\0=9\n", 8), 0, "port", "0"},
      {"no line end", "Algoritmo=3", 0, "algorithm", "3"},
      {"unknown keys", "Colour=red\nAlgoritmo=1\n", 0, "algorithm", "1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const cl_conf r = parse(c.text, c.rc);
    const std::string got = c.field == "trace"      ? std::to_string(r.trace)
                            : c.field == "simulad"  ? std::to_string(r.simulad)
                            : c.field == "port"     ? std::to_string(r.port)
                            : c.field == "speed"    ? std::to_string(r.speed)
                            : c.field == "key"      ? r.key
                            : c.field == "currency" ? r.currency
                                                    : std::to_string(r.algorithm);
    EXPECT_EQ(got, c.value);
  }
}

TEST(CashConfiguration, LongLinesAndNames) {
  const std::string name(240, 'n');
  cl_conf c = parse("TotalsFile=/t/" + name + "\nValuesFile=/v/" + name + "\n");
  EXPECT_EQ(c.totals, "/t/" + name);  // names beyond 49 characters are kept whole
  EXPECT_EQ(c.values, "/v/" + name);
  // A line counts by its first 254 characters; the rest is not a line.
  c = parse("ValuesFile=" + std::string(300, 'a') + "Port=4\n");
  EXPECT_EQ(c.values, std::string(254 - 11, 'a'));
  EXPECT_EQ(c.port, 1);
  c = parse(std::string(100000, '=') + "\nPort=3\n");
  EXPECT_EQ(c.port, 3);
}

}  // namespace cl_conf_test
