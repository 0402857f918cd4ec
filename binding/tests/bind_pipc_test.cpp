// The command runner: what a command writes comes back cleaned up, the
// error stream is dropped unless the line redirects it, the caller's buffer
// is never overrun and a talkative command never blocks, the caller's own
// standard output is left alone, and nothing the command started outlives
// the call.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "veq/bind.h"
#include "veq/kernel/process.h"

namespace {

class BindPipcmd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    unsetenv("COMSPEC");
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    comCloseDll();
  }
  char out[256];
};

TEST_F(BindPipcmd, OutputComesBackWithoutCarriageReturnsAndTabs) {
  ASSERT_EQ(com_pipcmd("printf 'a\\tb\\r\\nline 2\\r\\n'", out, sizeof out), 0);
  EXPECT_STREQ(out, "a b\nline 2\n");
  ASSERT_EQ(com_pipcmd("true", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(BindPipcmd, FailuresAreMinusOne) {
  EXPECT_EQ(com_pipcmd("echo partial; exit 3", out, sizeof out), -1);
  EXPECT_STREQ(out, "partial\n") << "what was written is still there";
  EXPECT_EQ(com_pipcmd("kill -9 $$", out, sizeof out), -1) << "a command ended by a signal";
  EXPECT_EQ(com_pipcmd(nullptr, out, sizeof out), -1);
}

TEST_F(BindPipcmd, ErrorStreamIsDroppedUnlessTheLineRedirectsIt) {
  ASSERT_EQ(com_pipcmd("echo out; echo err >&2", out, sizeof out), 0);
  EXPECT_STREQ(out, "out\n");
  ASSERT_EQ(com_pipcmd("echo err 2>&1 >&2", out, sizeof out), 0);
  EXPECT_STREQ(out, "err\n");
}

TEST_F(BindPipcmd, TheLineIsOneArgumentOfTheShell) {
  // Quotes, pipes and variables are the shell's to read; the runner adds
  // nothing of its own to the line but the error redirection.
  ASSERT_EQ(com_pipcmd("X='a;b'; echo \"$X\" | tr a-z A-Z", out, sizeof out), 0);
  EXPECT_STREQ(out, "A;B\n");
}

// The argument-vector form: each argument reaches the program as it is,
// with no shell to read quotes, separators or variables; the error stream
// is dropped; a program that cannot start, or fails, gives -1.
TEST_F(BindPipcmd, ArgumentVectorReachesTheProgramUninterpreted) {
  const char *echo[] = {"printf", "%s|%s\\n", "$HOME;x", "a\tb 'c'", nullptr};
  ASSERT_EQ(com_pipargv(echo, out, sizeof out), 0);
  EXPECT_STREQ(out, "$HOME;x|a b 'c'\n");
  const char *err[] = {"sh", "-c", "echo out; echo err >&2", nullptr};
  ASSERT_EQ(com_pipargv(err, out, sizeof out), 0);
  EXPECT_STREQ(out, "out\n");
  const char *missing[] = {"/nonexistent/program", nullptr};
  EXPECT_EQ(com_pipargv(missing, out, sizeof out), -1);
  const char *failing[] = {"false", nullptr};
  EXPECT_EQ(com_pipargv(failing, out, sizeof out), -1);
  const char *empty[] = {nullptr};
  EXPECT_EQ(com_pipargv(empty, out, sizeof out), -1);
  EXPECT_EQ(com_pipargv(nullptr, out, sizeof out), -1);
}

TEST_F(BindPipcmd, FullBufferEndsOnItsLastByteAndTheRestIsDropped) {
  char small[8];
  std::memset(small, 'x', sizeof small);
  // 2 MB, far beyond what a pipe holds: the command must not block.
  ASSERT_EQ(com_pipcmd("head -c 2000000 /dev/zero | tr '\\0' y", small, 6), 0);
  EXPECT_STREQ(small, "yyyyy");
  EXPECT_EQ(small[6], 'x') << "never written past the size";
  EXPECT_EQ(com_pipcmd("echo hello", nullptr, 0), 0) << "no buffer: output dropped";
}

TEST_F(BindPipcmd, CallersStandardOutputIsUntouchedAndCallsMayOverlap) {
  struct stat before{}, after{};
  ASSERT_EQ(fstat(1, &before), 0);
  std::vector<std::string> got(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([i, &got] {
      char buf[64];
      const std::string cmd = "sleep 0.05; echo run" + std::to_string(i);
      if (com_pipcmd(cmd.c_str(), buf, sizeof buf) == 0) got[i] = buf;
    });
  for (auto &t : threads) t.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], "run" + std::to_string(i) + "\n");
  ASSERT_EQ(fstat(1, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

TEST_F(BindPipcmd, ProcessesLeftBehindAreEnded) {
  // The background job keeps the output pipe open; the call still returns
  // when the command itself ends, and the job does not survive it.
  ASSERT_EQ(com_pipcmd("sleep 30 & echo $!", out, sizeof out), 0);
  const pid_t job = static_cast<pid_t>(std::atoi(out));
  ASSERT_GT(job, 0);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = !veq::kernel::process_alive(job);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

TEST_F(BindPipcmd, ComspecNamesTheCommandProcessor) {
  setenv("COMSPEC", "/bin/bash", 1);
  ASSERT_EQ(com_pipcmd("echo ${BASH_VERSION:+bash}", out, sizeof out), 0);
  EXPECT_STREQ(out, "bash\n");
  setenv("COMSPEC", "/nonexistent/cmd", 1);
  EXPECT_EQ(com_pipcmd("echo hi", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
}

}  // namespace
