// veqprint against a private CUPS server (platform/print/tests/cupsd_fixture.h):
// the queries answer what CUPS's own client tools show, osdep's printer
// texts come from the same enumeration, an electronic form's job reaches
// the printer byte for byte, a hard copy reaches it as a sound PDF whose
// first page looks like its reference, and get_conn_printers answers the
// same through the ambassador. Skipped with a message when cupsd is not
// installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cupsd_fixture.h"
#include "prn_testutil.h"
#include "pm_refpng.h"
#include "tam_fixture.h"
#include "tdp_fixture.h"
#include "veq/bind_mbox.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/osd.h"
#include "veq/upx.h"

namespace {

namespace fs = std::filesystem;
using namespace veq::tdp;
using cupstest::Cupsd;
using cupstest::output_of;
using tdptest::Image;

// The queues as `lpstat -l -p` lists them: name and description, in order.
std::vector<std::pair<std::string, std::string>> lpstat_queues() {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(output_of("lpstat -l -p"));
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("printer ", 0) == 0) out.emplace_back(l.substr(8, l.find(' ', 8) - 8), "");
    const std::string desc = "\tDescription: ";
    if (l.rfind(desc, 0) == 0 && !out.empty()) out.back().second = l.substr(desc.size());
  }
  return out;
}

class TdpCupsd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new Cupsd;
    started_ = server_->start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->skipReason().empty()) GTEST_SKIP() << server_->skipReason();
    ASSERT_TRUE(started_) << server_->why();
    for (const char *v : {"VEQ_PRINT", "VEQ_PRINT_QUEUES", "VEQ_PRINT_DIR", "VEQ_EXTPATH"}) unsetenv(v);
    dir_ = server_->dir() / ("work-" + std::to_string(++cases_));
    fs::create_directories(dir_);
    setenv("VEQ_PATH", dir_.c_str(), 1);
    com_boxtext(1);  // no operator: the dialogs end at once, as under the headless back end
    ASSERT_NE(comOpenDll(), nullptr);
    TdpNewParm(statParm);
    pReq = PrintRequest{};
  }
  void TearDown() override {
    if (!started_) return;
    TdpDelParm(statParm);
    comCloseDll();
    unsetenv("VEQ_PATH");
  }
  fs::path file(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  // The printer's jobs after one more has come.
  static std::vector<std::string> one_more(std::size_t before) { return server_->jobs(before + 1); }

  static Cupsd *server_;
  static bool started_;
  static int cases_;
  fs::path dir_;
};
Cupsd *TdpCupsd::server_ = nullptr;
bool TdpCupsd::started_ = false;
int TdpCupsd::cases_ = 0;

TEST_F(TdpCupsd, QueriesAnswerWhatTheClientToolsShow) {
  const auto queues = lpstat_queues();
  ASSERT_EQ(queues.size(), 2u) << output_of("lpstat -l -p");
  std::map<std::string, std::string> description(queues.begin(), queues.end());
  const std::string dflt = output_of("lpstat -d");
  const std::size_t colon = dflt.find(": ");
  ASSERT_NE(colon, std::string::npos) << dflt;
  const std::string dfltName = dflt.substr(colon + 2, dflt.find('\n') - colon - 2);
  std::string all;
  for (const auto &q : queues) all += "<li>" + q.second;
  // The queues' media as lpoptions lists them ("PageSize/Media Size: *A4 Letter").
  std::string papers;
  std::istringstream opts(output_of("lpoptions -p veqb -l"));
  for (std::string l; std::getline(opts, l);) {
    if (l.rfind("PageSize/", 0) != 0) continue;
    std::istringstream words(l.substr(l.find(':') + 1));
    for (std::string w; words >> w;) papers += "<li>" + (w[0] == '*' ? w.substr(1) : w);
  }
  EXPECT_EQ(papers, "<li>A4<li>Letter");

  testing::internal::CaptureStdout();
  EXPECT_EQ(TdpGetDefaultPrinter(), 0);
  EXPECT_EQ(TdpGetConnPrinters(), 0);
  Image paper(Image::Items{{"pr", "veqb"}});
  EXPECT_EQ(TdpGetPaperSize(paper.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "p1=" + description[dfltName] + "\np1=" + all + "\np1=" + papers + "\n");
  EXPECT_EQ(description[dfltName], "VEQ Office A");

  // The provider's forms of the queue: its media with the default current.
  PRN_FORM forms[8] = {};
  ASSERT_EQ(prn_forms("veqb", forms, 8), 2);
  EXPECT_STREQ(forms[0].name, "A4");
  EXPECT_EQ(forms[0].cx, 210);
  EXPECT_EQ(forms[0].attributes & PRN_FORM_CURRENT, PRN_FORM_CURRENT);
  EXPECT_STREQ(forms[1].name, "Letter");
  EXPECT_EQ(forms[1].attributes & PRN_FORM_CURRENT, 0);

  // osdep's printer texts: the same queues, the same default.
  char buf[512] = {};
  EXPECT_EQ(osd_prnt_getDefault(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "VEQ Office A;VEQ Test Printer A");
  std::string list(64, '\0');
  list.resize(static_cast<std::size_t>(osd_prnt_getAll(list.data(), static_cast<int>(list.size()))));
  std::string want;
  for (const auto &q : queues) want += q.second + '\0';
  EXPECT_EQ(list, want);
}

TEST_F(TdpCupsd, TheEformJobHoldsTheThreeStreamsByteForByte) {
  const std::size_t before = server_->jobs(0).size();
  // Every byte value but the form's own codes passes through.
  std::string raw = "\x1b" "E&who;";
  for (int c = 1; c < 256; ++c)
    if (c != '&') raw += static_cast<char>(c);
  raw += "\f";
  file("bill.frm", raw);
  Image print(Image::Items{{"pr", "VEQ Office A"}, {"sf", "bill.frm"}, {"df", (dir_ / "bill.prn").string()},
                           {"nc", "3"}});
  Image data(Image::Items{{"who", "Ann"}});
  ASSERT_EQ(TdpEformRequest(print.data(), data.data()), 0);
  const std::string merged = prntest::slurp(dir_ / "bill.prn");
  ASSERT_FALSE(merged.empty());
  EXPECT_EQ(merged.substr(0, 5), "\x1b" "EAnn");
  const auto jobs = one_more(before);
  ASSERT_EQ(jobs.size(), before + 1) << server_->log();
  EXPECT_EQ(jobs.back(), merged + merged + merged);
}

TEST_F(TdpCupsd, TheHardcopyIsASoundPdfThatLooksLikeItsReference) {
  for (const char *tool : {"qpdf", "pdfinfo", "pdftoppm"})
    if (output_of(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed (Debian packages qpdf, poppler-utils)";
  const std::size_t before = server_->jobs(0).size();
  std::string text = "VEQ hard copy\n\nAccount   1234-567890\nAmount    1,250.50\n";
  for (int i = 1; i <= 100; ++i) text += "Line " + std::to_string(i) + "\n";  // a second sheet
  const fs::path in = file("text.txt", text);
  Image print(Image::Items{{"pr", "veqb"}, {"dp", in.string()}});
  ASSERT_EQ(TdpHardcopyRequest(print.data()), 0);
  const auto jobs = one_more(before);
  ASSERT_EQ(jobs.size(), before + 1) << server_->log();
  const fs::path pdf = dir_ / "hardcopy.pdf";
  std::ofstream(pdf, std::ios::binary) << jobs.back();
  EXPECT_EQ(jobs.back().rfind("%PDF-", 0), 0u);
  EXPECT_EQ(std::system(("qpdf --check " + pdf.string() + " >/dev/null 2>&1").c_str()), 0);
  const std::string info = output_of("pdfinfo " + pdf.string());
  auto field = [&](const std::string &name) {
    const std::size_t at = info.find(name + ":");
    if (at == std::string::npos) return std::string();
    const std::size_t from = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(from, info.find('\n', from) - from);
  };
  EXPECT_EQ(field("Pages"), "2") << info;
  EXPECT_EQ(field("Page size"), "594.96 x 841.92 pts (A4)") << info;  // the queue's default A4
  const std::string stem = (dir_ / "hardcopy").string();
  ASSERT_EQ(std::system(("pdftoppm -png -r 40 -f 1 -l 1 -singlefile " + pdf.string() + " " + stem).c_str()), 0);
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/hardcopy.png";
  if (pm_refUpdate()) {
    fs::copy_file(stem + ".png", ref, fs::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference written: " << ref;
  }
  pm_expectLikeReference(stem + ".png", ref, stem + ".diff.png");
}

TEST_F(TdpCupsd, TheStatementIsASoundPdfWithItsLinesAndFields) {
  for (const char *tool : {"qpdf", "pdfinfo", "pdftoppm", "pdftotext"})
    if (output_of(std::string("command -v ") + tool).empty())
      GTEST_SKIP() << tool << " is not installed (Debian packages qpdf, poppler-utils)";
  // The sample statement: its model, sections, form and fonts staged by the
  // build, the document written by dpfdoc.
  setenv("VEQ_PATH", DPF_OBJECTS, 1);
  setenv("VEQ_SYSPATH", DPF_OBJECTS, 1);
  setenv("DPF_PAGE", "PAGE", 1);
  const fs::path doc = dir_ / "statement.doc";
  ASSERT_EQ(std::system((std::string(DPFDOC) + " " + DPF_SAMPLE + "/statement.txt " + doc.string()).c_str()), 0);
  const std::size_t before = server_->jobs(0).size();
  Image print(Image::Items{{"pr", "veqb"}, {"dp", doc.string()}, {"qu", "x"}, {"pf", "x"}});
  const int rc = TdpDocprintRequest(print.data(), nullptr);
  unsetenv("VEQ_SYSPATH");
  unsetenv("DPF_PAGE");
  ASSERT_EQ(rc, 0);
  const auto jobs = one_more(before);
  ASSERT_EQ(jobs.size(), before + 1) << server_->log();
  const fs::path pdf = dir_ / "statement.pdf";
  std::ofstream(pdf, std::ios::binary) << jobs.back();
  EXPECT_EQ(std::system(("qpdf --check " + pdf.string() + " >/dev/null 2>&1").c_str()), 0);
  const std::string info = output_of("pdfinfo " + pdf.string());
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // The lines of the document and the fields of its header.
  const std::string text = output_of("pdftotext -layout " + pdf.string() + " -");
  for (const char *want : {"Statement of account                  Page   1", "Account: DE-2201-0042", "Date: 18.12.2026",
                           "Statement of account no. 12", "Salary December", "2,480.00", "New balance",
                           "Page   2", "Notices", "Thank you for banking with us"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  const std::string stem = (dir_ / "statement").string();
  ASSERT_EQ(std::system(("pdftoppm -png -r 40 -f 1 -l 1 -singlefile " + pdf.string() + " " + stem).c_str()), 0);
  const std::string ref = std::string(VEQ_TEST_DATA) + "/ref/statement.png";
  if (pm_refUpdate()) {
    fs::copy_file(stem + ".png", ref, fs::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference written: " << ref;
  }
  pm_expectLikeReference(stem + ".png", ref, stem + ".diff.png");
}

TEST_F(TdpCupsd, ConnectedPrintersThroughTheAmbassador) {
  std::string all;
  for (const auto &q : lpstat_queues()) all += "<li>" + q.second;
  tamtest::Tam tam("veqprint : fn=veqprint : us=multi : as=all : du=permanent : cl=print : co=\"print server\"\n",
                   {{"CUPS_SERVER", server_->server()}, {"HOME", server_->dir().string()}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  upx_pstr(1, "get_conn_printers");
  upx_pfld(2, "pr", "");
  EXPECT_EQ(upx_exch("veqprint"), 0);
  const char *p1 = upx_gfld("veqprt", "p1");
  EXPECT_EQ(std::string(p1 ? p1 : "<none>"), all);
  EXPECT_EQ(all, "<li>VEQ Office A<li>veqb");
  upx_end();
}

}  // namespace
