// Print jobs of the section manager: parameters from the request, page
// feeds and top lines, margins, empty lines up to a section's rows, the
// three destinations (request buffer, print file, spool subroutine) and the
// job's states.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ssm_fixture.h"
#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/kernel/base.h"
#include "veq/ssm_print.h"
#include "veq/tlv_levl.h"
#include "../../../cmake/toolpaths/veq_shortdir.h"

namespace ssm_print_test {

namespace fs = std::filesystem;

// The print unit of each section, by sequence number.
std::map<int, std::string> g_units;

int unitOf(SSM_SD *sd, TLV_ADM *buf, uint16_t type, const char *, int) {
  const std::string &u = g_units[sd->seq_no];
  return tlv_wnid(buf, type, static_cast<int32_t>(u.size() + 1), u.c_str()) != nullptr ? 0 : 51;
}

const SSM_EOPS kPrintOps = [] {
  SSM_EOPS ops = ssmtest::kOps;
  ops.ptunit = unitOf;
  return ops;
}();
const SSM_EROW kPrintRow{&kPrintOps, 1, 1, 100, 78};

std::string lines(int n, const char *stem = "line") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += std::string(stem) + std::to_string(i) + "\n";
  return s;
}

class SsmPrint : public SsmTest {
 protected:
  void SetUp() override {
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    ssm_esetrow(SSM_PLAIN, &kPrintRow);
    g_units.clear();
    openDialogue();
    req_ = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    ASSERT_NE(req_, nullptr);
    savedLevel_ = dd()->level;
    dd()->level = req_;
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = fs::path(run != nullptr ? run : "/tmp") / ("ssmprint-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (ssm_pp->mode != 0) print(0x10);
    dd()->level = savedLevel_;
    tlv_close(req_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    SsmTest::TearDown();
  }
  // One print call: the command in rc, the sub-function.
  int print(uint32_t sub, int command = 16) {
    hoi_pbput32(dd()->pb, HOI_RC, static_cast<uint32_t>(command));
    hoi_pbput32(dd()->pb, HOI_SUB_FUN, sub);
    dd()->level = req_;  // the request buffer, as the print steps hand it over
    return ssm_print(dd());
  }
  // The sections of a page: plain-row sections with their units and rows.
  void page(const std::vector<std::pair<std::string, int>> &sections) {
    for (const auto &[unit, rows] : sections) {
      ASSERT_EQ(attach(1, SSM_PLAIN, rows), 0);
      g_units[attached()->seq_no] = unit;
    }
  }
  void paramLine(const char *line) { tlv_wnid(req_, 0xC705, static_cast<int32_t>(std::strlen(line) + 1), line); }
  // The text a buffer job left in the request.
  std::string left() {
    const uint8_t *v = tlv_snval(req_, 0xC713);
    return v != nullptr ? std::string(reinterpret_cast<const char *>(v)) : "(none)";
  }
  std::string par(const char *name) {
    TLV_ADM *p = tlv_gbid("veqppar", 0, 0);
    TLV_ITEMREF *r = p != nullptr ? tlv_hsitem(p, TLV_BYTES, name, 0) : nullptr;
    return r != nullptr ? std::string(reinterpret_cast<const char *>(r->value)) : "(unset)";
  }
  static std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TLV_ADM *req_ = nullptr;
  TLV_ADM *savedLevel_ = nullptr;
  fs::path dir_;
};

TEST_F(SsmPrint, ParameterLineFieldsSetLengthTopLinesAndMarginAndAnEqualsSignLeavesAValue) {
  paramLine("72 = = = 3 5");
  ASSERT_EQ(print(0x20 | 1), 0);
  EXPECT_EQ(ssm_pp->page_len, 72);
  EXPECT_EQ(ssm_pp->top_lines, 3);
  EXPECT_EQ(ssm_pp->margin, 5);
  EXPECT_EQ(par("pr"), "(unset)");
  EXPECT_EQ(par("pt"), "(unset)");
  EXPECT_EQ(par("pn"), "(unset)");
  EXPECT_EQ(tlv_snval(req_, 0xC705), nullptr) << "the request item is used up";
  ASSERT_EQ(print(0x10), 0);

  // Top lines equal to the page length become 0; the passed-through fields
  // land in "veqppar" under their names; non-numeric and surplus fields do
  // no harm.
  struct Case {
    const char *line;
    int len, top, margin;
  } cases[] = {
      {"10 = = = 10 2", 10, 0, 2},
      {"-4 = = = 3 -7", 66, 3, 0},
      {"abc = = = x y", 0, 0, 0},
      {"50 a b c 2 1 3 d e f g h i j k l m n o p", 50, 2, 1},
      {"", 0, 0, 0},
  };
  for (const Case &c : cases) {
    paramLine(c.line);
    ASSERT_EQ(print(0x20 | 1), 0) << c.line;
    EXPECT_EQ(ssm_pp->page_len, c.len) << c.line;
    EXPECT_EQ(ssm_pp->top_lines, c.top) << c.line;
    EXPECT_EQ(ssm_pp->margin, c.margin) << c.line;
    if (c.len == 50) {
      EXPECT_EQ(par("pr"), "a");
      EXPECT_EQ(par("pn"), "c");
      EXPECT_EQ(par("ft"), "d");
      EXPECT_EQ(par("fi"), "i");
    }
    ASSERT_EQ(print(0x10), 0);
  }
}

TEST_F(SsmPrint, ParameterListItemsAllReachTheParameterBufferAndTheFormComesFromTheEnvironment) {
  TLV_ADM *list = tlv_loa(req_, 0xD401, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  tlv_witem(list, TLV_TEXT, "fh", 0, "1");
  tlv_witem(list, TLV_TEXT, "hp", 0, "4");
  tlv_witem(list, TLV_TEXT, "zz", 0, "own");
  tlv_lcl(list);
  setenv("VEQ_PRFORM", "PAYFORM", 1);
  ASSERT_EQ(print(0x20 | 1), 0);
  unsetenv("VEQ_PRFORM");
  EXPECT_EQ(ssm_pp->page_len, 66) << "below 2 from the list";
  EXPECT_EQ(ssm_pp->margin, 4);
  EXPECT_EQ(par("zz"), "own");
  EXPECT_EQ(par("fi"), "PAYFORM");
  EXPECT_EQ(tlv_lor(req_, 0xD401, nullptr, nullptr), nullptr);
}

TEST_F(SsmPrint, ABufferJobLeavesTheWholeTextInTheEmptiedRequestWithMarginsAndEmptyRows) {
  page({{"Payment order\nAmount 12.00\n", 4}, {"Fee 2.00", 1}});
  paramLine("0 = = = 0 2");
  ASSERT_EQ(print(0x20 | 1), 0);
  tlv_witem(req_, TLV_TEXT, "other", 0, "x");
  hoi_pbput16(dd()->pb, HOI_FORM_NO, 1);
  ASSERT_EQ(print(0x1000), 0);
  ASSERT_EQ(print(0x10), 0);
  EXPECT_EQ(left(), "  Payment order\n  Amount 12.00\n  \n  \n  Fee 2.00\n")
      << "a section whose text has fewer lines than rows gets empty lines";
  EXPECT_EQ(tlv_hsitem(req_, TLV_BYTES, "other", 0), nullptr) << "the request is emptied";
  EXPECT_EQ(ssm_pp->mode, 0);
}

TEST_F(SsmPrint, CommandFourteenStartsASectionOnANewPageOnlyWhenItDoesNotFit) {
  for (const auto &[rows, feeds] : {std::pair{12, true}, std::pair{10, false}, std::pair{9, false}}) {
    ASSERT_EQ(print(0x20 | 3), 0);  // spool: page length 66
    ssm_pp->cur_line = 57;          // 10 lines left
    ssm_pp->command = 14;
    ASSERT_EQ(ssm_ctunit(1, lines(rows).c_str(), static_cast<int32_t>(lines(rows).size()), rows), 0);
    EXPECT_EQ(ssm_pp->cur_line, feeds ? 1 + rows : 57 + rows) << rows;
    ssm_pp->mode = 1;  // release as a buffer job: the text stays in hand
    ASSERT_EQ(print(0x10), 0);
    EXPECT_EQ(left().rfind('\f', 0) == 0, feeds) << rows << " lines: " << left();
  }
}

TEST_F(SsmPrint, PagesBreakAtThePageLengthWithTopLinesAndPageLengthZeroNeverFeeds) {
  page({{lines(5), 5}});
  paramLine("4 = = = 1");
  ASSERT_EQ(print(0x20 | 1), 0);
  hoi_pbput16(dd()->pb, HOI_FORM_NO, 1);
  ASSERT_EQ(print(0x4000), 0);
  ASSERT_EQ(print(0x10), 0);
  EXPECT_EQ(left(), "\nline1\nline2\nline3\n\f\nline4\nline5\n");

  ASSERT_EQ(print(0x20 | 1), 0);  // no parameters: page length 0
  for (int i = 0; i < 3; ++i) ASSERT_EQ(print(0x4000, 0), 0);
  ASSERT_EQ(print(0, 15), 0);  // a page feed only
  ASSERT_EQ(print(0x10), 0);
  EXPECT_EQ(left().find('\f'), std::string::npos) << left();
  EXPECT_EQ(left(), lines(5) + lines(5) + lines(5));
}

TEST_F(SsmPrint, ALongJobOfManySectionsNeverFillsItsBuffers) {
  page({{std::string(1000, 'x') + "\n", 1}});
  const std::string name = (dir_ / "long.prt").string();
  tlv_wnid(req_, 0xC704, static_cast<int32_t>(name.size() + 1), name.c_str());
  ASSERT_EQ(print(0x20 | 2), 0);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(print(0x4000), 0) << "section " << i;
  ASSERT_EQ(print(0x10), 0);
  EXPECT_EQ(fs::file_size(dir_ / "long.prt"), 300u * 1001u);
}

TEST_F(SsmPrint, EveryPageOfAFormFollowsAPageFeedAndHiddenSectionsOnlyOnRequest) {
  page({{"one", 1}, {"two", 1}});
  sect(2)->visible = 0;
  paramLine("60");
  ASSERT_EQ(print(0x20 | 1), 0);
  hoi_pbput16(dd()->pb, HOI_FORM_NO, 1);
  ASSERT_EQ(print(0x2000), 0);
  ASSERT_EQ(print(0x40000000u | 0x1000), 0);
  ASSERT_EQ(print(0x10), 0);
  EXPECT_EQ(left(), "one\none\ntwo\n");
  sect(2)->visible = 1;
}

TEST_F(SsmPrint, JobStatesAndRefusedRequestsAnswerTheirCodes) {
  EXPECT_EQ(print(0x4000), 97) << "no job";
  EXPECT_EQ(print(0x10), 97);
  ASSERT_EQ(print(0x20 | 1), 0);
  EXPECT_EQ(print(0x20 | 1), 97) << "a second open";
  for (uint32_t sub : {0x50000u, 0x60000u, 0x90000u}) EXPECT_EQ(print(sub), 97) << sub;
  EXPECT_EQ(print(0x4000), 22) << "nothing attached";
  hoi_pbput16(dd()->pb, HOI_FORM_NO, 7);
  EXPECT_EQ(print(0x1000), 22) << "no such form";
  EXPECT_EQ(print(0x3000), 99);
  ASSERT_EQ(print(0x10), 0);
  EXPECT_EQ(print(0x20 | 5), 99) << "no such mode";
  EXPECT_EQ(ssm_pp->mode, 0) << "a failing open leaves no job";
  EXPECT_EQ(print(0x20 | 2), 95) << "a file job without a name";
  EXPECT_EQ(ssm_pp->mode, 0);
}

TEST_F(SsmPrint, AFileJobWritesANewFileAndNeverFollowsALinkPlantedUnderItsName) {
  page({{"Payment order", 2}});
  const fs::path target = dir_ / "victim", file = dir_ / "out.prt";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, file);
  const std::string name = file.string();
  tlv_wnid(req_, 0xC704, static_cast<int32_t>(name.size() + 1), name.c_str());
  ASSERT_EQ(print(0x20 | 2), 0);
  ASSERT_EQ(print(0x4000), 0);
  ASSERT_EQ(print(0x10), 0);
  EXPECT_EQ(slurp(target), "keep");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(slurp(file), "Payment order\n\n");
  EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  const std::string bad = (dir_ / "missing" / "x.prt").string();
  tlv_wnid(req_, 0xC704, static_cast<int32_t>(bad.size() + 1), bad.c_str());
  EXPECT_EQ(print(0x20 | 2), 40);
  EXPECT_EQ(ssm_pp->mode, 0);
}

class SsmSpool : public SsmPrint {
 protected:
  void SetUp() override {
    SsmPrint::SetUp();
    if (HasFatalFailure()) return;
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    objects_ = std::string(SSM_PRINT_OBJECTS);
    short_ = std::make_unique<VeqShortDir>(objects_.c_str());
    std::free(dd()->dirPath);
    dd()->dirPath = strdup(short_->c_str());
  }
  void TearDown() override {
    fih_Close();
    SsmPrint::TearDown();
  }
  std::string objects_;
  std::unique_ptr<VeqShortDir> short_;
};

TEST_F(SsmSpool, ASpoolJobRunsThePrintSubroutineOnAPrivateFileThatIsRemovedAfterwards) {
  page({{"Payment order", 1}});
  paramLine("72 LAB = = 3 5 1");
  tlv_wnid(req_, 0xC71E, 3, "H1");
  tlv_wnid(req_, 0xC71F, 3, "M1");
  setenv("VEQ_PRFORM", "PAYFORM", 1);  // no "ft" or "fi" given: the form from the environment
  const int opened = print(0x20 | 3);
  unsetenv("VEQ_PRFORM");
  ASSERT_EQ(opened, 0);
  ASSERT_NE(ssm_pp->spool_name, nullptr);
  const fs::path spool = ssm_pp->spool_name;
  struct stat st {};
  ASSERT_EQ(::lstat(spool.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << "private to its user";
  std::string rundir;
  ASSERT_EQ(veq::kernel::rundir(rundir), veq::kernel::err{});
  EXPECT_EQ(spool.string().rfind(rundir, 0), 0u) << spool << " lies in the private run directory";
  ASSERT_EQ(print(0x4000), 0);
  EXPECT_EQ(slurp(spool), "\n\n\n     Payment order\n") << "written as each section is printed";
  EXPECT_EQ(print(0x10), 3) << "the subroutine's rc";
  EXPECT_EQ(hoi_pbu32(dd()->pb, HOI_EXT_RC), 77u) << "its xc";
  EXPECT_EQ(currText("pfn"), spool.string());
  EXPECT_EQ(currText("phm"), "H1");
  EXPECT_EQ(currText("pmm"), "M1");
  EXPECT_EQ(currText("pfi"), "PAYFORM");
  EXPECT_EQ(currText("ppr"), "LAB");
  EXPECT_FALSE(fs::exists(spool)) << "removed once the job ended";
}

TEST_F(SsmSpool, AFailingPrintSubroutineStillRemovesTheSpoolFile) {
  std::free(dd()->dirPath);
  dd()->dirPath = strdup((dir_ / "none").c_str());
  ASSERT_EQ(print(0x20 | 3), 0);
  const fs::path spool = ssm_pp->spool_name;
  EXPECT_NE(print(0x10), 0);
  EXPECT_FALSE(fs::exists(spool));
  EXPECT_EQ(ssm_pp->mode, 0);
}

}  // namespace ssm_print_test
