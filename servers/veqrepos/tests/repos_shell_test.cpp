// The command shell in the test's own process: options, the command-file
// reader and tokeniser, the transaction log, the message file, sessions and
// the command loop. The shell's standard streams are files of the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dd.h"
#include "veq/bind.h"

namespace {

std::string slurp(FILE *f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char b[4096];
  for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
  return s;
}

std::string tmpDir() {
  const char *d = std::getenv("VEQ_RUNDIR");
  std::string p = std::string(d ? d : "/tmp") + "/repos_shell_" + std::to_string(getpid());
  std::system(("mkdir -p '" + p + "'").c_str());
  return p;
}

struct ShellRun {
  std::string log;      // standard output: the transaction log
  std::string results;  // standard error: the results
};

// Runs the shell's command loop over the commands, with the options given
// (the dictionary name first). The log goes to standard output unless the
// options say otherwise; veqsql is not asked for (the SQL link opens
// nothing).
ShellRun shell(const std::string &commands, std::vector<std::string> args = {"demo"}) {
  // No veqsql runs here: the SQL link's first connect fails at once instead
  // of waiting out the connect time (some six seconds) for a server that
  // never comes. Each case is a process of its own, and its links read the
  // time-outs when the first of them opens.
  setenv("VEQ_DCTIMEOUT", ",0", 1);
  comOpenDll();
  std::string text = commands;
  FILE *in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
  if (text.empty()) std::fgetc(in);
  FILE *out = std::tmpfile(), *err = std::tmpfile();
  ddos_set_streams(in, out, err);
  std::vector<char *> argv{const_cast<char *>("veqrepos")};
  for (auto &a : args) argv.push_back(a.data());
  ddshell_init();
  EXPECT_EQ(ddshell_param(static_cast<int>(argv.size()), argv.data()), 0);
  dd_context &c = dd_ctx();
  ddos_open_log(c.log_mode, c.log_file.c_str());
  c.log_now = c.log_mode != DD_LOG_NO;
  ddos_open_inp(c.input_kind, nullptr);
  ddups_session_run();
  ddos_close_all_inp();
  c.log_now = true;
  ddos_close_log();
  ShellRun r{slurp(out), slurp(err)};
  ddos_set_streams(nullptr, nullptr, nullptr);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return r;
}

int count(const std::string &s, const std::string &what) {
  int n = 0;
  for (std::size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(ShellOptions, Table) {
  comOpenDll();
  struct Case {
    std::vector<std::string> args;
    int rc;
    int buffer;
  } cases[] = {
      {{"demo"}, 0, 128},
      {{"-b", "50", "demo"}, 0, 128},
      {{"-b", "5000", "demo"}, 0, 1024},
      {{"-b", "x", "demo"}, 0, 128},
      {{"-b", "512", "demo"}, 0, 512},
      {{"demo", "-b"}, 113, 0},
      {{"-b", "200", "-b", "300", "demo"}, 113, 0},
      {{"-l3", "log", "demo"}, 117, 0},
      {{"demo", "-l2"}, 114, 0},
      {{"demo", "-l"}, 114, 0},
      {{"-l", std::string(81, 'f'), "demo"}, 114, 0},
      {{"demo", "-m"}, 149, 0},
      {{"-x", "demo"}, 117, 0},
      {{"demo", "other"}, 112, 0},
      {{}, 112, 0},
      {{std::string(77, 'd')}, 112, 0},
      // The name goes into database statements: at most 10 letters, digits
      // or '_'.
      {{"dictionary1"}, 112, 0},
      {{"de-mo"}, 112, 0},
      {{"de mo"}, 112, 0},
      {{"Dict_10"}, 0, 128},
  };
  for (auto &c : cases) {
    std::vector<char *> argv{const_cast<char *>("veqrepos")};
    for (auto &a : c.args) argv.push_back(a.data());
    ddshell_init();
    const int rc = ddshell_param(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(rc, c.rc) << testing::PrintToString(c.args);
    if (!rc) {
      EXPECT_EQ(dd_ctx().buffer_size, c.buffer);
      EXPECT_EQ(dd_ctx().cache_limit, c.buffer * 32);
    }
  }
}

TEST(ShellOptions, LogModesAndFile) {
  comOpenDll();
  std::vector<std::string> args = {"-l2", "", "demo"};
  std::vector<char *> argv{const_cast<char *>("veqrepos")};
  for (auto &a : args) argv.push_back(a.data());
  ddshell_init();
  ASSERT_EQ(ddshell_param(4, argv.data()), 0);
  EXPECT_EQ(dd_ctx().log_mode, DD_LOG_UPD);
  EXPECT_EQ(dd_ctx().log_file, "demo.ddu");
  ddshell_init();
  EXPECT_EQ(dd_ctx().log_mode, DD_LOG_ALL);
  EXPECT_EQ(dd_ctx().log_file, "stdout");
}

TEST(ShellAtoi, Cases) {
  EXPECT_EQ(ddups_atoi(" +42"), 42);
  EXPECT_EQ(ddups_atoi("4 2"), -1);
  EXPECT_EQ(ddups_atoi(""), 0);
  EXPECT_EQ(ddups_atoi("-5"), -1);
  EXPECT_EQ(ddups_atoi("12a"), -1);
  EXPECT_EQ(ddups_atoi("007"), 7);
}

TEST(ShellRuns, DattGetPrintsTheTypesAndLogsTheCommand) {
  const ShellRun r = shell("datt_get retd ;\n");
  EXPECT_NE(r.results.find("char(#)[#]       245 300\n"), std::string::npos) << r.results;
  EXPECT_NE(r.results.find("boolean          0 0\n"), std::string::npos) << r.results;
  EXPECT_NE(r.log.find(" datt_get retd ;\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find(" sess_start "), std::string::npos) << r.log;
  EXPECT_NE(r.log.find(" sess_stop "), std::string::npos) << r.log;
}

TEST(ShellRuns, SyntaxErrorsAreReportedAtTheirPlaceAndTheShellGoesOn) {
  const ShellRun r = shell(
      "datt_get retd ;\n"
      "  abcdefghijklmnopqrst ;\n"          // a command name of 20 characters
      "dict_lock now ;\n"                   // a word where ";" must be
      "nosuch a b ;\n"                      // an unknown command
      "datt_get retd ;\n");
  EXPECT_NE(r.log.find("\n#\terror 2 line 2 position 3 ;\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("\n#\terror 3 line 3 position 11 ;\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("#\terror 123 U 6200 O 0 0 C 0 0 D 0 0 ;\n"), std::string::npos) << r.log;
  EXPECT_EQ(count(r.results, "stamp(D)"), 2) << r.results;
  EXPECT_EQ(dd_ctx().commands, 2);
}

TEST(ShellRuns, AdmissionErrors) {
  const ShellRun r = shell("type_get retd ;\ndict_release ;\nobje_get retd t o ;\nattr_put ;\n");
  EXPECT_NE(r.log.find("#\terror 201 U 6201 O 0 0 C 0 0 D 0 0 ;\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("#\terror 216 U 6203 O 0 0 C 0 0 D 0 0 ;\n"), std::string::npos) << r.log;
  // Nothing of a refused command runs: the next one still starts at its name.
  EXPECT_EQ(count(r.log, "#\terror"), 4) << r.log;
}

TEST(ShellRuns, BadInputGivesErrorsAndTheShellGoesOn) {
  const std::string longLine = "datt_get " + std::string(300, ' ') + "retd ;\n";
  // Lines are at most 255 characters: a longer token can only be quoted
  // over several lines.
  std::string longToken = "\"";
  for (int i = 0; i < 41; ++i) longToken += std::string(250, 'x') + "\n";
  longToken += "\"";
  const ShellRun r = shell("datt_get \"retd ;\n" + longLine + "datt_get " + longToken + " ;\ndatt_get retd ;\n");
  // The unclosed quote runs to the end of the input.
  EXPECT_NE(r.log.find("#\terror 3 line 1"), std::string::npos) << r.log.substr(0, 400);
  EXPECT_EQ(count(r.results, "stamp(D)"), 0);
  const ShellRun r2 = shell(longLine + "datt_get " + longToken + " ;\ndatt_get retd ;\n");
  EXPECT_NE(r2.log.find("#\terror 4 line"), std::string::npos);
  // The long line reads as two parts; the token over 10,000 characters is
  // refused; the last command runs.
  EXPECT_EQ(count(r2.results, "stamp(D)"), 2) << r2.log.substr(0, 300);
}

TEST(ShellRuns, QuotedWordsReadBackAsTheLoggedText) {
  // A parameter with a line end is logged quoted and reads back the same.
  const ShellRun r = shell("sess_exec \"no\"\"de\" \"it''s\" \"a' 'b\" 1 ;\n");
  EXPECT_NE(r.log.find(" sess_exec \"no\"\"de\" \"it''s\" \"a' 'b\" 1 ;\n"), std::string::npos) << r.log;
  EXPECT_EQ(ddos_quote("a\nb"), "\"a' 'b\"");
  EXPECT_EQ(ddos_quote("x\n"), "\"x\"");
}

TEST(Sessions, ShellSessionCommands) {
  const std::string me = std::string(ddos_nodename()) + " HVDUSER HVDGROUP " + std::to_string(getpid());
  const ShellRun r = shell("sess_start " + me + " ;\nsess_exec " + ddos_nodename() + " u g 999999 ;\nsess_start " +
                      ddos_nodename() + " u g 77 ;\nsess_exec " + me + " ;\nsess_start x ;\nsess_exec n u g -1 ;\n"
                      "sess_stop " + ddos_nodename() + " u g 77 ;\n");
  EXPECT_NE(r.log.find("#\terror 228 U 6001"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("#\terror 227 U 6000"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("#\terror 212 U 6102"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("#\terror 126 U 6107"), std::string::npos) << r.log;
  // Session 2 began with "sess_start"; its number is never given again.
  EXPECT_NE(r.log.find(" sess_start " + std::string(ddos_nodename()) + " HVDUSER HVDGROUP 2 ;"), std::string::npos);
  EXPECT_NE(r.log.find(" sess_exec " + std::string(ddos_nodename()) + " HVDUSER HVDGROUP 1 ;"), std::string::npos);
  EXPECT_NE(r.log.find(" sess_stop " + std::string(ddos_nodename()) + " HVDUSER HVDGROUP 2 ;"), std::string::npos);
  // At its end the shell ends its own session, whatever the session
  // commands did to the current identity.
  const std::string last = " sess_stop " + std::string(ddos_nodename()) + " HVDUSER HVDGROUP 1 ;\n";
  EXPECT_EQ(r.log.rfind(last), r.log.size() - last.size()) << r.log;
}

TEST(Sessions, NumbersAreNeverReused) {
  comOpenDll();
  ddshell_init();
  dd_context &c = dd_ctx();
  c.log_mode = DD_LOG_NO;
  for (int pid : {10, 11, 12}) {
    c.templ.pid = pid;
    ddse_activate();
  }
  c.templ.pid = 11;
  ddse_deactivate();
  c.templ.pid = 13;
  ddse_activate();
  std::vector<int> numbers;
  for (const auto &s : c.sessions) numbers.push_back(s.number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(c.sess_now, 3);
  EXPECT_EQ(c.sess_most, 3);
  // User and group ids keep all 32 bits.
  c.templ.uid = 65537;
  c.templ.gid = 65537;
  ddse_activate();
  EXPECT_EQ(c.current->uid, 65537u);
  EXPECT_NE(c.current->number, 1);
}

TEST(Sessions, UpdModeLogsUpdatesAndSwitchesOnly) {
  const ShellRun r = shell("datt_get retd ;\nsess_start n u g 5 ;\nnosuch ;\n", {"-l2", "stdout", "demo"});
  EXPECT_EQ(r.log.find("datt_get"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find(" sess_start n u g 5 ;\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find(" sess_start n HVDUSER HVDGROUP 2 ;\n"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("nosuch"), std::string::npos) << r.log;
  EXPECT_NE(r.results.find("stamp(D)"), std::string::npos);
}

TEST(Sessions, OutOfMemoryIsReportedOnceAndEndsTheLoop) {
  comOpenDll();
  std::string text = "datt_get retd ;\ndatt_get retd ;\n";
  FILE *in = fmemopen(text.data(), text.size(), "r");
  FILE *out = std::tmpfile(), *err = std::tmpfile();
  ddos_set_streams(in, out, err);
  ddshell_init();
  dd_context &c = dd_ctx();
  ddos_open_log(c.log_mode, c.log_file.c_str());
  ddos_open_inp(0, nullptr);
  ddda_init();
  ddse_activate();
  c.e.err = 224;
  ddse_execute();
  const std::string log = slurp(out);
  EXPECT_EQ(count(log, "#\terror 224"), 1) << log;
  EXPECT_EQ(c.commands, 0);
  ddos_close_all_inp();
  ddos_set_streams(nullptr, nullptr, nullptr);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
}

TEST(SystemServices, MessageFile) {
  comOpenDll();
  const std::string path = tmpDir() + "/m.mes";
  std::ofstream(path) << "# comment\n7:a\\tb\\nc\\\\d\\x\n:9 skipped\n37:out of range\n12:twelve\n7x:not a number\n";
  ddos_init_MESSAGES(path.c_str());
  EXPECT_EQ(std::string(ddos_message(7)), "a\tb\nc\\dx");
  EXPECT_EQ(std::string(ddos_message(12)), "twelve");
  EXPECT_EQ(std::string(ddos_message(9)), "");
  ddos_init_MESSAGES((tmpDir() + "/none.mes").c_str());
  EXPECT_EQ(std::string(ddos_message(7)), "");
}

TEST(SystemServices, StagedMessageFileHoldsAllNumbers) {
  comOpenDll();
  const std::string path = std::string(VEQ_STAGE_DIR) + "/repos/mess/hvd.mes";
  ddos_init_MESSAGES(path.c_str());
  for (int n = 0; n <= 36; ++n) EXPECT_STRNE(ddos_message(n), "") << n;
}

TEST(SystemServices, InputPathWithVariable) {
  comOpenDll();
  const std::string dir = tmpDir();
  std::ofstream(dir + "/cmds") << "datt_get retd ;\n";
  ddos_putenv("REPOS_TEST_DIR", dir.c_str());
  dd_clear_error();
  bool ok = false;
  std::string expected = dir + "/cmds";
  for (char &ch : expected)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(ddos_expand("$REPOS_TEST_DIR/cmds", ok), expected);
  EXPECT_TRUE(ok);
  ddos_open_inp(1, "$REPOS_TEST_DIR/cmds");
  ASSERT_EQ(dd_ctx().e.err, 0);
  ddos_tok t;
  ddos_token(t);
  EXPECT_EQ(t.text, "datt_get");
  ddos_close_all_inp();
  ddos_open_inp(1, "$REPOS_NOT_SET_XYZ/cmds");
  EXPECT_EQ(dd_ctx().e.err, 2);
  EXPECT_EQ(dd_ctx().e.O1, 213);
  EXPECT_EQ(dd_ctx().e.O2, 104);
  dd_clear_error();
  for (int i = 0; i < 10; ++i) ddos_open_inp(1, "$REPOS_TEST_DIR/cmds");
  EXPECT_EQ(dd_ctx().e.err, 0);
  ddos_open_inp(1, "$REPOS_TEST_DIR/cmds");
  EXPECT_EQ(dd_ctx().e.O1, 214);
  EXPECT_EQ(dd_ctx().e.O2, 105);
  ddos_close_all_inp();
}

TEST(SystemServices, LogOnStdoutKeepsWriting) {
  const ShellRun r = shell("datt_get retd ;\ndatt_get retd ;\ndatt_get retd ;\n");
  EXPECT_EQ(count(r.log, " datt_get retd ;\n"), 3) << r.log;
}

TEST(SystemServices, LogFileIsAppendedAndQuoted) {
  // The option takes a log file name of at most 80 characters: the name is
  // given relative to the run folder, whose own path may be longer.
  const std::string dir = tmpDir();
  char *was = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  struct Back {
    char *was;
    ~Back() {
      if (was && chdir(was) != 0) std::perror("chdir");
      std::free(was);
    }
  } back{was};
  const std::string path = "t.ddu";
  std::remove(path.c_str());
  shell("sess_start \"a b\" u g 3 ;\n", {"-l", path, "demo"});
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find(" sess_start \"a b\" u g 3 ;\n"), std::string::npos) << s.str();
  // A second run appends.
  shell("datt_get retd ;\n", {"-l", path, "demo"});
  std::ifstream again(path);
  std::stringstream s2;
  s2 << again.rdbuf();
  EXPECT_EQ(count(s2.str(), " sess_stop "), 2) << s2.str();
  EXPECT_EQ(count(s2.str(), " datt_get retd ;\n"), 1) << s2.str();
}

TEST(Tokens, QuotedForms) {
  comOpenDll();
  std::string text = "\"a' 'b\" \"x\"\"y\" \"it''s\" \"c'\n\t'd\" plain ; \"\"\n# a comment ; line\nlast";
  FILE *in = fmemopen(text.data(), text.size(), "r");
  ddos_set_streams(in, nullptr, nullptr);
  dd_reset();
  ddos_open_inp(0, nullptr);
  std::vector<std::pair<int, std::string>> got;
  ddos_tok t;
  for (ddos_token(t); t.status == 0; ddos_token(t)) got.emplace_back(t.kind, t.text);
  EXPECT_EQ(t.status, 1);
  const std::vector<std::pair<int, std::string>> expect = {{0, "a\nb"}, {0, "x\"y"}, {0, "it's"}, {0, "c\nd"},
                                                           {0, "plain"}, {1, ";"},   {0, ""},     {0, "last"}};
  EXPECT_EQ(got, expect);
  ddos_close_all_inp();
  std::fclose(in);
  std::string bad = "\"a\"b \"c'd\"";
  in = fmemopen(bad.data(), bad.size(), "r");
  ddos_set_streams(in, nullptr, nullptr);
  ddos_open_inp(0, nullptr);
  ddos_token(t);
  EXPECT_EQ(t.status, 3);
  ddos_close_all_inp();
  ddos_set_streams(nullptr, nullptr, nullptr);
  std::fclose(in);
}

TEST(CommandStack, OrderAndLimits) {
  dd_reset();
  dd_ctx().log_mode = DD_LOG_NO;
  ddst_free();
  ddst_init();
  ddst_push("p1");
  ddst_push_int(-3);
  ddst_mreturn();
  ddst_push("r1");
  ddst_push("r2");
  EXPECT_STREQ(ddst_get(), "p1");
  EXPECT_STREQ(ddst_get(), "-3");
  EXPECT_EQ(ddst_get(), nullptr);
  EXPECT_STREQ(ddst_get_result(), "r1");
  EXPECT_STREQ(ddst_join(), "r2");
  EXPECT_EQ(ddst_get_result(), nullptr);
  // A text over the 16-bit sizes is refused, never cut.
  ddst_push(std::string(DD_ST_TEXT_MAX, 'a'));
  EXPECT_EQ(dd_ctx().e.err, 0);
  ddst_push(std::string(DD_ST_TEXT_MAX + 1, 'a'));
  EXPECT_EQ(dd_ctx().e.err, 3);
  EXPECT_EQ(dd_ctx().e.C1, DD_C1_TOO_LONG);
  EXPECT_EQ(dd_ctx().e.C2, DD_C2_TOO_LONG);
  dd_clear_error();
  EXPECT_EQ(ddst_malloc(DD_ST_PIECE_MAX + 1), nullptr);
  char *p = static_cast<char *>(ddst_malloc(10));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  std::memcpy(p, "abcdefghi", 10);
  char *q = static_cast<char *>(ddst_realloc(p, 2000));
  EXPECT_STREQ(q, "abcdefghi");
}

TEST(CommandTable, SortedAndComplete) {
  int rows = 0;
  const dd_command *t = dd_commands(&rows);
  ASSERT_EQ(rows, 58);
  for (int i = 1; i < rows; ++i) EXPECT_LT(std::strcmp(t[i - 1].name, t[i].name), 0) << t[i].name;
  for (int i = 0; i < rows; ++i) EXPECT_EQ(ddse_find(t[i].name), &t[i]) << t[i].name;
  EXPECT_EQ(ddse_find("obje_get_with_compo"), nullptr);
  const dd_command *d = ddse_find("datt_get");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->layout, 10);
  EXPECT_EQ(d->result, 9);
  EXPECT_EQ(ddse_find("dict_logstart")->log, DD_L_CONTROL);
  EXPECT_EQ(ddse_find("dict_create")->open, DD_CLOSED);
  EXPECT_EQ(ddse_find("obje_put")->layout, 25);
}

}  // namespace
