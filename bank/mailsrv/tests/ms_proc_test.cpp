// MAILSRV as a server process: it ends at once without TMP, and its
// central thread raises the soft limit of descriptors by 10 when a
// workstation's monitor finds none left, and serves it.
#include <sys/resource.h>

#include "upf_proc.h"
#include "veq/kernel/pipe.h"

namespace ms_proc_test {

using namespace upftest;
namespace k = veq::kernel;

// MAILSRV started by the shell with a soft descriptor limit and extra
// environment entries; its pid.
pid_t arranca(const std::string &limit, const std::vector<std::string> &args, const std::vector<std::string> &env) {
  std::string cmd = (limit.empty() ? "" : "ulimit -Sn " + limit + " && ") + "exec '" + stageBin() + "MAILSRV'";
  for (const auto &a : args) cmd += " '" + a + "'";
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto &e : env) putenv(const_cast<char *>(e.c_str()));
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(MailsrvProceso, WithoutTmpItEndsAtStart) {
  Ambassador tam({"mailnotmp"});
  ASSERT_TRUE(tam.ok());
  std::vector<std::string> env{"UPS_PORT=" + Ambassador::pipe("mailnotmp")};
  const char *tmp = std::getenv("TMP");
  const std::string saved = tmp ? tmp : "";
  unsetenv("TMP");
  const pid_t pid = arranca("", {}, env);
  if (!saved.empty()) setenv("TMP", saved.c_str(), 1);
  int status = 0;
  for (int i = 0; i < 2000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
}

// At server end the central thread is stopped and joined: a stop signal
// ends the process by its own exit.
TEST(MailsrvProceso, AStopSignalEndsTheServerWithItsCentralThread) {
  const std::string dir = scratch("mailstop");
  Ambassador tam({"mailstop"});
  ASSERT_TRUE(tam.ok());
  const pid_t pid =
      arranca("", {"-nstop" + std::to_string(getpid())}, {"UPS_PORT=" + Ambassador::pipe("mailstop"), "TMP=" + dir});
  Server::waitPipe(Ambassador::pipe("mailstop"));
  ASSERT_EQ(upx_call("mailstop", "alta", "0", "5", nullptr), 0);
  upx_end();
  kill(pid, SIGTERM);
  int status = 0;
  pid_t r = 0;
  for (int i = 0; i < 2000 && (r = waitpid(pid, &status, WNOHANG)) == 0; ++i) usleep(10000);
  if (r == 0) kill(pid, SIGKILL);
  EXPECT_EQ(r, pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
}

TEST(MailsrvProceso, ANewMonitorWithoutDescriptorsRaisesTheLimitByTen) {
  const std::string dir = scratch("mailfd");
  Ambassador tam({"mailfd"});
  ASSERT_TRUE(tam.ok());
  const std::string nombre = "fd" + std::to_string(getpid());
  const pid_t pid =
      arranca("", {"-n" + nombre, "-ss", "-p200"}, {"UPS_PORT=" + Ambassador::pipe("mailfd"), "TMP=" + dir});
  Server::waitPipe(Ambassador::pipe("mailfd"));
  ASSERT_EQ(upx_call("mailfd", "upf_getpid", nullptr), 0);  // started, its descriptors open
  // The server's soft limit lowered to what it has open and 5 more.
  auto abiertos = [&] {
    int n = 0;
    for (int i = 0; i < 1024; ++i)
      n += access(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(i)).c_str(), F_OK) == 0;
    return n;
  };
  rlimit r{};
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &r), 0);
  const rlim_t bajo = static_cast<rlim_t>(abiertos() + 5);
  r.rlim_cur = bajo;
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &r, nullptr), 0);
  const std::string pipe = "\\PIPE\\DRUV\\MAILSRV\\TESSLOWE\\" + nombre;
  constexpr int kPuestos = 20;
  std::vector<k::pipe_end> monitores(kPuestos);
  for (int f = 1; f <= kPuestos; ++f) {
    ASSERT_EQ(upx_call("mailfd", "alta", "0", std::to_string(100 + f).c_str(), nullptr), 0);
    k::err rc = k::pipe_open(pipe, monitores[f - 1], std::chrono::seconds(30));
    for (int i = 0; i < 300 && rc == k::err::not_found; ++i) {
      usleep(10000);
      rc = k::pipe_open(pipe, monitores[f - 1], std::chrono::seconds(30));
    }
    ASSERT_EQ(rc, k::err::ok) << f;
    const std::string hello = "pid=" + std::to_string(100 + f) + ";3";
    ASSERT_EQ(monitores[f - 1].write(hello.data(), hello.size()), k::err::ok);
  }
  // Every workstation is presented.
  for (int f = 1; f <= kPuestos; ++f) {
    bool presentado = false;
    for (int i = 0; i < 1000 && !presentado; ++i) {
      presentado = upx_call("mailfd", "estadopid", std::to_string(100 + f).c_str(), "retd", nullptr) == 0 &&
                   field("retd", "hp") != "0";
      if (!presentado) usleep(10000);
    }
    EXPECT_TRUE(presentado) << f;
  }
  const std::string log = readFile(dir + "/b_" + nombre + ".log");
  EXPECT_TRUE(contains(
      log, "No hay handles disponibles - Llamamos a DosSetMaxFH para pedir " + std::to_string(bajo + 10) + "\n"))
      << log;
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &r), 0);
  EXPECT_GE(r.rlim_cur, bajo + 20);
  EXPECT_GT(static_cast<rlim_t>(abiertos()), bajo);
  upx_end();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace ms_proc_test
