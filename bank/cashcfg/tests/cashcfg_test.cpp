// CASHCFG as a user runs it: the file it writes for its options, byte for
// byte, its place with and without TMP, the key code's setting, the file's
// mode, and a TMP that cannot be written.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace cashcfg_test {

namespace fs = std::filesystem;

struct outcome {
  int code;
  std::string out;
};

outcome run(const std::string &env, const std::string &args, const fs::path &cwd) {
  const std::string cmd = "cd '" + cwd.string() + "' && env -u TMP -u VEQ_CX80_KEY " + env + " '" +
                          std::string(CASHCFG_EXE) + "' " + args + " 2>&1";
  std::FILE *p = popen(cmd.c_str(), "r");
  outcome o{-1, {}};
  if (!p) return o;
  char b[256];
  while (std::fgets(b, sizeof b, p)) o.out += b;
  const int st = pclose(p);
  o.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct folder {
  fs::path dir;
  folder() {
    std::string name = (fs::temp_directory_path() / "cashcfg.XXXXXX").string();
    if (mkdtemp(name.data())) dir = name;
  }
  ~folder() {
    std::error_code ec;
    fs::permissions(dir / "ro", fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
};

std::string file(const std::string &port, const std::string &speed, const std::string &bits,
                 const std::string &parity, const std::string &stop, const std::string &key, const std::string &at) {
  return "Port=" + port + "\nSpeed=" + speed + "\nBITS=" + bits + "\nParity=" + parity + "\nStopBits=" + stop +
         "\nSide=O\nPassword=" + key + "\nTotalsFile=" + at + "TOTALS.DAT\nValuesFile=" + at +
         "VALUES.INI\nTrace=NO\nAlgoritmo=2\nSimulad=NO\n";
}

TEST(CashCfg, OptionsWriteTheFileByteForByte) {
  folder f;
  const std::string tmp = f.dir.string();
  struct {
    std::string args, want;
  } cases[] = {
      {"-l3 /s4 -p2", file("3", "4800", "8", "Odd", "1", "907518", tmp + "\\")},
      {"-T2", file("1", "9600", "8", "None", "0", "907518", tmp + "\\")},
      {"/L4 -B7 -t1 -P1 -x9 word", file("4", "9600", "7", "Even", "1", "907518", tmp + "\\")},
      {"-l9 -s -p", file("1", "9600", "8", "None", "1", "907518", tmp + "\\")},
      {"", file("1", "9600", "8", "None", "1", "907518", tmp + "\\")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const outcome o = run("TMP='" + tmp + "'", c.args, f.dir);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(slurp(f.dir / "CX80CONF.INI"), c.want);
  }
}

TEST(CashCfg, WithoutTmpTheFileIsInTheCurrentFolder) {
  folder f;
  const outcome o = run("", "", f.dir);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(slurp(f.dir / "CX80CONF.INI"), file("1", "9600", "8", "None", "1", "907518", "C:\\"));
}

// The file holds the module's key code: its owner alone reads it, and the
// code comes from a setting.
TEST(CashCfg, TheKeyCodeComesFromItsSettingAndOnlyTheOwnerReadsTheFile) {
  folder f;
  const std::string tmp = f.dir.string();
  {
    std::ofstream(f.dir / "CX80CONF.INI") << "old";
  }
  fs::permissions(f.dir / "CX80CONF.INI", fs::perms::all);
  EXPECT_EQ(run("TMP='" + tmp + "' VEQ_CX80_KEY=123456", "", f.dir).code, 0);
  EXPECT_EQ(slurp(f.dir / "CX80CONF.INI"), file("1", "9600", "8", "None", "1", "123456", tmp + "\\"));
  struct stat st {};
  ASSERT_EQ(stat((f.dir / "CX80CONF.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CashCfg, ATmpThatCannotBeWrittenIsAnInitialisationError) {
  folder f;
  const outcome o = run("TMP='" + (f.dir / "nosuch").string() + "'", "-l2", f.dir);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "CASHCFG.exe. Error de inicialización\n");
  EXPECT_FALSE(fs::exists(f.dir / "nosuch"));
}

}  // namespace cashcfg_test
