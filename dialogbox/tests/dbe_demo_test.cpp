// dbedemo, the graphic-tool host of the editor's plug-ins: its run on the
// transfer form and the pictures of the form with the dialog and then the
// amount field selected (VEQ_REF_UPDATE=1 writes them anew), its usage errors, and the round trip of every sample
// box: packed again by the plug-in, it runs in the dialog-box runtime
// (dbdemo) with the same printed results.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "dbox_samples.h"
#include "pm_refpng.h"
#include "x11_fixture.h"

namespace dbe_demo_test {

using namespace dbxtest;
using namespace x11test;

// Runs a staged program headless with the samples as object base.
std::vector<std::string> run(const char *program, std::vector<std::string> args, int *code = nullptr) {
  args.insert(args.begin(), std::string(VEQ_STAGE_DIR) + "/bin/" + program);
  std::vector<std::string> env = env_with("", "headless");
  env.push_back("VEQ_PATH=" + std::string(veq_short_path(samples_dir().c_str())));
  child c;
  EXPECT_TRUE(c.start(args, env));
  std::vector<std::string> out;
  std::string line;
  while (c.read_line(line)) {
    if (line.rfind("ready", 0) == 0) line = "ready";  // without the window handle
    out.push_back(line);
  }
  int rc = c.wait_exit();
  if (code) *code = rc;
  return out;
}

const char *const kTransferScript =
    "_Name from; Set name total; Get xpos; _Name amount; snap; Next; Previous; Previous; Last; Next; First; "
    "click:30,178; f1; shift+f1; ctrl+s; alt+u; pack DIR REPACKED";

TEST(DbeDemo, TheTransferFormForEditing) {
  std::string stem = run_dir() + "/dbedemo." + std::to_string(::getpid());
  std::string ref = std::string(VEQ_TEST_DATA) + "/ref/dbedemo-transfer-1.png";
  std::string script = kTransferScript;
  script.replace(script.find("DIR"), 3, run_dir());
  int code = -1;
  std::vector<std::string> out =
      run("dbedemo",
          {"--png", pm_refUpdate() ? std::string(VEQ_TEST_DATA) + "/ref/dbedemo-transfer.png" : stem + ".png",
           "--shortcut", "shift+f1=21,ctrl+s=22", "--keys", script, "demo.transfer"},
          &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, (std::vector<std::string>{
                     "result 4 name= type=dbox",
                     "ready",
                     "_Name from -> 0 name=from type=edit",
                     "Set name total -> 0 name=total type=edit",
                     "xpos=+64",
                     "Get xpos -> 0 name=total type=edit",
                     "_Name amount -> 0 name=amount type=edit",
                     "Next -> 0 name=ref_label type=static",
                     "Previous -> 0 name=amount type=edit",
                     "Previous -> 0 name=amount_label type=static",
                     "Last -> 0 name=priority type=slider",
                     "Next -> 0 name=priority type=slider",  // stays on the last control
                     "First -> 0 name= type=dbox",
                     "result 4 name=urgent type=checkbox",   // the click
                     "result 21 name=urgent type=checkbox",  // Shift+F1; F1 and Alt+U report nothing
                     "result 22 name=urgent type=checkbox",  // Ctrl+S
                     "pack " + run_dir() + " REPACKED -> 0 name=urgent type=checkbox",
                     "result 1 name=urgent type=checkbox",
                     "end",
                 }));
  // The repacked form runs with its new name.
  std::string repacked = run_dir() + "/REPACKED.DX";
  std::vector<std::string> ran = run("dbdemo", {"-keys", "1 2 tab alt+f4", "-file", repacked}, &code);
  std::remove(repacked.c_str());
  EXPECT_EQ(code, 0);
  EXPECT_NE(std::find(ran.begin(), ran.end(), "data total=12"), ran.end());
  if (pm_refUpdate()) GTEST_SKIP() << "references written";
  pm_expectLikeReference(stem + ".png", std::string(VEQ_TEST_DATA) + "/ref/dbedemo-transfer.png", stem + ".diff.png");
  pm_expectLikeReference(stem + "-1.png", ref, stem + "-1.diff.png");
}

TEST(DbeDemo, UsageAndLoadErrors) {
  struct usage_case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 1},
      {{"--keys", "nokey", "demo.payment"}, 1},
      {{"--shortcut", "=5", "demo.payment"}, 1},
      {{"demo.missing"}, 1},
      {{"-file", "/nonexistent"}, 1},
      {{"-file", std::string(VEQ_TEST_DATA) + "/notice.res"}, 2},  // no packed box: error 27
  };
  for (const usage_case &c : cases) {
    int code = -1;
    run("dbedemo", c.args, &code);
    EXPECT_EQ(code, c.code) << (c.args.empty() ? "" : c.args.back());
  }
}

// Every sample, packed again by the plug-in without a change, runs in the
// runtime as the sample does.
TEST(DbeDemo, EverySampleRunsAsBeforeWhenPackedAgain) {
  const std::string pages = data_file("pages", {{"PAGES", "<0,0>~Owner,demo.OWNER,owner<0,1>~Limits,demo.LIMITS,limits"}});
  struct sample {
    const char *name;
    std::vector<std::string> args;
  } samples[] = {
      {"PAYMENT", {"-keys", "tab space shift+tab enter alt+f4"}},
      {"TRANSFER", {"-keys", "1 2 3 4 - 5 6 7 8 9 0 tab 1 2 5 0 . 5 tab R e n t space M a y tab space tab down tab alt+f4"}},
      {"ACCOUNT", {"-data", pages, "-keys", "A n n tab B e r n click:380,234 1 2 0 0 tab space alt+f4"}},
      {"OWNER", {"-keys", "A n n tab B e r n alt+f4"}},
      {"LIMITS", {"-keys", "1 2 tab space alt+f4"}},
      {"NOTICE", {"-keys", "enter"}},
  };
  for (const sample &s : samples) {
    SCOPED_TRACE(s.name);
    std::string stem = "RT" + std::to_string(::getpid()) + s.name;
    int code = -1;
    run("dbedemo", {"--keys", "pack " + run_dir() + " " + stem, std::string("demo.") + s.name}, &code);
    ASSERT_EQ(code, 0);
    std::string repacked = run_dir() + "/" + stem + ".DX";
    std::vector<std::string> a = s.args, b = s.args;
    a.insert(a.end(), {"-file", samples_dir() + "/demo/" + s.name + ".DX"});
    b.insert(b.end(), {"-file", repacked});
    int ca = -1, cb = -1;
    std::vector<std::string> before = run("dbdemo", a, &ca), after = run("dbdemo", b, &cb);
    std::remove(repacked.c_str());
    EXPECT_EQ(ca, 0);
    EXPECT_EQ(cb, 0);
    EXPECT_GT(before.size(), 3u);
    EXPECT_EQ(after, before);
  }
  std::remove(pages.c_str());
}

// The transfer form with stored values, packed again: the runtime shows
// it as the sample (the sample's reference picture).
TEST(DbeDemo, TheTransferFormPackedAgainLooksAsBefore) {
  std::string stem = run_dir() + "/RTPIC" + std::to_string(::getpid());
  int code = -1;
  run("dbedemo", {"--keys", "pack " + run_dir() + " RTPIC" + std::to_string(::getpid()), "demo.transfer"}, &code);
  ASSERT_EQ(code, 0);
  const std::string data =
      data_file("transfer", {{"from", "1234-567890"}, {"amount", "+1250.50"}, {"urgent", "1"}, {"speed", "express"},
                            {"memo", "Rent"}, {"reference", "Flat 3"}, {"CURRENCIES", "<li>CHF<li>EUR<li>USD"},
                            {"currency", "EUR"}, {"PURPOSES", "<li>Rent<li>Salary<li>Invoice"},
                            {"purpose", "<li se>Rent"}, {"days", "3"}, {"priority", "7"}});
  run("dbdemo", {"-data", data, "-keys", "esc", "-png", stem + ".png", "-file", stem + ".DX"}, &code);
  std::remove((stem + ".DX").c_str());
  std::remove(data.c_str());
  ASSERT_EQ(code, 0);
  pm_expectLikeReference(stem + ".png", std::string(VEQ_TEST_DATA) + "/ref/transfer.png", stem + ".diff.png");
}

}  // namespace dbe_demo_test
