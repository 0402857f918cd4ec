// TRACE32's trace files: the header, stamp lines by the calendar time,
// the time texts, long texts, files shared by threads and processes, and
// files that must not be followed through a link.
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "trc_proc.h"

using namespace trctest;

namespace trc_file_test {

TEST(Trace32File, HeaderAndPointLines) {
  const std::string dir = caseDir();
  Helper h(dir);
  h.ask("clock 1000000000");
  ASSERT_EQ(h.num("init " + dir + "/h.trc 3"), 0);
  h.ask("tp first point");
  const auto l = lines(readFile(dir + "/h.trc"));
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "");
  char when[32];
  const std::time_t t = 1000000000;
  std::strftime(when, sizeof when, "%m/%d/%y %H:%M:%S", std::localtime(&t));
  const std::string pid = std::to_string(h.pid());
  EXPECT_TRUE(std::regex_match(l[2], std::regex("\\*\\*\\* TRACE FOR PROCESS " + pid + ":" + pid + " STARTED AT " +
                                                when + ", LEVEL=3 [0-9a-f]{8}")))
      << l[2];
  EXPECT_EQ(l[3], "");
  EXPECT_TRUE(std::regex_match(l[4], std::regex(pid + ":" + pid + "\tHELPER     \t[0-9]+\tfirst point"))) << l[4];
  struct stat st{};
  ASSERT_EQ(::stat((dir + "/h.trc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Trace32File, StampLineOncePerSecondWithItsDelta) {
  const std::string dir = caseDir();
  Helper h(dir);
  h.ask("clock 2000");
  ASSERT_EQ(h.num("init " + dir + "/s.trc 1"), 0);
  h.ask("tp a");
  h.ask("tp b");
  h.ask("clock 2003");
  h.ask("tp c");
  h.ask("tp d");
  std::vector<std::string> stamps;
  for (const auto &l : lines(readFile(dir + "/s.trc")))
    if (l.find("Delta=") != std::string::npos) stamps.push_back(l);
  ASSERT_EQ(stamps.size(), 1u);
  const std::string pid = std::to_string(h.pid());
  const std::time_t t = 2003;
  char when[32];
  std::strftime(when, sizeof when, "%m/%d/%y %H:%M:%S", std::localtime(&t));
  EXPECT_EQ(stamps[0], pid + ":" + pid + "\t       \t\t\tDelta=3 seconds: " + when);
}

TEST(Trace32File, TimeTextIsMonthDayYear) {
  const std::string dir = caseDir();
  Helper h(dir);
  const long now = std::atol(h.ask("now").c_str());
  ASSERT_GT(now, 0);
  ASSERT_EQ(h.num("init " + dir + "/t.trc 1"), 0);
  const std::string header = lines(readFile(dir + "/t.trc"))[2];
  std::smatch m;
  ASSERT_TRUE(std::regex_search(header, m, std::regex("AT (\\d\\d)/(\\d\\d)/(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d),")));
  std::time_t t = static_cast<std::time_t>(now);
  std::tm tmv{};
  localtime_r(&t, &tmv);
  EXPECT_EQ(std::stoi(m[1]), tmv.tm_mon + 1);
  EXPECT_EQ(std::stoi(m[3]), tmv.tm_year % 100);
}

TEST(Trace32File, LongTextIsCutAndTheProcessGoesOn) {
  const std::string dir = caseDir();
  Helper h(dir);
  ASSERT_EQ(h.num("init " + dir + "/l.trc 1"), 0);
  EXPECT_EQ(h.ask("long 5000"), "ok");
  EXPECT_EQ(h.ask("long 3999"), "ok");
  h.ask("tp after");
  const auto l = lines(readFile(dir + "/l.trc"));
  std::vector<std::string> pts;
  for (const auto &x : l)
    if (x.find("\tHELPER") != std::string::npos) pts.push_back(x.substr(x.rfind('\t') + 1));
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].size(), 3999u);
  EXPECT_EQ(pts[0].substr(3991), "...[cut]");
  EXPECT_EQ(pts[1], std::string(3999, 'x')) << "3,999 characters fit";
  EXPECT_EQ(pts[2], "after");
}

TEST(Trace32File, NoFileWritesNothingAndALinkIsNotFollowed) {
  const std::string dir = caseDir();
  Helper h(dir);
  EXPECT_EQ(h.ask("tp nowhere"), "ok");
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "keep";
  ASSERT_EQ(::symlink(victim.c_str(), (dir + "/link.trc").c_str()), 0);
  EXPECT_NE(h.num("init " + dir + "/link.trc 1"), 0);
  h.ask("tp lost");
  EXPECT_EQ(readFile(victim), "keep");
  // A second init starts a new, truncated file.
  ASSERT_EQ(h.num("init " + dir + "/n.trc 1"), 0);
  h.ask("tp one");
  ASSERT_EQ(h.num("init " + dir + "/n.trc 1"), 0);
  EXPECT_EQ(readFile(dir + "/n.trc").find("one"), std::string::npos);
}

TEST(Trace32File, ConcurrentWritersKeepStampAndPointTogether) {
  const std::string dir = caseDir();
  Helper a(dir), b(dir);
  const std::string file = dir + "/shared.trc";
  ASSERT_EQ(a.num("init " + file + " 1"), 0);
  ASSERT_EQ(b.num("init " + file + " 1"), 0);
  // Every reading of the time is a new second: each point comes with a stamp.
  a.ask("tick");
  b.ask("tick");
  // Both processes write with four threads each at once.
  auto burst = [](Helper *h) { return h->ask("burst 4 150"); };
  std::string ra, rb;
  std::thread ta([&] { ra = burst(&a); });
  std::thread tb([&] { rb = burst(&b); });
  ta.join();
  tb.join();
  ASSERT_EQ(ra, "ok");
  ASSERT_EQ(rb, "ok");
  const auto l = lines(readFile(file));
  int points = 0, stamps = 0;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i].find("\tBURST") != std::string::npos) ++points;
    if (l[i].find("Delta=") == std::string::npos) continue;
    ++stamps;
    ASSERT_LT(i + 1, l.size());
    const std::string who = l[i].substr(0, l[i].find('\t'));
    EXPECT_EQ(l[i + 1].substr(0, l[i + 1].find('\t')), who) << "line " << i;
    EXPECT_NE(l[i + 1].find("\tBURST"), std::string::npos) << "line " << i;
  }
  EXPECT_EQ(points, 2 * 4 * 150);
  EXPECT_EQ(stamps, points);
}

}  // namespace trc_file_test
