// The printer queries in-process: printer texts of the operating-system
// layer, the paper list of a queue, and no spooler at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tdp_fixture.h"
#include "veq/bind_mbox.h"
#include "tdp_int.h"
#include "tdp_prt.h"

namespace {

namespace fs = std::filesystem;
using namespace veq::tdp;
using tdptest::Image;

TEST(TdpQuery, PrinterTextsSplitAtTheirFirstSemicolon) {
  struct Case {
    std::string text;
    int rc;
    std::string queue, driver;
  } cases[] = {
      {"Office printer;HP LaserJet 4;x", 0, "Office printer", "HP LaserJet 4;x"},
      {"lab;", 0, "lab", ""},
      {"\\\\SERVER\\QUEUE", 0, "\\\\SERVER\\QUEUE", ""},  // a network queue: whole, no driver
      {"\\\\SERVER\\Q;drv", 0, "\\\\SERVER\\Q;drv", ""},
      {"no driver part", kNoQueue, "", ""},
      {"", kNoQueue, "", ""},
      {std::string(300, 'q') + ";d", 0, std::string(159, 'q'), "d"},
  };
  for (const Case &c : cases) {
    PrinterData d;
    EXPECT_EQ(TdpSplitQueueDriver(c.text, d), c.rc) << c.text;
    EXPECT_EQ(d.queue, c.queue) << c.text;
    EXPECT_EQ(d.driver, c.driver) << c.text;
  }
  std::vector<PrinterData> t;
  EXPECT_EQ(TdpGetPrinterData(-1, &t, ""), kBadArg);
  EXPECT_EQ(TdpGetPrinterData(0, nullptr, ""), kBadArg);
  EXPECT_EQ(TdpGetPrinterData(7, &t, ""), 0);
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(TdpGetPrinterData(1, &t, ""), 0);  // no name: no entry
  EXPECT_TRUE(t.empty());
}

TEST(TdpQuery, ThePaperListHoldsOnlyFormsThatFitWhole) {
  std::vector<PRN_FORM> forms(400);
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const std::string name = "Form number " + std::to_string(1000 + i).substr(1);  // "<li>" + 15 = 19 bytes
    std::copy(name.begin(), name.end(), forms[i].name);
  }
  const std::string text = TdpPaperList(forms.data(), static_cast<int>(forms.size()));
  EXPECT_EQ(text.size(), 4096u / 19 * 19);
  EXPECT_EQ(text.substr(text.size() - 19), "<li>Form number 214");
  EXPECT_EQ(TdpPaperList(forms.data(), 0), "");
}

class TdpQueryProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = fs::path(run ? run : "/tmp") / ("tdpquery-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // No CUPS server answers here.
    setenv("CUPS_SERVER", (dir / "no-cupsd.sock").c_str(), 1);
    com_boxtext(1);  // no operator: the dialogs end at once, as under the headless back end
    ASSERT_NE(comOpenDll(), nullptr);
  }
  void TearDown() override {
    comCloseDll();
    for (const char *v : {"CUPS_SERVER", "VEQ_PRINT", "VEQ_PRINT_QUEUES"}) unsetenv(v);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(TdpQueryProcess, WithoutASpoolerTheQueriesAnswer506OrNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(TdpGetDefaultPrinter(), kNoQueue);
  EXPECT_EQ(TdpGetConnPrinters(), kNoQueue);
  Image print(Image::Items{{"pr", "Office"}});
  EXPECT_EQ(TdpGetPaperSize(print.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p1=\n");  // no request: the answer on stdout

  // The queue file's queue: its forms, by description or as the default.
  std::ofstream(dir / "queues") << "office;Office;;0\nlab;Lab;;1\n";
  setenv("VEQ_PRINT", "file", 1);
  setenv("VEQ_PRINT_QUEUES", (dir / "queues").c_str(), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TdpGetPaperSize(print.data()), 0);
  Image unknown(Image::Items{{"pr", ""}});
  EXPECT_EQ(TdpGetPaperSize(unknown.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p1=<li>A4<li>Letter\np1=<li>A4<li>Letter\n");
}

}  // namespace
