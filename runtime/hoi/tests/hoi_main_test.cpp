// Start-up and shut-down of veqrun run in this process: the creator start's
// option letters, the terminal mode, the menu set, the log and menu
// letters, the choice of the main, the root record after start-up, the
// customizing objects of the object base and the exit status of a started
// application.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_fih.h"
#include "veq/bind_gdat.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_log.h"
#include "veq/hoi_main.h"
#include "veq/hoi_start.h"
#include "veq/stk_veq.h"

namespace {

namespace fs = std::filesystem;

// Runs hoi_mstart with the arguments and environment of a case; the
// vectors outlive the run, as a process's own do.
class HoiMain : public ::testing::Test {
 protected:
  int start(std::vector<std::string> args, std::vector<std::string> env) {
    args_ = std::move(args);
    env_ = std::move(env);
    env_.push_back("TMP=" + dir().string());
    argv_ = {const_cast<char *>("veqrun")};
    for (auto &a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    envp_.clear();
    for (auto &e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    const int rc = hoi_mstart(static_cast<int>(argv_.size() - 1), argv_.data(), envp_.data());
    started_ = rc < 0;
    return rc;
  }
  void TearDown() override {
    if (started_) hoi_mend();
    hoi_logSetFlags(0);
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir() {
    if (dir_.empty()) {
      const char *run = std::getenv("VEQ_RUNDIR");
      dir_ = fs::path(run ? run : "/tmp") /
             ("hoimain-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
      fs::create_directories(dir_);
    }
    return dir_;
  }
  std::string env(const char *name) {
    const char *v = com_genv(name);
    return v ? v : "<unset>";
  }
  std::vector<std::string> args_, env_;
  std::vector<char *> argv_, envp_;
  fs::path dir_;
  bool started_ = false;
};

TEST_F(HoiMain, CreatorStartKeepsOnlyTheDebugLettersBehindC) {
  struct Case {
    const char *opt;
    const char *want;
  } cases[] = {{"xbm", "Cbm"}, {"mMbdZDs", "CdbMm"}, {"", "C"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.opt);
    ASSERT_EQ(start({"-zdl"}, {std::string("VEQ_OPT=") + c.opt, "VEQ_DIR=sysdir"}), -1);
    EXPECT_EQ(env("VEQ_OPT"), c.want);
    EXPECT_EQ(env("ZDL_MODEL"), "ZDL");
    EXPECT_EQ(env("ZDL_FILE"), "sysdir");
    EXPECT_EQ(com_fwopt("Z"), 0);
    hoi_mend();
    started_ = false;
  }
  // "-tools" does the same; an argument setting is rewritten as well.
  ASSERT_EQ(start({"VEQ_OPT=xbm", "-tools"}, {}), -1);
  EXPECT_EQ(env("VEQ_OPT"), "Cbm");
  EXPECT_EQ(env("ZDL_FILE"), "veq");
  EXPECT_EQ(com_fwopt("x"), 0);
}

TEST_F(HoiMain, OtherOptionLettersAreLeftAlone) {
  ASSERT_EQ(start({}, {"VEQ_OPT=Zxqg12W"}), -1);
  EXPECT_EQ(env("VEQ_OPT"), "Zxqg12W");
}

TEST_F(HoiMain, TerminalModeFollowsSynchOptionAndMode) {
  struct Case {
    std::vector<std::string> env;
    const char *mode;
    int background, noTerminal;
  } cases[] = {
      {{"VEQ_SYNCH=batch", "VEQ_OPT=i"}, "background", 1, 0},
      {{"VEQ_OPT=i", "VEQ_MODE=foreground"}, "background", 0, 1},
      {{}, "foreground", 0, 0},
      {{"VEQ_MODE=background"}, "background", 1, 0},
      {{"VEQ_MODE=Background"}, "foreground", 0, 0},
      {{"VEQ_MODE=foreground"}, "foreground", 0, 0},
      {{"VEQ_MODE="}, "foreground", 0, 0},
      {{"VEQ_SYNCH=interactive", "VEQ_MODE=xyz"}, "foreground", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env));
    ASSERT_EQ(start({}, c.env), -1);
    EXPECT_EQ(env("VEQ_MODE"), c.mode);
    EXPECT_EQ(hoi_cddr()->background, c.background);
    EXPECT_EQ(hoi_cddr()->noTerminal, c.noTerminal);
    hoi_mend();
    started_ = false;
  }
  // A mode given as an argument is normalised too.
  ASSERT_EQ(start({"VEQ_MODE=BACK", "-end"}, {}), -1);
  EXPECT_EQ(env("VEQ_MODE"), "foreground");
}

TEST_F(HoiMain, MenuSetOfSystemActions) {
  ASSERT_EQ(start({}, {"VEQ_PMSK=MYSET"}), -1);
  EXPECT_STREQ(hoi_cddr()->menuSet, "MYSET");
  EXPECT_EQ(hoi_cddr()->menuSetGiven, 1);
  hoi_mend();
  for (const char *e : {"VEQ_PMSK=", "OTHER=1"}) {
    SCOPED_TRACE(e);
    ASSERT_EQ(start({}, {e}), -1);
    EXPECT_STREQ(hoi_cddr()->menuSet, "VEQ_PM");
    EXPECT_EQ(hoi_cddr()->menuSetGiven, 0);
    hoi_mend();
  }
  started_ = false;
}

TEST_F(HoiMain, LogAndMenuLetters) {
  struct Case {
    const char *opt;
    int flags, remove;
  } cases[] = {{"l", HOI_LOG_EXTERNAL, 0},
               {"L", HOI_LOG_EXTERNAL | HOI_LOG_INTERNAL, 0},
               {"Ll", HOI_LOG_EXTERNAL, 0},
               {"t", 0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.opt);
    hoi_logSetFlags(0);
    ASSERT_EQ(start({}, {std::string("VEQ_OPT=") + c.opt}), -1);
    EXPECT_EQ(hoi_logFlags(), c.flags);
    EXPECT_EQ(hoi_cddr()->removeMenu, c.remove);
    hoi_mend();
    started_ = false;
  }
}

TEST_F(HoiMain, ChoiceOfTheMain) {
  struct Case {
    std::vector<std::string> args;
    const char *opt;
    int want;
  } cases[] = {
      {{}, "", HOI_MAIN_INTERACTIVE},
      {{}, "Ds", HOI_MAIN_DLL},
      {{"-end", "app"}, "ZDs", HOI_MAIN_NONE},
      {{"-end", "app"}, "S", HOI_MAIN_INTERACTIVE},
      {{"-test"}, "", HOI_MAIN_INTERACTIVE},
      {{"-aobj"}, "", HOI_MAIN_INTERACTIVE},
      {{"-end", "app"}, "", HOI_MAIN_EXTERNAL},
      {{"-end", "app"}, "r", HOI_MAIN_EXTERNAL},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + c.opt);
    ASSERT_EQ(start(c.args, {std::string("VEQ_OPT=") + c.opt}), -1);
    EXPECT_EQ(hoi_mchoose(static_cast<int>(argv_.size() - 1)), c.want);
    hoi_mend();
    started_ = false;
  }
}

TEST_F(HoiMain, RootRecordAndFirstDialogueAfterStartUp) {
  ASSERT_EQ(start({}, {}), -1);
  HOI_ROOT *root = hoi_cddr();
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->cur, nullptr);
  EXPECT_EQ(root->cur->dialNo, 1);
  EXPECT_EQ(root->openCount, 0);  // the first open reuses dialogue 1
  EXPECT_EQ(root->appPid, -1);
  EXPECT_EQ(root->mainPb, root->cur->pb);
  EXPECT_NE(root->paraQ, nullptr);
  ASSERT_NE(root->curr, nullptr);
  EXPECT_EQ(root->curr, root->globalCurr);
  EXPECT_EQ(root->curr, tlv_gbid("curr", 0, 0));
  EXPECT_NE(tlv_gbid("veqevent", 0, 0), nullptr);
  EXPECT_STREQ(tlv_admBufComment(root->curr), "Default values and working varibles");
  char text[64];
  ASSERT_GT(tlv_ritem(root->curr, 0xCF00, "!comH", sizeof text, text), 0);
  EXPECT_EQ(text, "+" + std::to_string(reinterpret_cast<uintptr_t>(comGetDllHandle())));
  ASSERT_GT(tlv_ritem(root->curr, 0xCF00, "!OS", sizeof text, text), 0);
  EXPECT_STREQ(text, "OS/2");
  ASSERT_GT(tlv_ritem(root->curr, 0xCE00, "!b1clk", sizeof text, text), 0);
  EXPECT_STREQ(text, "+1");
  // The block's own item heads the protected area of its data area.
  TLV_ADM *level = root->cur->level;
  ASSERT_NE(level, nullptr);
  uint8_t data[160];
  ASSERT_EQ(tlv_rnid(level, 0xC400, sizeof data, data), 144);
  EXPECT_EQ(0, memcmp(data, root->mainPb->bytes + 8, 144));
  EXPECT_EQ(tlv_ditem(level, 0xC400, nullptr), -1);
  // The first dialogue's object stack is current, and "##" references reach
  // the parameter buffer of its topmost buffer set through the bridge.
  ASSERT_NE(root->cur->objStack, nullptr);
  EXPECT_EQ(comGetVeqStack(), root->cur->objStack);
  TLV_ADM *b = tlv_openUsr("pdial", 0, 512);
  ASSERT_EQ(stk_veq_pushBufferSet(nullptr, b, b, b, b), 1);
  tlv_witem(stk_veq_paramId(nullptr), 0xCF00, "P", 0, "param");
  EXPECT_STREQ(com_gfid("%##P", b, b, b), "param");
  stk_veq_pop(nullptr);
  tlv_close(b);
}

TEST_F(HoiMain, BadCommandLinesEndBeforeAnythingIsMade) {
  for (auto args : std::vector<std::vector<std::string>>{{"-x"}, {"foo", "-end", "app"}, {"=v", "-e"}, {"-q", "-end"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    testing::internal::CaptureStderr();
    EXPECT_EQ(start(args, {}), HOI_EXIT_USAGE);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(args[0]), std::string::npos) << err;
    EXPECT_EQ(hoi_cddr(), nullptr);
  }
  // Arguments behind -end belong to the application.
  ASSERT_EQ(start({"A=1", "-zdl", "-end", "app", "-x", "foo"}, {}), -1);
}

// A customizing object (kind 'F', buffer type 0xB456) holding text items.
void writeCustomizing(const char *name, const std::vector<std::pair<std::string, std::string>> &items) {
  std::vector<uint8_t> obj = {0xB4, 0x56, 0, 0};
  for (const auto &[key, text] : items) {
    const size_t at = obj.size();
    obj.insert(obj.end(), {0xCF, 0x00, 0, 0});
    obj.insert(obj.end(), key.begin(), key.end());
    obj.push_back(0);
    obj.insert(obj.end(), text.begin(), text.end());
    obj.push_back(0);
    const size_t len = obj.size() - at;
    obj[at + 2] = static_cast<uint8_t>(len >> 8);
    obj[at + 3] = static_cast<uint8_t>(len);
    if (len & 1) obj.push_back(0);
  }
  obj[2] = static_cast<uint8_t>(obj.size() >> 8);
  obj[3] = static_cast<uint8_t>(obj.size());
  uint8_t *buf = nullptr;
  ASSERT_EQ(fih_BufAlloc(static_cast<uint16_t>(obj.size()), &buf), 0);
  std::copy(obj.begin(), obj.end(), buf);
  int32_t *st = nullptr;
  ASSERT_EQ(fih_Write(&st, 'F', name, "veq", &buf), 0);
  fih_BufFree(&buf);
}

TEST_F(HoiMain, ObjectBaseAndCustomizingObjects) {
  fs::create_directories(dir() / "veq");
  ASSERT_EQ(start({}, {"VEQ_PATH=" + dir().string(), "VEQ_SYSPATH=" + dir().string(), "VEQ_CUSTOM=MYCUS"}),
            -1);
  int32_t *st = nullptr;
  ASSERT_EQ(fih_Open(&st), 0);
  writeCustomizing("KOZCUS", {{"ab001", "system text"}, {"ab002", "replaced"}});
  writeCustomizing("MYCUS", {{"ab002", "installation text"}});
  fih_Close();

  ASSERT_EQ(hoi_popen(), 0);
  HOI_ROOT *root = hoi_cddr();
  EXPECT_STREQ(root->objBase, "veq");
  ASSERT_NE(root->form, nullptr);
  ASSERT_NE(root->customizing, nullptr);
  EXPECT_EQ(root->customizing, tlv_gbid("customizing", 0, 0));
  EXPECT_STREQ(hoi_custom("ab001"), "system text");
  EXPECT_STREQ(hoi_custom("ab002"), "installation text");
  EXPECT_STREQ(hoi_custom("ab123"), "ab123:  Customizing text not found");
  // The objects' handles are gone whole: named buffers open as before.
  std::vector<TLV_ADM *> named;
  for (int i = 0; i < 64; ++i) {
    const std::string name = "buf" + std::to_string(i);
    named.push_back(tlv_openUsr(name.c_str(), 0, 300));
    ASSERT_NE(named.back(), nullptr) << name;
  }
  for (TLV_ADM *b : named) EXPECT_EQ(tlv_close(b), 0);
  EXPECT_EQ(hoi_pclose(), 0);
  EXPECT_EQ(root->customizing, nullptr);
  EXPECT_EQ(tlv_gbid("form", 0, 0), nullptr);
}

TEST_F(HoiMain, MissingObjectBaseOrCustomizingObjects) {
  fs::create_directories(dir() / "veq");
  ASSERT_EQ(start({}, {"VEQ_PATH=" + dir().string(), "VEQ_SYSPATH=" + dir().string(), "VEQ_DIR=nodir"}), -1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(hoi_popen(), 46);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("hoi_popen: File nodir not found (VEQ_PATH=" + dir().string(), 0),
            0u);
  hoi_mend();
  // The directory without customizing objects: no texts, no failure.
  ASSERT_EQ(start({}, {"VEQ_PATH=" + dir().string(), "VEQ_SYSPATH=" + dir().string()}), -1);
  EXPECT_EQ(hoi_popen(), 0);
  EXPECT_STREQ(hoi_custom("ab001"), "ab001:  Customizing text not found");
  hoi_pclose();
}

TEST_F(HoiMain, ExitStatusIsTheStartedApplicationsExitCode) {
  struct Case {
    int how;  // >= 0 exit code, < 0 signal
    int want;
  } cases[] = {{3, 3}, {0, 0}, {-9, 128 + 9}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(start({}, {}), -1);
    const pid_t child = fork();
    if (child == 0) {
      if (c.how < 0) raise(-c.how);
      _exit(c.how);
    }
    hoi_cddr()->appPid = child;
    EXPECT_EQ(hoi_mend(), c.want);
    started_ = false;
  }
  ASSERT_EQ(start({}, {}), -1);
  EXPECT_EQ(hoi_mend(), 0);
  started_ = false;
  EXPECT_EQ(hoi_cddr(), nullptr);
}

}  // namespace
