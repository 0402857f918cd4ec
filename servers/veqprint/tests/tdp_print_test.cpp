// Printer selection, the print job and the orders eform_print and
// hardcopy_print in-process, on the recording back end of the print
// provider with queues of a queue file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include "prn_testutil.h"
#include "tdp_fixture.h"
#include "veq/bind_mbox.h"
#include "dpf.h"
#include "efu.h"
#include "tdp_int.h"
#include "tdp_prt.h"

namespace {

namespace fs = std::filesystem;
using namespace veq::tdp;
using tdptest::Image;

using prntest::slurp;
using prntest::count;

class TdpPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = fs::path(run ? run : "/tmp") / ("tdpprint-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "queues") << "office;Office printer;Generic PCL;0\nlab;Lab;;1\n";
    setenv("VEQ_PRINT_QUEUES", (dir / "queues").c_str(), 1);
    setenv("VEQ_PRINT_DIR", dir.c_str(), 1);
    setenv("VEQ_PRINT", "record", 1);
    setenv("VEQ_PATH", dir.c_str(), 1);
    unsetenv("VEQ_EXTPATH");
    com_boxtext(1);  // no operator: the dialogs end at once, as under the headless back end
    ASSERT_NE(comOpenDll(), nullptr);
    TdpNewParm(statParm);
    pReq = PrintRequest{};
  }
  void TearDown() override {
    TdpDelParm(statParm);
    comCloseDll();
    for (const char *v : {"VEQ_PRINT_QUEUES", "VEQ_PRINT_DIR", "VEQ_PRINT", "VEQ_PATH"}) unsetenv(v);
    fs::remove_all(dir);
  }
  std::string log() const { return slurp(dir / "print.log"); }
  fs::path file(const std::string &name, const std::string &text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  // The text records of the log as line position -> characters drawn.
  std::map<int, std::string> lines() const {
    std::map<int, std::string> out;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("text ", 0) != 0) continue;
      std::istringstream f(l.substr(5));
      int x = 0, y = 0;
      f >> x >> y;
      const std::size_t q = l.rfind(" \"");
      out[-y] += l.substr(q + 2, l.size() - q - 3);
    }
    return out;
  }
  fs::path dir;
};

TEST_F(TdpPrint, ThePrinterIsChosenByItsDescriptionAndKept) {
  Image named(Image::Items{{"pr", "Office printer"}});
  ASSERT_EQ(CreatePrintDC(named.data()), 0);
  EXPECT_EQ(statParm.queueName, "office");
  ASSERT_NE(statParm.job, nullptr);
  EXPECT_EQ(TdpTermPrinting(), 0);
  // The next request without "pr" prints there again.
  Image none(Image::Items{{"x", "1"}});
  ASSERT_EQ(CreatePrintDC(none.data()), 0);
  ASSERT_EQ(TdpInitPrinting(), 1);
  EXPECT_EQ(TdpTermPrinting(), 0);
  EXPECT_EQ(count(log(), "job \"office\" \"VEQ print\""), 2u) << log();

  // A description of no queue: the default queue, under the client's name.
  Image unknown(Image::Items{{"pr", "Nobody"}});
  ASSERT_EQ(CreatePrintDC(unknown.data()), 0);
  EXPECT_EQ(statParm.queueName, "lab");
  EXPECT_EQ(statParm.queueDesc, "Nobody");
  EXPECT_EQ(TdpTermPrinting(), 0);

  // An empty "pr" opens nothing until the job starts; ending without a
  // device sends nothing.
  const std::string before = log();
  Image empty(Image::Items{{"pr", ""}});
  ASSERT_EQ(CreatePrintDC(empty.data()), 0);
  EXPECT_EQ(statParm.job, nullptr);
  EXPECT_EQ(TdpTermPrinting(), 0);
  EXPECT_EQ(log(), before);
  ASSERT_EQ(TdpInitPrinting(), 1);
  EXPECT_NE(statParm.job, nullptr);
  TdpTermPrinting();
  EXPECT_EQ(log().substr(before.size()), "job \"lab\" \"VEQ print\" copies=1 form=A4\nnewframe empty\nend\n");

  // Without queues: 506; without a description: 511.
  std::ofstream(dir / "queues", std::ios::trunc);
  EXPECT_EQ(CreatePrintDC(named.data()), kNoQueue);
  TdpNewParm(statParm);
  EXPECT_EQ(GetPrinterDC(), kNoPrinter);
}

TEST_F(TdpPrint, UnitsAndTheBuiltInForms) {
  EXPECT_EQ(TdpMMtoFixedInch(254), 10 << 16);
  EXPECT_EQ(TdpMMtoFixedInch(127), (5 << 16));
  EXPECT_EQ(TdpMMtoFixedInch(10), 0x64CA);  // 0.3937 inch
  EXPECT_EQ(TdpMMToTwips(210), 11905);
  EXPECT_EQ(TdpFixedInchesToTwips((2 << 16) | 0x8000), 3600);
  EXPECT_EQ(TdpFixedPointsToTwips((12 << 16) | 0x8000), 250 << 16);

  PrinterParm p;
  TdpNewParm(p);
  TdpQueryFormInfo(p);  // no information device
  ASSERT_EQ(p.formCount, 2);
  EXPECT_STREQ(p.forms[0].name, "Letter");
  EXPECT_STREQ(p.forms[1].name, "A4");
  EXPECT_EQ(p.forms[1].cx, 211);
  EXPECT_EQ(p.forms[1].cy, 297);
  EXPECT_EQ(p.formName, "Letter");
  EXPECT_EQ(p.formSize[0], 216);
  EXPECT_EQ(p.formSize[5], 269);
  EXPECT_EQ(p.margins[0], TdpMMtoFixedInch(10));  // left clip
  EXPECT_EQ(p.margins[1], TdpMMtoFixedInch(10));  // 216 - 206
  EXPECT_EQ(p.paperWidth, TdpMMtoFixedInch(216));
  EXPECT_EQ(p.printableWidth, TdpFixedInchesToTwips(p.paperWidth) - 2 * TdpFixedInchesToTwips(p.margins[0]));
}

TEST_F(TdpPrint, EformSendsTheMergedStreamOncePerCopyInOneJob) {
  file("bill.frm", "\x1b" "E&who;\f");
  Image print(Image::Items{{"pr", "Office printer"}, {"sf", "bill.frm"}, {"df", (dir / "bill.prn").string()},
                           {"nc", "3"}});
  Image data(Image::Items{{"who", "Ann"}});
  ASSERT_EQ(TdpEformRequest(print.data(), data.data()), 0);
  EXPECT_EQ(log(), "job \"office\" \"VEQ print\" copies=1 form=A4\nraw\nbytes 6 \"\\x1bEAnn\\x0c\"\n"
                   "bytes 6 \"\\x1bEAnn\\x0c\"\nbytes 6 \"\\x1bEAnn\\x0c\"\nnewframe empty\nend\n");
  fs::remove(dir / "print.log");

  // With a copy file the merged file is copied there and nothing is queued.
  Image copy(Image::Items{{"sf", "bill.frm"}, {"df", (dir / "bill.prn").string()},
                          {"fn", (dir / "copy.prn").string()}});
  ASSERT_EQ(TdpEformRequest(copy.data(), data.data()), 0);
  EXPECT_EQ(slurp(dir / "copy.prn"), "\x1b" "EAnn\f");
  EXPECT_EQ(log(), "job \"office\" \"VEQ print\" copies=1 form=A4\ncancel\n");

  // The merge's codes end the order, its job dropped at once.
  fs::remove(dir / "print.log");
  Image noForm(Image::Items{{"df", (dir / "bill.prn").string()}});
  EXPECT_EQ(TdpEformRequest(noForm.data(), data.data()), kEfuNoForm);
  EXPECT_EQ(log(), "job \"office\" \"VEQ print\" copies=1 form=A4\ncancel\n");
  Image noDest(Image::Items{{"sf", "bill.frm"}});
  EXPECT_EQ(TdpEformRequest(noDest.data(), data.data()), kNoDestItem);
  Image badCopy(Image::Items{{"sf", "bill.frm"}, {"df", (dir / "bill.prn").string()},
                             {"fn", (dir / "no" / "c.prn").string()}});
  EXPECT_EQ(TdpEformRequest(badCopy.data(), data.data()), kNoFile);
}

TEST_F(TdpPrint, HardcopyPrintsLinesOfAtMost200CharactersAndEjectsFullSheets) {
  const std::string x450(450, 'x');
  Image print(Image::Items{{"dp", file("long.txt", x450).string()}});
  ASSERT_EQ(TdpHardcopyRequest(print.data()), 0);
  std::map<int, std::string> l = lines();
  ASSERT_EQ(l.size(), 3u) << log();
  auto it = l.begin();
  EXPECT_EQ(it++->second, std::string(200, 'x'));
  EXPECT_EQ(it++->second, std::string(200, 'x'));
  EXPECT_EQ(it->second, std::string(50, 'x'));
  EXPECT_EQ(count(log(), "\nnewframe\nend\n"), 1u);

  // CR LF prints like LF; form feeds are dropped.
  fs::remove(dir / "print.log");
  Image lf(Image::Items{{"dp", file("lf.txt", "one\ntwo\n").string()}});
  ASSERT_EQ(TdpHardcopyRequest(lf.data()), 0);
  const std::string withLf = log();
  fs::remove(dir / "print.log");
  Image crlf(Image::Items{{"dp", file("crlf.txt", "one\r\n\ftwo\r\n").string()}});
  ASSERT_EQ(TdpHardcopyRequest(crlf.data()), 0);
  EXPECT_EQ(log(), withLf);
  EXPECT_EQ(lines().begin()->second, "one");

  // A sheet is ejected after its lines per page.
  fs::remove(dir / "print.log");
  std::string many;
  for (int i = 0; i < 200; ++i) many += "line " + std::to_string(i) + "\n";
  Image manyLines(Image::Items{{"dp", file("many.txt", many).string()}});
  ASSERT_EQ(TdpHardcopyRequest(manyLines.data()), 0);
  // Lines per sheet: the distinct baselines before each eject.
  std::vector<std::size_t> perSheet;
  std::set<std::string> ys;
  std::istringstream in(log());
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("text ", 0) == 0) {  // "text x y ...": the baseline y
      const std::size_t y = l.find(' ', 5) + 1;
      ys.insert(l.substr(y, l.find(' ', y) - y));
    }
    if (l == "newframe") perSheet.push_back(ys.size()), ys.clear();
  }
  ASSERT_GE(perSheet.size(), 2u) << log();
  const std::size_t full = perSheet[0];
  EXPECT_GT(full, 50u);  // a sheet of 3,507 pels, lines of a 10-point font
  EXPECT_EQ(perSheet.size(), (200 + full - 1) / full);
  for (std::size_t i = 0; i + 1 < perSheet.size(); ++i) EXPECT_EQ(perSheet[i], full);
  EXPECT_EQ(perSheet.back(), 200 - full * (perSheet.size() - 1));
  EXPECT_EQ(count(log(), "newframe empty"), 0u);

  // Bad input: codes, never a crash.
  Image noPath(Image::Items{{"x", "1"}});
  EXPECT_EQ(TdpHardcopyRequest(noPath.data()), kNoItem);
  Image emptyPath(Image::Items{{"dp", ""}});
  EXPECT_EQ(TdpHardcopyRequest(emptyPath.data()), kBadArg);
  Image missing(Image::Items{{"dp", (dir / "none.txt").string()}});
  EXPECT_EQ(TdpHardcopyRequest(missing.data()), kNoFile);
  Image nul(Image::Items{{"dp", file("nul.txt", std::string("a\0b\n", 4)).string()}});
  EXPECT_EQ(TdpHardcopyRequest(nul.data()), 0);
  Image copy(Image::Items{{"dp", (dir / "lf.txt").string()}, {"fn", (dir / "lf.copy").string()}});
  EXPECT_EQ(TdpHardcopyRequest(copy.data()), 0);
  EXPECT_EQ(slurp(dir / "lf.copy"), "one\ntwo\n");
  // A copy file's name of any length is taken in full, never cut to
  // another file's name.
  const fs::path longer = dir / (std::string(100, 'c') + ".copy");
  Image copyLong(Image::Items{{"dp", (dir / "lf.txt").string()}, {"fn", longer.string()}});
  EXPECT_EQ(TdpHardcopyRequest(copyLong.data()), 0);
  EXPECT_EQ(slurp(longer), "one\ntwo\n");
  EXPECT_FALSE(fs::exists(longer.string().substr(0, 79)));
}

TEST_F(TdpPrint, DocumentPrintChecksItsItemsAndTheFirstDocumentBeforeAnyPrinter) {
  struct Case {
    const char *why;
    Image::Items items;
    int want;
  } cases[] = {
      {"no \"qu\"", {{"pf", "1"}, {"dp", "a"}}, kBadArg},
      {"no \"pf\"", {{"qu", "1"}, {"dp", "a"}}, kBadArg},
      {"no \"dp\"", {{"qu", "1"}, {"pf", "1"}}, kNoItem},
      {"a missing document", {{"qu", "1"}, {"pf", "1"}, {"dp", "a\nb"}, {"pr", "Office printer"}}, kDpfNoDoc},
  };
  for (const Case &c : cases) {
    Image print(c.items);
    EXPECT_EQ(TdpDocprintRequest(print.data(), nullptr), c.want) << c.why;
  }
  EXPECT_EQ(statParm.job, nullptr);
  EXPECT_FALSE(fs::exists(dir / "print.log")) << "no printer was opened";
}

}  // namespace
