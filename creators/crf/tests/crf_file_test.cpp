// Creator object filing against the runtime double: the real object-file
// layer in a private folder, and a handler double for the results that a
// real file does not give at will (busy, refused, errors).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cre_double.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/crf.h"
#include "veq/tlv_levl.h"

int creMain(void) { return 0; }

namespace crf_file_test {

namespace fs = std::filesystem;

// The handler double: every call is counted with its folder; the result
// and detail to answer are set per case.
struct Fake {
  int rc = 0, detail = 0;
  int calls = 0;
  std::string dir;
  int32_t st[2] = {0, 0};
  std::vector<int> sleeps;
};
Fake g_fake;

int fakeRead(int32_t **status, int, const char *, const char *dir, uint8_t **) {
  ++g_fake.calls;
  g_fake.dir = dir;
  g_fake.st[0] = g_fake.rc;
  g_fake.st[1] = g_fake.detail;
  *status = g_fake.st;
  return g_fake.rc;
}
int fakeWrite(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buf) {
  return fakeRead(status, letter, name, dir, buf);
}
int fakeDelete(int32_t **status, int letter, const char *name, const char *dir) {
  return fakeRead(status, letter, name, dir, nullptr);
}
void fakeSleep(int ms) { g_fake.sleeps.push_back(ms); }

std::vector<const char *> g_versions;
int g_genError = 0;
TLV_ADM *generator(const char *version) {
  g_versions.push_back(version);
  if (g_genError != 0) {
    tlv_serrno(g_genError);
    return nullptr;
  }
  TLV_ADM *t = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  TLV_ADM *lv = tlv_loa(t, 0xB455, nullptr, nullptr);
  tlv_witem(lv, 0xCF00, "x", 0, version != nullptr ? version : "none");
  tlv_lcl(lv);
  return t;
}
int g_validAnswer = 1;
int validator(const uint8_t *top, int *valid) {
  *valid = g_validAnswer != 0 && top[0] == 0xB4 && top[1] == 0x55;
  return 0;
}

class Crf : public ::testing::Test {
 protected:
  void SetUp() override {
    koz_set_callback(cre::Double::callback());
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = fs::path(run ? run : "/tmp") / ("crf-" + std::to_string(getpid()));
    fs::create_directories(root_ / "work");
    const std::string s = veq_short_path(root_.c_str());
    setenv("VEQ_PATH", s.c_str(), 1);
    setenv("VEQ_SYSPATH", s.c_str(), 1);
    unsetenv("VEQ_VCTRL");
    g_fake = Fake{};
    g_versions.clear();
    g_genError = 0;
    g_validAnswer = 1;
    crf_set_ops(nullptr);
    crf_reset();
    d_.customs["FILMSG"] = {{"ERR23FNTF", "File not found"}, {"ERR24DISC", "Disk error %d (%s)"},
                            {"ERR27NFRM", "Not a set"}, {"ERR34OVF", "Too large"}};
    auto &dial = d_.buffers["dial"];
    dial["koz_fullpath"] = "";
    dial["koz_filename"] = "work";
    dial["koz_objtype"] = "BS";
    dial["koz_bsname"] = "fees";
    ASSERT_EQ(crf_open_wph(nullptr).rc, 0);
  }
  void TearDown() override {
    crf_set_ops(nullptr);
    crf_reset();
    if (obj_ != nullptr) tlv_close(obj_);
    crf_close_wph();
  }
  void fake(int rc, int detail) {
    static const CRF_OPS ops{fakeRead, fakeWrite, fakeDelete, fakeSleep};
    crf_set_ops(&ops);
    g_fake.rc = rc;
    g_fake.detail = detail;
  }
  CRF_REQ req() { return CRF_REQ{&modified_, "FILTTL", "FILMSG", validator, generator, &obj_, 'V', 3}; }
  // Positions in the request record: the first request of a main function
  // whose sec is the given one.
  int at(uint16_t mainFun, const std::string &sec) const {
    for (size_t i = 0; i < d_.requests.size(); ++i) {
      if (d_.requests[i].mainFun == mainFun && d_.requests[i].sec == sec) return int(i);
    }
    return -1;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto &r : d_.of(0x1005)) out.push_back(r.text.c_str());
    return out;
  }
  cre::Double d_;
  fs::path root_;
  TLV_ADM *obj_ = nullptr;
  int modified_ = 1;
};

TEST_F(Crf, StoreGivesVersionOneReplaceNoneAndRetrieveReadsItBack) {
  CRF_REQ r = req();
  CRF_RES res = crf_main(CRF_STORE, &r);
  EXPECT_EQ(res.rc, 0);
  EXPECT_EQ(r.type, 'V');
  EXPECT_EQ(obj_, nullptr) << "written and closed";
  EXPECT_EQ(modified_, 0);
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "no");
  EXPECT_GE(at(0x4007, "rmload"), 0) << "reload model ran";
  EXPECT_EQ(at(0x4007, "start"), -1) << "no version control without VEQ_VCTRL";
  modified_ = 1;
  res = crf_main(CRF_REPLACE, &r);
  EXPECT_EQ(res.rc, 0);
  ASSERT_EQ(g_versions.size(), 2u);
  EXPECT_STREQ(g_versions[0], "1");
  EXPECT_EQ(g_versions[1], nullptr);
  modified_ = 1;
  res = crf_main(CRF_RETRIEVE, &r);
  ASSERT_EQ(res.rc, 0);
  ASSERT_NE(obj_, nullptr);
  TLV_ADM *inner = tlv_lor(obj_, 0xB455, nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(tlv_sfval(inner, "x")), "none") << "the replaced object";
  tlv_lcl(inner);
  EXPECT_EQ(modified_, 0);
}

TEST_F(Crf, VersionControlAndReloadRunInTheirOrder) {
  d_.env["VEQ_VCTRL"] = "1";
  CRF_REQ r = req();
  ASSERT_EQ(crf_main(CRF_STORE, &r).rc, 0);
  EXPECT_LT(at(0x4007, "rmload"), at(0x4007, "start")) << "store: reload, then version control";
  EXPECT_EQ(d_.buffers["veqtmp"]["operation"], "store");
  EXPECT_EQ(d_.buffers["veqtmp"]["filename"], "work");
  EXPECT_EQ(d_.buffers["veqtmp"]["objname"], "fees");
  EXPECT_EQ(d_.buffers["veqtmp"]["objtype"], "BS");

  d_.requests.clear();
  fake(0, 0);
  g_validAnswer = 1;
  crf_main(CRF_RETRIEVE, &r);
  EXPECT_GE(at(0x4007, "start"), 0);
  EXPECT_EQ(g_fake.calls, 1);

  // Retrieve: version control before the read (a failing read still had it).
  d_.requests.clear();
  fake(20, 1);
  crf_main(CRF_RETRIEVE, &r);
  EXPECT_GE(at(0x4007, "start"), 0);
  EXPECT_EQ(at(0x4007, "rmload"), -1) << "no reload after a failure";

  // Delete: reload first; version control only after success.
  d_.requests.clear();
  fake(20, 1);
  crf_main(CRF_DELETE, &r);
  EXPECT_GE(at(0x4007, "rmload"), 0);
  EXPECT_EQ(at(0x4007, "start"), -1);
  d_.requests.clear();
  fake(0, 0);
  crf_main(CRF_DELETE, &r);
  EXPECT_LT(at(0x4007, "rmload"), at(0x4007, "start"));
  EXPECT_EQ(d_.buffers["veqtmp"]["operation"], "delete");
}

TEST_F(Crf, TheFilePathAndTheTypeText) {
  CRF_REQ r = req();
  fake(20, 1);
  d_.buffers["dial"]["koz_fullpath"] = "/full/path.koz";
  crf_main(CRF_DELETE, &r);
  EXPECT_EQ(g_fake.dir, "/full/path.koz");
  d_.buffers["dial"]["koz_fullpath"] = "";
  crf_main(CRF_DELETE, &r);
  EXPECT_EQ(g_fake.dir, "work") << "an empty full path: the file name";
  for (const char *t : {"LM", "DX", "QQ", ""}) {
    g_fake.calls = 0;
    d_.buffers["dial"]["koz_objtype"] = t;
    EXPECT_EQ(crf_main(CRF_RETRIEVE, &r).rc, 95) << t;
    EXPECT_EQ(crf_main(CRF_STORE, &r).rc, 95) << t;
    EXPECT_EQ(g_fake.calls, 0) << t;
    EXPECT_TRUE(g_versions.empty()) << t;
  }
  d_.buffers["dial"]["koz_objtype"] = "DS";
  d_.buffers["dial"]["koz_dsname"] = "sect";
  crf_main(CRF_DELETE, &r);
  EXPECT_EQ(r.type, 'S');
}

TEST_F(Crf, ARefusedObjectLeavesTheBuffer) {
  CRF_REQ r = req();
  ASSERT_EQ(crf_main(CRF_STORE, &r).rc, 0);
  g_validAnswer = 0;
  modified_ = 1;
  EXPECT_EQ(crf_main(CRF_RETRIEVE, &r).rc, 0);
  EXPECT_EQ(obj_, nullptr);
  EXPECT_EQ(modified_, 1);
  EXPECT_EQ(shown(), std::vector<std::string>{"Not a set"});
  // Read directly, the refusal is 27.
  EXPECT_EQ(crf_read("work", "fees", 'V', &obj_, validator).rc, 27);
}

TEST_F(Crf, ABusyFileIsWaitedForOnce) {
  CRF_REQ r = req();
  fake(30, 1);
  CRF_RES res = crf_main(CRF_STORE, &r);
  EXPECT_EQ(res.rc, 30);
  EXPECT_EQ(res.detail, 1);
  EXPECT_EQ(g_fake.calls, 2);
  EXPECT_EQ(g_fake.sleeps, std::vector<int>{CRF_BUSY_WAIT_MS});
  g_fake = Fake{};
  g_fake.rc = 30;
  g_fake.detail = 1;
  res = crf_main(CRF_DELETE, &r);
  EXPECT_EQ(res.rc, 30);
  EXPECT_EQ(res.detail, 1);
  EXPECT_EQ(g_fake.calls, 2);
  EXPECT_EQ(g_fake.sleeps.size(), 1u);
  g_fake = Fake{};
  g_fake.rc = 30;
  g_fake.detail = 1;
  EXPECT_EQ(crf_read("work", "fees", 'V', &obj_, validator).rc, 30);
  EXPECT_EQ(g_fake.calls, 2);
}

TEST_F(Crf, AGeneratorOutOfSpaceShowsItsMessageAndWritesNothing) {
  CRF_REQ r = req();
  fake(0, 0);
  g_genError = 21;
  EXPECT_EQ(crf_main(CRF_STORE, &r).rc, 0);
  EXPECT_EQ(g_fake.calls, 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"Too large"});
  EXPECT_EQ(modified_, 1);
  g_genError = 7;
  EXPECT_EQ(crf_main(CRF_REPLACE, &r).rc, 51);
  EXPECT_EQ(g_fake.calls, 0);
}

TEST_F(Crf, EachRowOfTheMessageTable) {
  struct Case {
    int rc, detail;
    int op;
    const char *message;  // null: returned
  } cases[] = {
      {20, 1, CRF_STORE, "ERR23FNTF"},  {20, 1, CRF_RETRIEVE, "ERR23FNTF"}, {20, 1, CRF_DELETE, "ERR23FNTF"},
      {20, 0, CRF_REPLACE, "ERR25INTF"}, {20, 0, CRF_RETRIEVE, "ERR25INTF"}, {20, 2, CRF_STORE, "ERR44WRAC"},
      {20, 2, CRF_RETRIEVE, "ERR43REAC"}, {20, 2, CRF_DELETE, "ERR44WRAC"}, {20, 3, CRF_STORE, "ERR45OBPR"},
      {20, 3, CRF_RETRIEVE, "ERR45OBPR"}, {20, 9, CRF_STORE, ""},          {20, 9, CRF_RETRIEVE, ""},
      {30, 6, CRF_STORE, "ERR23FNTF"},  {30, 6, CRF_RETRIEVE, "ERR23FNTF"}, {30, 6, CRF_DELETE, "ERR23FNTF"},
      {40, 17, CRF_STORE, "Disk error 17 (%s)"}, {40, 17, CRF_DELETE, "Disk error 17 (%s)"},
      {40, 17, CRF_RETRIEVE, nullptr},  {47, 2, CRF_STORE, nullptr},       {47, 2, CRF_RETRIEVE, nullptr},
  };
  for (const Case &c : cases) {
    CRF_REQ r = req();
    d_.requests.clear();
    fake(c.rc, c.detail);
    const CRF_RES res = crf_main(c.op, &r);
    if (obj_ != nullptr) {
      tlv_close(obj_);
      obj_ = nullptr;
    }
    const std::string what = std::to_string(c.rc) + "/" + std::to_string(c.detail) + " op " + std::to_string(c.op);
    if (c.message == nullptr) {
      EXPECT_EQ(res.rc, c.rc) << what;
      EXPECT_TRUE(shown().empty()) << what;
    } else {
      EXPECT_EQ(res.rc, 0) << what;
      EXPECT_EQ(res.detail, c.detail) << what;
      const std::string key = c.message;
      std::vector<std::string> want;
      if (!key.empty()) {
        const auto &msg = d_.customs["FILMSG"];
        auto it = msg.find(key);
        want.push_back(it != msg.end() ? it->second : key);
      }
      EXPECT_EQ(shown(), want) << what;
    }
  }
  // Without "ERR24DISC" the disk error cannot be told: 51.
  crf_reset();
  d_.customs["FILMSG"].erase("ERR24DISC");
  CRF_REQ r = req();
  fake(40, 3);
  EXPECT_EQ(crf_main(CRF_STORE, &r).rc, 51);
}

}  // namespace crf_file_test
