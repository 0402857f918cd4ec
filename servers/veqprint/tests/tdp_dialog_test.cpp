// The printer dialogs in-process on the headless back end, driven by
// injected keys: the Print dialog's fields and its copies check (1000 and 0
// cleared with a beep, 999 taken), Printing options choosing a queue,
// Cancel after Job properties, Help, and both dialogs without an operator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pm_fixture.h"
#include "tdp_prt.h"
#include "veq/bind.h"
#include "veq/bind_mbox.h"
#include "veq/pm_ctl.h"

namespace {

using namespace veq::tdp;

class TdpDialog : public PmQueueTest {
 protected:
  void SetUp() override {
    PmQueueTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(comOpenDll(), nullptr);
    com_boxtext(0);  // an operator answers
    TdpNewParm(statParm);
    pReq = PrintRequest{};
  }
  void TearDown() override {
    TdpDelParm(statParm);
    comCloseDll();
    PmQueueTest::TearDown();
  }
  void drain() {
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
  }
  // A key; `run`: left queued for the dialog's modal run.
  void vkey(uint16_t vk, uint16_t ch = 0, bool run = false) {
    pm_headlessKey(static_cast<uint16_t>(KC_VIRTUALKEY | (ch ? KC_CHAR : 0)), 0, ch, vk);
    if (!run) drain();
  }
  static std::string text(PM_HWND d, uint16_t id) {
    char buf[256] = {};
    pm_queryDlgItemText(d, id, buf, sizeof buf);
    return buf;
  }
};

TEST_F(TdpDialog, PrintTakesCopiesFromOneTo999) {
  statParm.queueDesc = "Office printer";
  pReq.docPath = "/home/ann/letter.txt";
  pReq.copies = 2;
  PM_HWND d = TdpCreatePrintDlg(0);
  ASSERT_NE(d, 0u);
  drain();
  EXPECT_EQ(text(d, kPrinterField), "Office printer");
  EXPECT_EQ(text(d, kDocumentField), "/home/ann/letter.txt");
  EXPECT_EQ(text(d, kCopiesField), "2");
  EXPECT_EQ(pm_sendDlgItemMsg(d, kPrinterField, EM_QUERYREADONLY, 0, 0), 1);
  EXPECT_EQ(pm_sendDlgItemMsg(d, kDocumentField, EM_QUERYREADONLY, 0, 0), 1);
  pm_setFocus(pm_windowFromId(d, kCopiesField));
  struct Case {
    const char *typed, *left;
    int beeps;
  } cases[] = {{"1000", "", 1}, {"0", "", 1}, {"12x", "", 1}, {"999", "999", 0}};
  for (const Case &c : cases) {
    pm_setDlgItemText(d, kCopiesField, "");
    drain();
    const int32_t before = pm_headlessAlarms();
    pm_headlessChars(c.typed);
    drain();
    EXPECT_EQ(text(d, kCopiesField), c.left) << c.typed;
    EXPECT_EQ(pm_headlessAlarms() - before, c.beeps) << c.typed;
  }
  vkey(VK_ENTER, '\r', true);  // Print is the default push button
  EXPECT_EQ(TdpRunDlg(d), 1u);
  EXPECT_EQ(pReq.copies, 999);

  d = TdpCreatePrintDlg(0);
  drain();
  vkey(VK_ESC, 0, true);
  EXPECT_EQ(TdpRunDlg(d), 0u);
  EXPECT_EQ(pReq.copies, 999);
}

TEST_F(TdpDialog, PrintingOptionsChoosesAQueue) {
  std::vector<PRN_QUEUE> queues(3);
  const char *names[3][2] = {{"a", "Alpha"}, {"b", ""}, {"c", "Gamma"}};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(queues[i].name, sizeof queues[i].name, "%s", names[i][0]);
    std::snprintf(queues[i].description, sizeof queues[i].description, "%s", names[i][1]);
  }
  statParm.queueName = "c";
  PM_HWND d = TdpCreateQueueDlg(0, queues.data(), 3);
  ASSERT_NE(d, 0u);
  drain();
  EXPECT_EQ(text(d, kQueueLabel), "Select printer");
  ASSERT_EQ(pm_sendDlgItemMsg(d, kQueueList, LM_QUERYITEMCOUNT, 0, 0), 3);
  std::vector<std::string> lines;
  for (uint16_t i = 0; i < 3; ++i) {
    char buf[64] = {};
    pm_sendDlgItemMsg(d, kQueueList, LM_QUERYITEMTEXT, static_cast<PM_MP>(i) | static_cast<PM_MP>(sizeof buf) << 16,
                      reinterpret_cast<PM_MP>(buf));
    lines.push_back(buf);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Alpha", "b", "Gamma"}));  // a queue without description by its name
  auto selection = [&] {
    return static_cast<int16_t>(pm_sendDlgItemMsg(d, kQueueList, LM_QUERYSELECTION,
                                                  static_cast<PM_MP>(static_cast<uint16_t>(LIT_FIRST)), 0));
  };
  EXPECT_EQ(selection(), 2);  // the stored queue
  pm_setFocus(pm_windowFromId(d, kQueueList));
  vkey(VK_UP);
  EXPECT_EQ(selection(), 1);
  vkey(VK_ENTER, '\r', true);
  EXPECT_EQ(TdpRunDlg(d), 1u);
  EXPECT_EQ(statParm.queueName, "b");

  // Cancel: 2, or 1 after Job properties; the queue stays.
  d = TdpCreateQueueDlg(0, queues.data(), 3);
  drain();
  vkey(VK_ESC, 0, true);
  EXPECT_EQ(TdpRunDlg(d), 2u);
  d = TdpCreateQueueDlg(0, queues.data(), 3);
  drain();
  com_boxtext(1);  // the driver's dialog answers at once (see the job-properties test)
  pm_sendMsg(d, WM_COMMAND, kJobProperties, 0);
  com_boxtext(0);
  vkey(VK_ESC, 0, true);
  EXPECT_EQ(TdpRunDlg(d), 1u);
  EXPECT_EQ(statParm.queueName, "b");
}

TEST_F(TdpDialog, HelpIsNotAvailable) {
  com_boxtext(1);  // the box as a line on standard error
  for (auto make : {+[] { return TdpCreatePrintDlg(0); }, +[] { return TdpCreateQueueDlg(0, nullptr, 0); }}) {
    PM_HWND d = make();
    ASSERT_NE(d, 0u);
    drain();
    testing::internal::CaptureStderr();
    pm_sendDlgItemMsg(d, kHelpButton, BM_CLICK, 0, 0);
    drain();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "veqprint: Help not available\n");
    pm_destroyWindow(d);
  }
}

TEST_F(TdpDialog, WithoutAnOperatorPrintingOptionsCancelsAndPrintPrints) {
  com_boxtext(1);
  statParm.queueName = "c";
  PRN_QUEUE q{};
  std::snprintf(q.name, sizeof q.name, "a");
  EXPECT_EQ(TdpQueueDlg(0, &q, 1), 2);
  EXPECT_EQ(statParm.queueName, "c");
  EXPECT_EQ(TdpPrintDlg(), 1);
}

TEST(TdpFont, TheResultNamesFamilySizeAndStyle) {
  struct Case {
    FontChoice font;
    std::string text;
  } cases[] = {
      {{"DejaVu Serif", "DejaVu Serif Bold Italic", 12}, "DejaVu Serif;12;bi"},
      {{"DejaVu Sans", "DejaVu Sans Bold Oblique", 12}, "DejaVu Sans;12;bi"},
      {{"DejaVu Sans", "DejaVu Sans Bold", 10}, "DejaVu Sans;10;bl"},
      {{"DejaVu Serif", "DejaVu Serif Italic", 8}, "DejaVu Serif;8;it"},
      {{"DejaVu Sans", "DejaVu Sans Book", 10}, "DejaVu Sans;10;nm"},
      {{std::string(100, 'f'), "x", 10}, std::string(79, 'f')},  // cut to 79 characters
  };
  for (const Case &c : cases) EXPECT_EQ(TdpFontResult(c.font), c.text) << c.font.face;
}

TEST_F(TdpDialog, TheFontDialogGivesABoldItalicFaceAt12Points) {
  PM_HWND d = TdpCreateFontDlg(0);
  ASSERT_NE(d, 0u);
  drain();
  EXPECT_EQ(text(d, kFontSize), "10");
  const int32_t families = static_cast<int32_t>(pm_sendDlgItemMsg(d, kFontFamilies, LM_QUERYITEMCOUNT, 0, 0));
  ASSERT_GT(families, 0) << "no vector fonts (fontconfig)";
  auto item = [&](uint16_t list, int32_t i) {
    char buf[256] = {};
    pm_sendDlgItemMsg(d, list, LM_QUERYITEMTEXT, static_cast<PM_MP>(static_cast<uint16_t>(i)) | static_cast<PM_MP>(sizeof buf) << 16,
                      reinterpret_cast<PM_MP>(buf));
    return std::string(buf);
  };
  // The first family with a bold italic (or oblique) style: choosing a
  // family shows its styles.
  std::string family;
  int32_t style = -1;
  for (int32_t f = 0; f < families && style < 0; ++f) {
    pm_sendDlgItemMsg(d, kFontFamilies, LM_SELECTITEM, static_cast<PM_MP>(f), 1);
    drain();
    const int32_t styles = static_cast<int32_t>(pm_sendDlgItemMsg(d, kFontStyles, LM_QUERYITEMCOUNT, 0, 0));
    for (int32_t s = 0; s < styles && style < 0; ++s) {
      const std::string name = item(kFontStyles, s);
      if (name.find("Bold") != std::string::npos &&
          (name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos)) {
        style = s;
        family = item(kFontFamilies, f);
      }
    }
  }
  if (style < 0) {
    pm_destroyWindow(d);
    GTEST_SKIP() << "no bold italic vector font (Debian package fonts-dejavu-core)";
  }
  pm_sendDlgItemMsg(d, kFontStyles, LM_SELECTITEM, static_cast<PM_MP>(style), 1);
  pm_setDlgItemText(d, kFontSize, "12");
  drain();
  pm_setFocus(pm_windowFromId(d, kFontStyles));
  vkey(VK_ENTER, '\r', true);
  EXPECT_EQ(TdpRunDlg(d), 1u);
  EXPECT_EQ(TdpFontResult(TdpFontChosen()), family + ";12;bi");

  d = TdpCreateFontDlg(0);
  drain();
  vkey(VK_ESC, 0, true);
  EXPECT_EQ(TdpRunDlg(d), 2u);
  // Without an operator the dialog counts as cancelled.
  com_boxtext(1);
  FontChoice none;
  EXPECT_EQ(TdpFontDlg(0, none), 0);
}

TEST_F(TdpDialog, JobPropertiesChooseThePaperAndTwoSidedPrintingAndStay) {
  const std::string dir = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") +
                          "/tdpjob-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/queues") << "office;Office printer;;1\n";
  setenv("VEQ_PRINT", "record", 1);
  setenv("VEQ_PRINT_QUEUES", (dir + "/queues").c_str(), 1);
  PRN_QUEUE *list = nullptr;
  ASSERT_EQ(prn_queues(&list), 1);
  PM_HWND d = TdpCreateJobDlg(0, list[0]);
  ASSERT_NE(d, 0u);
  drain();
  auto selection = [&] {
    return static_cast<int16_t>(pm_sendDlgItemMsg(d, kJobPapers, LM_QUERYSELECTION,
                                                  static_cast<PM_MP>(static_cast<uint16_t>(LIT_FIRST)), 0));
  };
  EXPECT_EQ(pm_sendDlgItemMsg(d, kJobPapers, LM_QUERYITEMCOUNT, 0, 0), 2);  // A4 and Letter
  EXPECT_EQ(selection(), 0);                                                 // A4, the current form
  EXPECT_EQ(pm_sendDlgItemMsg(d, kJobTwoSided, BM_QUERYCHECK, 0, 0), 0);
  // Cancel changes nothing.
  vkey(VK_ESC, 0, true);
  EXPECT_EQ(TdpRunDlg(d), 0u);
  EXPECT_EQ(list[0].driverDataLen, 0);

  d = TdpCreateJobDlg(0, list[0]);
  drain();
  pm_sendDlgItemMsg(d, kJobPapers, LM_SELECTITEM, 1, 1);
  pm_sendDlgItemMsg(d, kJobTwoSided, BM_CLICK, 0, 0);
  drain();
  pm_setFocus(pm_windowFromId(d, kJobPapers));
  vkey(VK_ENTER, '\r', true);
  EXPECT_EQ(TdpRunDlg(d), 1u);
  const std::string want("media=Letter\0sides=two-sided-long-edge\0", 39);
  EXPECT_EQ(std::string(list[0].driverData, static_cast<std::size_t>(list[0].driverDataLen)), want);
  prn_freeQueues(list, 1);

  // A later print of this process: a fresh enumeration, the accepted
  // properties and their paper.
  ASSERT_EQ(prn_queues(&list), 1);
  statParm.queueName = "office";
  ASSERT_EQ(TdpSetDrivData(statParm, list[0]), 0);
  EXPECT_EQ(std::string(statParm.driverData.begin(), statParm.driverData.end()), want);
  TdpResetPrinterInfoDC(statParm);
  TdpQueryFormInfo(statParm);
  EXPECT_EQ(statParm.formName, "Letter");
  prn_freeQueues(list, 1);
  unsetenv("VEQ_PRINT");
  unsetenv("VEQ_PRINT_QUEUES");
  std::filesystem::remove_all(dir);
}

}  // namespace
