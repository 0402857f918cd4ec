// The clipboard on the X11 back end under a private Xvfb server, checked
// with xclip as the other program: what this process puts there is read as
// UTF-8 (and private formats as targets of their name), and what xclip puts
// there is read back in code page 850. Skipped only when Xvfb or xclip is
// not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "proc_stop.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

// Xlib last: its macros clash with the test framework.
#include <X11/Xlib.h>

extern char **environ;

namespace {

// Upper bound for anything to happen (a failure, never a pace).
constexpr auto kWait = std::chrono::seconds(20);

std::string find_program(const char *name) {
  for (const char *dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    std::string p = std::string(dir) + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

std::vector<char *> c_strings(std::vector<std::string> &v) {
  std::vector<char *> out;
  for (auto &s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A program run with `input` on its standard input; its standard output
// comes back in `output` when it ends. With `background` it keeps running
// (after its input is written) until kill() or the destructor.
class program {
 public:
  bool start(std::vector<std::string> argv, const std::string &input) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    auto args = c_strings(argv);
    int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    out_ = out[0];
    if (rc != 0) {
      ::close(in[1]);
      pid_ = -1;
      return false;
    }
    bool ok = ::write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    ::close(in[1]);
    return ok;
  }
  // Waits for the end; the exit status, -1 when it did not end in time.
  int finish(std::string &output) {
    auto until = std::chrono::steady_clock::now() + kWait;
    char b[4096];
    while (out_ >= 0 && std::chrono::steady_clock::now() < until) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::read(out_, b, sizeof b);
      if (n <= 0) break;
      output.append(b, static_cast<size_t>(n));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    int st = 0;
    if (!x11test::wait_within(pid_, std::max(left, std::chrono::milliseconds(0)), &st)) return -1;
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  ~program() {
    x11test::stop_process(pid_);
    if (out_ >= 0) ::close(out_);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// The Xvfb server of this test program: started once, it ends with the
// program (the window manager's connection stays open until exit, so the
// server must outlive every test).
std::string g_display;
std::string g_skip;

void start_xvfb() {
  std::string xvfb = find_program("Xvfb");
  if (xvfb.empty()) return void(g_skip = "Xvfb is not installed");
  if (find_program("xclip").empty()) return void(g_skip = "xclip is not installed");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return void(g_skip = "pipe");
  std::string fd_arg = std::to_string(fds[1] == 9 ? 10 : 9);
  std::vector<std::string> argv{xvfb, "-displayfd", fd_arg, "-screen", "0", "320x200x24",
                                "-nolisten", "tcp", "-noreset"};
  auto args = c_strings(argv);
  int as = std::stoi(fd_arg);
  pid_t pid = ::fork();
  if (pid == 0) {
    // Ends with the test program.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(fds[1], as);
    ::execve(args[0], args.data(), environ);
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string num;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') num += c;
  ::close(fds[0]);
  if (num.empty()) return void(g_skip = "Xvfb did not report its display");
  g_display = ":" + num;
  ::setenv("DISPLAY", g_display.c_str(), 1);
  ::setenv("VEQ_DISPLAY", "x11", 1);
}

class ClipX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (g_display.empty() && g_skip.empty()) start_xvfb();
  }
  void SetUp() override {
    if (!g_skip.empty()) GTEST_SKIP() << g_skip;
    ASSERT_FALSE(g_display.empty());
    hab = pm_initialize();
    ASSERT_NE(hab, 0u);
    ASSERT_STREQ(pm_backendName(), "x11");
    ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
    dpy_ = XOpenDisplay(g_display.c_str());
    ASSERT_NE(dpy_, nullptr);
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
    if (hab) {
      pm_destroyMsgQueue(hab);
      pm_terminate(hab);
    }
  }

  void put(PM_ATOM f, const std::string &bytes, PM_ATOM f2 = 0, const std::string &bytes2 = "") {
    ASSERT_EQ(pm_clipOpen(hab), 1);
    ASSERT_EQ(pm_clipEmpty(hab), 1);
    ASSERT_EQ(pm_clipSetData(hab, f, bytes.data(), bytes.size()), 1);
    if (f2) {
      ASSERT_EQ(pm_clipSetData(hab, f2, bytes2.data(), bytes2.size()), 1);
    }
    ASSERT_EQ(pm_clipClose(hab), 1);
  }
  std::string get(PM_ATOM f) {
    EXPECT_EQ(pm_clipOpen(hab), 1);
    int64_t n = pm_clipQueryData(hab, f, nullptr, 0);
    std::string out = "<none>";
    if (n >= 0) {
      out.assign(static_cast<size_t>(n) + 1, '\0');
      pm_clipQueryData(hab, f, out.data(), out.size());
      out.resize(static_cast<size_t>(n));
    }
    EXPECT_EQ(pm_clipClose(hab), 1);
    return out;
  }
  // What `xclip -o` answers for the target (its exit status in *rc).
  std::string xclip_out(const std::string &target, int *rc = nullptr) {
    program p;
    std::vector<std::string> argv{find_program("xclip"), "-o", "-selection", "clipboard"};
    if (!target.empty()) argv.insert(argv.end(), {"-t", target});
    EXPECT_TRUE(p.start(argv, ""));
    std::string out;
    int r = p.finish(out);
    if (rc) {
      *rc = r;
    } else {
      EXPECT_EQ(r, 0);
    }
    return out;
  }
  // Runs xclip holding `bytes` as `target` on the clipboard until `p` ends;
  // returns when it holds the clipboard.
  void xclip_in(program &p, const std::string &bytes, const std::string &target) {
    Window before = XGetSelectionOwner(dpy_, clipboard_);
    std::vector<std::string> argv{find_program("xclip"), "-i", "-quiet", "-selection",
                                  "clipboard"};
    if (!target.empty()) argv.insert(argv.end(), {"-t", target});
    ASSERT_TRUE(p.start(argv, bytes));
    auto until = std::chrono::steady_clock::now() + kWait;
    for (;;) {
      Window w = XGetSelectionOwner(dpy_, clipboard_);
      if (w != None && w != before) break;
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "xclip did not take the clipboard";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string unique(const char *what) {
    return std::string(what) + "_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  PM_HAB hab = 0;
  Display *dpy_ = nullptr;
  Atom clipboard_ = 0;
};

TEST_F(ClipX11Test, TextPutHereIsReadAsUtf8) {
  // Code page 850: u-umlaut 0x81, sharp s 0xE1, one half 0xAB, box corner
  // 0xC9; lines end with CR LF inside the system and LF outside.
  put(CF_TEXT, std::string("Gr\x81\xE1" "e \xAB \xC9\r\nzwei\0", 17));
  EXPECT_EQ(xclip_out(""), "Gr\xC3\xBC\xC3\x9F" "e \xC2\xBD \xE2\x95\x94\nzwei");
  std::string targets = xclip_out("TARGETS");
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
  // Programs that know only Latin-1 get it too.
  EXPECT_EQ(xclip_out("STRING"), "Gr\xFC\xDF" "e \xBD ?\nzwei");
  // This process reads its own clipboard without a round trip.
  EXPECT_EQ(get(CF_TEXT), std::string("Gr\x81\xE1" "e \xAB \xC9\r\nzwei"));
}

TEST_F(ClipX11Test, PrivateFormatsAreTargetsOfTheirName) {
  std::string name = unique("VEQTLV");
  PM_ATOM f = pm_clipRegisterFormat(name.c_str());
  ASSERT_NE(f, 0u);
  const std::string binary("\x00\x03<a>\xFF", 6);
  put(f, binary, CF_TEXT, "<a>");
  EXPECT_EQ(xclip_out(name), binary);
  std::string targets = xclip_out("TARGETS");
  EXPECT_NE(targets.find(name), std::string::npos) << targets;
  EXPECT_EQ(xclip_out(""), "<a>");
  int rc = 0;
  xclip_out(unique("NOTTHERE"), &rc);
  EXPECT_NE(rc, 0);  // a format that is not there is refused
}

TEST_F(ClipX11Test, TextSetByAnotherProgramIsReadInTheCodePage) {
  put(CF_TEXT, "ours");
  {
    program xclip;
    xclip_in(xclip, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\nzwei", "");
    // The euro sign is not in code page 850; LF becomes CR LF.
    EXPECT_EQ(get(CF_TEXT), "Gr\x81\xE1" "e ?\r\nzwei");
    ASSERT_EQ(pm_clipOpen(hab), 1);
    EXPECT_EQ(pm_clipEnumFormats(hab, 0), CF_TEXT);
    char small[4];
    EXPECT_EQ(pm_clipQueryData(hab, CF_TEXT, small, sizeof small), 13);
    EXPECT_STREQ(small, "Gr\x81");
    ASSERT_EQ(pm_clipClose(hab), 1);
  }
  // Putting text again takes the clipboard back from the other program.
  put(CF_TEXT, "again");
  EXPECT_EQ(xclip_out(""), "again");
}

TEST_F(ClipX11Test, PrivateFormatOfAnotherProgram) {
  std::string name = unique("VEQTSE");
  PM_ATOM f = pm_clipRegisterFormat(name.c_str());
  ASSERT_NE(f, 0u);
  program xclip;
  xclip_in(xclip, std::string("t\x01x\0", 4), name);
  EXPECT_EQ(get(f), std::string("t\x01x\0", 4));
  EXPECT_EQ(get(CF_TEXT), "<none>");  // the other program offers no text
  ASSERT_EQ(pm_clipOpen(hab), 1);
  EXPECT_EQ(pm_clipEnumFormats(hab, 0), f);
  EXPECT_EQ(pm_clipEnumFormats(hab, f), 0u);
  ASSERT_EQ(pm_clipClose(hab), 1);
}

}  // namespace
