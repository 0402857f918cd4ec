// DOCREAD on a pty against docsim: the packets as the reader receives them
// (every LRC right, an ACK after every reply), a code line read with its
// pocket, the one reader of the workstation across processes, a dead owner,
// and docdemo with the shipped library.
#include <sys/wait.h>

#include <cstdio>

#include "dr_fix.h"

namespace dr_sim_test {

using namespace dr_fix;

class onpty : public reader {
 protected:
  sim dev;
  void SetUp() override {
    reader::SetUp();
    docread::dr_use_line(nullptr);
    docread::dr_use_clock(nullptr);
  }
  void start(const std::vector<std::string> &script = {}) {
    dev.start(script);
    setenv("VEQ_COM1", dev.path.c_str(), 1);
  }
  std::vector<std::string> received() {
    std::vector<std::string> l = dev.ask("log");
    dev.ask("clear");
    return l;
  }
};

TEST_F(onpty, ReadWithPocketAsTheReaderSeesIt) {
  start({"data C 0012345<678901<"});
  ASSERT_EQ(OCROPEN(&h, cfg.b), 0);
  char data[DR_DATA_MAX];
  uint16_t len = 0;
  EXPECT_EQ(OCRREAD(h, data, &len, 1, '3'), 0);
  EXPECT_EQ(std::string(data, len), "0012345<678901<");
  EXPECT_EQ(OCRCLOSE(h), 0);
  // Z, its ACK; C, ACK; B 17 I 3 and the code line's ACK.
  EXPECT_EQ(received(), (std::vector<std::string>{"rx 5A lrc ok", "ack", "rx 43 lrc ok", "ack", "rx 42174933 lrc ok",
                                                   "ack"}));
}

TEST_F(onpty, SilenceAndGarbageOnTheLine) {
  start({"silent S 1"});
  ASSERT_EQ(OCROPEN(&h, cfg.b), 0);
  EXPECT_EQ(OCRSTATUS(h), 23);  // no answer within the time-out
  dev.ask("garbage FF0041");
  dev.ask("status S S 1");
  EXPECT_EQ(OCRSTATUS(h), 21);
  dev.ask("status Z T 0");
  EXPECT_EQ(OCRRESET(h), 12);
  EXPECT_EQ(OCRCLOSE(h), 0);
}

TEST_F(onpty, TheReadersDsrAsDocsimPublishesIt) {
  start();
  ASSERT_EQ(OCROPEN(&h, cfg.b), 0);
  dev.ask("dsr 0");
  EXPECT_EQ(OCRSTATUS(h), 23);
  char t[80];
  EXPECT_EQ(OCRERROR(t, sizeof t), 701);
  dev.ask("dsr 1");
  EXPECT_EQ(OCRSTATUS(h), 0);
  EXPECT_EQ(OCRCLOSE(h), 0);
}

TEST_F(onpty, OneReaderPerWorkstation) {
  start();
  ASSERT_EQ(OCROPEN(&h, cfg.b), 0);
  // Another process: its open gets 2, it owns nothing.
  const std::string cmd = "VEQ_LIBPATH='" + std::string(VEQ_STAGE_DIR) + "/lib' '" + std::string(DOCDEMO) + "' 2>&1";
  std::FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char b[256];
  while (std::fgets(b, sizeof b, p)) out += b;
  EXPECT_NE(pclose(p), 0);
  EXPECT_NE(out.find("OCROPEN     2  711"), std::string::npos) << out;
  EXPECT_EQ(OCRSTATUS(h), 0);
  EXPECT_EQ(OCRCLOSE(h), 0);
  // Freed: the other process reads a cheque now.
  dev.ask("data C 99<88<");
  p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  out.clear();
  while (std::fgets(b, sizeof b, p)) out += b;
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_NE(out.find("code line (6 bytes): 99<88<"), std::string::npos) << out;
}

TEST_F(onpty, ADeadOwnerFreesTheReader) {
  start();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    uint16_t hh = 0;
    _exit(OCROPEN(&hh, config().b) == 0 ? 0 : 1);  // ends holding the port
  }
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  ASSERT_EQ(WEXITSTATUS(st), 0);
  EXPECT_EQ(OCROPEN(&h, cfg.b), 0);
  EXPECT_EQ(OCRCLOSE(h), 0);
}

TEST(DocreadExports, LoadedByNameWithEveryOrdinal) {
  setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
  k::module lib;
  ASSERT_EQ(k::module::load("DOCREAD", lib), k::err::ok) << k::module_last_error();
  const char *names[] = {"OCRBACK", "OCROPEN", "OCREJECT", "OCRENDOSA", "OCRRESET",
                         "OCRSTATUS", "OCRREAD", "OCRCLOSE", "OCRERROR"};
  for (uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_NE(lib.symbol(names[i]), nullptr);
    EXPECT_EQ(lib.symbol(i + 1), lib.symbol(names[i]));
  }
  auto ident = reinterpret_cast<const char *(*)(int)>(lib.symbol("veq_ident"));
  ASSERT_NE(ident, nullptr);
  EXPECT_STREQ(ident(1), "VEQ");
}

}  // namespace dr_sim_test
