// Reads of CHEQSRV through the test driver: synchronous and background
// reads, the MICR and bar-code unpackers, the driver codes and their
// mapping, the retry of code 23, aborts, and the signal to the client.
#include <atomic>
#include <thread>

#include "cq_fixture.h"
#include "veq/osd.h"

using namespace cqtest;
using namespace std::chrono_literals;

namespace {

std::atomic<int> g_signal{0};
void on_signal(int32_t signo) { g_signal = signo; }

}  // namespace

TEST_F(Cheqsrv, ReadMicrUnpacksTheCodeLine) {
  ASSERT_EQ(startTest(), 0);
  struct Case {
    std::string data;
    int rc;
    std::vector<std::string> items;
  } cases[] = {
      {"0012345>0123>2038<12345678901<0123456789;1000:",
       {}, {"cta=0123456789", "trn=1000", "tal=0012345", "ofi=0123", "bco=2038", "imp=12345678901"}},
      // Any order; the first "tal" and "bco", the last "ofi" and "imp".
      {"1000:0123456789;0000001>1111>2222>3333<4444<00000000001<00000000002<",
       0, {"trn=1000", "cta=0123456789", "tal=0000001", "ofi=2222", "bco=3333", "imp=00000000002"}},
      // Leading non-digits skipped; '?' and '!' restart the count.
      {"AB?12?0123>45!2038<", 0, {"ofi=0123", "bco=2038"}},
      {"12X0123>", 0, {"ofi=0123"}},
      {"NODIGITS", 0, {}},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(open("OCRREAD 0 data=" + c.data + "\n"), 0);
    EXPECT_EQ(call({"Read", "MICR"}), c.rc) << c.data;
    EXPECT_EQ(list(), c.items) << c.data;
  }
  // Unknown delimiters are logged.
  script("OCRREAD 0 data=12X0123>\n");
  call({"Allocate", "doc"});
  const std::string log = logOf(2, [&] { call({"Read", "MICR"}); });
  EXPECT_NE(log.find("micr_unpack: Unknown delimeter [X]\n"), std::string::npos) << log;
  // 200 characters: the first 127 after the leading non-digits.
  const std::string line = "##" + std::string(115, '1') + "0123456789;" + "1234:" + std::string(67, '2');
  ASSERT_EQ(open("OCRREAD 0 data=" + line + "\n"), 0);
  ASSERT_EQ(call({"Read", "MICR"}), 0);
  EXPECT_EQ(list(), std::vector<std::string>{});  // ";" lies at 126 after the skip: 125 digits before it
  const std::string line2 = "##" + std::string(115, '7') + ">0123456789;" + "1234:" + std::string(67, '2');
  ASSERT_EQ(open("OCRREAD 0 data=" + line2 + "\n"), 0);
  ASSERT_EQ(call({"Read", "MICR"}), 0);
  EXPECT_EQ(list(), std::vector<std::string>{"cta=0123456789"});  // "1234:" lies past 127
  // The read's arguments: kind 1, 'N' or '0' with noreldoc; unknown options change nothing.
  ASSERT_EQ(open("OCRREAD 0 data=1\nOCRREAD 0 data=1\n"), 0);
  file("calls", "OCROPEN\n");
  call({"Read", "MICR", "noreldoc", "relpos"});
  call({"Read", "xyz", "msf", "NOWAIT"});
  const auto c = calls();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1], "OCRREAD 7 1 0");
  EXPECT_EQ(c[2], "OCRREAD 7 1 N");
}

TEST_F(Cheqsrv, ReadOtherKindsAndCodes) {
  ASSERT_EQ(startTest(), 0);
  EXPECT_EQ(call({"Read"}), 3);
  EXPECT_EQ(call({"Read", "MICR"}), 11);
  // Bar code: "codigo" of at most 150 characters; nothing read: 21.
  ASSERT_EQ(open("OCRREAD 0 data=" + std::string(200, 'B') + "\nOCRREAD 0\n"), 0);
  ASSERT_EQ(call({"Read", "bcr128"}), 0);
  EXPECT_EQ(get("codigo"), std::string(150, 'B'));
  EXPECT_EQ(call({"Read", "bcr"}), 21);
  // OCR: read, never unpacked.
  ASSERT_EQ(open("OCRREAD 0 data=OCR LINE\n"), 0);
  EXPECT_EQ(call({"Read", "OCR"}), 12);
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(calls().back(), "OCRREAD 7 2 N");
  // Driver codes: -1 and 24 give 22; 736 of a bar-code read gives 604.
  struct Case {
    std::string kind, script;
    int want;
  } cases[] = {
      {"MICR", "OCRREAD 65535\nOCRERROR 750 data=FALLO\n", 22},
      {"MICR", "OCRREAD 24\nOCRERROR 750 data=FALLO\n", 22},
      {"MICR", "OCRREAD 22\nOCRERROR 736 data=SIN CODIGO\n", 22},
      {"bcr", "OCRREAD 22\nOCRERROR 736 data=SIN CODIGO\n", 604},
      {"MICR", "OCRREAD 21\n", 21},
      {"MICR", "OCRREAD 0 len=0\n", 604},
  };
  for (const auto &k : cases) {
    ASSERT_EQ(open(k.script), 0);
    const std::string log = logOf(1, [&] { EXPECT_EQ(call({"Read", k.kind}), k.want) << k.script; });
    if (k.want != 21 && k.want != 604) {
      EXPECT_NE(log.find("OcrRead failed, reason=\n\t"), std::string::npos) << log;
    }
  }
  EXPECT_EQ(calls()[calls().size() - 1], "OCRREAD 7 1 N");
  // The error text buffer the driver gets.
  ASSERT_EQ(open("OCRREAD 5\n"), 0);
  call({"Read", "MICR"});
  EXPECT_EQ(calls().back(), "OCRERROR ILLEGAL FUNCTION 59");
  // A count beyond the buffer, data made of delimiters: 256 bytes at most.
  ASSERT_EQ(open("OCRREAD 0 len=60000 data=1" + std::string(300, '>') + "\n"), 0);
  EXPECT_EQ(call({"Read", "MICR"}), 0);
  EXPECT_EQ(cqs::st().length, 256);
  ASSERT_EQ(open("OCRREAD 0 len=60000 data=" + std::string(300, '<') + "\n"), 0);
  EXPECT_EQ(call({"Read", "bcr"}), 0);
  EXPECT_EQ(get("codigo"), std::string(150, '<'));
}

TEST_F(Cheqsrv, Code23IsRetriedAfterEightSeconds) {
  ASSERT_EQ(startTest(), 0);
  ASSERT_EQ(open("OCRREAD 23\nOCRREAD 0 data=0123>\n"), 0);
  const auto before = clock.now();
  const std::string log = logOf(1, [&] { EXPECT_EQ(call({"Read", "MICR"}), 0); });
  EXPECT_EQ(clock.now() - before, 8s);
  EXPECT_EQ(get("ofi"), "0123");
  EXPECT_NE(log.find("Error 23 al leer. Reintentando operaci"), std::string::npos) << log;
  // Twice 23: the code stays.
  ASSERT_EQ(open("OCRREAD 23\nOCRREAD 23\n"), 0);
  EXPECT_EQ(call({"Read", "MICR"}), 23);
}

TEST_F(Cheqsrv, BackgroundReadSignalsTheClient) {
  OSD_SIGNAL *reg = osd_signal_register(&on_signal, 0, 0);
  ASSERT_NE(reg, nullptr);
  g_signal = 0;
  veq::kernel::manual_clock stepped(false);
  cqs::set_clock(&stepped);
  ASSERT_EQ(startTest(), 0);
  ASSERT_EQ(open("OCRREAD 21\nOCRREAD 0 wait=" + dir + "/go data=0123>2038<\n"), 0);
  ASSERT_EQ(call({"Read", "MICR", "nowait"}), 0);
  EXPECT_TRUE(list().empty());
  // A second read of the same class: 601, the running read left alone.
  EXPECT_EQ(call({"Read", "CMC7"}), 601);
  file("go", "");
  EXPECT_EQ(call({"GetStatus"}), 0);
  EXPECT_EQ(list(), (std::vector<std::string>{"ofi=0123", "bco=2038"}));
  for (int i = 0; i < 5000 && g_signal == 0; ++i) usleep(1000);
  EXPECT_EQ(g_signal.load(), 17);
  osd_signal_unregister(reg);
  // Nothing read again: GetStatus unpacks an empty buffer.
  const auto c = calls();
  EXPECT_EQ(std::count(c.begin(), c.end(), "OCRREAD 7 1 N"), 2);
}

TEST_F(Cheqsrv, BarCodeReadAbortsARunningMicrRead) {
  veq::kernel::manual_clock stepped(false);
  cqs::set_clock(&stepped);
  ASSERT_EQ(startTest(), 0);
  ASSERT_EQ(open("OCRREAD 0 wait=" + dir + "/go data=0123>\nOCRREAD 0 data=CODIGO\n"), 0);
  ASSERT_EQ(call({"Read", "MICR", "nowait"}), 0);
  waitReads(1);
  // The MICR read ends once the server has asked it to.
  std::thread release([this] {
    while (!cqs::st().abort) usleep(500);
    file("go", "");
  });
  std::string log = logOf(2, [&] { EXPECT_EQ(call({"Read", "bcr"}), 0); });
  release.join();
  EXPECT_EQ(get("codigo"), "CODIGO");
  EXPECT_NE(log.find("Esperando terminaci"), std::string::npos) << log;
  EXPECT_NE(log.find("Espera terminada c"), std::string::npos) << log;
  // The aborted read left nothing behind.
  EXPECT_EQ(call({"GetStatus"}), 0);
  EXPECT_EQ(get("codigo"), "CODIGO");
}

TEST_F(Cheqsrv, StatusTimeOutAndFilteredCode23) {
  ASSERT_EQ(startTest(), 0);
  // The read does not end within 50 seconds of the server's clock: 600.
  ASSERT_EQ(open("OCRREAD 0 wait=" + dir + "/go data=0123>\n"), 0);
  ASSERT_EQ(call({"Read", "MICR", "nowait"}), 0);
  waitReads(1);
  EXPECT_EQ(call({"GetStatus"}), 600);
  EXPECT_EQ(call({"Abort"}), 0);
  file("go", "");
  veq::kernel::manual_clock stepped(false);
  cqs::set_clock(&stepped);
  EXPECT_EQ(call({"GetStatus"}), 604);  // aborted: no data
  std::remove((dir + "/go").c_str());

  // 23 under an abort: no retry, filtered to 0 after another wait.
  cqs::set_clock(&clock);
  ASSERT_EQ(open("OCRREAD 23 wait=" + dir + "/go2\n"), 0);
  ASSERT_EQ(call({"Read", "MICR", "nowait"}), 0);
  waitReads(2);
  EXPECT_EQ(call({"Abort"}), 0);
  const std::string log = logOf(1, [&] {
    file("go2", "");
    cqs::set_clock(&stepped);
    std::thread tick([&] {
      while (cqs::st().running) {
        stepped.advance(1s);
        usleep(200);
      }
    });
    EXPECT_EQ(call({"GetStatus"}), 604);
    tick.join();
  });
  EXPECT_NE(log.find("Se ha producido el error 23, pero el error se filtra. C"), std::string::npos) << log;
  EXPECT_EQ(log.find("Reintentando"), std::string::npos) << log;
  const auto c = calls();
  EXPECT_EQ(std::count(c.begin(), c.end(), "OCRREAD 7 1 N"), 2);  // no second read of the aborted 23
}

TEST_F(Cheqsrv, ReleasePrintResetAndTheirCodes) {
  ASSERT_EQ(startTest(), 0);
  ASSERT_EQ(open("OCREJECT 0\nOCREJECT 21\nOCRENDOSA 0\nOCRRESET 24\nOCRCLOSE 0\n"), 0);
  EXPECT_EQ(call({"Release", "x", "3"}), 0);
  EXPECT_EQ(call({"Release"}), 21);
  EXPECT_EQ(call({"Print"}), 0);
  EXPECT_EQ(call({"Reset"}), 22);
  EXPECT_EQ(call({"Deallocate"}), 0);
  EXPECT_EQ(call({"Print"}), 11);
  const auto c = calls();
  EXPECT_EQ(c[1], "OCREJECT 7 3");
  EXPECT_EQ(c[2], "OCREJECT 7 0");
  EXPECT_EQ(c[3], "OCRENDOSA 7 0 N");
  EXPECT_EQ(c[4], "OCRRESET 7");
  EXPECT_EQ(c.back(), "OCRCLOSE 7");
  // Trace lines of a request at level 3.
  const std::string log = logOf(3, [&] { call({"Abort"}); });
  EXPECT_NE(log.find("-------------------- NEW REQUEST ------------------\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" < cheqsrv_abort(0)\n"), std::string::npos) << log;
}
