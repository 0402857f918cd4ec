// ssmdemo --print through the print provider: the sample payment form with
// its fee code filled, printed with a print header and a separator bar into
// a print file, and that file printed by veqprint's hard copy. The record
// back end gets the printed lines as texts in order; the file back end a PDF
// that qpdf checks; the form's headless picture and the PDF's first page as
// pdftoppm draws it look like the reference images that were looked at
// (VEQ_REF_UPDATE=1 writes them anew).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../../platform/pm/tests/pm_refpng.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a print file as they look on paper: a character struck over
// by "_" after a backspace stays itself (a blank shows the underscore), the
// page feed character goes.
std::vector<std::string> paperLines(const std::string &text) {
  std::vector<std::string> out;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else if (c == '\b') {
      if (++i < text.size() && !line.empty() && line.back() == ' ') line.back() = text[i];
    } else if (c != '\f' && c != '\r') {
      line.push_back(c);
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// The lines of the record back end's log: its texts grouped by their height
// on the sheet (top first), each put at its column (22 pels a column);
// underscores struck over a character leave it as it was.
std::vector<std::string> recordedLines(const std::string &log) {
  std::map<long, std::map<long, char>, std::greater<>> rows;
  std::istringstream in(log);
  for (std::string row; std::getline(in, row);) {
    if (row.rfind("text ", 0) != 0) continue;
    std::istringstream f(row.substr(5));
    long x = 0, y = 0;
    f >> x >> y;
    const size_t q = row.rfind('"', row.size() - 2);
    if (q == std::string::npos || row.size() < q + 3) continue;
    const char c = row[q + 1];
    auto &cells = rows[y];
    const long col = (x - 1) / 22;
    if (!cells.count(col) || cells[col] == ' ') cells[col] = c;
  }
  std::vector<std::string> out;
  for (const auto &[y, cells] : rows) {
    std::string line;
    for (const auto &[col, c] : cells) {
      if (static_cast<long>(line.size()) < col) line.resize(static_cast<size_t>(col), ' ');
      line.push_back(c);
    }
    out.push_back(line);
  }
  return out;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class SsmPrintDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = fs::path(run != nullptr ? run : "/tmp") / "ssm_print_demo";
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_ / "prn");
    std::ofstream(dir_ / "prn" / "queues") << "lab;Lab printer;;1\n";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_ / "prn", ec);
  }
  // Runs ssmdemo on the payment form: 0 when it ended well.
  int demo(const std::string &png) {
    const std::string cmd = std::string(SSMDEMO_PATH) + " --data " + SAMPLES_DIR +
                            " PAYFEE --curr bank=50010000 --curr date=18122026 --keys "
                            "'4711<Tab><Tab>Jane Doe<Tab>1234,50<Tab><Enter>' --png " + png + " --print " +
                            (dir_ / "page.prt").string() + " > " + (dir_ / "out.txt").string();
    return std::system(cmd.c_str());
  }
  int veqprint(const char *backend) {
    const std::string env = std::string("VEQ_PRINT=") + backend + " VEQ_PRINT_DIR=" + (dir_ / "prn").string() +
                            " VEQ_PRINT_QUEUES=" + (dir_ / "prn" / "queues").string() + " VEQ_DISPLAY=headless ";
    return std::system((env + VEQPRINT + " hardcopy_print dp=" + (dir_ / "page.prt").string() + " > /dev/null").c_str());
  }
  fs::path dir_;
};

TEST_F(SsmPrintDemo, ThePaymentPagePrintsThroughTheProviderAsItsLinesAndAsAPdfLikeItsReference) {
  const std::string refForm = std::string(VEQ_TEST_DATA) + "/ref/ssmdemo_payfee.png";
  const std::string gotForm = (dir_ / "ssmdemo_payfee.png").string();
  ASSERT_EQ(demo(pm_refUpdate() ? refForm : gotForm), 0);
  const std::string out = slurp(dir_ / "out.txt");
  EXPECT_NE(out.find("values: BANKCODE=+50010000 CURRENCY=EUR DATE=+18122026"), std::string::npos)
      << "the defaults of the value programs\n" << out;
  EXPECT_NE(out.find("FEE=+12.34"), std::string::npos) << "the fee of the amount's code\n" << out;
  if (!pm_refUpdate()) pm_expectLikeReference(gotForm, refForm, gotForm + ".diff.png");

  const std::vector<std::string> printed = paperLines(slurp(dir_ / "page.prt"));
  ASSERT_GE(printed.size(), 12u);
  EXPECT_EQ(rtrim(printed[0]), "VEQ branch 0815          Payment order          Teller 07");
  EXPECT_EQ(rtrim(printed[3]), "| Account:  4711         Bank: 50010000                    |");
  EXPECT_EQ(rtrim(printed[8]), "| Fee:      12.34+                                         |");

  // Record: the printed lines arrive as texts, in order.
  ASSERT_EQ(veqprint("record"), 0);
  const std::vector<std::string> recorded = recordedLines(slurp(dir_ / "prn" / "print.log"));
  std::vector<std::string> want;
  for (const std::string &l : printed)
    if (!rtrim(l).empty()) want.push_back(rtrim(l));
  std::vector<std::string> got;
  for (const std::string &l : recorded)
    if (!rtrim(l).empty()) got.push_back(rtrim(l));
  EXPECT_EQ(got, want);

  // File: a PDF that passes qpdf's check; its first page as pdftoppm draws it.
  ASSERT_EQ(veqprint("file"), 0);
  fs::path pdf;
  for (const auto &e : fs::directory_iterator(dir_ / "prn"))
    if (e.path().extension() == ".pdf") pdf = e.path();
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(std::system(("qpdf --check " + pdf.string() + " > /dev/null").c_str()), 0);
  const std::string refPage = std::string(VEQ_TEST_DATA) + "/ref/ssmdemo_payfee_page.png";
  const fs::path stem = dir_ / "page";
  ASSERT_EQ(std::system(("pdftoppm -png -r 50 -f 1 -l 1 -singlefile " + pdf.string() + " " + stem.string()).c_str()), 0);
  const std::string gotPage = stem.string() + ".png";
  if (pm_refUpdate()) fs::copy_file(gotPage, refPage, fs::copy_options::overwrite_existing);
  else pm_expectLikeReference(gotPage, refPage, gotPage + ".diff.png");
}

}  // namespace
