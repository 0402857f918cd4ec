// The print provider on its file and record back ends: queues from the
// queue file, forms in pels, drawn and raw jobs, new frames and cancels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "prn_testutil.h"
#include "veq/pm_gpi.h"
#include "veq/prn.h"

namespace {

namespace fs = std::filesystem;

using prntest::slurp;
using prntest::count;

class PrnJob : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = fs::path(run ? run : "/tmp") / ("prn-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "queues") << "# name;description;driver;default\n"
                                     "office;Office printer;Generic PCL;0\n"
                                     "lab;;;1\n";
    setenv("VEQ_PRINT_QUEUES", (dir / "queues").c_str(), 1);
    setenv("VEQ_PRINT_DIR", dir.c_str(), 1);
    setenv("VEQ_PRINT", "record", 1);
  }
  void TearDown() override {
    for (const char *v : {"VEQ_PRINT_QUEUES", "VEQ_PRINT_DIR", "VEQ_PRINT"}) unsetenv(v);
    fs::remove_all(dir);
  }
  std::string log() const { return slurp(dir / "print.log"); }
  fs::path dir;
};

TEST_F(PrnJob, QueuesAndFormsOfTheQueueFile) {
  EXPECT_STREQ(prn_backend(), "record");
  PRN_QUEUE *q = nullptr;
  ASSERT_EQ(prn_queues(&q), 2);
  EXPECT_STREQ(q[0].name, "office");
  EXPECT_STREQ(q[0].description, "Office printer");
  EXPECT_STREQ(q[0].driver, "Generic PCL");
  EXPECT_EQ(q[0].isDefault, 0);
  EXPECT_STREQ(q[1].description, "lab");  // no description: the name
  EXPECT_EQ(q[1].isDefault, 1);
  prn_freeQueues(q, 2);

  PRN_FORM f[20];
  ASSERT_EQ(prn_forms("office", f, 20), 2);
  EXPECT_STREQ(f[0].name, "A4");
  EXPECT_EQ(f[0].attributes, PRN_FORM_CURRENT | PRN_FORM_SELECTABLE);
  EXPECT_EQ(f[0].xPels, 2480);  // 210 mm at 300 pels per inch
  EXPECT_EQ(f[0].yPels, 3507);
  EXPECT_EQ(f[0].xRightClip, 205);
  EXPECT_STREQ(f[1].name, "Letter");
  EXPECT_EQ(f[1].attributes, PRN_FORM_SELECTABLE);
  EXPECT_EQ(prn_forms("nobody", f, 20), 0);
  EXPECT_EQ(prn_forms("office", f, 1), 1);

  setenv("VEQ_PRINT", "spooler", 1);
  EXPECT_STREQ(prn_backend(), "cups");
}

TEST_F(PrnJob, TheRecordShowsTextsFramesAndRawBytes) {
  PRN_JOB *job = prn_jobOpen("office", "VEQ print", 2, "A4");
  ASSERT_NE(job, nullptr);
  PM_HPS ps = prn_jobPS(job);
  ASSERT_NE(ps, 0u);
  EXPECT_EQ(prn_jobNewFrame(job), 0);  // nothing drawn: no blank sheet
  PM_POINT at{100, 3000};
  ASSERT_EQ(pm_gpiCharStringAt(ps, &at, "Hello", 5), 1);
  EXPECT_EQ(prn_jobNewFrame(job), 0);
  EXPECT_EQ(prn_jobRaw(job, "x", 1), -1);  // not a raw job
  PM_POINT from{100, 100}, to{500, 100};
  pm_gpiMove(ps, &from);
  pm_gpiLine(ps, &to);
  EXPECT_EQ(prn_jobEnd(job), 0);

  PRN_JOB *raw = prn_jobOpen("lab", "eform", 1, nullptr);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(prn_jobRaw(raw, "\x1b" "E\"a\\", 5), 0);
  EXPECT_EQ(prn_jobPS(raw), 0u);  // raw from its first bytes on
  EXPECT_EQ(prn_jobNewFrame(raw), 0);  // sends nothing
  EXPECT_EQ(prn_jobEnd(raw), 0);

  PRN_JOB *dropped = prn_jobOpen("lab", "gone", 1, nullptr);
  ASSERT_NE(dropped, nullptr);
  prn_jobRaw(dropped, "abc", 3);
  prn_jobCancel(dropped);

  const std::string l = log();
  EXPECT_EQ(l.find("job \"office\" \"VEQ print\" copies=2 form=A4\npdf\nnewframe empty\ntext 100 "), 0u) << l;
  EXPECT_NE(l.find("\"Hello\"\nnewframe\nline 100 100 500 100\nstroke\nnewframe\nend\n"), std::string::npos) << l;
  EXPECT_NE(l.find("job \"lab\" \"eform\" copies=1 form=\nraw\nbytes 5 \"\\x1bE\\\"a\\\\\"\nnewframe empty\nend\n"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("job \"lab\" \"gone\" copies=1 form=\nraw\nbytes 3 \"abc\"\ncancel\n"), std::string::npos) << l;
}

TEST_F(PrnJob, TheFileBackEndKeepsEachJobAsAFile) {
  setenv("VEQ_PRINT", "file", 1);
  PRN_JOB *job = prn_jobOpen("office", "doc", 1, "Letter");
  ASSERT_NE(job, nullptr);
  ASSERT_NE(prn_jobPS(job), 0u);
  const fs::path pdf = prn_jobPath(job);
  EXPECT_EQ(pdf.parent_path(), dir);
  EXPECT_EQ(pdf.extension(), ".pdf");
  for (int page = 0; page < 2; ++page) {
    PM_POINT at{300, 300};
    pm_gpiCharStringAt(prn_jobPS(job), &at, "page", 4);
    prn_jobNewFrame(job);
  }
  prn_jobNewFrame(job);  // a third frame without drawing adds no sheet
  ASSERT_EQ(prn_jobEnd(job), 0);
  const std::string bytes = slurp(pdf);
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  EXPECT_EQ(count(bytes, "/Type /Page ") + count(bytes, "/Type /Page\n"), 2u) << "pages";
  EXPECT_NE(bytes.find("612 792"), std::string::npos) << "a Letter sheet in points";

  PRN_JOB *raw = prn_jobOpen("office", "raw", 3, nullptr);
  ASSERT_NE(raw, nullptr);
  prn_jobRaw(raw, "one\0two", 7);
  const fs::path prn = prn_jobPath(raw);
  EXPECT_EQ(prn.extension(), ".prn");
  ASSERT_EQ(prn_jobEnd(raw), 0);
  EXPECT_EQ(slurp(prn), std::string("one\0two", 7));

  PRN_JOB *dropped = prn_jobOpen("office", "gone", 1, nullptr);
  ASSERT_NE(dropped, nullptr);
  prn_jobPS(dropped);
  const fs::path gone = prn_jobPath(dropped);
  prn_jobCancel(dropped);
  EXPECT_FALSE(fs::exists(gone));

  // A queue name cannot lead the file out of its folder; no queue, no job.
  EXPECT_EQ(prn_jobOpen("../x", "d", 1, nullptr), nullptr);
  EXPECT_EQ(prn_jobOpen("", "d", 1, nullptr), nullptr);
  // A job without pages or bytes leaves no file.
  ASSERT_EQ(prn_jobEnd(prn_jobOpen("office", "empty", 1, nullptr)), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);  // queues, the PDF, the raw file
}

}  // namespace

namespace {

// Job files cannot be aimed elsewhere: names planted beforehand as links to
// a victim (every name a job of this process could have had) stay links,
// the victim stays as it was, and the job's file is new, private and its own.
TEST_F(PrnJob, JobFilesAreNewPrivateAndNeverFollowLinks) {
  setenv("VEQ_PRINT", "file", 1);
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "keep";
  for (int n = 1; n <= 400; ++n)
    for (const char *ext : {".pdf", ".prn"})
      fs::create_symlink(victim, dir / ("lab-" + std::to_string(getpid()) + "-" + std::to_string(n) + ext));
  PRN_JOB *drawn = prn_jobOpen("lab", "doc", 1, nullptr);
  ASSERT_NE(prn_jobPS(drawn), 0u);
  PM_POINT at{300, 300};
  pm_gpiCharStringAt(prn_jobPS(drawn), &at, "page", 4);
  const fs::path pdf = prn_jobPath(drawn);
  ASSERT_EQ(prn_jobEnd(drawn), 0);
  PRN_JOB *raw = prn_jobOpen("lab", "raw", 1, nullptr);
  ASSERT_EQ(prn_jobRaw(raw, "bytes", 5), 0);
  const fs::path prn = prn_jobPath(raw);
  ASSERT_EQ(prn_jobEnd(raw), 0);
  EXPECT_EQ(slurp(victim), "keep");
  for (const fs::path &p : {pdf, prn}) {
    const fs::file_status st = fs::symlink_status(p);
    EXPECT_EQ(st.type(), fs::file_type::regular) << p;
    EXPECT_EQ(st.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << p;
  }
  EXPECT_EQ(slurp(prn), "bytes");
  EXPECT_EQ(slurp(pdf).rfind("%PDF", 0), 0u);
}

// Without VEQ_PRINT_DIR the files go to the private run directory, never to
// the shared temporary folder.
TEST_F(PrnJob, WithoutAFolderJobFilesStayInTheRunDirectory) {
  setenv("VEQ_PRINT", "file", 1);
  unsetenv("VEQ_PRINT_DIR");
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  const char *oldTmp = std::getenv("TMPDIR");
  const std::string saved = oldTmp ? oldTmp : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  PRN_JOB *raw = prn_jobOpen("lab", "raw", 1, nullptr);
  ASSERT_EQ(prn_jobRaw(raw, "x", 1), 0);
  const fs::path prn = prn_jobPath(raw);
  ASSERT_EQ(prn_jobEnd(raw), 0);
  if (oldTmp) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(tmp));
  EXPECT_EQ(prn.parent_path(), fs::path(std::getenv("VEQ_RUNDIR")) / "print");
  EXPECT_EQ(fs::status(prn.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(slurp(prn), "x");
  fs::remove(prn);
}

// The CUPS back end spools a job in the private run directory even when a
// folder is set, in a file of its own, and leaves nothing when cancelled.
TEST_F(PrnJob, CupsSpoolFilesArePrivate) {
  setenv("VEQ_PRINT", "cups", 1);
  PRN_JOB *raw = prn_jobOpen("lab", "raw", 1, nullptr);
  ASSERT_EQ(prn_jobRaw(raw, "abc", 3), 0);
  const fs::path spool = prn_jobPath(raw);
  EXPECT_EQ(spool.parent_path(), fs::path(std::getenv("VEQ_RUNDIR")) / "print");
  EXPECT_EQ(fs::symlink_status(spool).type(), fs::file_type::regular);
  EXPECT_EQ(fs::status(spool).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(slurp(spool), "abc");
  prn_jobCancel(raw);
  EXPECT_FALSE(fs::exists(spool));
}

}  // namespace
