// The registry and trace log of a library on the template, loaded as the
// runtime loads a declared DLL by helper processes (dkit_helper): user
// indexes, active users, verbose levels, the shared and the private
// registry, the log's lines and the wildcard deletion's diagnostic.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "kn_test_util.h"

namespace dk_registry_test {

namespace fs = std::filesystem;
using kn_test::helper;

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool has_line(const std::string &text, const std::string &pattern) {
  return std::regex_search(text, std::regex(pattern, std::regex::multiline));
}

// A time stamp of LogHeader.
const std::string kStamp = R"(\[\d\d:\d\d:\d\d\.\d{3}\]: )";

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/dk_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           "_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("TMP", dir_.c_str(), 1);
    // A copy named for this case: its registry segment is the case's own.
    lib_ = dir_ + "/libdk" + std::to_string(getpid()) + ".so";
    fs::copy_file(std::string(DKIT_MODDIR) + "/libdkittest.so", lib_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string ask(helper &h, const std::string &cmd) {
    const std::string line = cmd + "\n";
    EXPECT_EQ(write(h.in.get(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
    return h.line();
  }
  helper loaded(const std::string &lib) {
    helper h = helper::start({});
    EXPECT_EQ(ask(h, "load " + lib), "ok");
    return h;
  }
  std::string log(const char *name = "DKITTEST.LOG") const { return slurp(dir_ + "/" + name); }

  std::string dir_, lib_;
};

TEST_F(Registry, SecondProcessIsUserTwoAndWritesTheSameLog) {
  helper a = loaded(lib_);
  helper b = loaded(lib_);
  const int pa = std::stoi(ask(a, "pid")), pb = std::stoi(ask(b, "pid"));
  EXPECT_EQ(ask(a, "int IndiceUsuario"), "1");
  EXPECT_EQ(ask(b, "int IndiceUsuario"), "2");
  EXPECT_EQ(ask(a, "int UsuariosActivos"), "2");
  EXPECT_EQ(ask(b, "int UsuariosActivos"), "2");
  EXPECT_EQ(ask(a, "int UserPid 2"), std::to_string(pb));
  EXPECT_EQ(ask(b, "int UserPid 1"), std::to_string(pa));
  EXPECT_EQ(ask(b, "log hola"), "ok");

  const std::string text = log();
  char banner[128];
  for (int pid : {pa, pb}) {
    std::snprintf(banner, sizeof banner,
                  "************************************\n*  Pid=%05d (%04xh) , Verbose=1  *\n"
                  "************************************\n\n",
                  pid, static_cast<unsigned>(pid));
    EXPECT_NE(text.find(banner), std::string::npos) << text;
  }
  const std::string signon = ask(a, "text SignOnTime 1");
  EXPECT_NE(text.find("Entrada en: " + signon.substr(1, signon.size() - 2) + "\n"), std::string::npos) << text;
  EXPECT_TRUE(has_line(text, R"(^Descriptor del fichero de log: \d+$)")) << text;
  EXPECT_TRUE(has_line(text, "^1 dll_init" + kStamp + R"(Start\.\.\.$)")) << text;
  EXPECT_TRUE(has_line(text, "^2 dll_init" + kStamp + R"(Start\.\.\.$)")) << text;
  EXPECT_TRUE(has_line(text, "^2 DkitLog" + kStamp + "hola$")) << text;
  // The first user's banner comes before the second's: the second appended.
  EXPECT_LT(text.find(std::to_string(pa)), text.find(std::to_string(pb)));

  EXPECT_EQ(b.finish().code, 0);
  EXPECT_EQ(ask(a, "int UsuariosActivos"), "1");
  EXPECT_EQ(ask(a, "int UserPid 2"), "0");
  EXPECT_TRUE(has_line(log(), "^2 dll_term" + kStamp + R"(Terminamos\.\.\.$)")) << log();
}

TEST_F(Registry, DllCallOfVeqBasicReachesTheRegistry) {
  helper a = loaded(lib_);
  // veqbtool call loads the library as the runtime loads a declared DLL.
  const std::string cmd = std::string(VEQ_STAGE_DIR) + "/bin/veqbtool call '" + lib_ + "' ";
  const auto call = [&](const std::string &args) {
    std::string out;
    if (std::FILE *p = popen((cmd + args).c_str(), "r")) {
      char buf[128];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      EXPECT_EQ(pclose(p), 0) << args;
    }
    return out;
  };
  EXPECT_EQ(call("IndiceUsuario int"), "2\n");
  EXPECT_EQ(call("UsuariosActivos int"), "2\n");
  EXPECT_EQ(call("UserVerbose int int 1"), "1\n");
  EXPECT_EQ(ask(a, "int UsuariosActivos"), "1");
  EXPECT_TRUE(has_line(log(), "^4 dll_term" + kStamp + R"(Terminamos\.\.\.$)")) << log();
}

TEST_F(Registry, ChangeVerboseOfTheCallerAndOfAnotherUser) {
  helper a = loaded(lib_);
  helper b = loaded(lib_);
  EXPECT_EQ(ask(a, "void ChangeVerbose 0 3"), "ok");
  EXPECT_EQ(ask(b, "int UserVerbose 1"), "3");
  EXPECT_EQ(ask(b, "int UserVerbose 2"), "1");
  // At level 3 the caller traces its calls, four blanks per call depth.
  EXPECT_EQ(ask(a, "log three"), "ok");
  EXPECT_EQ(ask(b, "void ChangeVerbose 1 0"), "ok");
  EXPECT_EQ(ask(a, "int UserVerbose 1"), "0");
  EXPECT_EQ(ask(a, "log silent"), "ok");

  const std::string text = log();
  EXPECT_TRUE(has_line(text, "^1     ChangeVerbose" + kStamp + "Cambiando el verbose del usuario 1 de 1 a 3$"))
      << text;
  EXPECT_TRUE(has_line(text, "^1     DkitLog" + kStamp + ">$")) << text;
  EXPECT_TRUE(has_line(text, "^1     DkitLog" + kStamp + "three$")) << text;
  EXPECT_TRUE(has_line(text, "^2 ChangeVerbose" + kStamp + "Cambiando el verbose del usuario 1 de 3 a 0$")) << text;
  EXPECT_EQ(text.find("silent"), std::string::npos) << text;
}

TEST_F(Registry, IndexesOutsideTheRegistryAnswerNothing) {
  helper a = loaded(lib_);
  EXPECT_TRUE(std::regex_match(ask(a, "text SignOnTime 1"),
                               std::regex(R"(\[[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4}\])")));
  EXPECT_EQ(ask(a, "int UserPid 50"), "0");  // never attached
  EXPECT_EQ(ask(a, "text SignOnTime 50"), "[]");
  for (int index : {-1, 101, 1000}) {
    SCOPED_TRACE(index);
    const std::string i = std::to_string(index);
    EXPECT_EQ(ask(a, "int UserPid " + i), "0");
    EXPECT_EQ(ask(a, "int UserVerbose " + i), "0");
    EXPECT_EQ(ask(a, "text SignOnTime " + i), "[]");
    EXPECT_EQ(ask(a, "void ChangeVerbose " + i + " 5"), "ok");
    EXPECT_EQ(ask(a, "int UserVerbose " + i), "0");
    EXPECT_EQ(ask(a, "int UserVerbose 1"), "1");
  }
}

TEST_F(Registry, AttachmentsPastTheLastIndexAreRefusedAndIndexesNotReused) {
  helper a = loaded(lib_);
  helper b = helper::start({});
  // User 1 holds the registry; 99 more attachments take indexes 2 to 100.
  EXPECT_EQ(ask(b, "cycle " + lib_ + " 99"), "100 0");
  EXPECT_EQ(ask(b, "cycle " + lib_ + " 2"), "0 2");
  EXPECT_EQ(ask(a, "int UsuariosActivos"), "1");
  EXPECT_EQ(ask(a, "int UserPid 100"), "0");
  EXPECT_EQ(ask(a, "int UserVerbose 100"), "1");
}

TEST_F(Registry, ProcessThatEndedWithoutDetachingLeavesAtTheNextAttachment) {
  helper a = loaded(lib_);
  helper b = loaded(lib_);
  ask(b, "crash");
  EXPECT_EQ(b.finish().code, 0);
  EXPECT_EQ(ask(a, "int UsuariosActivos"), "2");
  helper c = loaded(lib_);
  EXPECT_EQ(ask(c, "int IndiceUsuario"), "3");
  EXPECT_EQ(ask(a, "int UsuariosActivos"), "2");
  EXPECT_EQ(ask(a, "int UserPid 2"), "0");
}

TEST_F(Registry, StartHookThatRefusesLeavesNoUser) {
  helper a = loaded(lib_);
  setenv("DKIT_REFUSE", "1", 1);
  helper b = helper::start({});
  unsetenv("DKIT_REFUSE");
  EXPECT_EQ(ask(b, "load " + lib_), "fail");
  EXPECT_EQ(ask(a, "int UsuariosActivos"), "1");
  helper c = loaded(lib_);
  EXPECT_EQ(ask(c, "int IndiceUsuario"), "3");
}

TEST_F(Registry, PrivateRegistryMakesEveryProcessUserOneWithItsOwnFreshLog) {
  const std::string lib = std::string(DKIT_MODDIR) + "/libdkitpriv.so";
  std::ofstream(dir_ + "/DKITPRIV.003") << "old";
  helper a = loaded(lib);
  EXPECT_FALSE(fs::exists(dir_ + "/DKITPRIV.003"));
  const std::string pa = ask(a, "pid");
  EXPECT_NE(log("DKITPRIV.LOG").find(pa + " ("), std::string::npos);
  helper b = loaded(lib);
  const std::string pb = ask(b, "pid");
  EXPECT_EQ(ask(a, "int IndiceUsuario"), "1");
  EXPECT_EQ(ask(b, "int IndiceUsuario"), "1");
  EXPECT_EQ(ask(a, "int UsuariosActivos"), "1");
  EXPECT_EQ(ask(b, "int UsuariosActivos"), "1");
  const std::string text = log("DKITPRIV.LOG");
  EXPECT_NE(text.find(pb + " ("), std::string::npos) << text;
  EXPECT_EQ(text.find(pa + " ("), std::string::npos) << text;
  // Lines of a log of one user carry no user index.
  EXPECT_TRUE(has_line(text, "^dll_init" + kStamp + R"(Start\.\.\.$)")) << text;
}

TEST_F(Registry, DeleteWildCardWithoutMatchAnswers50WithItsDiagnostic) {
  helper a = loaded(lib_);
  const std::string pattern = dir_ + "\\NADA*.X";
  EXPECT_EQ(ask(a, "del " + pattern + " 1"), "50");
  const std::string diag = "No hab\xA1" "a ficheros para borrar, que se ajusten al patr\xA2n '" + pattern + "'";
  EXPECT_EQ(ask(a, "diag"), "[" + diag + "]");
  EXPECT_NE(log().find("1 DeleteWildCard["), std::string::npos);
  EXPECT_NE(log().find("]: " + diag + "\n"), std::string::npos) << log();
  // A match deletes and leaves the diagnostic as it was.
  std::ofstream(dir_ + "/one.x") << "1";
  EXPECT_EQ(ask(a, "del " + dir_ + "\\ONE.* 1"), "0");
  EXPECT_FALSE(fs::exists(dir_ + "/one.x"));
  EXPECT_EQ(ask(a, "diag"), "[" + diag + "]");
}

TEST_F(Registry, LogIsNeverWrittenThroughALink) {
  std::ofstream(dir_ + "/victim") << "keep";
  fs::create_symlink(dir_ + "/victim", dir_ + "/DKITTEST.LOG");
  helper a = loaded(lib_);
  EXPECT_EQ(ask(a, "log hola"), "ok");
  EXPECT_EQ(slurp(dir_ + "/victim"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir_ + "/DKITTEST.LOG"));
}

}  // namespace dk_registry_test
