// Saving output buffers: the bytes of a saved file, the order of the files
// ("retd" first), the "_ckeeseasr" fields, private files that a planted
// link cannot redirect, write failures, and deleting the process's files.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include "bf_fixture.h"

namespace bf_save_test {

namespace fs = std::filesystem;

class Saving : public bftest::BufferFiles {};
using bftest::slurp;

TEST_F(Saving, FieldOfThreeAndFourCharactersTakesThirteenBytesAndAPad) {
  ASSERT_EQ(WriteInBuffer("datos", "abc", "defg", 0), 0);
  ASSERT_EQ(BufOpSave(), 0);
  // abc=defg: 13 bytes and a pad; _ckeeseasr[1]=datos: 24 bytes; 42 in all.
  const std::string expect = std::string("\xB4\x56\x00\x2A", 4) + std::string("\xCF\x00\x00\x0D" "abc\0defg\0\0", 14) +
                             std::string("\xCF\x00\x00\x18" "_ckeeseasr[1]\0datos\0", 24);
  EXPECT_EQ(slurp(file('O', 1)), expect);
  struct stat st {};
  ASSERT_EQ(stat(file('O', 1).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Saving, RetdMadeAfterDatosIsSavedFirstWithTheFileNumbers) {
  ASSERT_EQ(WriteInBuffer("datos", "saldo", "100", 0), 0);
  ASSERT_EQ(WriteInBuffer("retd", "mensaje", "hecho", 0), 0);
  ASSERT_EQ(WriteInBuffer("datos", "saldo", "200", 0), 0);  // replaced in place
  ASSERT_EQ(BufOpSave(), 0);
  EXPECT_EQ(slurp(file('O', 1)),
            bftest::image({{"mensaje", "hecho"}, {"_ckeeseasr[1]", "retd"}, {"_ckeeseasr[2]", "datos"}}));
  EXPECT_EQ(slurp(file('O', 2)), bftest::image({{"saldo", "200"}}));
  EXPECT_FALSE(fs::exists(file('O', 3)));
  // The files read back as the program reads them.
  EXPECT_EQ(LoadBuffer(file('O', 1).c_str(), "r"), 0);
  EXPECT_EQ(field("r", "_ckeeseasr[2]"), "datos");
}

TEST_F(Saving, SavedFileIsATlvBufferForVeqtlvd) {
  ASSERT_EQ(WriteInBuffer("retd", "cuenta", "0049-0001-55", 0), 0);
  ASSERT_EQ(BufOpSave(), 0);
  const std::string cmd = std::string(VEQ_STAGE_DIR) + "/bin/veqtlvd '" + file('O', 1) + "' 2>&1";
  std::FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string shown;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) shown += buf;
  EXPECT_EQ(pclose(p), 0) << shown;
  EXPECT_NE(shown.find("cuenta"), std::string::npos) << shown;
  EXPECT_NE(shown.find("0049-0001-55"), std::string::npos) << shown;
}

TEST_F(Saving, LinkPlantedAtTheOutputNameIsReplacedNotFollowed) {
  bftest::spill(dir_ + "/victim", "keep");
  fs::create_symlink(dir_ + "/victim", file('O', 1));
  ASSERT_EQ(WriteInBuffer("retd", "a", "b", 0), 0);
  EXPECT_EQ(BufOpSave(), 0);
  EXPECT_EQ(slurp(dir_ + "/victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(file('O', 1)));
  EXPECT_EQ(slurp(file('O', 1)), bftest::image({{"a", "b"}, {"_ckeeseasr[1]", "retd"}}));
}

TEST_F(Saving, FieldPastSixteenBitLengthsIsRefusedWithoutAFile) {
  ASSERT_EQ(WriteInBuffer("retd", "big", std::string(70000, 'x').c_str(), 0), 0);
  EXPECT_EQ(BufOpSave(), 17);
  EXPECT_EQ(std::string(dll_diagnostic()), "Error al escribir cabecera de campo en '" + dll_tmp_dir() + "\\O" +
                                               std::to_string(getpid() & 0xFFFF) + ".1'\n");
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Saving, FailedWriteAnswers17AndLeavesNoFile) {
  // In a child whose files may not grow past 100 bytes.
  ASSERT_EQ(WriteInBuffer("retd", "texto", std::string(300, 'y').c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{100, 100};
    setrlimit(RLIMIT_FSIZE, &lim);
    _exit(BufOpSave());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 17);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Saving, NothingToSaveWritesNothing) {
  EXPECT_EQ(BufOpSave(), 0);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Saving, TerminateDeletesEveryBufferFileOfTheProcess) {
  for (const std::string &f : {file('I', 1), file('O', 1), file('O', 12)}) bftest::spill(f, "x");
  const std::string other = dir_ + "/O" + std::to_string((getpid() + 1) & 0xFFFF) + ".1";
  bftest::spill(other, "x");
  BufOpTerminate();
  EXPECT_FALSE(fs::exists(file('I', 1)));
  EXPECT_FALSE(fs::exists(file('O', 1)));
  EXPECT_FALSE(fs::exists(file('O', 12)));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace bf_save_test
