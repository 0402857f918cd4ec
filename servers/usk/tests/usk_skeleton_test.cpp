// What the small servers share, through the ambassador with real processes:
// the function list, "syntax" and "ident", dispatch by name and argument
// count, number arguments and results, and the start options.
#include "usk_client.h"
#include "veq/bind_misc.h"

using namespace usktest;

namespace {

// The client's connections end with each test (ServerTest), so that no test
// calls a server of the previous test's ambassador.
class Skeleton : public ServerTest {};

TEST_F(Skeleton, OnlyTheServerNameAnswersTheFunctionListInTableOrder) {
  const Reply r = call("veqcas", {});
  EXPECT_EQ(r.sr, 0);
  EXPECT_EQ(r.retd("list"),
            "<li>dayname,get index to day in week from date"
            "<li>week,get week number from date"
            "<li>dayofyear,get day of year from date"
            "<li>dayspermonth,get number of days in a month"
            "<li>month,get month table"
            "<li>syntax,get the syntax of an order"
            "<li>ident,get product identity");
  EXPECT_EQ(r.items("retd").size(), 1u);
  // The older table of veqskc lists the same way.
  const Reply s = call("veqskc", {});
  EXPECT_EQ(s.sr, 0);
  EXPECT_EQ(s.retd("list").rfind("<li>getline,get one line from softkey set<li>getprof,", 0), 0u);
}

TEST_F(Skeleton, IdentAnswersTheTenItemsOnce) {
  static const char *const names[] = {"family",  "product", "platform", "release", "turnover",
                                      "gendate", "gentime", "gensys",   "crtxt1",  "descr"};
  for (const char *server : {"veqcas", "veqcts", "vequks", "veqskc"}) {
    SCOPED_TRACE(server);
    const Reply r = call(server, {"ident"});
    EXPECT_EQ(r.sr, 3);
    ASSERT_EQ(r.items("retd").size(), 10u);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(r.count("retd", names[i]), 1);
      EXPECT_EQ(r.retd(names[i]), veq_ident(i + 1));
    }
  }
}

TEST_F(Skeleton, SyntaxOfKnownAndUnknownNames) {
  struct Case {
    const char *server, *name;
    int sr;
    const char *text;
  } cases[] = {
      {"veqcas", "week", 0, "call ups(\"veqcas\",\"week\",year,month,day)"},
      {"veqcas", "nosuch", 90, "<none>"},
      {"veqcts", "read", 0, "call ups(\"veqcts\",\"read\",objdir,objname,presentation)"},
      {"veqcts", "nosuch", 90, "<none>"},
      {"vequks", "write", 0, "call ups(\"vequks\",\"write\",objdir,objname,uktable)"},
      {"vequks", "nosuch", 90, "<none>"},
      {"veqskc", "putline", 3, "call ups(\"sks\",\"putline\",lineno,buf_ref(buf))"},
      {"veqskc", "nosuch", 3, "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.server) + " " + c.name);
    const Reply r = call(c.server, {"syntax", c.name});
    EXPECT_EQ(r.sr, c.sr);
    EXPECT_EQ(r.retd("text"), c.text);
  }
}

TEST_F(Skeleton, ArgumentCountAndUnknownNamesAnswer90WithNothingPacked) {
  const std::vector<std::pair<std::string, std::vector<Arg>>> cases = {
      {"veqcas", {"week", "2021", "1"}},
      {"veqcas", {"week", "2021", "1", "1", "1"}},
      {"veqcas", {"nosuch"}},
      {"veqcas", {"ident", "x"}},
      {"veqcts", {"read", "objs"}},
      {"veqskc", {"getline"}},
      {"veqskc", {"drop", "x"}},
  };
  for (const auto &[server, args] : cases) {
    SCOPED_TRACE(server + " " + args[0].text + " with " + std::to_string(args.size() - 1));
    const Reply r = call(server, args);
    EXPECT_EQ(r.sr, 90);
    EXPECT_TRUE(r.items("retd").empty());
  }
}

TEST_F(Skeleton, NumberArgumentsAndNumberResults) {
  struct Case {
    const char *year, *month, *day, *result;
  } cases[] = {
      {"2021", "+2", "  12", "+43"},  // a plus sign, and blanks before the digits
      {"2021", "3", "x", "+59"},      // a text without digits is 0
      {"2021", "1", "0", "+0"},
      {"2021", "1", "-5", "-5"},
      {" +2021x", "1 2", "7days", "+7"},  // digits up to the first other character
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.month) + "/" + c.day);
    const Reply r = call("veqcas", {"dayofyear", c.year, c.month, c.day});
    EXPECT_EQ(r.sr, 0);
    EXPECT_EQ(r.retd("dayofyear"), c.result);
  }
  // A buffer where a table row wants a text is refused.
  const Reply b = call("veqcts", {"read", Fields{{"a", "b"}}, "name", "x"});
  EXPECT_EQ(b.sr, 90);
}

// The start options, outside the ambassador: the manual page and the ident
// line, or the ident line alone, and exit 0; veqcas answers none of them.
TEST(SkeletonOptions, HelpInfoAndDate) {
  char ident[COM_RDATE_MAX];
  comOpenDll();
  const std::string bin = tamtest::stageBin();
  struct Case {
    const char *program, *option, *firstLine;
  } cases[] = {
      {"veqcts", "-help", "NAME\n\tveqcts - Key Conversion Table UPS\t\t\t\tVEQ\n"},
      {"vequks", "-info", "NAME\n\tvequks - VEQ User Key table UPS\t\t\t\t\tVEQ\n"},
      {"veqskc", "-xhelpx", "NAME\n\tveqskc - VEQ softkey creator UPS\t\t\t\tVEQ\n"},
      {"veqdoc", "-help", "NAME\n\tveqdoc - VEQ Document Filing UPS\n"},
      {"veqcts", "-date", ""},
      {"veqskc", "--date", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.option);
    std::string out;
    EXPECT_EQ(run("env -u UPS_PORT " + bin + "/" + c.program + " " + c.option, &out), 0);
    EXPECT_EQ(out.rfind(c.firstLine, 0), 0u) << out;
    const std::string line = com_rdate(c.program, ident);
    EXPECT_NE(out.find(line), std::string::npos) << out;
    if (!*c.firstLine) {
      EXPECT_EQ(out.rfind(line, 0), 0u);
    }
  }
  // The calendar has no manual page of its own: its usage, then its ident line.
  std::string out;
  EXPECT_EQ(run("env -u UPS_PORT " + bin + "/veqcas -help", &out), 0);
  EXPECT_EQ(out.rfind("usage: veqcas", 0), 0u) << out;
  EXPECT_NE(out.find(com_rdate("veqcas", ident)), std::string::npos) << out;
}

}  // namespace
