// DOCREAD's operations on a scripted line: the packets each sends, the
// pocket and capability checks, the status replies, the read's attempts,
// line errors, DSR, malformed replies, the settings asked of the port and
// OCRERROR's texts.
#include "dr_fix.h"

namespace dr_api_test {

using namespace dr_fix;

TEST_F(reader, OpenSetsThePortAndResets) {
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(sc.port, "COM1");
  EXPECT_EQ(sc.sent, std::vector<std::string>{"Z"});
  EXPECT_EQ(sc.settings.cfg.baud, 9600u);
  EXPECT_EQ(sc.settings.cfg.data_bits, 7);
  EXPECT_EQ(sc.settings.cfg.par, k::parity::even);
  EXPECT_EQ(sc.settings.cfg.stop_bits, 2);
  EXPECT_EQ(sc.settings.cfg.fl, k::flow::xon_xoff);
  EXPECT_TRUE(sc.settings.dtr);
  EXPECT_EQ(sc.acks, 1);
  // A second open is refused and leaves the port working.
  EXPECT_EQ(open(), 2);
  uint16_t code;
  EXPECT_EQ(error_text(code), "OCR_COM_YA_OPEN - Error ya se ha realizado la OPEN de la COMx");
  EXPECT_EQ(code, 711);
  sc.replies = {pkt("S0")};
  EXPECT_EQ(OCRSTATUS(h), 0);
  EXPECT_EQ(error_text(code), "OCR_OK - Funcion ejecutada correctamente");
  EXPECT_EQ(code, 0);
}

TEST_F(reader, EveryOperationWhileClosedGives11) {
  char data[DR_DATA_MAX];
  uint16_t len = 9;
  EXPECT_EQ(OCRREAD(0, data, &len, 1, 'N'), 11);
  EXPECT_EQ(OCRENDOSA(0, 0, 'N'), 11);
  EXPECT_EQ(OCREJECT(0, '1'), 11);
  EXPECT_EQ(OCRBACK(0), 11);
  EXPECT_EQ(OCRSTATUS(0), 11);
  EXPECT_EQ(OCRRESET(0), 11);
  EXPECT_EQ(OCRCLOSE(0), 11);
  uint16_t code;
  EXPECT_EQ(error_text(code), "OCR_COM_NO_OPEN - Error no se ha realizado la OPEN de la COMx");
  EXPECT_EQ(code, 710);
  EXPECT_TRUE(sc.sent.empty());
}

struct settings_case {
  char parity;
  uint8_t data, stop;
};

TEST_F(reader, LineValuesOutsideTheRecordsAreRefused) {
  for (const settings_case &c : {settings_case{'M', 8, 1}, settings_case{'N', 6, 1}, settings_case{'N', 8, 0},
                                 settings_case{'N', 8, 3}}) {
    SCOPED_TRACE(c.parity);
    config cfg;
    cfg.b[DR_CFG_PARITY] = static_cast<uint8_t>(c.parity);
    cfg.b[DR_CFG_DATA] = c.data;
    cfg.b[DR_CFG_STOP] = c.stop;
    sc = script();
    EXPECT_EQ(open(cfg), 23);
    uint16_t code;
    error_text(code);
    EXPECT_EQ(code, 743);
    EXPECT_TRUE(sc.closed);
    EXPECT_TRUE(sc.sent.empty());
    EXPECT_EQ(OCRSTATUS(0), 11);
  }
}

TEST_F(reader, CodeLineReadSendsTheFontAndThePocket) {
  ASSERT_EQ(open(), 0);
  sc.sent.clear();
  char data[DR_DATA_MAX];
  uint16_t len = 0;
  sc.replies = {pkt("S0"), pkt("D12345<678<")};
  EXPECT_EQ(OCRREAD(h, data, &len, 1, 'N'), 0);
  EXPECT_EQ(sc.sent, (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(std::string(data, len), "12345<678<");
  sc.sent.clear();
  // The reader echoes the pocket selection at the end: three bytes dropped.
  sc.replies = {pkt("S0"), pkt("D12345<678<\x17I3")};
  EXPECT_EQ(OCRREAD(h, data, &len, 1, '3'), 0);
  EXPECT_EQ(sc.sent, (std::vector<std::string>{"C", "B\x17I3"}));
  EXPECT_EQ(std::string(data, len), "12345<678<");
  // A data packet too short to drop three bytes gives no data.
  sc.replies = {pkt("S0"), pkt("D1")};
  EXPECT_EQ(OCRREAD(h, data, &len, 1, '3'), 0);
  EXPECT_EQ(len, 0);
  // Every packet sent carries its LRC.
  for (bool ok : sc.lrc_ok) EXPECT_TRUE(ok);
}

struct font_case {
  uint16_t kind;
  const char *ocr, *micr;
  const char *first, *second;
};

TEST_F(reader, FontLetters) {
  for (const font_case &c : {font_case{1, "OCRA", "CMC7", "C", "A"}, font_case{1, "E13B", "CMC7", "C", "U"},
                             font_case{1, "XXXX", "CMC7", "C", "C"}, font_case{2, "OCRB", "CMC7", "D", "A"},
                             font_case{2, "OCRB", "E13B", "D", "E"}, font_case{2, "OCRB", "ZZZZ", "D", "D"}}) {
    SCOPED_TRACE(std::string(c.ocr) + c.micr);
    docread::dr_reset();
    sc = script();
    ASSERT_EQ(open(config("COM1", 6, c.ocr, c.micr)), 0);
    sc.sent.clear();
    sc.replies = {pkt("S0"), pkt("Dx")};
    char data[DR_DATA_MAX];
    uint16_t len;
    EXPECT_EQ(OCRREAD(h, data, &len, c.kind, 'N'), 0);
    EXPECT_EQ(sc.sent, (std::vector<std::string>{c.first, c.second}));
  }
}

struct pocket_case {
  uint16_t pockets;
  char pocket;
  uint16_t result;
};

TEST_F(reader, PocketChecks) {
  for (const pocket_case &c : {pocket_case{12, '7', 13}, pocket_case{12, '8', 0}, pocket_case{12, '=', 0},
                               pocket_case{12, '>', 13}, pocket_case{6, '5', 0}, pocket_case{6, '6', 13},
                               pocket_case{0, '1', 13}, pocket_case{0, '0', 0}, pocket_case{0, 'N', 0},
                               pocket_case{3, '0', 13}}) {
    SCOPED_TRACE(std::to_string(c.pockets) + c.pocket);
    docread::dr_reset();
    sc = script();
    ASSERT_EQ(open(config("COM1", c.pockets)), 0);
    sc.sent.clear();
    sc.replies = {pkt("S0")};
    EXPECT_EQ(OCREJECT(h, c.pocket), c.result);
    if (c.result == 13) {
      EXPECT_TRUE(sc.sent.empty());
    } else {
      EXPECT_EQ(sc.sent, std::vector<std::string>{std::string("IR") + c.pocket});
    }
  }
}

struct kind_case {
  uint16_t kind;
  const char *ocr;
  uint16_t banda;
  char pocket;
  uint16_t result;
  const char *letter;
};

TEST_F(reader, ReadKindsAndCapabilities) {
  for (const kind_case &c : {kind_case{2, "NONE", 4, 'N', 13, ""}, kind_case{3, "OCRB", 0, 'N', 13, ""},
                             kind_case{3, "OCRB", 3, 'N', 13, ""}, kind_case{3, "OCRB", 2, 'N', 0, "F"},
                             kind_case{4, "OCRB", 3, 'N', 0, "G"}, kind_case{5, "OCRB", 2, 'N', 13, ""},
                             kind_case{5, "OCRB", 4, 'N', 0, "J"}, kind_case{3, "OCRB", 4, '1', 13, ""},
                             kind_case{0, "OCRB", 4, 'N', 13, ""}, kind_case{1, "OCRB", 4, 'N', 0, "C"}}) {
    SCOPED_TRACE(c.kind);
    docread::dr_reset();
    sc = script();
    ASSERT_EQ(open(config("COM1", 6, c.ocr, "CMC7", c.banda)), 0);
    sc.sent.clear();
    sc.replies = {pkt("S0"), pkt("D;1234=5678?")};
    char data[DR_DATA_MAX];
    uint16_t len = 0;
    EXPECT_EQ(OCRREAD(h, data, &len, c.kind, c.pocket), c.result);
    EXPECT_EQ(sc.sent.empty() ? std::string() : sc.sent[0], c.letter);
  }
}

struct status_case {
  const char *reply;
  uint16_t result, code;
};

TEST_F(reader, StatusReplies) {
  ASSERT_EQ(open(), 0);
  for (const status_case &c : {status_case{"S0", 0, 0}, status_case{"S1", 21, 732}, status_case{"S2", 22, 733},
                               status_case{"S3", 22, 734}, status_case{"S4", 13, 735}, status_case{"S5", 22, 736},
                               status_case{"S9", 22, 731}, status_case{"T0", 12, 730}, status_case{"T3", 22, 731},
                               status_case{"S", 22, 731}}) {
    SCOPED_TRACE(c.reply);
    // Data packets before the status are skipped.
    sc.replies = {pkt("Xjunk") + pkt(c.reply)};
    EXPECT_EQ(OCRSTATUS(h), c.result);
    uint16_t code;
    error_text(code);
    EXPECT_EQ(code, c.code);
  }
  // No reply at all: 723.
  EXPECT_EQ(OCRBACK(h), 23);
  uint16_t code;
  EXPECT_EQ(error_text(code), "OCR_COM_NO_RESPUESTA - No lee paquete respuesta");
}

TEST_F(reader, SixAttemptsWithoutAPacketReadNothing) {
  ASSERT_EQ(open(config("COM1", 6, "OCRB", "CMC7", 4, 'S', 150)), 0);
  sc.replies = {pkt("S0")};
  char data[DR_DATA_MAX] = "old";
  uint16_t len = 7;
  const k::nanos t0 = clk.now();
  EXPECT_EQ(OCRREAD(h, data, &len, 1, 'N'), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(clk.now() - t0, 6 * std::chrono::milliseconds(500));  // (200 - 150) x 10 ms
  // The pause is 2 s when the time-out is above 200.
  docread::dr_reset();
  sc = script();
  ASSERT_EQ(open(config("COM1", 6, "OCRB", "CMC7", 4, 'S', 300)), 0);
  sc.replies = {pkt("S0")};
  const k::nanos t1 = clk.now();
  EXPECT_EQ(OCRREAD(h, data, &len, 1, 'N'), 0);
  EXPECT_EQ(clk.now() - t1, std::chrono::seconds(12));
}

TEST_F(reader, StatusInPlaceOfTheCodeLine) {
  ASSERT_EQ(open(), 0);
  sc.replies = {pkt("S0"), pkt("S1")};
  char data[DR_DATA_MAX];
  uint16_t len = 5;
  EXPECT_EQ(OCRREAD(h, data, &len, 1, 'N'), 21);
  EXPECT_EQ(len, 0);
}

TEST_F(reader, FramingErrorDuringARead) {
  ASSERT_EQ(open(), 0);
  sc.replies = {pkt("S0"), pkt("D123456")};
  sc.frame_at = sc.reads + 8;  // inside the data packet
  char data[DR_DATA_MAX];
  uint16_t len;
  EXPECT_EQ(OCRREAD(h, data, &len, 1, 'N'), 23);
  uint16_t code;
  EXPECT_EQ(error_text(code), "OCR_COM_FRAMING_ERR - Error de FRAMING en la COMx");
  EXPECT_EQ(code, 718);
}

TEST_F(reader, DsrDownIsADisconnectedReader) {
  ASSERT_EQ(open(), 0);
  sc.dsr = false;
  sc.replies = {pkt("S0")};
  EXPECT_EQ(OCRSTATUS(h), 23);
  uint16_t code;
  EXPECT_EQ(error_text(code), "OCR_DESCONECTADO - Perif\x82rico desconectado");
  EXPECT_EQ(code, 701);
}

struct reply_case {
  const char *name;
  std::string bytes;
  uint16_t result;
  int code;
  std::string data;
};

TEST_F(reader, MalformedReplies) {
  const reply_case cases[] = {
      {"garbage before STX", "\xFF\x01zz" + pkt("Dabc"), 0, 0, "abc"},
      {"no ETX", "\x02" "Dabc", 23, 720, ""},
      {"no LRC", "\x02" "Dabc\x03", 23, 721, ""},
      {"300 bytes", pkt("D" + std::string(298, '7')), 23, 720, ""},
      {"252 bytes of data", pkt("D" + std::string(252, '7')), 0, 0, std::string(252, '7')},
      {"letter only", pkt("D"), 0, 0, ""},
  };
  ASSERT_EQ(open(), 0);
  for (const reply_case &c : cases) {
    SCOPED_TRACE(c.name);
    sc.input.clear();
    sc.replies = {pkt("S0"), c.bytes};
    char data[DR_DATA_MAX + 4];
    std::memset(data, '#', sizeof data);
    uint16_t len = 99;
    EXPECT_EQ(OCRREAD(h, data, &len, 1, 'N'), c.result);
    uint16_t code;
    error_text(code);
    EXPECT_EQ(code, c.code);
    if (c.result == 0) {
      EXPECT_EQ(std::string(data, len), c.data);
    }
    // Never beyond the caller's 252 bytes.
    EXPECT_EQ(data[DR_DATA_MAX], '#');
  }
}

TEST_F(reader, EndorseBacksOutAndSendsToThePocket) {
  ASSERT_EQ(open(), 0);
  sc.sent.clear();
  sc.replies = {pkt("S0"), pkt("S0"), pkt("S0")};
  EXPECT_EQ(OCRENDOSA(h, 1, '2'), 0);
  EXPECT_EQ(sc.sent, (std::vector<std::string>{"R", "E", "IR2"}));
  sc.sent.clear();
  sc.replies = {pkt("S2")};
  EXPECT_EQ(OCRENDOSA(h, 1, '2'), 22);  // the back-out failed: nothing more
  EXPECT_EQ(sc.sent, std::vector<std::string>{"R"});
  docread::dr_reset();
  sc = script();
  ASSERT_EQ(open(config("COM1", 6, "OCRB", "CMC7", 4, 'N')), 0);
  EXPECT_EQ(OCRENDOSA(h, 0, 'N'), 13);
  sc.replies = {pkt("S0")};
  EXPECT_EQ(OCRRESET(h), 0);
  EXPECT_EQ(OCRCLOSE(h), 0);
  EXPECT_TRUE(sc.closed);
  EXPECT_EQ(OCRCLOSE(h), 11);
}

TEST_F(reader, ErrorTextFitsTheBuffer) {
  char t[8];
  std::memset(t, '#', sizeof t);
  EXPECT_EQ(OCRERROR(t, 6), 0);
  EXPECT_STREQ(t, "OCR_O");
  EXPECT_EQ(t[6], '#');
}

TEST(DocreadCodes, PublicCodeOfEveryInternalCode) {
  const std::pair<int, uint16_t> cases[] = {{0, 0},    {701, 23}, {708, 13}, {709, 13}, {710, 11}, {711, 2},
                                            {712, 23}, {721, 23}, {723, 23}, {730, 12}, {731, 22}, {732, 21},
                                            {733, 22}, {735, 13}, {736, 22}, {740, 23}, {746, 23}, {750, 23},
                                            {757, 23}, {722, 1},  {999, 1}};
  for (const auto &[code, pub] : cases) EXPECT_EQ(docread::dr_public(code), pub) << code;
}

}  // namespace dr_api_test
