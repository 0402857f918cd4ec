// The clipboard inside one process (headless back end): text and private
// formats go in and come out as the same bytes, only the opening thread
// reads or changes it, and registered formats are numbered by name alike in
// every process of the user.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "pm_fixture.h"
#include "veq/pm_ctl.h"

namespace {

class ClipTest : public PmTest {
 protected:
  // Replaces the clipboard's contents by these formats.
  void put(std::initializer_list<std::pair<PM_ATOM, std::string>> blocks) {
    ASSERT_EQ(pm_clipOpen(hab), 1);
    ASSERT_EQ(pm_clipEmpty(hab), 1);
    for (auto &[f, bytes] : blocks) ASSERT_EQ(pm_clipSetData(hab, f, bytes.data(), bytes.size()), 1);
    ASSERT_EQ(pm_clipClose(hab), 1);
  }
  // The block of a format as bytes; "<none>" when absent.
  std::string get(PM_ATOM f) {
    EXPECT_EQ(pm_clipOpen(hab), 1);
    int64_t n = pm_clipQueryData(hab, f, nullptr, 0);
    std::string out = "<none>";
    if (n >= 0) {
      out.assign(static_cast<size_t>(n) + 1, '\x7f');
      EXPECT_EQ(pm_clipQueryData(hab, f, out.data(), out.size()), n);
      out.resize(static_cast<size_t>(n));
    }
    EXPECT_EQ(pm_clipClose(hab), 1);
    return out;
  }
  std::string unique(const char *what) {
    return std::string(what) + "_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
};

TEST_F(ClipTest, TextAndPrivateFormatsKeepTheirBytes) {
  PM_ATOM tlv = pm_clipRegisterFormat(unique("VEQTLV").c_str());
  ASSERT_GE(tlv, PM_CF_FIRST_PRIVATE);
  const std::string text = "Gr\x81\xE1" "e\r\nline 2";  // code page 850
  const std::string binary("\x00\x05" "ab\x00\xFF" "c", 7);
  // The text's terminating NUL (and anything after it) is not part of it.
  put({{CF_TEXT, text + std::string("\0junk", 5)}, {tlv, binary}});
  EXPECT_EQ(get(CF_TEXT), text);
  EXPECT_EQ(get(tlv), binary);
  EXPECT_EQ(get(CF_BITMAP), "<none>");

  // Formats enumerate in order, then 0.
  ASSERT_EQ(pm_clipOpen(hab), 1);
  EXPECT_EQ(pm_clipEnumFormats(hab, 0), CF_TEXT);
  EXPECT_EQ(pm_clipEnumFormats(hab, CF_TEXT), tlv);
  EXPECT_EQ(pm_clipEnumFormats(hab, tlv), 0u);

  // Copies are cut to the buffer: text keeps room for its NUL, other
  // formats fill the buffer; the result is always the full size.
  char small[5];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(pm_clipQueryData(hab, CF_TEXT, small, sizeof small), static_cast<int64_t>(text.size()));
  EXPECT_STREQ(small, "Gr\x81\xE1");
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(pm_clipQueryData(hab, tlv, small, 3), 7);
  EXPECT_EQ(std::string(small, 4), std::string("\x00\x05" "a#", 4));
  ASSERT_EQ(pm_clipClose(hab), 1);

  // Emptying removes every format; an empty text block is still text.
  put({{CF_TEXT, ""}});
  EXPECT_EQ(get(CF_TEXT), "");
  EXPECT_EQ(get(tlv), "<none>");
}

TEST_F(ClipTest, OnlyTheOpeningThreadUsesIt) {
  const char t[] = "x";
  // Nothing works on a clipboard that is not open.
  EXPECT_EQ(pm_clipEmpty(hab), 0);
  EXPECT_EQ(pm_clipSetData(hab, CF_TEXT, t, 1), 0);
  EXPECT_EQ(pm_clipQueryData(hab, CF_TEXT, nullptr, 0), -1);
  EXPECT_EQ(pm_clipClose(hab), 0);
  EXPECT_EQ(pm_clipOpen(0), 0);
  EXPECT_EQ(pm_clipOpen(hab + 1000), 0);  // not this thread's anchor block

  put({{CF_TEXT, "before"}});
  ASSERT_EQ(pm_clipOpen(hab), 1);
  EXPECT_EQ(pm_clipSetData(hab, 0, t, 1), 0);
  EXPECT_EQ(pm_clipSetData(hab, CF_TEXT, nullptr, 3), 0);

  // Another thread waits in pm_clipOpen until this one closes, so it reads
  // what was set meanwhile, never the earlier contents.
  std::string seen;
  std::atomic<int> refused{-1};
  std::thread other([&] {
    PM_HAB h = pm_initialize();
    pm_createMsgQueue(h, 0);
    refused = pm_clipEmpty(h);  // not open for this thread
    if (pm_clipOpen(h) == 1) {
      char buf[32] = "";
      if (pm_clipQueryData(h, CF_TEXT, buf, sizeof buf) >= 0) seen = buf;
      pm_clipClose(h);
    }
    pm_destroyMsgQueue(h);
    pm_terminate(h);
  });
  ASSERT_EQ(pm_clipEmpty(hab), 1);
  ASSERT_EQ(pm_clipSetData(hab, CF_TEXT, "after", 5), 1);
  ASSERT_EQ(pm_clipClose(hab), 1);
  other.join();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(seen, "after");
}

TEST_F(ClipTest, AThreadThatEndedWithItOpenDoesNotBlockIt) {
  std::thread gone([] {
    PM_HAB h = pm_initialize();
    pm_createMsgQueue(h, 0);
    pm_clipOpen(h);
    pm_destroyMsgQueue(h);  // ends without closing
    pm_terminate(h);
  });
  gone.join();
  ASSERT_EQ(pm_clipOpen(hab), 1);
  EXPECT_EQ(pm_clipClose(hab), 1);
}

TEST_F(ClipTest, FormatsAreNumberedByNameInEveryProcess) {
  std::string a = unique("A"), b = unique("B");
  EXPECT_EQ(pm_clipRegisterFormat(nullptr), 0u);
  EXPECT_EQ(pm_clipRegisterFormat(""), 0u);
  EXPECT_EQ(pm_clipRegisterFormat("two\nlines"), 0u);
  EXPECT_EQ(pm_clipRegisterFormat(std::string(256, 'x').c_str()), 0u);

  // Another process registers b first; this process then gets its number.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    PM_ATOM f = pm_clipRegisterFormat(b.c_str());
    ::_exit(f >= PM_CF_FIRST_PRIVATE ? static_cast<int>(f - PM_CF_FIRST_PRIVATE) % 256 : 255);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  ASSERT_NE(WEXITSTATUS(st), 255);

  PM_ATOM fa = pm_clipRegisterFormat(a.c_str());
  PM_ATOM fb = pm_clipRegisterFormat(b.c_str());
  ASSERT_GE(fa, PM_CF_FIRST_PRIVATE);
  EXPECT_EQ(static_cast<int>(fb - PM_CF_FIRST_PRIVATE) % 256, WEXITSTATUS(st));
  EXPECT_LT(fb, fa);  // b was there first
  EXPECT_EQ(pm_clipRegisterFormat(a.c_str()), fa);
  EXPECT_NE(pm_clipRegisterFormat((a + "x").c_str()), fa);
  std::string upper = a;
  upper[0] = 'a';  // names are case-sensitive
  EXPECT_NE(pm_clipRegisterFormat(upper.c_str()), fa);

  char name[300];
  EXPECT_EQ(pm_clipQueryFormatName(fb, name, sizeof name), static_cast<int32_t>(b.size()));
  EXPECT_EQ(std::string(name), b);
  EXPECT_EQ(pm_clipQueryFormatName(fb, name, 3), static_cast<int32_t>(b.size()));
  EXPECT_STREQ(name, "B_");
  EXPECT_EQ(pm_clipQueryFormatName(CF_TEXT, name, sizeof name), 4);
  EXPECT_STREQ(name, "TEXT");
  EXPECT_EQ(pm_clipQueryFormatName(0xFFFF, name, sizeof name), 0);
}

}  // namespace
