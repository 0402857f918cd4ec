// PRNSRV as it runs: started by the real ambassador, called through the
// client call library, driving pr2sim on a pty; what the printer received
// is compared line by line (one command a line, ESC as <ESC>).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pn_proc.h"

namespace pn_server_test {

using pntest::Session;

// The lines of the layout and print sets of the test forms.
const std::string kLayout =
    "<ESC>S5\n<ESC>n\n<ESC>j\n<ESC>&40\n<ESC>=\n<ESC>'@\n<ESC>#1\n<ESC>T120\n<ESC>M999\n<ESC>J000\n<ESC>Q025\n<ESC>Z\n";
const std::string kPrint = "<ESC>S5\n<ESC>n\n<ESC>R003\n<ESC>[010\n<ESC>4\n<ESC>(\n<ESC>e\n<ESC>+\n<ESC>{\n";

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(PrnsrvServer, StartResetFormAndPrintedLines) {
  Session s(pntest::pr2Config());
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.call({"Ident"}), 0);
  EXPECT_EQ(s.items(),
            std::vector<std::string>{"ident=Family: QOV  Product: PRNSRV  Platform: OS2 32  Release: 1.1.4  Turnover: 18b"});
  // The start resets the printer once: ESC '0', five seconds, ESC 'n'.
  EXPECT_EQ(s.sim().recording(), "<ESC>0\n<ESC>n\n");
  EXPECT_EQ(s.call({"Open", "doc"}), 0);
  EXPECT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 0);
  EXPECT_EQ(s.items(), (std::vector<std::string>{"pos=4", "lines=20", "message=Inserte la libreta", "rc="}));
  EXPECT_EQ(s.sim().recording(), "<ESC>0\n<ESC>n\n" + kLayout + kPrint + "<ESC>j\n");
  s.sim().forget();
  // A line feed gets a carriage return behind it; CR LF stays as it is.
  EXPECT_EQ(s.call({"Print", "doc", "a\n", "noreldoc"}), 0);
  EXPECT_EQ(s.call({"Print", "doc", "a\r\nb", "noreldoc"}), 0);
  EXPECT_EQ(s.sim().since(), "a<0A><0D>\n<ESC>I000\n<ESC>j\na<0D><0A>\nb\n<ESC>I000\n<ESC>j\n");
  s.sim().forget();
  // The loaded form again: only its SPECIAL set, after the paper check.
  EXPECT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 0);
  EXPECT_EQ(s.items(), (std::vector<std::string>{"pos=4", "lines=20", "message=Inserte la libreta"}));
  EXPECT_EQ(s.sim().since(), "<ESC>j\n");
  // No buffer and line 5: positioned absolutely, then released; relpos 3
  // moves three lines on.
  s.sim().forget();
  EXPECT_EQ(s.call({"Print", "doc", "nobuf", "5"}), 0);
  EXPECT_EQ(s.call({"Print", "doc", "NOBUF", "relpos", "3", "noreldoc"}), 0);
  EXPECT_EQ(s.sim().since(), "<ESC>L004\n<ESC>O\n<ESC>j\n<ESC>I003\n");
  const std::string log = s.log();
  EXPECT_TRUE(has(log, "INFO  ADM_GetOpts: RELATIVE positioning requested\n")) << log;
  EXPECT_TRUE(has(log, "INFO  ADM_GetOpts: print on line 5\n")) << log;
  EXPECT_TRUE(has(log, "\t- - - - - - - NEW CALL TO QLR-UPS - - - - - - -\n")) << log;
}

TEST(PrnsrvServer, TextAttributesLongLinesAndOptions) {
  Session s(pntest::pr2Config());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  ASSERT_EQ(s.call({"LoadForm", "doc", "ATTR"}), 0);
  s.sim().forget();
  EXPECT_EQ(s.call({"Print", "doc", "a%%b", "noreldoc"}), 0);
  EXPECT_EQ(s.call({"Print", "doc", "a%Bb", "noreldoc"}), 0);
  EXPECT_EQ(s.sim().since(), "a%b\n<ESC>I000\n<ESC>j\na\n<ESC>I000\n<ESC>(\nb\n<ESC>I000\n<ESC>j\n");
  // A line longer than the transmit queue: 15, nothing sent.
  s.sim().forget();
  ASSERT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 0);
  s.sim().forget();
  EXPECT_EQ(s.call({"Print", "doc", std::string(5000, 'x'), "noreldoc"}), 15);
  EXPECT_EQ(s.sim().since(), "");
  // 64,000 bytes in lines of 64: printed through the queue in pieces.
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::string(63, static_cast<char>('a' + i % 26)) + "\n";
  EXPECT_EQ(s.call({"Print", "doc", text, "noreldoc"}), 0);
  const std::string got = s.sim().since();
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = got.find("<0A><0D>\n", at)) != std::string::npos; at += 9) ++lines;
  EXPECT_EQ(lines, 1000u);
  // 200 options, each logged and ignored; a missing text 3; a station of
  // no such name 12; a buffer where the station belongs 3.
  std::vector<std::string> many{"Print", "doc", "nobuf"};
  for (int i = 0; i < 200; ++i) many.push_back("opt" + std::to_string(i));
  EXPECT_EQ(s.call(many), 0);
  EXPECT_TRUE(has(s.log(), "WARNING  ADM_GetOpts: invalid parameter opt199 specified (ignored)\n"));
  EXPECT_EQ(s.call({"Print", "doc"}), 3);
  EXPECT_EQ(s.call({"Print", "hct", "x"}), 12);
  EXPECT_EQ(s.call({"Print"}), 3);
  upx_pstr(1, "Print");
  upx_pfld(2, "a", "b");
  EXPECT_EQ(upx_exch("PRNSRV"), 3);
}

TEST(PrnsrvServer, StripesWrittenAndRead) {
  Session s(pntest::pr2Config());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  EXPECT_EQ(s.call({"WriteMSF", "doc", "8870"}), 1);  // no form with an MSF set loaded yet
  ASSERT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 0);
  EXPECT_EQ(s.call({"WriteMSF", "doc", std::string(106, '1')}), 15);
  EXPECT_EQ(s.call({"WriteMSF", "doc", "nobuf"}), 3);
  s.sim().forget();
  EXPECT_EQ(s.call({"WriteMSF", "doc", "8870"}), 0);
  EXPECT_EQ(s.sim().since(), "<ESC>S5\n<ESC>n\n<ESC>|B0180\n<ESC>t8870<1D><ESC>\\\n<ESC>j\n<ESC>O\n<ESC>j\n");
  // relpos with msf: an invalid combination, logged, and the stripe is read.
  s.sim().forget();
  EXPECT_EQ(s.call({"Read", "doc", "msf", "relpos", "noreldoc"}), 0);
  EXPECT_EQ(s.get("data"), "8870");
  EXPECT_EQ(s.sim().since(), "<ESC>j\n<ESC>S5\n<ESC>n\n<ESC>|B0180\n<ESC>]\n");
  EXPECT_TRUE(has(s.log(), "WARNING  prnsrv_read: invalid call/parameter combination\n"));
  // A second copy behind an 'A' is cut off; 0x7F before FS fails.
  ASSERT_TRUE(s.sim().ctl("stripe 8870A8870"));
  EXPECT_EQ(s.call({"Read", "doc", "msf", "noreldoc"}), 0);
  EXPECT_EQ(s.get("data"), "8870");
  ASSERT_TRUE(s.sim().ctl("striperaw 1B73 38 38 37 30 7F 1C"));
  EXPECT_EQ(s.call({"Read", "doc", "msf", "noreldoc"}), 22);
  EXPECT_TRUE(has(s.log(), "ERROR  PR2_Read: MSF read failed\n"));
  ASSERT_TRUE(s.sim().ctl("stripe "));
  EXPECT_EQ(s.call({"Read", "doc", "msf", "noreldoc"}), 25);  // a blank stripe
  // A stripe that fills the buffer: 15 (the reply is longer than 105).
  ASSERT_TRUE(s.sim().ctl("stripe " + std::string(120, '5')));
  EXPECT_EQ(s.call({"Read", "doc", "msf", "noreldoc"}), 15);
  EXPECT_EQ(s.call({"Read", "doc"}), 1);  // no OCR on this printer
}

TEST(PrnsrvServer, NowaitAndGetStatus) {
  Session s(pntest::pr2Config());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  ASSERT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 0);
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 1);
  ASSERT_TRUE(s.sim().ctl("status 34"));  // the eject finds the cover open
  EXPECT_EQ(s.call({"Print", "doc", "nobuf", "5", "nowait"}), 0);
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 23);
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 1);
  ASSERT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 0);
  ASSERT_EQ(s.call({"WriteMSF", "doc", "4711", "noreldoc"}), 0);
  EXPECT_EQ(s.call({"Read", "doc", "msf", "nowait", "noreldoc"}), 0);
  EXPECT_EQ(s.items(), std::vector<std::string>{});
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 0);
  EXPECT_EQ(s.items(), (std::vector<std::string>{"data=4711", "rc="}));
}

TEST(PrnsrvServer, StatusBytesPowerAndBrokenReplies) {
  Session s(pntest::pr2Config());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  ASSERT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 0);
  struct Case {
    const char *ctl;
    int rc;
  };
  for (const Case &c : {Case{"status 41", 0}, Case{"status 40", 21}, Case{"status 20", 0}}) {
    ASSERT_TRUE(s.sim().ctl(c.ctl));
    EXPECT_EQ(s.call({"CheckPrinter"}), c.rc) << c.ctl;
  }
  // Cover open: 23, and the form must be loaded again in full.
  ASSERT_TRUE(s.sim().ctl("status 34"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 23);
  s.sim().forget();
  EXPECT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 0);
  EXPECT_EQ(s.sim().since(), kLayout + kPrint + "<ESC>j\n");
  // Switched off and on between requests: 24, the printer told so.
  ASSERT_TRUE(s.sim().ctl("off"));
  ASSERT_TRUE(s.sim().ctl("on"));
  s.sim().forget();
  EXPECT_EQ(s.call({"CheckPrinter"}), 24);
  EXPECT_EQ(s.sim().since(), "<ESC>l\n<ESC>O\n");
  // Off: 23.
  ASSERT_TRUE(s.sim().ctl("off"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 23);
  ASSERT_TRUE(s.sim().ctl("on"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 24);
  // ESC 'r' at the end of a reply has no status byte: an unexpected
  // response, the printer reset.
  ASSERT_TRUE(s.sim().ctl("reply 41 42 1B 72"));
  s.sim().forget();
  EXPECT_EQ(s.call({"CheckPrinter"}), 22);
  EXPECT_EQ(s.sim().since(), "<ESC>j\n<ESC>0\n<ESC>n\n");
  EXPECT_TRUE(has(s.log(), "ERROR  PR2_CheckPaper: 4 chars read: 0x41 0x42 0x1b ....\n")) << s.log();
  // Garbage waiting before the request: the printer reset.
  ASSERT_TRUE(s.sim().ctl("send 2F 2F 2F"));
  s.sim().forget();
  EXPECT_EQ(s.call({"CheckPrinter"}), 22);
  EXPECT_EQ(s.sim().since(), "<ESC>0\n<ESC>n\n");
  // A waiting status reply is dropped; garbage ahead of the next reply
  // is passed over.
  ASSERT_TRUE(s.sim().ctl("send 1B 72 20"));
  ASSERT_TRUE(s.sim().ctl("reply 00 1B 72 40"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 21);
  // No reply: after 500 polls, 22.
  ASSERT_TRUE(s.sim().ctl("silent 1"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 22);
  EXPECT_TRUE(has(s.log(), "ERROR  PR2_CheckPaper: read timeout\n"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 0);
}

TEST(PrnsrvServer, ReleaseEjectsAndAnswersTheStatus) {
  Session s(pntest::pr2Config());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  s.sim().forget();
  ASSERT_TRUE(s.sim().ctl("status 34"));
  EXPECT_EQ(s.call({"Release", "doc"}), 23);
  ASSERT_TRUE(s.sim().ctl("status 40"));
  EXPECT_EQ(s.call({"Release", "doc"}), 0);  // no document is no fault here
  EXPECT_EQ(s.sim().since(), "<ESC>O\n<ESC>j\n<ESC>l\n<ESC>O\n<ESC>j\n");
}

TEST(PrnsrvServer, OpenCloseAndOwners) {
  Session s(pntest::pr2Config());
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.call({"LoadForm", "doc", "PLAIN"}), 11);
  EXPECT_EQ(s.call({"Close"}), 11);
  EXPECT_EQ(s.call({"Open", "doc"}), 0);
  EXPECT_EQ(s.call({"Open"}), 2);  // one station already open: nothing opened
  EXPECT_EQ(s.call({"Open", "doc"}), 2);
  EXPECT_EQ(s.call({"Allocate", "jrnl"}), 12);
  EXPECT_EQ(s.call({"Close"}), 0);
  EXPECT_EQ(s.call({"Open"}), 0);
  EXPECT_EQ(s.call({"Deallocate", "doc"}), 0);
  EXPECT_EQ(s.call({"CheckPrinter"}), 11);
  EXPECT_EQ(s.call({"Abort"}), 1);
  EXPECT_EQ(s.call({"Foo"}), 1);
  EXPECT_TRUE(has(s.log(), "ERROR  DSP_UpfDispatch: entry Foo not found\n"));
  EXPECT_EQ(s.call({}), 1);
  EXPECT_TRUE(has(s.log(), "ERROR  ups_func: no function name in call\n"));
}

// What the port asks of the line shows on the pty: the speed and the stop
// bits (a pty keeps those, and reports 8 bits without parity).
TEST(PrnsrvServer, LineSettingsOnThePty) {
  struct Case {
    const char *port;
    const char *speed;
    const char *stop;
  };
  for (const Case &c : {Case{"COM1:4800,EVEN,7,2", "speed 4800 baud", " cstopb"},
                        Case{"COM1:0,ODD,8,1,200", "speed 9600 baud", " -cstopb"}}) {
    Session s(pntest::pr2Config(), c.port);
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(s.call({"Open", "doc"}), 0);
    FILE *p = popen(("stty -a -F " + s.sim().path()).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char b[512];
    while (std::fgets(b, sizeof b, p)) out += b;
    pclose(p);
    EXPECT_TRUE(has(out, c.speed)) << c.port << "\n" << out;
    EXPECT_TRUE(has(out, c.stop)) << c.port << "\n" << out;
    if (std::string(c.port).find(":0,") != std::string::npos) {
      EXPECT_TRUE(has(s.log(), "ERROR  PR2_Initialize: BAUDRATE not defined, set 9600\n"));
    }
  }
}

TEST(PrnsrvServer, PrinterKindsAddressTheirStations) {
  const std::string forms = "%%FORM-LIST\nForm01 = F\n%%F\nTP32FormDef = D\n%%D\nPrintPar = ABCDEFGHIJKLMNOPQRSTU\n";
  {
    Session s(pntest::config(32, "DocumentStation = YES\nJournalStation = YES\nHardcopyStation = YES\n", forms));
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.call({"Open", "hct"}), 12);
    // The TE module drives this type; its driver library is not on the
    // library path here.
    EXPECT_EQ(s.call({"Open", "jrnl"}), 22);
    EXPECT_TRUE(has(s.log(), "ERROR  TEP_Initialize: Unable to access TEP32.DLL \n")) << s.log();
  }
  {
    Session s(pntest::config(2, "DocumentStation = YES\nMSF = YES\n",
                             "%%FORM-LIST\nForm01 = F\n%%F\nTP02FormDef = D\n%%D\nLayoutPar = ABCDEFGHIJKLMNOPQRSTU\n"));
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.call({"Open", "jrnl"}), 12);
    EXPECT_EQ(s.call({"Open", "doc"}), 0);
    EXPECT_EQ(s.call({"LoadForm", "doc", "F"}), 13);  // a set name of 21 characters
    EXPECT_TRUE(has(s.log(), "ERROR  prnsrv_form: invalid layout parameter name for form F\n"));
    EXPECT_EQ(s.call({"LoadForm", "doc", "G"}), 13);
  }
}

// A start that fails: the first request answers 4, the next ones retry and
// succeed once the configuration is there.
TEST(PrnsrvServer, FailedStartRetries) {
  Session s("");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.call({"Ident"}), 4);
  EXPECT_EQ(s.call({"Ident"}), 4);
  upftest::writeFile(s.dir() + "/PRNSRV.CFG", pntest::pr2Config());
  EXPECT_EQ(s.call({"Ident"}), 0);
  const std::string log = s.log();
  EXPECT_TRUE(has(log, "ERROR  ups_init: initialisation failed, error = 32\n")) << log;
  const auto first = log.find("ERROR  ups_func: ups not initiated!\n");
  const auto retry = log.find("ERROR  ups_func: retry initialization!\n");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_GT(retry, first) << log;
  EXPECT_TRUE(has(log, "ERROR  ups_func: initialisation failed (again)\n"));
  EXPECT_TRUE(has(log, "INIT  ups_func: initialization OK!\n"));
}

}  // namespace pn_server_test
