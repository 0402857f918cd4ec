// ASYAPPC in two processes that load it by module name as the runtime loads
// a declared DLL: one registry for both (users 1 and 2) with its six
// exports, and a log of each process's own, ASYAPPC.LOG for the first user
// and ASYAPPC.002 for the second.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kn_test_util.h"

namespace as_users_test {

namespace fs = std::filesystem;
using kn_test::helper;

std::string slurp(const std::string &path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

TEST(AsyappcUsers, TwoProcessesShareTheRegistryAndKeepALogEach) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string dir = std::string(run ? run : "/tmp") + "/asu_" + std::to_string(getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  setenv("TMP", dir.c_str(), 1);
  helper a = helper::start({});
  ASSERT_EQ(a.ask("load ASYAPPC"), "ok");
  helper b = helper::start({});
  ASSERT_EQ(b.ask("load ASYAPPC"), "ok");
  EXPECT_EQ(a.ask("int IndiceUsuario"), "1");
  EXPECT_EQ(b.ask("int IndiceUsuario"), "2");
  EXPECT_EQ(a.ask("int UsuariosActivos"), "2");
  EXPECT_EQ(a.ask("int UserPid 2"), b.ask("pid"));
  EXPECT_EQ(b.ask("int UserPid 1"), a.ask("pid"));
  EXPECT_NE(a.ask("text SignOnTime 2"), "[]");
  // User 2 raises user 1's level; user 1 sees it.
  EXPECT_EQ(b.ask("void ChangeVerbose 1 4"), "ok");
  EXPECT_EQ(a.ask("int UserVerbose 1"), "4");
  const std::string pa = a.ask("pid"), pb = b.ask("pid");
  a.finish();
  EXPECT_EQ(b.ask("int UsuariosActivos"), "1");
  b.finish();
  const std::string first = slurp(dir + "/ASYAPPC.LOG"), second = slurp(dir + "/ASYAPPC.002");
  EXPECT_NE(first.find(pa), std::string::npos) << first;
  EXPECT_EQ(first.find(pb), std::string::npos) << first;
  EXPECT_NE(second.find(pb), std::string::npos) << second;
  EXPECT_NE(second.find("\nChangeVerbose["), std::string::npos) << second;  // its own lines carry no user index
  fs::remove_all(dir);
}

}  // namespace as_users_test
