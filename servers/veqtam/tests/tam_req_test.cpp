// Requests to the real ambassador: the list request and its padding, the
// capability requests 9, 10 and 11, the codes answered before the work is
// done, identity, and requests the ambassador does not serve.
#include "tam_fixture.h"

using namespace tamtest;

namespace {

const char kCaps[] =
    "a : fn=echosrv : cl=test : co=\"first, with blanks\"\n"
    "longname : fn=echosrv : us=multi : nd=faraway : cl=remote\n"
    "mid : fn=echosrv : us=multi : co=plain\n";

int listRequest(const char *cl) {
  TAI_PB *pb = block();
  tai_cpy(pb->cl, cl, sizeof pb->cl);
  return tai_func(TAI_LICAP, pb);
}

TEST(TamReq, ListPadsNamesAndNodes) {
  Tam tam(kCaps);
  ASSERT_TRUE(tam.ok());
  const std::string own = com_gndnam();
  ASSERT_EQ(listRequest(""), 0);
  const std::string li = answer("li");
  const std::size_t wn = 9;  // "longname" + 1
  const std::size_t wd = std::max(own.size(), std::string("faraway").size()) + 1;
  auto row = [&](std::string n, std::string d, const std::string &rest) {
    n.resize(wn, ' ');
    d.resize(wd, ' ');
    return "<li>" + n + d + rest;
  };
  EXPECT_NE(li.find(row("a", own, "test,first, with blanks")), std::string::npos) << li;
  EXPECT_NE(li.find(row("longname", "faraway", "remote,")), std::string::npos) << li;
  EXPECT_NE(li.find(row("mid", own, "-,plain")), std::string::npos) << li;
  // A class pattern picks entries; one that matches nothing gives 95 and no list.
  ASSERT_EQ(listRequest("te*"), 0);
  // Widths count only the entries listed.
  EXPECT_EQ(answer("li"), "<li>a " + own + " test,first, with blanks");
  EXPECT_EQ(listRequest("nomatch*"), 95);
  EXPECT_EQ(answer("li"), "");
}

TEST(TamReq, CapabilityEntryShownAppendedAndDeleted) {
  Tam tam(kCaps);
  ASSERT_TRUE(tam.ok());
  ASSERT_EQ(request(TAI_GECAP, "mid"), 0);
  EXPECT_EQ(answer("entry"), "mid");
  EXPECT_EQ(answer("fn"), "echosrv");
  EXPECT_EQ(answer("us"), "multi");
  EXPECT_EQ(answer("co"), "plain");
  EXPECT_EQ(request(TAI_GECAP, "nosuch"), 95);

  // Append: into test.tb, known after the next reload.
  TAI_PB *pb = block();
  if (TLV_ADM *l = tlv_low(tai_gdihcb()->bid, 0xD403, nullptr, nullptr)) {
    tai_wtxt(l, "file", "test");
    tai_wtxt(l, "entry", "added");
    tai_wtxt(l, "fn", "echosrv");
    tai_wtxt(l, "us", "multi");
    tai_wtxt(l, "co", "new: one");
    tlv_lcl(l);
  }
  ASSERT_EQ(tai_func(TAI_APCAP, pb), 0);
  EXPECT_EQ(request(TAI_GECAP, "added"), 95);
  ASSERT_EQ(request(TAI_RELOAD), 0);
  ASSERT_EQ(request(TAI_GECAP, "added"), 0);
  EXPECT_EQ(answer("co"), "new: one");
  // A value that would start a line of its own is refused; no file named
  // by a path is written.
  for (const auto &[file, co] : {std::pair<const char *, const char *>{"test", "x\"\nevil : fn=/bin/sh"},
                                 {"../../x", "fine"}}) {
    pb = block();
    if (TLV_ADM *l = tlv_low(tai_gdihcb()->bid, 0xD403, nullptr, nullptr)) {
      tai_wtxt(l, "file", file);
      tai_wtxt(l, "entry", "bad");
      tai_wtxt(l, "co", co);
      tlv_lcl(l);
    }
    EXPECT_NE(tai_func(TAI_APCAP, pb), 0) << file;
  }

  // Delete: the lines go from the file, the entry from the next reload on.
  ASSERT_EQ(request(TAI_DECAP, "added"), 0);
  EXPECT_EQ(request(TAI_DECAP, "added"), 95);
  ASSERT_EQ(request(TAI_RELOAD), 0);
  EXPECT_EQ(request(TAI_GECAP, "added"), 95);
  EXPECT_EQ(request(TAI_GECAP, "mid"), 0);
  std::ifstream f(tam.dir() + "/test.tb");
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(), kCaps);
}

TEST(TamReq, EarlyCodesAnsweredBeforeTheWork) {
  Tam tam(kCaps);
  ASSERT_TRUE(tam.ok());
  // Unknown codes: 90, unless bit 0x0800 makes the answer go first (the
  // client's own message comes back, rc as it was sent).
  EXPECT_EQ(request(0x0402, "x"), 90);
  EXPECT_EQ(request(77), 90);
  EXPECT_EQ(request(0x0808), 0);
  EXPECT_EQ(request(TAI_CLOSE, "mid"), 0);
  EXPECT_EQ(request(TAI_CLEND), 0);
  EXPECT_EQ(request(TAI_ADVERT), 0);
  // A preload of a shared entry is answered at once, the server starts after.
  TAI_PB *pb = block();
  tai_cpy(pb->sn, "mid", sizeof pb->sn);
  ASSERT_EQ(tai_func(TAI_PRELD, pb), 0);
  EXPECT_EQ(pb->pn, nullptr);  // the answer is the request
  EXPECT_EQ(request(TAI_RUNS, "mid"), 0);
  ASSERT_EQ(request(TAI_IDENT), 0);
  EXPECT_EQ(answer("platform"), veq_ident(3) ? veq_ident(3) : "");
  // Stop: answered, then the ambassador ends with 0.
  EXPECT_EQ(request(TAI_END), 0);
  veq::kernel::exit_status st;
  ASSERT_EQ(tam.proc().wait(st, std::chrono::seconds(20)), veq::kernel::err::ok);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 0);
}

TEST(TamReq, BadCapabilityLinesAreSkippedAndServingGoesOn) {
  const std::string caps = std::string("good : fn=echosrv : us=multi\n") + "long : fn=echosrv : co=" +
                           std::string(5000, 'x') + "\n" + "odd : fn=echosrv : zz=1 : nokey : us=multi\n" +
                           ": fn=echosrv\n" + "good : fn=echosrv : us=multi : co=second\n";
  Tam tam(caps);
  ASSERT_TRUE(tam.ok());
  for (const char *w : {"good redefined", "longer than", "Unknown key zz", "\"nokey\" of odd", "without a name"})
    EXPECT_NE(tam.early().find(w), std::string::npos) << w << " in " << tam.early();
  ASSERT_EQ(request(TAI_GECAP, "good"), 0);
  EXPECT_EQ(answer("co"), "second");  // the later line wins
  EXPECT_EQ(request(TAI_GECAP, "long"), 95);
  ASSERT_EQ(request(TAI_GECAP, "odd"), 0);
  EXPECT_EQ(answer("zz"), "");
  EXPECT_EQ(answer("us"), "multi");
  EXPECT_EQ(request(TAI_LOAD, "odd"), 0);
}

TEST(TamReq, SilentClientDoesNotStopServing) {
  Tam tam(kCaps);
  ASSERT_TRUE(tam.ok());
  DNP_CONN *silent = dnp_connect(("\\tam\\" + tam.tag()).c_str());
  EXPECT_EQ(request(TAI_GECAP, "mid"), 0);
  if (silent) dnp_disconnect(&silent);
  EXPECT_EQ(request(TAI_GECAP, "a"), 0);
}

}  // namespace
