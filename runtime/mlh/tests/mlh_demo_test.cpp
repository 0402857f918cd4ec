// The demonstration: stacked messages answered through their buttons,
// status items, help, a tooltip and a list window scrolled through its
// scroll bars, with the pictures of the message boxes, the help window and
// the list window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../../../platform/pm/tests/pm_refpng.h"

namespace {

std::string run(const std::string &args) {
  const std::string cmd = std::string(MLHDEMO_PATH) + " " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE *)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), p.get()) != nullptr) out += buf.data();
  return out;
}

const char *const kCommon =
    "send warning: rc=0\n"
    "messages: 2\n"
    "box 0 at 20,11 size 43x9: \"Account 4711 is blocked.\" \"Call the branch office.\"\n"
    "box 1 at 26,8 size 43x10: \"The balance of account 4711 will\" \"be negative after this transfer.\"\n"
    "buttons: [~OK] [~Retry] [~Cancel]\n";

TEST(MlhDemo, AnswersTheMessagesThroughTheirButtons) {
  const char *run0 = std::getenv("VEQ_RUNDIR");
  const std::filesystem::path dir =
      std::filesystem::path(run0 != nullptr ? run0 : "/tmp") / ("mlhdemo-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = run("--keys " + std::string(MLH_KEYS) + " --png " + dir.string());
  EXPECT_EQ(out, std::string(kCommon) +
                     "press button O: event 4/'a' of MLH_SK gives key 8/5\n"
                     "answer error: rc=0 key=8/5 left=1\n"
                     "buttons: [~OK] [~Retry] [~Cancel]\n"
                     "press button C: event 4/'c' of MLH_SK gives key 3/24\n"
                     "answer warning: rc=0 key=3/24 left=0\n"
                     "items of @: _auto_t=\"+0\" _insert_t=\"+1\" _guid_t=\"+0\" _basdeb_t=\"+1\" "
                     "_insert_x=\"Insert\" _guid_x=\"Guidance\"\n"
                     "levels of VEQ_SK: 18=\"Program error\" 25=\"Question\" 31=\"Message\"\n"
                     "help buttons: [~Back] [~Cancel]\n"
                     "help: rc=0 key=8/5 text=\"Enter the account number of the payee, 4 to 10 digits.\"\n"
                     "tooltip: shown=1 visible=1 length=127\n"
                     "list window 11x36 of 40x72: vertical bar shown at 12, horizontal bar shown at 8\n");
  for (const char *png : {"mlh-screen.png", "mlh-error.png", "mlh-warning.png", "mlh-help.png", "mlh-list.png"}) {
    SCOPED_TRACE(png);
    pm_checkReference((dir / png).string(), std::string(VEQ_TEST_DATA) + "/ref/" + png);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(MlhDemo, WithoutScriptTheEnterKeyAnswers) {
  const std::string out = run("");
  EXPECT_NE(out.find(std::string(kCommon) + "no button left: key 8/5\nanswer error: rc=0 key=8/5 left=1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("answer warning: rc=0 key=8/5 left=0\n"), std::string::npos) << out;
}

}  // namespace
