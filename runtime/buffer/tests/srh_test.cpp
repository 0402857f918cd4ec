// The document filing handler against a stand-in for the application's
// subroutine "VEQDOC.filing": the runtime bridge's interpreter entries run
// a function of the test that reads the request items of "veqdoc" and
// writes its answer there (as the subroutine would), so each case sees
// exactly what the handler sent and what it makes of the answer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bh_fixture.h"
#include "veq/bind_rtb.h"
#include "veq/srh.h"

namespace {

namespace fs = std::filesystem;

struct Call {
  std::string name;
  TLV_ADM *dial = nullptr, *sect = nullptr, *step = nullptr;
  std::string userText;
};
std::vector<Call> g_calls;
std::function<int(TLV_ADM *)> g_sub;  // the subroutine: its end state (0 normal)
int g_token = 0;
int g_state = 0;

void *newSubr(const char *name) {
  Call c;
  c.name = name;
  g_calls.push_back(c);
  return &g_token;
}
void fillPb(void *, const char *, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step, int *, int *, int, void *user) {
  Call &c = g_calls.back();
  c.dial = dial;
  c.sect = sect;
  c.step = step;
  c.userText = user != nullptr ? static_cast<const char *>(user) : "";
}
int ip(void *) {
  g_state = g_sub ? g_sub(g_calls.back().dial) : 0;
  return 0;
}
int state(void *) { return g_state; }
void deleteSubr(void *) {}

std::string item(TLV_ADM *h, const char *name) {
  char text[256] = {};
  return tlv_ritem(h, TLV_BYTES, name, sizeof text - 1, text) > 0 ? std::string(text) : std::string("(none)");
}

void put(TLV_ADM *h, const char *name, const std::string &v) {
  tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str());
}

class SrhTest : public bhtest::BhTest {
 protected:
  void SetUp() override {
    BhTest::SetUp();
    if (HasFatalFailure()) return;
    bridge_.basNewSubr = newSubr;
    bridge_.basFillPb = fillPb;
    bridge_.basIp = ip;
    bridge_.basState = state;
    bridge_.basDeleteSubr = deleteSubr;
    comSetRtBridge(&bridge_);
    g_calls.clear();
    g_sub = nullptr;
    veqdoc_ = tlv_openUsr("veqdoc", 0, 2048);
    ASSERT_NE(veqdoc_, nullptr);
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = fs::path(run != nullptr ? run : "/tmp") / ("srh-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    unsetenv("VEQ_ACCESS");
    ASSERT_EQ(srh_sr(1, nullptr, &pb_), 0);
  }
  void TearDown() override {
    if (pb_ != nullptr) {
      srh_func(SRH_KILL, 0, &pb_);
      srh_sr(2, nullptr, &pb_);
    }
    tlv_close(veqdoc_);
    comSetRtBridge(nullptr);
    unsetenv("VEQ_ACCESS");
    std::error_code ec;
    fs::remove_all(dir_, ec);
    BhTest::TearDown();
  }
  int init() {
    g_sub = [](TLV_ADM *) { return 0; };
    return srh_func(SRH_INIT, 0, &pb_);
  }
  std::string sfOf(int function, int flags) {
    char sf[64];
    return srh_sftext(function, flags, sf, sizeof sf);
  }

  COM_RTBRIDGE bridge_{};
  TLV_ADM *veqdoc_ = nullptr;
  uint8_t *pb_ = nullptr;
  fs::path dir_;
};

TEST_F(SrhTest, AFreshBlockLiesBehindItsTwoItemHeaders) {
  EXPECT_EQ(pb_[0], 0x94);
  EXPECT_EQ(pb_[1], 0x00);
  EXPECT_EQ(pb_[4], 0xC4);
  EXPECT_EQ(pb_[5], 0x00);
  EXPECT_EQ(pb_[6] << 8 | pb_[7], 4 + SRH_DATA_SIZE);
  EXPECT_EQ(srh_u16(pb_, SRH_FUNCTION), 1);
  EXPECT_EQ(static_cast<int16_t>(srh_u16(pb_, SRH_RU)), -1);
  EXPECT_EQ(srh_u16(pb_, SRH_RC), 0);
  EXPECT_EQ(srh_sr(99, nullptr, &pb_), 99);
}

TEST_F(SrhTest, SubFunctionTexts) {
  struct Case {
    int function, flags;
    const char *sf;
  };
  const Case cases[] = {
      {4, 0x10, "+runit"}, {4, 1, "store"},     {4, 2, "repl"},      {4, 3, "retr"},        {4, 4, "rem"},
      {4, 5, "force"},     {4, 0, "none"},      {6, 0x0F80, "level"}, {6, 0x0820, "accwr+doc"}, {6, 0x10, "exists"},
      {6, 0x1000, "expand"}, {6, 0x40 | 0x100, "accrd+cabinet"}, {7, 1 | 0x200, "create+drawer"},
      {7, 4, "copy"},      {8, 1 | 0x400, "get+folder"}, {8, 2 | 0x80, "set+dbase"}, {2, 0xFFFF, "none"},
  };
  for (const Case &c : cases) EXPECT_EQ(sfOf(c.function, c.flags), c.sf) << c.function << " " << c.flags;
}

TEST_F(SrhTest, ARequestCarriesItsItemsAndTheAnswerComesBack) {
  ASSERT_EQ(init(), 0);
  srh_puttext(pb_, SRH_DB, "bank");
  srh_puttext(pb_, SRH_CA, "loans   ");  // trailing blanks go
  srh_puttext(pb_, SRH_DR, "2026");
  srh_puttext(pb_, SRH_FO, "");
  srh_puttext(pb_, SRH_DO, "contract-0001-x");  // cut to 12 characters
  std::string mf, sf, ca, dc, ru, mo;
  g_sub = [&](TLV_ADM *doc) {
    mf = item(doc, "mf");
    sf = item(doc, "sf");
    ca = item(doc, "ca");
    dc = item(doc, "do");
    ru = item(doc, "ru");
    mo = item(doc, "mo");
    put(doc, "fo", "answered");
    put(doc, "xc", "7");
    return 0;
  };
  EXPECT_EQ(srh_func(SRH_OPEN, 0, &pb_), 0);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls.back().name, "VEQDOC.filing");
  EXPECT_EQ(g_calls.back().dial, veqdoc_);
  EXPECT_EQ(g_calls.back().sect, veqdoc_);
  EXPECT_EQ(g_calls.back().step, veqdoc_);
  EXPECT_EQ(g_calls.back().userText, "Document/filing gosub");
  EXPECT_EQ(mf, "open");
  EXPECT_EQ(sf, "none");
  EXPECT_EQ(ca, "loans");
  EXPECT_EQ(dc, "contract-000");
  EXPECT_EQ(ru, "-1");
  EXPECT_EQ(mo, "384");
  char fo[16];
  srh_text(pb_, SRH_FO, fo, sizeof fo);
  EXPECT_STREQ(fo, "answered");
  EXPECT_EQ(srh_s32(pb_, SRH_XC), 7);
}

TEST_F(SrhTest, TheAccessModeComesFromVeqAccessWhenTheOwnerMayRead) {
  struct Case {
    const char *access;
    const char *mo;
  };
  const Case cases[] = {{"0644", "420"}, {"0200", "384"}, {"abc", "384"}, {"0600x", "384"}, {"", "384"}};
  for (const Case &c : cases) {
    setenv("VEQ_ACCESS", c.access, 1);
    std::string mo;
    g_sub = [&](TLV_ADM *doc) {
      mo = item(doc, "mo");
      return 0;
    };
    ASSERT_EQ(srh_func(SRH_INIT, 0, &pb_), 0) << c.access;
    EXPECT_EQ(mo, c.mo) << c.access;
    EXPECT_EQ(srh_func(SRH_QUERY, 0x10, &pb_), 0) << c.access;
    EXPECT_EQ(mo, c.mo) << c.access << ": every request";
  }
}

TEST_F(SrhTest, KillAndCloseRunNoSubroutineAndWithoutVeqdocInitFails) {
  ASSERT_EQ(init(), 0);
  const size_t calls = g_calls.size();
  srh_put16(pb_, SRH_RC, 33);
  EXPECT_EQ(srh_func(SRH_CLOSE, 0, &pb_), 33) << "close keeps rc";
  EXPECT_EQ(srh_func(SRH_KILL, 0, &pb_), 0);
  EXPECT_EQ(g_calls.size(), calls);
  tlv_close(veqdoc_);
  veqdoc_ = tlv_openUsr("other", 0, 256);
  EXPECT_EQ(srh_func(SRH_INIT, 0, &pb_), 90);
}

TEST_F(SrhTest, TheSubroutinesErrorAndItsOwnRc) {
  ASSERT_EQ(init(), 0);
  g_sub = [](TLV_ADM *) { return 1; };
  EXPECT_EQ(srh_func(SRH_OPEN, 0, &pb_), 98);
  g_sub = [](TLV_ADM *doc) {
    put(doc, "rc", "17");
    return 0;
  };
  EXPECT_EQ(srh_func(SRH_OPEN, 0, &pb_), 17);
  EXPECT_EQ(static_cast<int16_t>(srh_u16(pb_, SRH_RC)), 17);
}

TEST_F(SrhTest, StoreWritesTheDocumentAndRetrieveReadsItBack) {
  ASSERT_EQ(init(), 0);
  const fs::path file = dir_ / "doc.bin";
  const std::string body = std::string("document bytes\0with a NUL", 25);
  TLV_ADM *level = srh_level();
  ASSERT_NE(level, nullptr);
  // The subroutine answers with "rc" each time (the request carries the
  // block's last rc when it is not 0).
  g_sub = [&](TLV_ADM *doc) {
    put(doc, "dp", file.string());
    put(doc, "rc", "0");
    return 0;
  };
  // No document item: 95, nothing written.
  EXPECT_EQ(srh_func(SRH_CONT, 1, &pb_), 95);
  EXPECT_FALSE(fs::exists(file));
  // A retrieval reads the file back as item 0xB458.
  {
    std::ofstream out(file, std::ios::binary);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
  }
  EXPECT_EQ(srh_func(SRH_CONT, 3, &pb_), 0);
  TLV_ITEMREF *r = tlv_sitem(level, 0xB458, nullptr);
  ASSERT_NE(r, nullptr);
  const uint8_t *end = r->item + tlv_length(r->item);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(r->value), static_cast<size_t>(end - r->value)), body);
  // Stored again into another file: the bytes travel, the item goes after
  // the file was written.
  const fs::path copy = dir_ / "copy.bin";
  g_sub = [&](TLV_ADM *doc) {
    put(doc, "dp", copy.string());
    put(doc, "rc", "0");
    return 0;
  };
  EXPECT_EQ(srh_func(SRH_CONT, 1, &pb_), 0);
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), body);
  EXPECT_EQ(tlv_sitem(level, 0xB458, nullptr), nullptr) << "the stored item went";
  EXPECT_EQ(pb_[4], 0xC4) << "the block stays, the level's first item";
  EXPECT_EQ(srh_u16(pb_, SRH_FUNCTION), SRH_CONT);
  EXPECT_EQ(static_cast<int16_t>(srh_u16(pb_, SRH_RU)), -1);
}

TEST_F(SrhTest, ARetrievalOfAMissingOrOversizedFileLeavesTheLevelEmpty) {
  ASSERT_EQ(init(), 0);
  const fs::path big = dir_ / "big.bin";
  {
    std::ofstream out(big, std::ios::binary);
    const std::string bytes(70000, 'x');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  struct Case {
    std::string path;
    int rc;
  };
  const Case cases[] = {{(dir_ / "absent.bin").string(), 2}, {big.string(), 92}, {"", 2}};
  for (const Case &c : cases) {
    g_sub = [&](TLV_ADM *doc) {
      put(doc, "dp", c.path);
      put(doc, "rc", "0");
      return 0;
    };
    EXPECT_EQ(srh_func(SRH_CONT, 3, &pb_), c.rc) << c.path;
    EXPECT_EQ(tlv_sitem(srh_level(), 0xB458, nullptr), nullptr) << c.path;
  }
}

TEST(SrhErrno, FileErrorsAsFilingResults) {
  EXPECT_EQ(srh_cerrno(23), 2);
  EXPECT_EQ(srh_cerrno(16), 1);
  EXPECT_EQ(srh_cerrno(2), 11);
  EXPECT_EQ(srh_cerrno(0), 11);
}

}  // namespace
