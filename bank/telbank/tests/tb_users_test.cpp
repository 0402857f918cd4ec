// The four bank libraries of VEQ-Basic programs (TELBANK, BASECONV,
// FILEREAD, FILECOPY) in two processes that load them by module name as the
// runtime loads a declared DLL: one registry for both (users 1 and 2) and
// one log named after the module word, its lines starting with the user
// index.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kn_test_util.h"

namespace tb_users_test {

namespace fs = std::filesystem;
using kn_test::helper;

TEST(BankLibraryUsers, TwoProcessesShareTheRegistryAndTheLog) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string dir = std::string(run ? run : "/tmp") + "/tbu_" + std::to_string(getpid());
  setenv("TMP", dir.c_str(), 1);
  for (const char *module : {"TELBANK", "BASECONV", "FILEREAD", "FILECOPY"}) {
    SCOPED_TRACE(module);
    fs::remove_all(dir);
    fs::create_directories(dir);
    helper a = helper::start({});
    ASSERT_EQ(a.ask(std::string("load ") + module), "ok");
    helper b = helper::start({});
    ASSERT_EQ(b.ask(std::string("load ") + module), "ok");
    EXPECT_EQ(a.ask("int IndiceUsuario"), "1");
    EXPECT_EQ(b.ask("int IndiceUsuario"), "2");
    EXPECT_EQ(a.ask("int UsuariosActivos"), "2");
    EXPECT_EQ(b.ask("int UserPid 1"), a.ask("pid"));
    // User 2 raises user 1's level; user 1 sees it.
    EXPECT_EQ(b.ask("void ChangeVerbose 1 4"), "ok");
    EXPECT_EQ(a.ask("int UserVerbose 1"), "4");
    a.finish();
    EXPECT_EQ(b.ask("int UsuariosActivos"), "1");
    b.finish();
    std::stringstream log;
    log << std::ifstream(dir + "/" + module + ".LOG").rdbuf();
    EXPECT_NE(log.str().find("*  Pid="), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("\n2 ChangeVerbose["), std::string::npos) << log.str();
  }
  fs::remove_all(dir);
}

}  // namespace tb_users_test
