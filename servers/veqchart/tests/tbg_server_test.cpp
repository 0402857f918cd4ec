// The chart server through the ambassador on the headless back end: orders,
// the request's errors in "stat", and the charts chartshot draws from the
// samples against the reference pictures (looked at when they were made).
#include "../../usk/tests/usk_client.h"
#include "tbg_fixture.h"
#include "x11_fixture.h"

using namespace usktest;

namespace {

using tbgtest::bars;
using tbgtest::with;

class ChartServer : public ServerTest {
 protected:
  ChartServer() : ServerTest({{"VEQ_DISPLAY", "headless"}}) {}
};

TEST_F(ChartServer, CreateReturnAnswersOneAndCloseWindowEndsIt) {
  const Reply r = call("veqchart", {"CREATE:RETURN", "sales", bars()});
  EXPECT_EQ(r.sr, 1);
  EXPECT_EQ(r.stat("tbgError"), "<none>");
  // "CLOSE_" is enough for CLOSE_WINDOW; a closed or unknown window answers 0.
  EXPECT_EQ(call("veqchart", {"close_", "SALES", ""}).sr, 0);
  EXPECT_EQ(call("veqchart", {"CLOSE_WINDOW", "nosuch", ""}).sr, 0);
  // The pie of the same data, in a window replacing none.
  EXPECT_EQ(call("veqchart", {"create:return", "pie", with(bars(), {{"type", "exploded_3d_pie"}})}).sr, 1);
  EXPECT_EQ(call("veqchart", {"PRINT", "pie", ""}).sr, 0);
}

TEST_F(ChartServer, RequestErrorsAnswer100WithTheirCodeAndText) {
  struct Case {
    const char *what, *order, *name;
    Fields data;
    bool buffer;
    int code;
  } cases[] = {
      {"unknown order", "PRIN", "x", bars(), true, 103},
      {"no window name", "CREATE:RETURN", "", bars(), true, 102},
      {"no buffer", "CREATE:RETURN", "x", {}, false, 101},
      {"no indexend", "CREATE:RETURN", "x", with(bars(), {{"indexend", ""}}), true, 105},
      {"no identities", "CREATE:RETURN", "x", with(bars(), {{"identities", ""}}), true, 104},
      {"labels, no series", "CREATE:RETURN", "x", with(bars(), {{"identities", ",q"}}), true, 108},
      {"labels, empty series", "CREATE:RETURN", "x", with(bars(), {{"identities", ",q,"}}), true, 108},
      {"all zero", "CREATE:RETURN", "x",
       with(bars(), {{"sales[1]", "0"}, {"sales[2]", "0"}, {"sales[3]", "0"}, {"sales[4]", "0"}}), true, 114},
      {"value past 32767", "CREATE:RETURN", "x", with(bars(), {{"sales[2]", "40000"}}), true, 109},
      {"negative pie value", "CREATE:RETURN", "x", with(bars(), {{"type", "pie"}, {"sales[1]", "-1"}}), true, 111},
      {"pie sum 32768", "CREATE:RETURN", "x",
       with(bars(), {{"type", "PIE"}, {"sales[1]", "32000"}, {"sales[2]", "500"}, {"sales[3]", "200"}, {"sales[4]", "68"}}),
       true, 110},
      {"line span", "CREATE:RETURN", "x",
       with(bars(), {{"type", "line"}, {"sales[1]", "-20000"}, {"sales[2]", "20000"}}), true, 113},
      {"stacked sum", "CREATE:RETURN", "x",
       with(bars(), {{"type", "stacked_multiple_lines"}, {"identities", ",q,a,b"}, {"a[1]", "20000"}, {"b[1]", "20000"}}),
       true, 112},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = c.buffer ? call("veqchart", {c.order, c.name, c.data}) : call("veqchart", {c.order, c.name, "text"});
    EXPECT_EQ(r.sr, 100);
    EXPECT_EQ(r.stat("tbgError"), std::to_string(c.code));
    EXPECT_NE(r.stat("tbgErrorText"), "<none>");
  }
  const Reply r = call("veqchart", {"PRIN", "x", bars()});
  EXPECT_EQ(r.stat("tbgErrorText"), "Non-existing order used!");
}

// A missing label is an empty one: every index of the range is a point, and
// non-numeric values count as 0.
TEST_F(ChartServer, MissingLabelsAndNonNumericValuesStillDraw) {
  Fields f = with(bars(), {{"sales[2]", "many"}});
  f.erase(f.begin() + 5);  // q[2]
  EXPECT_EQ(call("veqchart", {"CREATE:RETURN", "gaps", f}).sr, 1);
  // Thousands of points draw too.
  Fields big{{"indexend", "3000"}, {"identities", ",,v"}, {"type", "line"}};
  for (int i = 1; i <= 3000; ++i) big.emplace_back("v[" + std::to_string(i) + "]", std::to_string(i % 97));
  EXPECT_EQ(call("veqchart", {"CREATE:RETURN", "big", big}).sr, 1);
}

TEST(Chartshot, SamplesMatchTheReferencePicturesAndThePdfIsSound) {
  const std::string dir = scratch("chartshot");
  for (const char *kind : {"bars", "pie", "lines"}) {
    SCOPED_TRACE(kind);
    const std::string png = dir + "/" + kind + ".png", pdf = dir + "/" + kind + ".pdf";
    ASSERT_EQ(run(std::string(CHARTSHOT) + " -size 480x360 -png " + png + " -pdf " + pdf + " " + TBG_SAMPLE + "/" +
                      kind + ".txt",
                  nullptr),
              0);
    // Anti-aliasing and font hinting may move a little.
    x11test::image got, ref;
    std::string err;
    ASSERT_TRUE(x11test::read_png(png, got, err)) << err;
    ASSERT_TRUE(x11test::read_png(std::string(VEQ_TEST_DATA) + "/" + kind + ".png", ref, err)) << err;
    ASSERT_EQ(got.w, ref.w);
    ASSERT_EQ(got.h, ref.h);
    std::string where;
    EXPECT_LT(x11test::differing(got, ref, 48, &where), 480 * 360 / 200) << "first difference at " << where;
    std::string out;
    EXPECT_EQ(run("qpdf --check " + pdf + " 2>&1", &out), 0) << out;
  }
  // A request with an error draws nothing and says why.
  std::string out;
  std::ofstream(dir + "/zero.txt") << "indexend=2\nidentities=,,v\nv[1]=0\n";
  EXPECT_EQ(run(std::string(CHARTSHOT) + " -png " + dir + "/zero.png " + dir + "/zero.txt 2>&1", &out), 1);
  EXPECT_NE(out.find("114 Maximum and Minimum values are 0."), std::string::npos) << out;
}

}  // namespace
