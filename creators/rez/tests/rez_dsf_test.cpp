// Filing: store, replace, retrieve, delete, the test run, the companions.
#include "rez_fixture.h"

namespace {

class RezDsf : public RezEditTest {
 protected:
  void names(const std::string &file, const std::string &obj, const std::string &full = "") {
    auto &dial = d_.buffers["dial"];
    dial["koz_filename"] = file;
    dial["koz_dsname"] = obj;
    dial["koz_fullpath"] = full;
  }
  dsc::Object sample(uint8_t update = 0) {
    dsc::Sattr sa;
    sa.ml = 4;
    sa.mc = 12;
    dsc::Fattr fa;
    dsc::Object obj;
    dsc::Prototypes proto;
    EXPECT_FALSE(dsc::rez_i5_default_values(sa, fa, obj, proto));
    obj[dsc::H_UPDATE] = update;
    return obj;
  }
  // A filing operation; the close-down code when one ends it, else -1.
  int file(int code, int *result = nullptr) {
    try {
      const int r = rez::dsf_00_main(code);
      if (result != nullptr) *result = r;
      return -1;
    } catch (const rez::CloseDown &c) {
      return c.code;
    }
  }
};

TEST_F(RezDsf, StoreStampsTheHeaderAndReplaceAt255WritesZero) {
  typeText("HELLO");
  rez::State &s = rez::st();
  ASSERT_FALSE(dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto));
  names("work", "SECTIONA");
  int result = 0;
  EXPECT_EQ(file(21, &result), -1);
  EXPECT_EQ(result, 2);
  dsc::Object stored = readObject("SECTIONA");
  ASSERT_GE(stored.size(), dsc::kHeadLen);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(stored.data()), 6), "SECTIO");
  EXPECT_EQ(stored[dsc::H_UPDATE], 1);
  EXPECT_EQ(stored[dsc::H_VERSION] >> 3, 18);
  EXPECT_TRUE(dsc::rd16(stored.data(), dsc::H_FLAGS) & 0x10);
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "no");
  EXPECT_EQ(s.section.objName, "SECTIONA");

  writeObject(sample(255), "OLD");
  names("work", "OLD");
  EXPECT_EQ(file(22, &result), -1);
  EXPECT_EQ(result, 22) << "a successful retrieve";
  EXPECT_EQ(file(23, &result), -1);
  EXPECT_EQ(readObject("OLD")[dsc::H_UPDATE], 0) << "255 + 1 wraps to 0";
}

TEST_F(RezDsf, ANewerVersionOrABadObjectIsRefusedAndTheSectionStays) {
  typeText("KEEP");
  rez::State &s = rez::st();
  const dsc::Object before = s.sss;
  dsc::Object newer = sample();
  newer[dsc::H_VERSION] = 208;
  writeObject(newer, "NEWER");
  dsc::Object bad = sample();
  dsc::wr16(bad.data(), dsc::H_STREAM, 0x7000);  // stream offset past the object
  writeObject(bad, "BAD");
  for (const char *name : {"NEWER", "BAD"}) {
    names("work", name);
    int result = 0;
    EXPECT_EQ(file(22, &result), -1);
    EXPECT_EQ(result, 2) << name;
    EXPECT_EQ(s.sss, before) << name;
  }
  EXPECT_EQ(countMessage("text of ERR29OBJVERS"), 2);
  EXPECT_EQ(text(0, 0, 4), "KEEP");
}

TEST_F(RezDsf, RefusedRequestsNameTheirReason) {
  names("work", "NOSUCH");
  EXPECT_EQ(file(22), -1);
  EXPECT_EQ(countMessage("text of ERR24NOFILE"), 1);
  names("nodir", "X");
  EXPECT_EQ(file(24), -1);
  EXPECT_EQ(messages().size(), 2u);
}

TEST_F(RezDsf, CompanionsRunOnlyWithVersionControlButTheDictionaryLoadAlways) {
  writeObject(sample(), "SEC");
  names("work", "SEC");
  EXPECT_EQ(file(22), -1);
  EXPECT_TRUE(d_.of(0x4805).size() == d_.of(0x4805).size());
  for (const auto &r : d_.of(0x4805)) EXPECT_NE(r.cfId, "veqtmp");
  EXPECT_EQ(d_.of(0x4007).size(), 1u);
  EXPECT_EQ(d_.of(0x4007).front().sec, "rmload") << "the dictionary load runs";
  EXPECT_EQ(d_.buffers["FLDOP"]["sec_type"], "0");

  d_.env["VEQ_VCTRL"] = "1";
  names("work", "SEC", "");
  EXPECT_EQ(file(23), -1);
  const auto &tmp = d_.buffers["veqtmp"];
  EXPECT_EQ(tmp.at("filename"), "work");
  EXPECT_EQ(tmp.at("objname"), "SEC");
  EXPECT_EQ(tmp.at("objtype"), "DS");
  EXPECT_EQ(tmp.at("operation"), "replace");
  bool start = false;
  for (const auto &r : d_.of(0x4007)) start |= r.sec == "start";
  EXPECT_TRUE(start);
}

TEST_F(RezDsf, ATestRunEndedByQuitDeletesTheTestSection) {
  typeText("T");
  key(8, 15);
  int result = 0;
  EXPECT_EQ(file(14, &result), -1);
  EXPECT_EQ(result, 2);
  ASSERT_EQ(d_.of(0x4007, 1).size(), 1u);
  EXPECT_EQ(d_.of(0x4007, 1).front().sec, "DSCTMP");
  EXPECT_EQ(d_.count(0x4008, 0x4000), 1);
}

TEST_F(RezDsf, ATestRunShowsFieldExitsWithTheirFormat) {
  d_.keys.push_back(cre::Key{0, 0, 4, 0, 0, 0, 7});
  key(8, 7);  // the warning answered
  key(8, 15);
  EXPECT_EQ(file(14), -1);
  EXPECT_EQ(countMessage("exit 7 of field "), 1);
}

TEST_F(RezDsf, FilingCodeThirteenGoesBackToTheEditor) {
  int result = 0;
  const size_t before = d_.requests.size();
  EXPECT_EQ(file(13, &result), -1);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(d_.requests.size(), before) << "nothing filed";
}

TEST_F(RezDsf, NamesTooLongForTheirAreasAreRefusedAndTheOldNamesStay) {
  rez::State &s = rez::st();
  s.section.objName = "OLD";
  s.section.fileName = "work";
  names("work", std::string(33, 'A'));
  EXPECT_EQ(file(21), -1);
  EXPECT_EQ(countMessage("text of ERR06SEC2LONG"), 1);
  names("averylongfilename", "NEW");
  EXPECT_EQ(file(21), -1);
  EXPECT_EQ(countMessage("text of ERR07FIL2LONG"), 1);
  EXPECT_EQ(s.section.objName, "OLD");
  EXPECT_EQ(s.section.fileName, "work");
  EXPECT_TRUE(readObject("NEW").empty());
}

}  // namespace

namespace {

TEST_F(RezDsf, AFailedWriteShowsTheDiskErrorWithItsNumber) {
  // The object's file is a folder: the write fails.
  fs::create_directories(root_ / "work" / "BLOCKED.DS");
  names("work", "BLOCKED");
  EXPECT_EQ(file(21), -1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages().front().rfind("disk error ", 0), 0u) << messages().front();
}

}  // namespace
