// Shared by the TELCTI tests: each case gets a folder of its own (its TMP
// for the logs, a run directory for the segment, mailbox and semaphores,
// and stand-in REXX procedures), and runs TELCTI in helper processes
// (tests/telcti_helper.cpp) that play the runtime process and the listener.
//
// Stand-in procedures: TCPSend.CMD appends "<handle> <frame>" to the file
// sent.txt (and fails with a REXX error when the frame holds the text of
// TC_FAIL; waits until the file TC_HOLD exists first); TCPConn.CMD answers
// the text of TC_CONN.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kn_test_util.h"

namespace tc_test {

namespace fs = std::filesystem;
using kn_test::helper;

inline std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

// The text of a trace line after its time and depth prefix
// ("hh:mm:ss.mmm -" and the blanks).
inline std::string body(const std::string &line) {
  if (line.size() < 14) return line;
  std::size_t i = 14;
  while (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

inline bool has_line(const std::string &log, const std::string &text) {
  for (const auto &l : lines_of(log))
    if (body(l) == text) return true;
  return false;
}

// The code page 850 form of the accented letters the texts use.
inline std::string cp850(std::string s) {
  const std::pair<const char *, const char *> map[] = {{"á", "\xA0"}, {"í", "\xA1"}, {"ó", "\xA2"},
                                                        {"ú", "\xA3"}, {"ñ", "\xA4"}, {"é", "\x82"}};
  for (const auto &[from, to] : map)
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  return s;
}

// A text as the helper prints it (bytes outside printable ASCII as \xHH).
inline std::string esc(const std::string &s) {
  std::string o;
  for (unsigned char c : s) {
    if (c == '\\') o += "\\\\";
    else if (c == '\n') o += "\\n";
    else if (c < 32 || c >= 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      o += b;
    } else o += static_cast<char>(c);
  }
  return o;
}

class TelctiTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    const char *base = std::getenv("VEQ_RUNDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tcXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    fs::create_directories(dir / "run");
    chmod((dir / "run").c_str(), 0700);
    fs::create_directories(dir / "rexx");
    std::ofstream(dir / "rexx" / "TCPSend.CMD")
        << "parse arg h, frame\n"
           "hold = value('TC_HOLD',,'ENVIRONMENT')\n"
           "if hold <> '' then do while stream(hold, 'c', 'query exists') = ''\n"
           "  address system 'sleep 0.02'\n"
           "end\n"
           "fail = value('TC_FAIL',,'ENVIRONMENT')\n"
           "if fail <> '' then if pos(fail, frame) > 0 then x = 1 + 'a'\n"
           "file = value('TC_SENT',,'ENVIRONMENT')\n"
           "call lineout file, h || ' ' || frame\n"
           "call lineout file\n"
           "return 0\n";
    std::ofstream(dir / "rexx" / "TCPConn.CMD") << "parse arg host, port\nreturn value('TC_CONN',,'ENVIRONMENT')\n";
    std::ofstream(dir / "rexx" / "TCPDisc.CMD") << "return 0\n";
    setenv("VEQ_RUNDIR", (dir / "run").c_str(), 1);
    setenv("TMP", dir.c_str(), 1);
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_REXXPATH", (dir / "rexx").c_str(), 1);
    setenv("TC_SENT", (dir / "sent.txt").c_str(), 1);
    unsetenv("TC_FAIL");
    unsetenv("TC_CONN");
    unsetenv("TC_HOLD");
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A process with TELCTI loaded.
  helper start() { return helper::start({}); }

  // A runtime process: its window registered with VEQInit, the first
  // packet (REINICIAR_PROCESO) read.
  helper runtime() {
    helper h = start();
    EXPECT_NE(h.ask("window"), "0");
    EXPECT_EQ(h.ask("init"), "0");
    EXPECT_EQ(h.ask("postread"), "99|REINICIAR_PROCESO   ");
    return h;
  }

  // A listener: REXXInit answered "0".
  helper listener() {
    helper h = start();
    EXPECT_EQ(h.ask("rx REXXInit"), "[0]");
    return h;
  }

  std::string log(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "TELCTI.%03d", n);
    return slurp(dir / name);
  }

  // Frames sent through TCPSend.CMD, without the handle.
  std::vector<std::string> sent() {
    std::vector<std::string> v;
    for (const auto &l : lines_of(slurp(dir / "sent.txt"))) v.push_back(l.substr(l.find(' ') + 1));
    return v;
  }
};

}  // namespace tc_test
