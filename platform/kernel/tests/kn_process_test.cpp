// Processes: explicit argv and environment, no shell, crashes seen as
// ends, the command-line runner, sessions, the process tree.
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "kn_test_util.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/process.h"

namespace k = veq::kernel;
using kn_test::helper;

namespace {

// Runs the helper with explicit options and returns what it printed.
std::string run(k::spawn_options so, k::exit_status *st = nullptr) {
  int o[2];
  EXPECT_EQ(pipe2(o, O_CLOEXEC), 0);
  so.stdout_fd = o[1];
  k::child c;
  k::err e = k::spawn(so, c);
  close(o[1]);
  k::unique_fd r(o[0]);
  EXPECT_EQ(e, k::err::ok);
  std::string s;
  char b[256];
  ssize_t n;
  while ((n = read(r.get(), b, sizeof b)) > 0) s.append(b, static_cast<std::size_t>(n));
  k::exit_status x;
  EXPECT_EQ(c.wait(x, kn_test::patience), k::err::ok);
  if (st) *st = x;
  return s;
}

k::spawn_options helper_opts(std::vector<std::string> args) {
  k::spawn_options so;
  so.program = KN_HELPER;
  so.argv = {"kn_helper"};
  so.argv.insert(so.argv.end(), args.begin(), args.end());
  so.inherit_env = true;
  return so;
}

}  // namespace

TEST(KnProcess, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // Texts a shell would expand, split or run stay one argument each.
  auto so = helper_opts({"args", "a b", "$(touch /tmp/kn-never)", "`id`;ls", "*", "", "'\""});
  EXPECT_EQ(run(so), "a b\n$(touch /tmp/kn-never)\n`id`;ls\n*\n\n'\"\n");
  EXPECT_NE(access("/tmp/kn-never", F_OK), 0);
}

TEST(KnProcess, TheChildGetsExactlyTheGivenEnvironment) {
  auto so = helper_opts({"env", "KN_ONLY"});
  so.inherit_env = false;
  so.env = {"KN_ONLY=value with spaces; $HOME"};
  EXPECT_EQ(run(so), "value with spaces; $HOME\n");
  so.argv = {"kn_helper", "env", "HOME"};
  EXPECT_EQ(run(so), "<unset>\n");
}

TEST(KnProcess, TheChildGetsOnlyItsStandardDescriptors) {
  int leak = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(leak, 3);
  EXPECT_EQ(run(helper_opts({"fds"})), "none\n");
  close(leak);
}

TEST(KnProcess, ExitCodesAndCrashesAreSeenAsEnds) {
  k::exit_status st;
  run(helper_opts({"exit", "7"}), &st);
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 7);

  run(helper_opts({"crash"}), &st);
  EXPECT_FALSE(st.exited);
  EXPECT_EQ(st.signal, SIGSEGV);
}

TEST(KnProcess, WaitTimesOutOnARunningChildAndSeesItsKill) {
  helper h = helper::start({"wait"});
  ASSERT_EQ(h.line(), "ready");
  EXPECT_TRUE(h.proc.running());
  k::manual_clock fast;  // an hour passes at once
  k::exit_status st;
  EXPECT_EQ(h.proc.wait(st, std::chrono::hours(1), fast), k::err::timeout);
  EXPECT_GE(fast.now(), std::chrono::hours(1));
  st = h.kill();
  EXPECT_EQ(st.signal, SIGKILL);
  EXPECT_FALSE(h.proc.running());
  // A reaped child reports the same status again.
  k::exit_status again;
  EXPECT_EQ(h.proc.wait(again, std::chrono::seconds(0)), k::err::ok);
  EXPECT_EQ(again.signal, SIGKILL);
}

TEST(KnProcess, CommandLineRunsThroughTheShellAsOneArgument) {
  int o[2];
  ASSERT_EQ(pipe2(o, O_CLOEXEC), 0);
  k::spawn_options so;
  so.inherit_env = true;
  so.stdout_fd = o[1];
  k::child c;
  ASSERT_EQ(k::run_command_line("echo $((6*7)) 'x  y'", so, c), k::err::ok);
  close(o[1]);
  char b[64];
  ssize_t n = read(o[0], b, sizeof b);
  close(o[0]);
  EXPECT_EQ(std::string(b, n > 0 ? static_cast<std::size_t>(n) : 0), "42 x  y\n");
  k::exit_status st;
  EXPECT_EQ(c.wait(st, kn_test::patience), k::err::ok);
}

TEST(KnProcess, BadProgramsAreRefused) {
  k::child c;
  k::spawn_options so;
  EXPECT_EQ(k::spawn(so, c), k::err::invalid);
  so.program = "/nonexistent/kn-program";
  EXPECT_EQ(k::spawn(so, c), k::err::not_found);
  so.program = "kn-no-such-program-anywhere";
  so.env = {"PATH=/usr/bin:/bin"};
  EXPECT_EQ(k::spawn(so, c), k::err::not_found);
  so.program = "/etc/hostname";  // not executable
  EXPECT_EQ(k::spawn(so, c), k::err::not_found);
}

TEST(KnProcess, BareNamesAreSearchedAlongThePathOfTheGivenEnvironment) {
  k::spawn_options so;
  so.program = "sh";
  so.argv = {"sh", "-c", "echo found"};
  so.env = {"PATH=/nonexistent:/bin:/usr/bin"};
  EXPECT_EQ(run(so), "found\n");
}

TEST(KnProcess, SessionAndWorkingDirectory) {
  auto so = helper_opts({"sid"});
  so.new_session = true;
  std::string out = run(so);
  auto sp = out.find(' ');
  ASSERT_NE(sp, std::string::npos);
  EXPECT_EQ(out.substr(0, sp), out.substr(sp + 1, out.size() - sp - 2));  // sid == pid

  so = helper_opts({"pwd"});
  so.cwd = "/usr";
  EXPECT_EQ(run(so), "/usr\n");
}

TEST(KnProcess, TreeListsChildrenAndGrandchildren) {
  helper h = helper::start({"tree"});
  std::string g = h.line();
  ASSERT_FALSE(g.empty());
  pid_t grandchild = static_cast<pid_t>(std::stol(g));

  std::vector<pid_t> d;
  ASSERT_EQ(k::process_descendants(getpid(), d), k::err::ok);
  auto pos_child = std::find(d.begin(), d.end(), h.proc.pid());
  auto pos_grand = std::find(d.begin(), d.end(), grandchild);
  ASSERT_NE(pos_child, d.end());
  ASSERT_NE(pos_grand, d.end());
  EXPECT_LT(pos_child, pos_grand);  // parents before children

  k::process_info info;
  ASSERT_EQ(k::process_info_of(grandchild, info), k::err::ok);
  EXPECT_EQ(info.ppid, h.proc.pid());
  EXPECT_EQ(info.uid, geteuid());
  EXPECT_TRUE(k::process_alive(grandchild, info.start_time));
  EXPECT_FALSE(k::process_alive(grandchild, info.start_time + 1));  // another process

  EXPECT_TRUE(h.finish().exited);
  EXPECT_FALSE(k::process_alive(h.proc.pid()));
}

TEST(KnProcess, SignalReachesOnlyTheProcessOfTheRecordedStartTime) {
  helper h = helper::start({"wait"});
  ASSERT_EQ(h.line(), "ready");
  k::process_info info;
  ASSERT_EQ(k::process_info_of(h.proc.pid(), info), k::err::ok);
  // Another start time: the number now names some other process.
  EXPECT_EQ(k::process_signal(h.proc.pid(), info.start_time + 1, SIGTERM), k::err::not_found);
  EXPECT_TRUE(h.proc.running());
  EXPECT_EQ(k::process_signal(0, 0, SIGTERM), k::err::invalid);
  ASSERT_EQ(k::process_signal(h.proc.pid(), info.start_time, SIGTERM), k::err::ok);
  k::exit_status st;
  ASSERT_EQ(h.proc.wait(st, kn_test::patience), k::err::ok);
  EXPECT_EQ(st.signal, SIGTERM);
  // Ended and reaped: nothing to signal.
  EXPECT_EQ(k::process_signal(h.proc.pid(), info.start_time, SIGTERM), k::err::not_found);
}

TEST(KnProcess, ExecReplacesTheProcessWithTheGivenWordsAndEnvironment) {
  int o[2];
  ASSERT_EQ(pipe2(o, O_CLOEXEC), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child becomes the helper; it only comes back when that fails.
    k::spawn_options so;
    so.program = KN_HELPER;
    so.argv = {"kn_helper", "args", "My Apps", ""};
    so.stdout_fd = o[1];
    k::exec(so);
    _exit(99);
  }
  close(o[1]);
  std::string s;
  char b[256];
  ssize_t n;
  while ((n = read(o[0], b, sizeof b)) > 0) s.append(b, static_cast<std::size_t>(n));
  close(o[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 99);
  EXPECT_EQ(s, "My Apps\n\n");
}

TEST(KnProcess, AFailedExecLeavesTheProcessRunning) {
  k::spawn_options so;
  so.program = "/nonexistent/veqrun";
  EXPECT_EQ(k::exec(so), k::err::not_found);
  so.program.clear();
  EXPECT_EQ(k::exec(so), k::err::invalid);
}
