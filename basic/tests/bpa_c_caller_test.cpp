// The compiler's entry points as a C caller meets them: a program written in
// C against the public header alone, linked against libveqbpap2 alone, calls
// each entry point with the context last and prints what it got back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

TEST(BpaCCaller, EntryPointsTakeTheContextLast) {
  FILE *p = popen((std::string(BPA_C_CALLER) + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status)) << out;  // a wrong argument order ends in a crash
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out,
            "bpa_line 0 length 14 number 10\n"
            "bpa_line 7 at 3\n"           // error position through the cursor
            "bpa_expr 0 type 1 length 5 format 2\n"
            "bpa_expr 92 length 2\n"      // an area too small: nothing written
            "bpa_expr 0 length 0\n"       // blanks only
            "bpa_forEach 0 length 11\n"
            "object hook 4 sub1\n"
            "bpa_gosub 0\n"
            "bpa_symbol 0 type 19\n"
            "bpa_remrem ctx\n"
            "bpa_line 0 length 4 number 30\n"  // the rem statement dropped
            "bpa_bld_label_list 0\n"
            "bpa_routine 0 size 34\n"
            "bpa_routine 92 size 100\n"   // fewer than 255 bytes free: size kept
            "bpa_close 0\n");
}

}  // namespace
