// Graph controls in running boxes: what the item sends the control when
// the box is made, the DBOX graph operations and attributes as sequences of
// control messages with their out-codes, the queued graph requests, the
// notifications turned into box messages; first against a recording
// stand-in control, then against the graph editor's own control.
#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <tuple>

#include "dbox_samples.h"

namespace dbr_graph_test {

using namespace dbxtest;

constexpr int kGraph = DBR_GRAPH << 8 | 0, kOk = DBR_PUSH << 8 | 1;

// ---- The stand-in control -------------------------------------------------------------

// The record of the set-item-contents message as the control reads it.
struct contents_record {
  int32_t line;
  uint32_t item;
  uint8_t format;
  const char *text;
};

// Records every graph message (0x1000 to 0x1034) and answers from its
// tables; byte replies are 1 unless set otherwise.
struct fake_control {
  struct sent {
    uint32_t msg;
    PM_MP mp1, mp2;
  };
  std::vector<sent> log;
  std::map<uint32_t, PM_MR> replies;
  std::string text, contents, userData;
  std::vector<int32_t> items, lines;
  contents_record record{};
  std::string recordText;
  std::vector<uint32_t> msgs() const {
    std::vector<uint32_t> out;
    for (const sent &s : log) out.push_back(s.msg);
    return out;
  }
};
fake_control &fake() {
  static fake_control f;
  return f;
}

PM_MR fill(const std::vector<int32_t> &from, PM_MP count, PM_MP array) {
  auto *out = reinterpret_cast<int32_t *>(array);
  size_t n = std::min(from.size(), static_cast<size_t>(count));
  std::copy_n(from.begin(), n, out);
  return n;
}

PM_MR fake_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg < 0x1000 || msg > 0x1034) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  fake_control &f = fake();
  f.log.push_back({msg, mp1, mp2});
  if (auto r = f.replies.find(msg); r != f.replies.end()) return r->second;
  switch (msg) {
    case 0x102A: return f.text.size();
    case 0x102B: std::memcpy(reinterpret_cast<char *>(mp2), f.text.c_str(), f.text.size() + 1); return 1;
    case 0x1033: return f.contents.size();
    case 0x1018: std::memcpy(reinterpret_cast<char *>(mp2), f.contents.data(), f.contents.size()); return 1;
    case 0x1031: return f.userData.size();
    case 0x102D: return reinterpret_cast<PM_MR>(f.userData.data());
    case 0x1024: return f.items.size();
    case 0x1025: return fill(f.items, mp1, mp2);
    case 0x1016: return f.lines.size();
    case 0x1017: return fill(f.lines, mp1, mp2);
    case 0x102C:
      f.record = *reinterpret_cast<const contents_record *>(mp2);
      f.recordText = f.record.text ? f.record.text : "";
      return 0;
    default: return 1;
  }
}

class DbrGraph : public DbxTest {
 protected:
  void SetUp() override {
    DbxTest::SetUp();
    if (HasFatalFailure()) return;
    fake() = fake_control{};
    lib = dlopen((std::string(DBR_TEST_LIBDIR) + "/libveqgedp2.so").c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    setProc = reinterpret_cast<void (*)(PM_WNDPROC)>(dlsym(lib, "dbr_testlib_setProc"));
    ASSERT_NE(setProc, nullptr);
    setProc(fake_proc);
    setenv("VEQ_LIBPATH", DBR_TEST_LIBDIR, 1);
    calls().data["GRAPHDESCR"] = "Linedelim=@Main:class=head;nid=1024@";
  }
  void TearDown() override {
    DbxTest::TearDown();
    if (setProc) setProc(nullptr);
    if (lib) dlclose(lib);
  }
  DbrBox *graph_box_made() {
    int rc = 0;
    DbrBox *box = make(fx_pack(graph_box()), &rc);
    EXPECT_NE(box, nullptr) << rc;
    return box;
  }
  PM_HWND graph(DbrBox *box) { return control(box, kGraph); }
  std::string attr(DbrBox *box, const char *a, int *out) {
    *out = -1;
    if (dbr_op_getAttr(box, "steps", a, data, "got", out) != 0) return "<51>";
    return text(data, "got");
  }
  void *lib = nullptr;
  void (*setProc)(PM_WNDPROC) = nullptr;
};

TEST_F(DbrGraph, TheNewControlGetsScopeClientKeyAndDescriptionInThisOrder) {
  DbrBox *box = graph_box_made();
  ASSERT_NE(box, nullptr);
  const auto &log = fake().log;
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].msg, 0x100Eu);
  EXPECT_EQ(log[0].mp1, 1u);  // "multi_item"
  EXPECT_EQ(log[1].msg, 0x1000u);
  EXPECT_EQ(log[1].mp2, reinterpret_cast<PM_MP>(comGetDllHandle()));
  EXPECT_EQ(log[2].msg, 0x1002u);
  EXPECT_STREQ(reinterpret_cast<const char *>(log[2].mp2), "Linedelim=@Main:class=head;nid=1024@");
  // A refresh sends the description as the dialogue holds it now.
  fake().log.clear();
  calls().data["GRAPHDESCR"] = "Linedelim=@";
  int out = 0;
  dbr_op_refresh(box, "steps", &out);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(fake().msgs(), std::vector<uint32_t>{0x1002});
  EXPECT_STREQ(reinterpret_cast<const char *>(fake().log[0].mp2), "Linedelim=@");
}

// Each operation sends its messages in order, stops at the first refusal
// and reports it through the out-code.
TEST_F(DbrGraph, OperationsSendTheirMessagesAndStopAtTheFirstRefusal) {
  DbrBox *box = graph_box_made();
  ASSERT_NE(box, nullptr);
  char buffer[] = "data";
  struct op_case {
    const char *what;
    std::map<uint32_t, PM_MR> replies;
    std::function<void(int *)> call;
    std::vector<uint32_t> msgs;
    int out;
  };
  auto insert = [&](const char *format) {
    return [=](int *out) { dbr_op_InsertLines(box, "steps", 3, 2, format, buffer, out); };
  };
  auto set_contents = [&](const char *kind) {
    return [=](int *out) { dbr_op_SetItemContents(box, "steps", 3, 1, kind, "Paid", out); };
  };
  auto get_contents = [&](const char *kind) {
    return [=](int *out) {
      char *t = nullptr;
      dbr_op_GetItemContents(box, "steps", 3, 1, kind, &t, out);
      std::free(t);
    };
  };
  auto set_property = [&](const char *type) {
    return [=](int *out) { dbr_op_SetProperty(box, "steps", 3, 1, type, buffer, 4, out); };
  };
  auto get_property = [&](const char *type) {
    return [=](int *out) {
      void *d = nullptr;
      int32_t n = 0;
      dbr_op_GetProperty(box, "steps", 3, 1, type, &d, &n, out);
      std::free(d);
    };
  };
  auto whole = [&](const char *format) {
    return [=](int *out) {
      void *d = nullptr;
      int32_t n = 0;
      dbr_op_GetGraphContents(box, "steps", format, &d, &n, out);
      std::free(d);
    };
  };
  const op_case cases[] = {
      {"insert SDP", {}, insert("SDP"), {0x1006, 0x100C, 0x1019}, 0},
      {"insert sdp", {}, insert("sdp"), {0x1006, 0x100C, 0x1019}, 0},
      {"insert ascii-sdp", {}, insert("ascii-SDP"), {0x1006, 0x100C, 0x1019}, 0},
      {"insert other word", {}, insert("XML"), {0x1006}, 7},
      {"insert line refused", {{0x1006, 0}}, insert("SDP"), {0x1006}, 6},
      {"insert format refused", {{0x100C, 0}}, insert("SDP"), {0x1006, 0x100C}, 7},
      {"insert refused", {{0x1019, 0}}, insert("SDP"), {0x1006, 0x100C, 0x1019}, 8},
      {"delete line", {}, [&](int *out) { dbr_op_DeleteLine(box, "steps", 3, out); }, {0x1006, 0x101A}, 0},
      {"delete refused", {{0x101A, 0}}, [&](int *out) { dbr_op_DeleteSubLine(box, "steps", 3, out); },
       {0x1006, 0x101A}, 6},
      {"set contents", {}, set_contents("Alphanumeric"), {0x102C}, 0},
      {"set contents other word", {}, set_contents("text"), {}, 7},
      {"set contents missing line", {{0x102C, 1}}, set_contents("bitmap"), {0x102C}, 6},
      {"set contents missing item", {{0x102C, 2}}, set_contents("bitmap"), {0x102C}, 9},
      {"set contents format refused", {{0x102C, 3}}, set_contents("bitmap"), {0x102C}, 7},
      {"set contents not settable", {{0x102C, 4}}, set_contents("bitmap"), {0x102C}, 8},
      {"get contents", {}, get_contents("alphanumeric"), {0x1006, 0x1008, 0x100C, 0x102A, 0x102B}, 0},
      {"get contents missing item", {{0x1008, 0}}, get_contents("alphanumeric"), {0x1006, 0x1008}, 9},
      {"get contents other word", {}, get_contents("text"), {0x1006, 0x1008}, 7},
      {"get contents not delivered", {{0x102B, 0}}, get_contents("bitmap"),
       {0x1006, 0x1008, 0x100C, 0x102A, 0x102B}, 8},
      {"set property", {}, set_property("VEQ-buffer"), {0x1006, 0x1008, 0x1030, 0x1032, 0x102E}, 0},
      {"set property type refused", {{0x1030, 0}}, set_property("SDP"), {0x1006, 0x1008, 0x1030}, 7},
      {"set property size refused", {{0x1032, 0}}, set_property("SDP"), {0x1006, 0x1008, 0x1030, 0x1032}, 5},
      {"set property data refused", {{0x102E, 0}}, set_property("SDP"),
       {0x1006, 0x1008, 0x1030, 0x1032, 0x102E}, 8},
      {"get property", {}, get_property("alphanumeric"), {0x1006, 0x1008, 0x1030, 0x1031, 0x102D}, 0},
      {"get property other word", {}, get_property("xml"), {0x1006, 0x1008}, 7},
      {"get property missing line", {{0x1006, 0}}, get_property("SDP"), {0x1006}, 6},
      {"whole contents", {}, whole("SDP"), {0x100C, 0x1033, 0x1018}, 0},
      {"whole contents other word", {}, whole("XML"), {}, 7},
      {"whole contents not delivered", {{0x1018, 0}}, whole("ASCII-SDP"), {0x100C, 0x1033, 0x1018}, 8},
  };
  fake().contents = "<1024 A></1024>";
  for (const op_case &c : cases) {
    fake().log.clear();
    fake().replies = c.replies;
    int out = 0;
    c.call(&out);
    EXPECT_EQ(fake().msgs(), c.msgs) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }
  // What the messages carry.
  fake().replies.clear();
  fake().log.clear();
  int out = 0;
  dbr_op_InsertLines(box, "steps", -1, 2, "ASCII-SDP", buffer, &out);
  ASSERT_EQ(fake().log.size(), 3u);
  EXPECT_EQ(static_cast<int32_t>(fake().log[0].mp2), -1);
  EXPECT_EQ(fake().log[1].mp1, 1u);
  EXPECT_EQ(fake().log[2].mp1, 2u);
  EXPECT_EQ(fake().log[2].mp2, reinterpret_cast<PM_MP>(buffer));
  dbr_op_SetItemContents(box, "steps", 4, 0x12345, "BITMAP", "lib.pic", &out);
  EXPECT_EQ(fake().record.line, 4);
  EXPECT_EQ(fake().record.item, 0x2345u);  // the 16-bit item number
  EXPECT_EQ(fake().record.format, 8);
  EXPECT_EQ(fake().recordText, "lib.pic");
}

// Lengths the control answers are taken whole: texts and contents past 16
// bits come back complete; the caller gets copies it frees.
TEST_F(DbrGraph, TextsAndContentsBeyondSixteenBitsArriveWhole) {
  DbrBox *box = graph_box_made();
  ASSERT_NE(box, nullptr);
  fake().text = std::string(70000, 'x') + "end";
  fake().contents = std::string(66000, 'c');
  fake().userData = std::string("\0\1\2", 3);
  int out = 0;
  char *t = nullptr;
  dbr_op_GetItemContents(box, "steps", 0, 1, "alphanumeric", &t, &out);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t), fake().text);
  std::free(t);
  void *d = nullptr;
  int32_t n = 0;
  dbr_op_GetGraphContents(box, "steps", "SDP", &d, &n, &out);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(n, 66000);
  EXPECT_EQ(std::string(static_cast<char *>(d), static_cast<size_t>(n)), fake().contents);
  std::free(d);
  d = nullptr;
  dbr_op_GetProperty(box, "steps", 0, 1, "SDP", &d, &n, &out);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d, static_cast<void *>(fake().userData.data()));  // a copy: the control keeps its own
  EXPECT_EQ(std::string(static_cast<char *>(d), static_cast<size_t>(n)), fake().userData);
  std::free(d);
  // Empty contents: no buffer and out-code 0.
  fake().contents.clear();
  d = nullptr;
  dbr_op_GetGraphContents(box, "steps", "SDP", &d, &n, &out);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(n, 0);
}

TEST_F(DbrGraph, AttributesReadTheControlsAnswers) {
  DbrBox *box = graph_box_made();
  ASSERT_NE(box, nullptr);
  struct attr_case {
    const char *attr;
    std::function<void()> setup;
    std::string value;
  };
  std::string many;
  std::vector<int32_t> lines;
  for (int32_t i = 0; i < 3000; ++i) {
    lines.push_back(i);
    many += std::to_string(i) + (i < 2999 ? "," : "");
  }
  const attr_case cases[] = {
      {"SelectedItems", [] { fake().items = {2, 5, 9}; }, "2,5,9"},
      {"SelectedItems", [] { fake().items.clear(); }, ""},
      {"SelectedLines", [&] { fake().lines = lines; }, many},  // past 8,192 bytes
      {"LineCount", [] { fake().replies[0x1015] = 12; }, "+12"},
      {"LineClass", [] { fake().replies[0x101D] = static_cast<PM_MR>(-1); }, "-1"},
      {"LineType", [] { fake().replies[0x101E] = 7; }, "+7"},
      {"SubLines", [] { fake().replies[0x101F] = 0; }, "+0"},
      {"LineLevel", [] { fake().replies[0x1023] = 3; }, "+3"},
      {"CurrentLine", [] { fake().replies[0x1005] = static_cast<PM_MR>(-2); }, "-2"},
      {"CurrentItem", [] { fake().replies[0x1009] = 4, fake().replies[0x100A] = 2; }, "4,2"},
      {"CurrentItem", [] { fake().replies[0x1009] = static_cast<PM_MR>(-3), fake().replies[0x100A] = 0xFFFF; },
       "-3,65535"},
      {"LineExpand", [] { fake().replies[0x1020] = 1; }, "yes"},
      {"LineExpand", [] { fake().replies[0x1020] = 0; }, "no"},
  };
  for (const attr_case &c : cases) {
    fake().replies.clear();
    c.setup();
    int out = 0;
    EXPECT_EQ(attr(box, c.attr, &out), c.value) << c.attr;
    EXPECT_EQ(out, 0) << c.attr;
  }
  // Graph words are meant for graph controls: another kind answers 4.
  int out = 0;
  dbr_op_getAttr(box, "ok", "LineCount", data, "got", &out);
  EXPECT_EQ(out, 4);
  out = 0;
  dbr_op_DeleteLine(box, "ok", 0, &out);
  EXPECT_EQ(out, 8);
}

// "CurrentLine" acts at once; the other setters queue a request that the
// box's message loop carries out on its next run.
TEST_F(DbrGraph, SettersActAtOnceOrAtTheLoopsNextRun) {
  DbrBox *box = graph_box_made();
  ASSERT_NE(box, nullptr);
  run(box);
  struct set_case {
    const char *attr, *value;
    std::vector<uint32_t> atOnce, atRun;
    std::vector<PM_MP> mp2;  // of the messages at the run
    int out;
  };
  const set_case cases[] = {
      {"CurrentLine", "17", {0x1006}, {}, {}, 0},
      {"LineExpand", "yes", {}, {0x1021}, {0}, 0},
      {"LineExpand", "no", {}, {0x1022}, {0}, 0},
      {"LineExpand", "Yes", {}, {}, {}, 4},
      {"LineLevel", "5", {}, {0x1006}, {5}, 0},
      {"CurrentItem", "3,1", {}, {0x1006, 0x1008, 0x1028}, {3, 1, 0}, 0},
      {"CurrentItem", "7", {}, {}, {}, 0},  // no comma: nothing changes
      {"CurrentItem", "99999999999999999999,1", {}, {0x1006, 0x1008, 0x1028}, {0x7FFFFFFF, 1, 0}, 0},
      {"LineCount", "3", {}, {}, {}, 4},
  };
  for (const set_case &c : cases) {
    fake().log.clear();
    int out = 0;
    dbr_op_setAttr(box, "steps", c.attr, c.value, &out);
    EXPECT_EQ(fake().msgs(), c.atOnce) << c.attr << " " << c.value;
    EXPECT_EQ(out, c.out) << c.attr << " " << c.value;
    fake().log.clear();
    run(box);
    EXPECT_EQ(fake().msgs(), c.atRun) << c.attr << " " << c.value;
    for (size_t i = 0; i < c.mp2.size() && i < fake().log.size(); ++i)
      EXPECT_EQ(fake().log[i].mp2, c.mp2[i]) << c.attr << " " << c.value << " message " << i;
  }
}

// The control's notifications become box messages for the control; a
// right click queues the right-click messages.
TEST_F(DbrGraph, NotificationsQueueTheirBoxMessages) {
  DbrBox *box = graph_box_made();
  ASSERT_NE(box, nullptr);
  run(box);
  PM_HWND boxw = dbr_ext_dboxGetHandle(box);
  const std::pair<int, int> cases[] = {{1, DBR_M_SELCHANGED}, {2, DBR_M_DBLCLK},    {11, DBR_M_EXPAND},
                                       {13, DBR_M_COLLAPSE},  {15, DBR_M_DRAGSTART}, {16, DBR_M_DRAGDROP},
                                       {3, 0},                {12, 0}};
  for (auto [code, kind] : cases) {
    forget_queue();
    pm_sendMsg(boxw, WM_COMMAND, static_cast<PM_MP>(code) << 16 | kGraph, 0);
    auto q = queued();
    if (kind) {
      ASSERT_EQ(q.size(), 1u) << code;
      EXPECT_EQ(q[0], std::make_pair(kind, kGraph)) << code;
    } else {
      EXPECT_TRUE(q.empty()) << code;
    }
  }
  forget_queue();
  pm_sendMsg(graph(box), WM_BUTTON2DOWN, 0, 0);
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_RCPROC, kGraph}, {DBR_M_RCACTION, kGraph}}));
  // The procedures the messages run.
  forget_queue();
  pm_sendMsg(boxw, WM_COMMAND, static_cast<PM_MP>(11) << 16 | kGraph, 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 151 ev 9"}));
  (void)kOk;
}

// ---- The graph editor's control -----------------------------------------------------------

std::string tree_file(const char *path) {
  std::ifstream f(veq_tree_path(path));
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
std::string teller() { return tree_file("samples/graphs/teller.DX.txt"); }

class DbrGraphControl : public DbxTest {
 protected:
  void SetUp() override {
    DbxTest::SetUp();
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    calls().data["GRAPHDESCR"] = tree_file("samples/dbox/steps.descr");
  }
  long count(DbrBox *box) {
    int out = 0;
    dbr_op_getAttr(box, "steps", "LineCount", data, "n", &out);
    return std::strtol(text(data, "n").c_str(), nullptr, 10);
  }
};

TEST_F(DbrGraphControl, ContentsGoInAndComeOutAgain) {
  int rc = 0;
  DbrBox *box = make(fx_pack(graph_box()), &rc);
  ASSERT_NE(box, nullptr) << rc;
  std::string tagged = teller();
  int out = 0;
  dbr_op_InsertLines(box, "steps", 0, 0, "ascii-sdp", tagged.c_str(), &out);
  ASSERT_EQ(out, 0);
  const long lines = count(box);
  EXPECT_GT(lines, 3);
  // The whole graph as SDP; a line deleted; the SDP inserted again.
  void *sdp = nullptr;
  int32_t size = 0;
  dbr_op_GetGraphContents(box, "steps", "SDP", &sdp, &size, &out);
  ASSERT_EQ(out, 0);
  ASSERT_NE(sdp, nullptr);
  EXPECT_GT(size, 0);
  dbr_op_DeleteLine(box, "steps", 1, &out);
  EXPECT_EQ(out, 0);
  const long fewer = count(box);
  EXPECT_LT(fewer, lines);
  dbr_op_InsertLines(box, "steps", 0, 0, "sdp", sdp, &out);
  EXPECT_EQ(out, 0);
  EXPECT_GT(count(box), fewer);
  std::free(sdp);
  // Another format word: nothing after the line selection.
  const long before = count(box);
  out = 0;
  dbr_op_InsertLines(box, "steps", 2, 0, "XML", tagged.c_str(), &out);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(count(box), before);
  dbr_op_getAttr(box, "steps", "CurrentLine", data, "cur", &out);
  EXPECT_EQ(text(data, "cur"), "+2");  // the line selection stays
  // Item contents against lines and items the graph does not have.
  struct contents_case {
    int32_t line, item;
    const char *kind;
    int out;
  };
  const contents_case cases[] = {{static_cast<int32_t>(before) + 5, 1, "alphanumeric", 6},
                                 {1, 99, "alphanumeric", 9},
                                 {1, 1, "text", 7}};
  for (const contents_case &c : cases) {
    out = 0;
    dbr_op_SetItemContents(box, "steps", c.line, c.item, c.kind, "Checked", &out);
    EXPECT_EQ(out, c.out) << c.line << "," << c.item << " " << c.kind;
  }
  // The box's end frees the graph library.
  std::string lib = std::string(VEQ_STAGE_DIR) + "/lib/libveqgedp2.so";
  void *h = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  dlclose(h);
  end(box);
  EXPECT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace dbr_graph_test
