// Statements that reach the workstation: file_op on files and trees,
// obj_op lists of objects and directories, os_op with its hooks and
// clip_op on the headless clipboard; and the mode texts of chmod.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bas_run.h"
#include "veq/bas_data.h"
#include "veq/bas_var.h"
#include "veq/ddc.h"
#include "veq/hoi_dd.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"
#include "veq/vth_twin.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace bas_sysop_test {

namespace fs = std::filesystem;
using bastest::hook;

class Sys : public bastest::Interp {
 protected:
  static void SetUpTestSuite() { setenv("VEQ_DISPLAY", "headless", 1); }
  void SetUp() override {
    bastest::Interp::SetUp();
    work = base / "work";
    fs::create_directories(work);
  }
  void TearDown() override {
    bas_proc(6, nullptr);
    bas_proc(7, nullptr);
    bas_sleep = nullptr;
    bastest::Interp::TearDown();
  }
  int prog(const std::string &source) {
    runLines(source.c_str());
    return pb.state;
  }
  std::string basrc() { return item(env.curr, "!basrc"); }
  std::string path(const std::string &name) { return (work / name).string(); }
  void writeFile(const std::string &name, const std::string &bytes) {
    fs::create_directories((work / name).parent_path());
    std::ofstream(work / name, std::ios::binary) << bytes;
  }
  std::string readFile(const std::string &name) {
    std::ifstream in(work / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  TLV_ADM *buffer(const char *name) { return tlv_gbid(name, 0, 0); }

  fs::path work;
};

TEST_F(Sys, ModeTexts) {
  struct Case {
    const char *text;
    uint16_t before, after;
    int valid;
  } cases[] = {
      {"755", 0644, 0755, 1},      {"u+x", 0644, 0744, 1},   {"go-w", 0666, 0644, 1},
      {"a=r", 0777, 0444, 1},      {"=r", 0777, 0444, 1},    {"g=r", 0754, 0744, 1},
      {"u=rw,go=r", 0777, 0644, 1}, {"u+x-w", 0644, 0544, 1}, {"o+rwx", 0, 07, 1},
      {"0", 0777, 0, 1},           {"u+", 0644, 0644, 0},    {"u+x,", 0644, 0744, 0},
      {"8", 0644, 0644, 0},        {"1234567", 0, 0, 0},     {"ux", 0644, 0644, 0},
      {"", 0644, 0644, 0},
  };
  for (const Case &c : cases) {
    uint16_t mode = c.before;
    EXPECT_EQ(bas_chmod(c.text, &mode), c.valid) << c.text;
    if (c.valid != 0 || c.text == std::string("u+x,")) {
      EXPECT_EQ(mode, c.after) << c.text;
    }
  }
}

TEST_F(Sys, StatusOfFilesAndDirectories) {
  writeFile("big.dat", std::string(70000, 'b'));
  prog("10 buf_op create, common, buf_ref(st)\n"
       "20 file_op status, \"" + path("big.dat") + "\", buf_ref(st)\n"
       "30 buf_op create, common, buf_ref(d)\n"
       "40 file_op status, \"" + path("nowhere") + "\\\", buf_ref(d)\n"
       "50 D = !basrc\n"
       "60 file_op status, \"" + path("missing") + "\", buf_ref(d)\n");
  EXPECT_EQ(item(buffer("st"), "size"), "+70000");  // the whole size
  EXPECT_EQ(item(buffer("st"), "type"), "regular");
  EXPECT_EQ(item(buffer("d"), "type"), "directory");
  EXPECT_EQ(item(buffer("d"), "raccess"), "+1");
  EXPECT_EQ(item(buffer("d"), "waccess"), "+1");
  EXPECT_EQ(var("D"), "+0");
  EXPECT_EQ(basrc(), "+1");
  prog("10 file_op status, \"" + path("big.dat") + "\", buf_ref(nobuffer)\n");
  EXPECT_EQ(basrc(), "+3");
}

TEST_F(Sys, ReadStopsAtItsLimit) {
  writeFile("ok.txt", std::string(65472, 'r'));
  writeFile("long.txt", std::string(65473, 'r'));
  prog("10 file_op read, \"" + path("ok.txt") + "\", R\n20 A = !basrc\n"
       "30 file_op read, \"" + path("long.txt") + "\", L\n");
  EXPECT_EQ(var("A"), "+0");
  EXPECT_EQ(var("R").size(), 65472u);
  EXPECT_EQ(basrc(), "+5");
  EXPECT_EQ(var("L"), "(none)");
}

TEST_F(Sys, RenameOntoAFileChangesNothing) {
  writeFile("a.txt", "A");
  writeFile("b.txt", "B");
  prog("10 file_op rename, \"" + path("a.txt") + "\", \"" + path("b.txt") + "\"\n");
  EXPECT_EQ(basrc(), "+2");
  EXPECT_EQ(readFile("a.txt"), "A");
  EXPECT_EQ(readFile("b.txt"), "B");
  prog("10 file_op rename, \"" + path("a.txt") + "\", \"" + path("c.txt") + "\"\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_EQ(readFile("c.txt"), "A");
}

TEST_F(Sys, CopyIntoADirectoryThatHoldsTheName) {
  writeFile("A.TXT", "text");
  fs::create_directories(work / "X" / "A.TXT");
  prog("10 file_op copy, \"" + path("A.TXT") + "\", \"" + path("X") + "\"\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_EQ(readFile("X/A.TXT/A.TXT"), "text");
}

TEST_F(Sys, CopyOfATreeCopiesEveryEntry) {
  for (int i = 0; i < 450; ++i) writeFile("src/f" + std::to_string(i) + ".txt", std::to_string(i));
  writeFile("src/sub/deep/x.bin", std::string(40000, 'x'));  // more than one chunk
  writeFile("src/_D", "a name the file commands' listing leaves out");
  fs::create_directories(work / "dst");
  prog("10 file_op copy, \"" + path("src") + "\", \"" + path("dst") + "\"\n");
  EXPECT_EQ(basrc(), "+0");
  int files = 0;
  for (const auto &e : fs::recursive_directory_iterator(work / "dst"))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 452);
  EXPECT_TRUE(fs::exists(work / "dst" / "_D"));
  EXPECT_EQ(readFile("dst/f449.txt"), "449");
  EXPECT_EQ(readFile("dst/sub/deep/x.bin").size(), 40000u);
}

TEST_F(Sys, CopyIntoItsOwnTreeIsRefused) {
  writeFile("src/a.txt", "a");
  fs::create_directories(work / "src" / "in");
  prog("10 file_op copy, \"" + path("src") + "\", \"" + path("src/in") + "\"\n");
  EXPECT_EQ(basrc(), "+4");
  EXPECT_FALSE(fs::exists(work / "src" / "in" / "a.txt"));
  prog("10 file_op copy, \"" + path("src") + "\", \"" + path("file-not-dir") + "\"\n");
  EXPECT_EQ(basrc(), "+4");
}

TEST_F(Sys, ChmodWriteAppendMkdirRemove) {
  prog("10 file_op write, \"one\", \"" + path("m.txt") + "\"\n"
       "20 file_op append, \"two\", \"" + path("m.txt") + "\"\n"
       "30 file_op chmod, \"" + path("m.txt") + "\", \"640\"\n"
       "40 file_op chmod, \"" + path("m.txt") + "\", \"g=r,o+r\"\n"
       "50 file_op chmod, \"" + path("m.txt") + "\", \"bad\"\n"
       "60 B = !basrc\n"
       "70 file_op mkdir, \"" + path("newdir") + "\"\n"
       "80 file_op remove, \"" + path("newdir") + "\"\n"
       "90 file_op remove, \"" + path("newdir") + "\"\n");
  EXPECT_EQ(readFile("m.txt"), "onetwo");
  struct stat st {};
  ASSERT_EQ(stat((work / "m.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(var("B"), "+4");
  EXPECT_EQ(basrc(), "+1");
  EXPECT_FALSE(fs::exists(work / "newdir"));
  prog("10 file_op mkdir, \"\"\n");
  EXPECT_EQ(basrc(), "+4");
  prog("10 file_op dir, \"" + path("") + "\", \"*.txt\", L\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_NE(var("L").find("m.txt"), std::string::npos);
}

TEST_F(Sys, LongPathsAreUsedWhole) {
  // Two paths that agree in their first 80 characters name two files.
  const std::string deep = "folder-with-a-rather-long-name-to-pass-eighty-characters/" + std::string(40, 'n');
  fs::create_directories(work / deep);
  const std::string a = path(deep + "/first.txt"), b = path(deep + "/second.txt");
  ASSERT_GT(a.size(), 80u);
  prog("10 file_op write, \"one\", \"" + a + "\"\n20 file_op write, \"two\", \"" + b + "\"\n"
       "30 file_op read, \"" + a + "\", R\n");
  EXPECT_EQ(var("R"), "one");
  EXPECT_EQ(readFile(deep + "/second.txt"), "two");
}

// Object lists: the fixtures of the object-file handler's tests, a Basic
// object with its description, and objects too short for their headers.
class Objects : public Sys {
 protected:
  void SetUp() override {
    Sys::SetUp();
    const fs::path from = veq_tree_path("common/tests/data/objects");
    fs::create_directories(base / "fix");
    for (const char *f : {"graph.DX", "keys.SK", "model.DM", "section.DS"})
      fs::copy_file(from / f, base / "fix" / f);
  }
};

TEST_F(Objects, LongListShowsWhatTheHeadersHold) {
  object("fix", "basic", "[main]\nA = 1\n");
  prog("10 obj_op llist, \"fix\", \"\", L\n");
  EXPECT_EQ(basrc(), "+0");
  const std::string l = var("L");
  EXPECT_EQ(l.rfind("<lh>File:    Type:   Length:  Updvers:  Objvers:    Date:\n", 0), 0u) << l;
  EXPECT_NE(l.find("<li>graph    DX          21       ,,graph.DX\n"), std::string::npos) << l;
  EXPECT_NE(l.find("<li>keys     SK          28       25964      0x48   ,,keys.SK\n"), std::string::npos) << l;
  EXPECT_NE(l.find("<li>model    DM         370       ,,model.DM\n"), std::string::npos) << l;
  EXPECT_NE(l.find("<li>section  DS          64       ,,section.DS\n"), std::string::npos) << l;
  EXPECT_NE(l.find("<li>basic    BS         108         1      0x07   "), std::string::npos) << l;
  // Sorted by name.
  EXPECT_LT(l.find("basic"), l.find("graph"));
  EXPECT_LT(l.find("keys"), l.find("model"));
}

// Each object carries the format its own routines need, whatever the
// process compiled before it.
TEST_F(Objects, AnObjectHasTheFormatOfItsOwnRoutines) {
  object("fix", "newer", "[main]\n  endstep\n");
  object("fix", "basic", "[main]\nA = 1\n");
  prog("10 obj_op llist, \"fix\", \"\", L\n");
  EXPECT_EQ(basrc(), "+0");
  const std::string l = var("L");
  EXPECT_NE(l.find("<li>basic    BS         108         1      0x07   "), std::string::npos) << l;
  EXPECT_NE(l.find("<li>newer    BS "), std::string::npos) << l;
  EXPECT_NE(l.find("0x08"), std::string::npos) << l;
}

TEST_F(Objects, ShortObjectsListWithoutDetails) {
  std::ofstream(base / "fix" / "tiny.SK", std::ios::binary) << std::string("\xB4\x62\x00\x08\xCC\x00\x00\x04", 8);
  std::ofstream(base / "fix" / "cut.DS", std::ios::binary) << (std::string(7, '\0') + '\x2A' + std::string(34, '\0'));
  prog("10 obj_op llist, \"fix\", \"\", L\n");
  EXPECT_EQ(basrc(), "+0");
  const std::string l = var("L");
  EXPECT_NE(l.find("<li>tiny     SK      ,,tiny.SK\n"), std::string::npos) << l;
  EXPECT_NE(l.find("<li>cut      DS      ,,cut.DS\n"), std::string::npos) << l;
}

TEST_F(Objects, TypeTextsAndShortLists) {
  prog("10 obj_op slist, \"fix\", \"ds\", L\n20 A = !basrc\n30 obj_op list, \"fix\", \"Q\", M\n");
  EXPECT_EQ(var("A"), "+0");
  EXPECT_EQ(var("L"), "<li>section ,,section.DS\n");
  EXPECT_EQ(basrc(), "+4");
  prog("10 obj_op list, \"fix\", \"SK\", L\n");
  EXPECT_EQ(var("L"), "<lh>File:    Type:,Comment:\n<li>keys     SK,,keys.SK\n");
  prog("10 obj_op list, \"nodir\", \"\", L\n");
  EXPECT_EQ(basrc(), "+1");
  prog("10 obj_op testdir, \"fix\", buf_ref(x)\n20 A = !basrc\n30 obj_op testdir, \"nodir\", buf_ref(x)\n");
  EXPECT_EQ(var("A"), "+0");
  EXPECT_EQ(basrc(), "+1");
}

TEST_F(Objects, SameObjectInTwoBasesListsOnce) {
  const fs::path second = base.string() + "-2";
  fs::create_directories(second / "fix");
  fs::copy_file(base / "fix" / "keys.SK", second / "fix" / "keys.SK");
  setenv("VEQ_PATH", (base.string() + ";" + second.string()).c_str(), 1);
  fih_Close();
  int32_t *st = nullptr;
  ASSERT_EQ(fih_Open(&st), 0);
  prog("10 obj_op slist, \"fix\", \"SK\", L\n");
  EXPECT_EQ(var("L"), "<li>keys    ,,keys.SK\n");
  std::error_code ec;
  fs::remove_all(second, ec);
}

TEST_F(Objects, TestFillsTheAccessItems) {
  prog("10 buf_op create, common, buf_ref(o)\n"
       "20 obj_op test, \"keys\", \"fix\", \"SK\", buf_ref(o)\n30 A = !basrc\n"
       "40 obj_op test, \"none\", \"fix\", \"SK\", buf_ref(o)\n50 B = !basrc\n"
       "60 obj_op test, \"keys\", \"fix\", \"SK\", buf_ref(nobuf)\n");
  EXPECT_EQ(var("A"), "+0");
  EXPECT_EQ(item(buffer("o"), "raccess"), "+1");
  EXPECT_EQ(item(buffer("o"), "waccess"), "+1");
  EXPECT_EQ(item(buffer("o"), "protected"), "+0");
  EXPECT_EQ(var("B"), "+1");
  EXPECT_EQ(basrc(), "+3");
  fs::copy_file(veq_tree_path("common/tests/data/objects/keysp.SK"), base / "fix" / "keysp.SK");
  prog("10 obj_op test, \"keysp\", \"fix\", \"SK\", buf_ref(o)\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_EQ(item(buffer("o"), "protected"), "+1");
}

TEST_F(Objects, DirectoryListsAndPaths) {
  fs::create_directories(base / "other");
  prog("10 obj_op listbase, L, \"" + base.string() + ";/elsewhere\"\n"
       "20 obj_op listdir, D, \"" + base.string() + "\"\n"
       "30 obj_op llistdir, E, \"" + base.string() + "\"\n"
       "40 obj_op dirpath, \"fix\", P\n50 A = !basrc\n"
       "60 obj_op dirpath, \"nodir\", Q\n");
  EXPECT_EQ(var("L"), "<li>" + base.string() + "\n<li>/elsewhere\n");
  EXPECT_EQ(var("D"), "<li>fix\n<li>other\n<li>work\n");
  EXPECT_NE(var("E").find("<li>" + base.string() + "\\fix\n"), std::string::npos) << var("E");
  EXPECT_EQ(var("A"), "+0");
  EXPECT_NE(var("P").find("fix"), std::string::npos) << var("P");
  EXPECT_EQ(basrc(), "+1");
}

TEST_F(Objects, AutomationIsNotOffered) {
  EXPECT_EQ(prog("10 obj_op GetObjectType, o, t, n\n"), BAS_ST_ERROR);
  EXPECT_EQ(pb.basicErr, BAS_E_NOTIMPL);
  resetBlock();
  prog("10 obj_op clearbitmap, \"x\"\n");
  EXPECT_EQ(basrc(), "+99");
}

TEST_F(Sys, ClipboardFormats) {
  prog("10 clip_op put, \"Link\", \"APP\", \"TOP\", \"ITM\"\n");
  EXPECT_EQ(basrc(), "+0");
  size_t n = 0;
  void *raw = ddc_PasteClip(pm_clipRegisterFormat("Link"), &n);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(std::string(static_cast<char *>(raw), n), std::string("APP\0TOP\0ITM\0\0", 13));
  std::free(raw);

  EXPECT_EQ(prog("10 clip_op get, \"Bitmap\", X\n"), BAS_ST_ERROR);
  EXPECT_EQ(pb.basicErr, 4);
  resetBlock();

  // A block whose header states more than it holds.
  const std::string shortBlock("\xB4\x56\x00\x40\xCF\x00\x00\x06\x6B\x00", 10);
  ASSERT_NE(ddc_CopyClip(pm_clipRegisterFormat("TLVBuffer"), shortBlock.data(), shortBlock.size()), 0);
  prog("10 buf_op create, common, buf_ref(c)\n20 clip_op get, \"TLVBuffer\", buf_ref(c)\n");
  EXPECT_EQ(basrc(), "+3");

  // A link without its terminators.
  ASSERT_NE(ddc_CopyClip(pm_clipRegisterFormat("Link"), "APP", 3), 0);
  prog("10 clip_op get, \"Link\", A, B, C\n");
  EXPECT_EQ(basrc(), "+2");

  prog("10 buf_op create, common, buf_ref(b)\n20 b.k = \"v\"\n"
       "30 clip_op put, \"tlv\", buf_ref(b)\n"
       "40 buf_op create, common, buf_ref(d)\n"
       "50 clip_op get, \"TLVBuffer\", buf_ref(d)\n"
       "60 clip_op put, \"Text\", \"a\"\n"
       "70 clip_op get, \"Text\", T\n"
       "80 clip_op put, \"Text\", buf_ref(b)\n");
  EXPECT_EQ(item(buffer("d"), "k"), "v");
  EXPECT_EQ(var("T"), "a");
  EXPECT_EQ(basrc(), "+4");
}

std::vector<std::string> g_notes;
void note(int phase, const char *command) { g_notes.push_back(std::to_string(phase) + " " + command); }
int g_slept = -1;
int sleepHook(int seconds) {
  g_slept = seconds;
  return 7;
}

TEST_F(Sys, SystemRunsTheLineAndTellsHook6) {
  g_notes.clear();
  bas_proc(6, hook(note));
  prog("10 os_op system, \"echo out; echo more\", OUT\n");
  EXPECT_EQ(g_notes, (std::vector<std::string>{"0 echo out; echo more", "1 echo out; echo more"}));
  EXPECT_EQ(var("OUT"), "out\nmore\n");
  EXPECT_EQ(basrc(), "+0");
  EXPECT_EQ(item(env.curr, "!retc"), "+0");
  prog("10 os_op system, \"exit 3\"\n");
  EXPECT_EQ(basrc(), "+1");
}

TEST_F(Sys, SleepUsesItsHookOrSleeps) {
  bas_sleep = sleepHook;
  prog("10 os_op sleep, 5\n");
  EXPECT_EQ(g_slept, 5);
  EXPECT_EQ(basrc(), "+7");
  bas_sleep = nullptr;
  const auto start = std::chrono::steady_clock::now();
  prog("10 os_op sleep, 2\n");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(basrc(), "+0");
}

// Hook 7 as the window handler installs it: the statement runs on another
// thread.
std::thread::id g_ranOn;
int worker(int op, void *state, void *) {
  int rc = -1;
  std::thread t([&] {
    g_ranOn = std::this_thread::get_id();
    rc = op == 6 ? basXosop(static_cast<BAS_STATE *>(state)) : -1;
  });
  t.join();
  return rc;
}

TEST_F(Sys, Hook7RunsTheStatementElsewhere) {
  bas_proc(7, hook(worker));
  g_ranOn = {};
  prog("10 os_op system, \"echo far\", OUT\n");
  EXPECT_NE(g_ranOn, std::thread::id{});
  EXPECT_NE(g_ranOn, std::this_thread::get_id());
  EXPECT_EQ(var("OUT"), "far\n");
}

// The window handler's own hook 7: the command line runs on its worker
// while the window thread keeps dispatching its timer.
std::atomic<int> g_ticks{0};
std::vector<std::pair<int, int>> g_seen;  // (phase, ticks then)
std::vector<std::thread::id> g_noteThreads;
void tickNote(int phase, const char *) {
  g_seen.emplace_back(phase, g_ticks.load());
  g_noteThreads.push_back(std::this_thread::get_id());
}

TEST_F(Sys, SystemRunsOnTheWindowHandlersWorker) {
  ASSERT_EQ(vth_pmin(), 1);
  HOI_DD *dd = hoi_cddr()->cur;
  ASSERT_NE(dd, nullptr);
  ASSERT_EQ(vth_init(dd), 0);
  VTH_LS *prim = vth_opls("Desk", 10, 40, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  ASSERT_NE(prim, nullptr);
  g_ticks = 0;
  g_seen.clear();
  g_noteThreads.clear();
  vth_glob()->timerHook = [](VTH_GLOB *) {
    ++g_ticks;
    return 0;
  };
  vth_timer(1, 1, 5);
  bas_proc(6, hook(tickNote));
  bas_proc(7, hook(vth_twin));
  prog("10 os_op system, \"sleep 1; echo done\", OUT\n");
  vth_timer(0, 1, 0);
  vth_glob()->timerHook = nullptr;
  bas_proc(7, nullptr);
  vth_twin_terminateThread();
  vth_kill(dd);
  EXPECT_EQ(var("OUT"), "done\n");
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].first, 0);
  EXPECT_EQ(g_seen[1].first, 1);
  EXPECT_GT(g_seen[1].second, g_seen[0].second);  // the timer fired meanwhile
  EXPECT_NE(g_noteThreads[0], std::this_thread::get_id());
}

}  // namespace bas_sysop_test
