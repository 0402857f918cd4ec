// The reply interpretation: blocks and their destinations, controls,
// message texts, line output by kind, batch numbers, totals, the new
// opening answer and amount editing (with Python as the outside reference
// for random amounts).
#include <cstdio>
#include <random>

#include "ht_fixture.h"

using namespace httest;

namespace {

std::string rpta_python(const std::string &code) {
  std::string out;
  FILE *p = popen(("python3 -c \"" + code + "\"").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

TEST_F(Hosttrn, RptaBlocksAndControls) {
  struct Case {
    std::string data;
    std::vector<std::string> retd;  // every item of "retd" after "msg_type"
  } cases[] = {
      {std::string("\x01" "ABC\x0C\x00", 6),
       {"orden_1=jrnl", "jrnl_1=010042ABC", "sal_jrnl=true", "sal_docu=false", "sal_screen=false", "sal_passbook=false",
        "rcv_last_segm=+0"}},
      {"\x04X\x0C\x0DY",
       {"orden_1=ln", "orden_2=jrnl", "jrnl_1=010042X", "ln_1=X", "sal_jrnl=true", "sal_docu=false", "sal_screen=true",
        "sal_passbook=false"}},
      // Without a control 12 nothing is output.
      {"\x02SOLO\x0D", {"orden_1=ln", "sal_jrnl=false", "sal_docu=false", "sal_screen=true", "sal_passbook=false"}},
      // 8 05: five blanks; 11 ignored; a second journal line starts with 7 blanks.
      {"\x01" "A\x08" "05B\x0B\x0C" "C\x0C\x0D",
       {"orden_1=jrnl", "jrnl_1=010042A     B", "jrnl_2=       C", "sal_jrnl=true", "sal_docu=false",
        "sal_screen=false", "sal_passbook=false"}},
      // 17 read as the block's first control: 70 line feeds and a page jump.
      // 14 orders docu, ln, jrnl; unknown destinations and 24 are stepped over.
      {"\x15\x18\x0E" "Z\x0C\x0D",
       {"orden_1=docu", "orden_2=ln", "orden_3=jrnl", "jrnl_1=010042Z", "ln_1=Z", "docu_1=Z\n", "sal_jrnl=true",
        "sal_docu=true", "sal_screen=true", "sal_passbook=false"}},
      // Passbook and self-service.
      {"\x10P1\x0C\x12" "00OK\x0C" "NO\x0C\x0D",
       {"orden_1=pass", "pass_1=P1\n", "orden_0=Autoservicio", "EstadoSeciones_1=00OK", "RepuestaAutoservicio_1=NO",
        "sal_jrnl=false", "sal_docu=false", "sal_screen=false", "sal_passbook=true"}},
      // A number cut by the end of the data: nothing more is read.
      {"\x02" "AB\x08" "0",
       {"orden_1=ln", "sal_jrnl=false", "sal_docu=false", "sal_screen=true", "sal_passbook=false", "rcv_last_segm=+0"}},
      {"\x07" "01+0000001",
       {"orden_1=jrnl", "sal_jrnl=true", "sal_docu=false", "sal_screen=false", "sal_passbook=false", "rcv_last_segm=+0"}},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(answer(c.data), 0);
    auto got = list();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "msg_type=RSP");
    got.erase(got.begin());
    EXPECT_EQ(got, c.retd) << c.data;
  }
  // 17 read as the block's first control: 70 line feeds, a page jump, and
  // the document line cut after every line feed.
  ASSERT_EQ(answer("\x11" "70X\x0C\x0D"), 0);
  EXPECT_EQ(get("orden_1"), "docu");
  EXPECT_EQ(get("SaltoPagina"), "SI");
  EXPECT_EQ(get("docu_70"), "\n");
  EXPECT_EQ(get("docu_71"), "X\n");
  EXPECT_EQ(get("docu_72"), "<none>");
  ASSERT_EQ(answer("\x11" "3X\x0C\x0D"), 0);
  EXPECT_EQ(get("docu_4"), "X\n");
  EXPECT_EQ(get("SaltoPagina"), "<none>");
}

TEST_F(Hosttrn, RptaMessagesFromBothFiles) {
  ASSERT_EQ(answer("\x02\x09" "10|\x0C\x09" "50|\x0C\x09" "123\x0C\x09" "99\x0C\x0D"), 0);
  EXPECT_EQ(get("ln_1"), "TEXTO DIEZ" + std::string(30, ' ') + "|");
  EXPECT_EQ(get("ln_2"), std::string(40, 'X') + "|");
  EXPECT_EQ(get("ln_3"), "CIENTO VEINTITRES" + std::string(23, ' '));
  EXPECT_EQ(get("ln_4"), "MESSAGE_099" + std::string(29, ' '));  // a missing key: its name

  ASSERT_EQ(answer("\x02\x0A" "22\x0C\x0A" "48\x0C\x0A" "74\x0C\x0D"), 0);
  EXPECT_EQ(get("ln_1"), "CONTRASIENTO");
  EXPECT_EQ(get("contrasientos"), "true");
  EXPECT_EQ(get("num_sec_err"), "true");
  EXPECT_EQ(get("fecha_apertura"), "8\x0C\x0A" "74\x0C");  // six characters from position 7 of the data
  EXPECT_EQ(list()[1], "orden_1=ln");

  // The message file gone after start: the key's name, logged.
  std::remove((dir + "/FILMEN.TXT").c_str());
  const std::string log = logOf(1, [&] { answer("\x02\x0A" "48\x0C\x0D"); });
  EXPECT_EQ(get("ln_1"), "MESSAGE_048");
  EXPECT_NE(log.find("CONF_OPEN_ERR, file=" + dir + "/FILMEN.TXT, key=FILMEN\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Could NOT determine MESSAGE_048 in FILMEN-file"), std::string::npos) << log;
  // Lines over 150 characters, NUL bytes and lines without '=' are read safely.
  file("FILEST.TXT", "%%FILEST\n" + std::string(400, 'Q') + "\nNO EQUALS\nMESSAGE_007 = A" + std::string("\0B", 2) +
                         "\nMESSAGE_008 = OCHO\n\n");
  ASSERT_EQ(answer("\x02\x09" "07\x0C\x09" "08\x0C\x0D"), 0);
  EXPECT_EQ(get("ln_1").substr(0, 1), "A");
  EXPECT_EQ(get("ln_2"), "OCHO" + std::string(36, ' '));
}

TEST_F(Hosttrn, RptaDocumentLinesAndTheLineLimit) {
  ASSERT_EQ(answer("\x03" "UNO\x11" "1DOS\x0C\x0D"), 0);
  EXPECT_EQ(get("docu_1"), "UNO\n");
  EXPECT_EQ(get("docu_2"), "DOS\n");
  // A line of 300 characters or more is cut to 299 and a line feed; text
  // beyond 300 before the line end is dropped.
  ASSERT_EQ(answer("\x05" + std::string(350, 'D') + "\x0C" "E\x0C\x0D"), 0);
  EXPECT_EQ(get("docu_1"), std::string(299, 'D') + "\n");
  EXPECT_EQ(get("docu_2"), "E\n");
  EXPECT_EQ(get("jrnl_1"), "010042" + std::string(294, 'D'));
  ASSERT_EQ(answer("\x10" + std::string(320, 'P') + "\x0C\x0D"), 0);
  EXPECT_EQ(get("pass_1"), std::string(299, 'P') + "\n");
  ASSERT_EQ(answer("\x02" + std::string(298, 'S') + "\x08" "05\x0C\x0D"), 0);
  EXPECT_EQ(get("ln_1"), std::string(298, 'S') + "  ");
}

TEST_F(Hosttrn, RptaBatchNumbersTotalsAndOpening) {
  // Batch numbers after "DISKETTE" (controller 1: workstations 00, 01...).
  const std::string snd = sndWith("1000");
  ASSERT_EQ(unpack(0, wire(first(headerOf(snd), std::string("\x02X\x0C\x00", 4) + "DISKETTE....123456\x0C\x0F ")),
                   false, snd), 0);
  EXPECT_EQ(get("lot", "filpto00"), "123");
  EXPECT_EQ(get("lot", "filpto01"), "456");
  std::string log = logOf(1, [&] {
    hts::reset();
    init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT");
    unpack(0, wire(first(headerOf(snd), std::string("\x02X\x0C\x00", 4) + "DISKETTE....777\x0CZZ")), false, snd);
  });
  EXPECT_EQ(get("lot", "filpto00"), "777");
  EXPECT_NE(log.find("NO TERMINATION DEL. (0x0F) in RSP"), std::string::npos) << log;
  // Cut batch numbers: the whole ones only.
  hts::reset();
  init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT");
  ASSERT_EQ(unpack(0, wire(first(headerOf(snd), std::string("\x02X\x0C\x00", 4) + "DISKETTE....11122")), false, snd), 0);
  EXPECT_EQ(get("lot", "filpto00"), "111");
  EXPECT_EQ(get("lot", "filpto01"), "<none>");

  // Totals: 24 packed amounts, for 1000 in "filpto" and the workstation.
  std::string amounts;
  for (int i = 1; i <= 24; ++i)
    amounts += std::string("\0\0\0\0\0\0", 6) + static_cast<char>(i / 10) + static_cast<char>((i % 10) << 4 | 0x0C);
  hts::reset();
  init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT");
  ASSERT_EQ(unpack(0, wire(first(headerOf(snd), std::string("\x02X\x0C\x00\x0F ", 6))), false, snd), 0);
  ASSERT_EQ(unpack(1, esc("\xF0\xF7\xF0\xF0\xF4\xF2" + amounts), false, snd), 0);
  EXPECT_EQ(get("ntr", "filpto07"), "0042");
  EXPECT_EQ(get("tabtot1", "filpto07"), "0.01");
  EXPECT_EQ(get("tabtot24", "filpto07"), "0.24");
  // Another code: "totales"; amounts cut by the end are missing.
  const std::string other = sndWith("2000");
  hts::reset();
  init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT");
  ASSERT_EQ(unpack(0, wire(first(headerOf(other), "\x02X\x0C")), false, other), 0);
  ASSERT_EQ(unpack(1, esc("\xF0\xF3" + amounts.substr(0, 20)), false, other), 0);
  EXPECT_EQ(get("ln_1"), "<none>");  // not 1000, 1001 or 1690: a middle segment gives blocks
  hts::reset();
  init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT");
  const std::string s1001 = sndWith("1001");
  ASSERT_EQ(unpack(0, wire(first(headerOf(s1001), std::string("\x02X\x0C\x00\x0F ", 6))), false, s1001), 0);
  ASSERT_EQ(unpack(1, esc("\xF0\xF3\xF0\xF0\xF4\xF2" + amounts.substr(0, 20)), false, s1001), 0);
  EXPECT_EQ(get("tabtot2", "filpto03"), "0.02");
  EXPECT_EQ(get("tabtot3", "filpto03"), "<none>");

  // The new opening answer of 1000.
  hts::reset();
  init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT");
  ASSERT_EQ(answer("\x02" "A\x0C\x0B" "BIENVENIDO\n10\x0C\x0D", snd), 0);
  EXPECT_EQ(get("men1", "filfoi"), "BIENVENIDO\n10");
  EXPECT_EQ(get("apertura"), "new");
  ASSERT_EQ(answer("\x02" "A\x0C\x0B" "BIENVENIDO\n1\x0D" "0\x0C", snd), 0);
  EXPECT_EQ(get("apertura"), "<none>");
}

TEST(HosttrnAmounts, PackedAndEditedAmounts) {
  struct Case {
    std::string bytes, want;
  } packed[] = {{std::string("\0\0\0\0\0\0\0\x5C", 8), "0.05"},
                {std::string("\0\0\0\0\0\x01\x23\x4D", 8), "-12.34"},
                {std::string("\0\0\0\0\0\0\0\x0D", 8), "0.00"},
                {"\x99\x99\x99\x99\x99\x99\x99\x9C", "9999999999999.99"}};
  for (const auto &c : packed)
    EXPECT_EQ(hts::packed_amount(reinterpret_cast<const unsigned char *>(c.bytes.data())), c.want);
  struct Fmt {
    std::string in, want;
  } fmt[] = {{"+000000987654", "        +987.654"}, {"-000000000000", "              -0"},
             {"J000001234567", "      -1.234.567"}, {"+999999999999", "+999.999.999.999"}, {"", "               0"}};
  for (const auto &c : fmt) EXPECT_EQ(hts::fmtimp(c.in), c.want) << c.in;
}

TEST(HosttrnAmounts, RandomAmountsAgainstPython) {
  if (std::system("python3 -c 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  std::mt19937_64 rng(91);
  std::string hexes, nums, ours_packed, ours_fmt;
  for (int i = 0; i < 200; ++i) {
    unsigned char b[8];
    for (int k = 0; k < 8; ++k) {
      b[k] = static_cast<unsigned char>(((rng() % 10) << 4) | (rng() % 10));
    }
    b[7] = static_cast<unsigned char>((b[7] & 0xF0) | (rng() % 2 ? 0x0D : 0x0C));
    char h[17];
    for (int k = 0; k < 8; ++k) std::snprintf(h + 2 * k, 3, "%02x", b[k]);
    hexes += std::string(h) + " ";
    ours_packed += hts::packed_amount(b) + "\n";
    const unsigned long long n = rng() % 1000000000000ULL;
    const bool neg = rng() % 2;
    char t[16];
    std::snprintf(t, sizeof t, "%c%012llu", neg ? '-' : '+', n);
    nums += std::string(t) + " ";
    ours_fmt += hts::fmtimp(t) + "\n";
  }
  const std::string py_packed = rpta_python(
      "import decimal,sys\n"
      "for h in '" + hexes + "'.split():\n"
      " d=h[:15]; v=decimal.Decimal(int(d)).scaleb(-2)\n"
      " v=-v if h[15]=='d' and int(d) else v\n"
      " print(format(v,'.2f'))");
  EXPECT_EQ(ours_packed, py_packed);
  const std::string py_fmt = rpta_python(
      "for t in '" + nums + "'.split():\n"
      " s=format(int(t[1:]),',').replace(',','.')\n"
      " print(format(t[0]+s,'>16'))");
  EXPECT_EQ(ours_fmt, py_fmt);
}
