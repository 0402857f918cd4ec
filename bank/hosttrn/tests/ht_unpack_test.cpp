// unpack: the header against the sent transaction (RSP, DFS, MNS, other
// CTP), the decoding state over the segments of a transaction, short and
// odd segments, the message files at start and the level-5 dumps.
#include "ht_fixture.h"

using namespace httest;

TEST_F(Hosttrn, UnpackClassifiesTheFirstSegment) {
  const std::string hdr = headerOf(kSnd);
  ASSERT_EQ(answer("\x01" "ABC\x0C\x0D"), 0);
  EXPECT_EQ(get("msg_type"), "RSP");
  EXPECT_EQ(get("jrnl_1"), "010042ABC");
  EXPECT_EQ(get("workstation"), "<none>");

  // DFS and up to four digits near the start of an unsolicited segment.
  const std::string other = "XOFI0001" "77770";
  ASSERT_EQ(unpack(0, wire(first(other, "")).substr(0, 3) + wire("  DFS1234I TERMINAL\x0D"), true), 0);
  EXPECT_EQ(get("msg_type"), "DFS");
  EXPECT_EQ(get("no_of_dfs"), "1234");
  EXPECT_EQ(get("buffer_mns0"), "  DFS1234I TERMINAL\r");

  // No DFS number: an unsolicited message with its header.
  ASSERT_EQ(unpack(0, wire(first(other, "\x02HOLA\x0C\x0D")), true), 0);
  EXPECT_EQ(get("msg_type"), "MNS");
  EXPECT_EQ(get("IMS_header"), other);
  EXPECT_EQ(get("ln_1"), "HOLA");
  EXPECT_EQ(get("buffer_mns0").substr(8, 5), "77770");

  // rcv_tar_off: the workstation of the header; a reply of another CTP.
  ASSERT_EQ(unpack(0, wire(first(hdr, "\x02X\x0C\x0D")), true, kSnd, {{"rcv_tar_off", "1"}}), 0);
  EXPECT_EQ(get("workstation"), "01");
  EXPECT_EQ(get("msg_type"), "RSP");
  const std::string ctp = "TOFI0002" "00421";
  ASSERT_EQ(unpack(0, wire(first(ctp, "\x02Y\x0C\x0D")), true, kSnd, {{"rcv_tar_off", "1"}}), 0);
  EXPECT_EQ(get("workstation"), "02");
  EXPECT_EQ(get("msg_type"), "OTHER_CTP");
  EXPECT_EQ(get("ln_1"), "Y");
  ASSERT_EQ(unpack(0, wire(first(ctp, "\x02Y\x0C\x0D")), true, kSnd, {{"rcv_tar_off", "0"}}), 0);
  EXPECT_EQ(get("msg_type"), "MNS");
  EXPECT_EQ(get("workstation"), "<none>");
}

TEST_F(Hosttrn, UnpackLastSegmentWithoutCrAsksForMore) {
  ASSERT_EQ(answer("\x02UNO\x0C"), 0);
  EXPECT_EQ(get("rcv_last_segm"), "+0");
  // The next segment starts a chain again: its prefix and header are read.
  ASSERT_EQ(unpack(1, wire(first(headerOf(kSnd), "\x02" "DOS\x0C\x0D")), true), 0);
  EXPECT_EQ(get("msg_type"), "RSP");
  EXPECT_EQ(get("ln_1"), "DOS");
  EXPECT_EQ(get("rcv_last_segm"), "<none>");
}

TEST_F(Hosttrn, UnpackTranslationOverTheSegments) {
  // 1690: untranslated from the second segment until the last one.
  const std::string snd = sndWith("1690");
  ASSERT_EQ(unpack(0, wire(first(headerOf(snd), "\x02" "A\x0C")), false, snd), 0);
  EXPECT_FALSE(hts::st().traducir);
  // A middle segment holds totals, read from the host's bytes as they came.
  ASSERT_EQ(unpack(1, "\xF0\xF1" + esc(std::string("\0\0\0\0\0\0\x12\x3D", 8)), false, snd), 0);
  EXPECT_EQ(get("ptoi", "totales"), "01");
  EXPECT_EQ(get("tabtot1", "totales"), "-1.23");
  ASSERT_EQ(unpack(2, "\x02\xC1\xC2\x0C\x0D", true, snd), 0);
  EXPECT_EQ(get("ln_1"), "AB");
  EXPECT_TRUE(hts::st().traducir);

  // 1000 and 1001: only with a 0x0F before the segment's last byte.
  struct Case {
    std::string code, tail;
    bool traducir;
  } cases[] = {{"1000", "\x0F ", false}, {"1001", "\x0F ", false}, {"1000", " \x0F", true},
               {"1000", "  ", true},     {"1002", "\x0F ", true}};
  for (const auto &c : cases) {
    hts::reset();
    ASSERT_TRUE(init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT") == 0);
    const std::string s = sndWith(c.code);
    ASSERT_EQ(unpack(0, wire(first(headerOf(s), "\x02" "A\x0C\x00" + c.tail)), false, s), 0);
    EXPECT_EQ(hts::st().traducir, c.traducir) << c.code << " " << c.tail;
  }
  // Another transaction number in the header keeps translating.
  hts::reset();
  ASSERT_EQ(init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT"), 0);
  const std::string s = sndWith("1690");
  ASSERT_EQ(unpack(0, wire(first("TOFI0001" "00430", "\x02" "A\x0C")), false, s), 0);
  EXPECT_TRUE(hts::st().traducir);
}

TEST_F(Hosttrn, UnpackReadsNothingPastTheSegment) {
  // Prefix lengths beyond the end, lone escapes, a length item beyond the
  // item: items may be missing, the answer stays 0.
  const std::vector<std::string> odd = {"", std::string("\xFF", 1), std::string("\x1F", 1),
                                        std::string("\x05\x1F\xFF\x1F", 4), std::string(10, '\x0C'),
                                        wire(first(headerOf(kSnd), "")).substr(0, 15)};
  for (const auto &seg : odd) {
    EXPECT_EQ(unpack(0, seg, true), 0);
    EXPECT_EQ(get("msg_type"), "<none>");
  }
  // A length shorter than the item cuts it: the CR is not seen.
  const std::string seg = wire(first(headerOf(kSnd), "\x02Z\x0C\x0D"));
  ASSERT_EQ(call({"unpack", image({{"rcv_segm_no", "0"}, {"rcv_segm_len", std::to_string(seg.size() - 1)},
                                   {"contrl", "1"}, {"rcv_last_segm", "1"}, {"snd_trn", kSnd}, {"rcv_segm", seg}})}), 0);
  EXPECT_EQ(get("rcv_last_segm"), "+0");
  ASSERT_EQ(call({"unpack", image({{"rcv_segm_no", "0"}, {"rcv_segm_len", "99999"}, {"contrl", "1"},
                                   {"rcv_last_segm", "1"}, {"snd_trn", kSnd}, {"rcv_segm", seg}})}), 0);
  EXPECT_EQ(get("ln_1"), "Z");
  EXPECT_EQ(get("rcv_last_segm"), "<none>");
  // Empty sent text: no header to compare, so unsolicited.
  ASSERT_EQ(unpack(0, seg, true, ""), 0);
  EXPECT_EQ(get("msg_type"), "MNS");
}

TEST_F(Hosttrn, StartNeedsBothMessageFiles) {
  hts::reset();
  const std::string log = logOf(1, [&] {
    EXPECT_EQ(init(dir + "/FILEST.TXT", dir + "/NONE.TXT"), 96);
    EXPECT_EQ(init(dir + "/NONE.TXT", dir + "/FILMEN.TXT"), 96);
  });
  EXPECT_NE(log.find("hosttrn_init: Wrong arguments, check on files [" + dir + "/FILEST.TXT] and [" + dir +
                     "/NONE.TXT]\n"), std::string::npos) << log;
  // Paths of any length.
  const std::string deep = dir + "/" + std::string(120, 'd');
  std::system(("mkdir -p '" + deep + "' && cp '" + dir + "/FILEST.TXT' '" + dir + "/FILMEN.TXT' '" + deep + "'").c_str());
  EXPECT_EQ(init(deep + "/FILEST.TXT", deep + "/FILMEN.TXT"), 0);
  ASSERT_EQ(answer("\x02\x09" "05\x0C\x0D"), 0);
  EXPECT_EQ(get("ln_1"), "CARGO EN CUENTA" + std::string(25, ' '));
  // At level 1 the framework's messages about missing items are silenced.
  upf_messages = 1;
  logOf(1, [&] { init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT"); });
  EXPECT_EQ(upf_messages, 0);
  upf_messages = 1;
  logOf(2, [&] { init(dir + "/FILEST.TXT", dir + "/FILMEN.TXT"); });
  EXPECT_EQ(upf_messages, 1);
}

TEST_F(Hosttrn, DumpsAtLevelFive) {
  const std::string log = logOf(5, [&] { pack("ABCDEFGHIJKLMNOPQ\x0C"); });
  // The time of day varies: compare from the first dump line on.
  const std::string want = " 0000   41 42 43 44  45 46 47 48  49 4a 4b 4c  4d 4e 4f 50  ABCDEFGHIJKLMNOP\r\n"
                           " 0010   51 0c " + std::string(46, ' ') + "Q.\r\n";
  EXPECT_NE(log.find(want), std::string::npos) << log;
  const std::string ebc = " 0000   c1 c2 c3 c4  c5 c6 c7 c8  c9 d1 d2 d3  d4 d5 d6 d7  ABCDEFGHIJKLMNOP\r\n"
                          " 0010   d8 40 " + std::string(46, ' ') + "Q \r\n";
  EXPECT_NE(log.find(ebc), std::string::npos) << log;
  EXPECT_NE(log.find("dumpbuf: 1024 bytes allocated\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" hosttrn_write:\n"), std::string::npos) << log;
  EXPECT_EQ(logOf(4, [&] { pack("ABC"); }).find(" 0000 "), std::string::npos);
}

TEST_F(Hosttrn, ContinuedBlockThatEndsAtOnceMovesOn) {
  // A later segment whose first byte neither starts a block nor carries
  // text continues the last destination, and the walk still moves on.
  const std::string snd = sndWith("2000");
  ASSERT_EQ(unpack(0, wire(first(headerOf(snd), "\x02" "A\x0C\x04" "B")), false, snd), 0);
  ASSERT_EQ(unpack(1, wire("\x0F\x0F" "C\x0C\x0D"), true, snd), 0);
  EXPECT_EQ(get("sal_screen"), "true");
  EXPECT_EQ(get("ln_1"), "<none>");
  ASSERT_EQ(unpack(0, wire(first(headerOf(snd), "\x02" "A\x0C\x04" "B")), false, snd), 0);
  ASSERT_EQ(unpack(1, wire("CONT\x0C\x0D"), true, snd), 0);
  EXPECT_EQ(get("ln_1"), "CONT");
  EXPECT_EQ(get("jrnl_1"), "010042CONT");
}
