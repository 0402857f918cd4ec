// The creator's start, its application loop with the file commands and its
// options, against the runtime double and a double of the object files.
#include "zav_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace zav_test {

namespace {

struct Files {
  int reads = 0, writes = 0, deletes = 0;
  int readRc = 20;
  std::string name, dir;
  int letter = 0;
  int32_t st[2] = {0, 1};
};
Files g_files;

int readObj(int32_t **status, int, const char *name, const char *dir, uint8_t **) {
  ++g_files.reads;
  g_files.name = name;
  g_files.dir = dir;
  g_files.st[0] = g_files.readRc;
  *status = g_files.st;
  return g_files.readRc;
}
// A write or delete that succeeds: its counter raised, what it was given kept.
int done(int &count, int32_t **status, int letter, const char *name, const char *dir) {
  ++count;
  g_files.letter = letter;
  g_files.name = name;
  g_files.dir = dir;
  g_files.st[0] = 0;
  *status = g_files.st;
  return 0;
}
int writeObj(int32_t **status, int letter, const char *name, const char *dir, uint8_t **) {
  return done(g_files.writes, status, letter, name, dir);
}
int deleteObj(int32_t **status, int letter, const char *name, const char *dir) {
  return done(g_files.deletes, status, letter, name, dir);
}
const CRF_OPS kFiles{readObj, writeObj, deleteObj, nullptr};

}  // namespace

class ZavMain : public ZavTest {
 protected:
  void SetUp() override {
    ZavTest::SetUp();
    zav_s02_end_modelling();  // the creator starts it itself
    g_files = Files{};
    crf_set_ops(&kFiles);
    crf_reset();
    d_.customs["FILMSG"] = {{"ERR23FNTF", "File not found"}};
    // The creator file's folder, which the start looks for.
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = std::string(run ? run : "/tmp") + "/zavmain-" + std::to_string(getpid());
    std::filesystem::create_directories(root_ + "/zav");
    const std::string s = veq_short_path(root_.c_str());
    setenv("VEQ_PATH", s.c_str(), 1);
    setenv("VEQ_SYSPATH", s.c_str(), 1);
  }
  std::string root_;
  void TearDown() override {
    crf_set_ops(nullptr);
    crf_reset();
    ZavTest::TearDown();
  }
  int start(std::vector<std::string> args) {
    args_ = std::move(args);
    argv_.clear();
    for (auto &a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    return koz_dll_main(int(args_.size()), argv_.data(), cre::Double::callback());
  }
  std::vector<std::string> args_;
  std::vector<char *> argv_;
};

TEST_F(ZavMain, DateAndHelpPrintWithoutStarting) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(start({"veqsrc", "-date"}), 0);
  const std::string date = testing::internal::GetCapturedStdout();
  EXPECT_EQ(date.rfind("ZAV ", 0), 0u) << date;
  testing::internal::CaptureStdout();
  EXPECT_EQ(start({"veqsrc", "-help"}), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  EXPECT_NE(help.find("\tZAV - Basic Subroutine Creator"), std::string::npos);
  EXPECT_NE(help.find("ZAV_FNAME=\tName of ZAV's VEQ file"), std::string::npos);
  EXPECT_EQ(d_.count(0x8000), 0) << "the runtime was not started";
}

TEST_F(ZavMain, AStartModelThatAsksToQuitEndsBeforeTheEditor) {
  d_.buffers["veqcomm"]["exit"] = "1";
  EXPECT_EQ(wcu_amain("subs", "calc_fee", "V", "zav.koz"), 0);
  EXPECT_EQ(d_.count(4, 0x1000), 0) << "no editor";
  const auto init = d_.of(0x4007, 0x4000);
  ASSERT_FALSE(init.empty());
  EXPECT_EQ(init[0].sec, "INIT");
  EXPECT_EQ(d_.buffers["dial"]["koz_objtype"], "BS");
  EXPECT_EQ(d_.buffers["dial"]["koz_bsname"], "calc_fee");
  EXPECT_EQ(g_files.reads, 1) << "the default object was looked for";
  EXPECT_EQ(g_files.name, "calc_fee");
}

TEST_F(ZavMain, NamesReadBackLongerThanTheirAreasStartWithoutAnObject) {
  d_.buffers["veqcomm"]["exit"] = "1";
  for (const char *item : {"koz_filename", "koz_bsname"}) {
    g_files.reads = 0;
    const std::string which = item;
    d_.hook = [this, which](uint16_t mainFun, uint32_t, KOZ_PB *) {
      if (mainFun == 0x804) d_.buffers["dial"][which] = std::string(which == "koz_filename" ? 15 : 33, 'n');
      return -1;
    };
    EXPECT_EQ(wcu_amain("subs", "calc_fee", "V", "zav.koz"), 0) << item;
    EXPECT_EQ(g_files.reads, 0) << item;
    d_.hook = nullptr;
  }
}

TEST_F(ZavMain, TheCreatorRunsInsideTheRuntimeAndStoresASet) {
  // New set (28/33), Enter on the root appends a subroutine, its name
  // typed (field exit 1), store (28/34) under the names the file dialogue
  // shows (Enter), quit.
  key(28, 33);
  d_.keys.push_back(cre::Key{8, 5});
  d_.sectionInput["!FID"] = "fee";
  d_.keys.push_back(cre::Key{8, 4, 4, 0, 0, 0, 1});
  key(28, 34);
  key(8, 5);
  EXPECT_EQ(start({"veqsrc", "work", "fees"}), 0);
  const auto models = d_.of(0x4007, 0x4000);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].sec, "INIT");
  EXPECT_EQ(models[1].sec, "rmload") << "the reload model after the store";
  EXPECT_EQ(g_files.writes, 1);
  EXPECT_EQ(g_files.letter, 'V');
  EXPECT_EQ(g_files.name, "fees");
  EXPECT_EQ(g_files.dir, "work");
  EXPECT_EQ(d_.of(0x8000).front().sec, "");
  EXPECT_EQ(d_.count(0x8001), d_.count(0x8000)) << "every init has its kill";
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "no") << "after the store";
}

// The file dialogue of the commands that name a set: a window titled from
// "FILTTL" with the form "BSCFIL" showing the dialogue buffer's names, the
// cursor in the file's field. Enter files under the names typed; quit or
// the window's close leave the command undone; other keys go back to the
// form. Replace files under the names it has and asks nothing.
TEST_F(ZavMain, TheFileDialogueNamesTheSetOfStoreRetrieveAndDelete) {
  struct Case {
    int command;
    std::vector<cre::Key> answer;  // the keys of the file dialogue
    const char *title;             // "" for no dialogue
    int inputs;                    // receives of the dialogue
    int reads, writes, deletes;
    const char *name;              // the set the file command used
  } cases[] = {
      {34, {{8, 5}}, "Store", 1, 1, 1, 0, "newset"},
      {21, {{8, 3}, {8, 5}}, "Store", 2, 1, 1, 0, "newset"},
      {22, {{8, 5}, {8, 7}}, "Open", 1, 2, 0, 0, "newset"},  // not found: the note closes
      {24, {{29, 5}, {8, 5}}, "Delete", 2, 1, 0, 1, "newset"},
      {34, {{8, 15}}, "Store", 1, 1, 0, 0, "fees"},
      {24, {{3, 24}}, "Delete", 1, 1, 0, 0, "fees"},
      {23, {}, "", 0, 1, 1, 0, "fees"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "28/" << c.command << ", " << c.answer.size() << " keys in the dialogue");
    TearDown();
    d_.requests.clear();
    d_.buffers.clear();
    d_.keys.clear();
    d_.sectionInput.clear();
    SetUp();
    // A new set with one subroutine "fee", then the command.
    key(28, 33);
    d_.keys.push_back(cre::Key{8, 5});
    d_.sectionInput["!FID"] = "fee";
    d_.keys.push_back(cre::Key{8, 4, 4, 0, 0, 0, 1});
    key(28, c.command);
    for (const cre::Key &k : c.answer) d_.keys.push_back(k);
    // What the user types over the set's name in the form.
    d_.hook = [this](uint16_t mainFun, uint32_t, KOZ_PB *pb) {
      char sec[HOI_SEC_SIZE] = "";
      koz_gets(pb, HOI_SEC, HOI_SEC_SIZE, sec);
      if (mainFun == 0x4007 && std::strcmp(sec, "BSCFIL") == 0) d_.sectionInput["koz_bsname"] = "newset";
      return -1;
    };
    EXPECT_EQ(start({"veqsrc", "work", "fees"}), 0);
    d_.hook = nullptr;
    EXPECT_EQ(g_files.reads, c.reads);
    EXPECT_EQ(g_files.writes, c.writes);
    EXPECT_EQ(g_files.deletes, c.deletes);
    EXPECT_EQ(g_files.name, c.name);
    EXPECT_EQ(g_files.dir, "work");
    int forms = 0;
    for (const auto &r : d_.of(0x4007, 1)) forms += r.sec == "BSCFIL";
    EXPECT_EQ(forms, c.title[0] != '\0' ? 1 : 0);
    if (c.title[0] == '\0') continue;
    bool titled = false;
    for (const auto &r : d_.of(0x8002, 0x2000)) titled = titled || std::strcmp(r.text.c_str(), c.title) == 0;
    EXPECT_TRUE(titled) << "the window's title";
    int inputs = 0;
    for (const auto &r : d_.of(4, 0x1000)) {
      if (r.cfId == "koz_filename") ++inputs;
    }
    EXPECT_EQ(inputs, c.inputs) << "the input starts in the file's field";
    EXPECT_EQ(d_.buffers["section"]["koz_filename"], "work") << "the form showed the buffer's file";
    EXPECT_EQ(d_.buffers["section"]["koz_objtype"], "BS");
    EXPECT_EQ(d_.buffers["dial"]["koz_objtype"], "BS");
    int closed = 0;
    for (const auto &r : d_.of(0x8003, 0x2000)) closed += r.sec == "BSCFIL";
    EXPECT_EQ(closed, 1) << "the dialogue's window closed";
  }
}

}  // namespace zav_test
