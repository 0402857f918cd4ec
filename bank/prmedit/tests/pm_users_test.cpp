// PRMEDIT in two processes that load it as the runtime loads a declared
// DLL (the template's test helper): each is user 1 of a registry of its
// own, and each writes PRMEDIT.LOG afresh.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kn_test_util.h"

namespace pm_users_test {

namespace fs = std::filesystem;
using kn_test::helper;

std::string ask(helper &h, const std::string &cmd) {
  const std::string line = cmd + "\n";
  EXPECT_EQ(write(h.in.get(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
  return h.line();
}

TEST(PrmeditUsers, EveryProcessIsUserOneAndWritesItsLogAfresh) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string dir = std::string(run ? run : "/tmp") + "/pmu_" + std::to_string(getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  setenv("TMP", dir.c_str(), 1);
  std::ofstream(dir + "/PRMEDIT.002") << "old";
  helper a = helper::start({});
  ASSERT_EQ(ask(a, "load PRMEDIT"), "ok");
  helper b = helper::start({});
  ASSERT_EQ(ask(b, "load PRMEDIT"), "ok");
  for (helper *h : {&a, &b}) {
    EXPECT_EQ(ask(*h, "int IndiceUsuario"), "1");
    EXPECT_EQ(ask(*h, "int UsuariosActivos"), "1");
  }
  EXPECT_FALSE(fs::exists(dir + "/PRMEDIT.002"));
  std::stringstream log;
  log << std::ifstream(dir + "/PRMEDIT.LOG").rdbuf();
  EXPECT_NE(log.str().find(ask(b, "pid") + " ("), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find(ask(a, "pid") + " ("), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("dll_init["), std::string::npos) << log.str();
  EXPECT_EQ(log.str().rfind("1 ", 0), std::string::npos);  // lines carry no user index
  a.finish();
  b.finish();
  fs::remove_all(dir);
}

}  // namespace pm_users_test
