// dbdemo, the test host, on the sample boxes of samples/dbox: the samples
// are what the test writer makes, a key script gives the result kinds and
// buffers it prints, the payment box looks like its reference image
// (VEQ_REF_UPDATE=1 writes the samples and the image anew), and on the X11
// back end under Xvfb, driven by X key events, dbdemo prints the same and
// shows the same pixels as on the headless back end.
#include <cairo.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "dbox_samples.h"
#include "pm_refpng.h"
#include "x11_fixture.h"

namespace {

using namespace dbxtest;
using namespace x11test;

std::string dbdemo() { return std::string(VEQ_STAGE_DIR) + "/bin/dbdemo"; }

// The environment of a dbdemo run: the samples as object base.
std::vector<std::string> demo_env(const std::string &display, const std::string &veq_display) {
  std::vector<std::string> env = env_with(display, veq_display);
  env.push_back("VEQ_PATH=" + std::string(veq_short_path(samples_dir().c_str())));
  return env;
}

// Runs dbdemo headless to its end; its output lines and exit code.
std::vector<std::string> run_demo(std::vector<std::string> args, int *code = nullptr) {
  args.insert(args.begin(), dbdemo());
  child c;
  EXPECT_TRUE(c.start(args, demo_env("", "headless")));
  std::vector<std::string> out;
  std::string line;
  while (c.read_line(line)) out.push_back(line);
  int rc = c.wait_exit();
  if (code) *code = rc;
  return out;
}

TEST(DbDemo, SamplesAreWhatTheWriterMakes) {
  for (auto &[name, bytes] : samples()) {
    std::string path = samples_dir() + "/demo/" + name;
    if (pm_refUpdate()) {
      ::mkdir((samples_dir()).c_str(), 0755);
      ::mkdir((samples_dir() + "/demo").c_str(), 0755);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(read_bytes(path), bytes) << path << " differs from what the writer makes";
  }
}

std::string payment_data() { return data_file("payment", {{"account", "1234-567890"}, {"amount", "250.00"}}); }
std::string transfer_data() {
  return data_file("transfer", {{"from", "1234-567890"}, {"amount", "+1250.50"}, {"urgent", "1"}, {"speed", "express"},
                                {"memo", "Rent"}, {"reference", "Flat 3"}, {"CURRENCIES", "<li>CHF<li>EUR<li>USD"},
                                {"currency", "EUR"}, {"PURPOSES", "<li>Rent<li>Salary<li>Invoice"},
                                {"purpose", "<li se>Rent"}, {"days", "3"}, {"priority", "7"}});
}

// Tab to Print and press it, back to Pay, Enter (Pay is the default now),
// Alt+F4 to leave.
const char *const kScript = "tab space shift+tab enter alt+f4";
const std::vector<std::string> kPaymentRun = {
    "kind 2 procedure event=0 item=100 length=22",
    "kind 8 shown",
    "ready",
    "kind 1 action \"tPrinting the receipt\"",
    "kind 2 procedure event=4 item=104 length=48",
    "kind 3 event 1",
    "end",
    "data account=1234-567890",
    "data amount=250.00",
    "data account_label=Account:",
    "data amount_label=Amount:",
};

// The output with the ready line's window handle left out.
std::vector<std::string> normalised(std::vector<std::string> lines) {
  for (std::string &l : lines)
    if (l.rfind("ready", 0) == 0) l = "ready";
  return lines;
}

TEST(DbDemo, KeyScriptOnThePaymentBox) {
  int code = -1;
  std::vector<std::string> out = run_demo({"-data", payment_data(), "-keys", kScript, "demo.payment"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(normalised(out), kPaymentRun);
}

// The transfer form typed from empty: an account, an amount (stored as the
// normalised number), a reference, the check box by Space, the second
// radio button by the cursor key; Alt+F4 leaves.
TEST(DbDemo, KeyScriptOnTheTransferForm) {
  int code = -1;
  std::vector<std::string> out = run_demo(
      {"-keys", "1 2 3 4 - 5 6 7 8 9 0 tab 1 2 5 0 . 5 tab R e n t space M a y tab space tab down tab alt+f4",
       "demo.transfer"},
      &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(normalised(out),
            (std::vector<std::string>{"kind 8 shown", "ready", "kind 3 event 1", "end", "data from_label=From:",
                                      "data amount_label=Amount:", "data ref_label=Reference:", "data urgent=1",
                                      "data memo=", "data currency_label=Currency:", "data currency=",
                                      "data days_label=Days:", "data days=0", "data priority=0",
                                      "data from=1234-567890", "data amount=+1250.50", "data reference=Rent May",
                                      "data speed=express"}));
  // A stored amount shows formatted and goes back unchanged; an amount typed
  // over it is stored normalised.
  out = run_demo({"-data", transfer_data(), "-keys", "tab end backspace backspace 7 5 tab esc", "demo.transfer"},
                 &code);
  EXPECT_EQ(code, 0);
  std::vector<std::string> data;
  for (const std::string &l : out)
    if (l.rfind("data amount=", 0) == 0 || l.rfind("data from=", 0) == 0) data.push_back(l);
  EXPECT_EQ(data, (std::vector<std::string>{"data from=1234-567890", "data amount=+1250.75"}));
}

std::string account_data() {
  return data_file("account", {{"customer", "Ann Example"},
                               {"PAGES", "<0,0>~Owner,demo.OWNER,owner<0,1>~Limits,demo.LIMITS,limits"}});
}

// The account form with its two tab pages: the first page's box is made
// when the form is shown and the run switches to it; what is typed there
// lands in the page's buffer; a click on the second tab brings its page,
// whose box is made then. The pictures of the form with each page are checked in.
TEST(DbDemo, KeyScriptOnTheAccountFormAndItsTabPages) {
  const char *rd = std::getenv("VEQ_RUNDIR");
  std::string stem = std::string(rd ? rd : "/tmp") + "/account." + std::to_string(::getpid());
  std::string ref = std::string(VEQ_TEST_DATA) + "/ref/account.png";
  int code = -1;
  std::vector<std::string> out =
      run_demo({"-data", account_data(), "-keys", "A n n tab B e r n snap click:380,234 1 2 0 0 tab space snap alt+f4",
                "-png", pm_refUpdate() ? ref : stem + ".png", "demo.account"},
               &code);
  EXPECT_EQ(code, 0);
  // The form and its first page are shown; the runtime switches to the
  // page, which then holds the focus.
  EXPECT_EQ(normalised(out),
            (std::vector<std::string>{
                "page demo.OWNER", "kind 8 shown", "kind 8 shown", "kind 12 switch demo.OWNER", "kind 8 shown", "ready",
                "page demo.LIMITS", "kind 12 switch box", "kind 12 switch demo.LIMITS", "kind 8 shown",
                "kind 3 event 1", "end", "page demo.OWNER !mainBuffer=", "page demo.OWNER name_label=Name:",
                "page demo.OWNER city_label=City:", "page demo.OWNER name=Ann", "page demo.OWNER city=Bern",
                "page demo.LIMITS !mainBuffer=", "page demo.LIMITS daily_label=Daily:", "page demo.LIMITS blocked=1",
                "page demo.LIMITS daily=+1200.00", "data customer=Ann Example",
                "data PAGES=<0,0>~Owner,demo.OWNER,owner<0,1>~Limits,demo.LIMITS,limits",
                "data customer_label=Customer:", "data pages=limits"}));
  if (pm_refUpdate()) GTEST_SKIP() << "reference written: " << ref;
  for (const char *n : {"", "-1", "-2"})
    pm_expectLikeReference(stem + n + ".png", std::string(VEQ_TEST_DATA) + "/ref/account" + n + ".png",
                           stem + n + ".diff.png");
}

std::string tree_text(const char *path) {
  std::ifstream f(veq_tree_path(path));
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The graph box: its element description and its contents come from the
// data buffer (GRAPHDESCR through the control's reference, GRAPHDATA
// inserted as DBOX insert does); two lines down select (procedure 104),
// Space opens the line (double click, 105), one more down selects; at the
// end the control reads the line last addressed. Its picture after the
// selections is checked in.
TEST(DbDemo, KeyScriptOnTheGraphBox) {
  const char *rd = std::getenv("VEQ_RUNDIR");
  std::string stem = std::string(rd ? rd : "/tmp") + "/graph." + std::to_string(::getpid());
  std::string data = data_file("graph", {{"GRAPHDESCR", tree_text("samples/dbox/steps.descr")},
                                         {"GRAPHDATA", tree_text("samples/graphs/teller.DX.txt")}});
  int code = -1;
  std::vector<std::string> out = run_demo({"-data", data, "-graph", "steps=GRAPHDATA", "-keys",
                                           "down down space down snap alt+f4", "-png", stem + ".png", "demo.graph"},
                                          &code);
  EXPECT_EQ(code, 0);
  out = normalised(out);
  out.resize(std::min<size_t>(out.size(), 10));
  EXPECT_EQ(out, (std::vector<std::string>{
                     "insert steps out=0", "kind 8 shown", "ready", "kind 2 procedure event=4 item=104 length=20",
                     "kind 2 procedure event=4 item=104 length=20", "kind 2 procedure event=5 item=105 length=20",
                     "kind 2 procedure event=4 item=104 length=20", "kind 3 event 1",
                     "graph steps LineCount=+8 CurrentLine=+3 CurrentItem=3,0 SelectedItems=0", "end"}));
  pm_checkReference(stem + "-1.png", std::string(VEQ_TEST_DATA) + "/ref/graph.png");
  std::remove((stem + ".png").c_str());
}

TEST(DbDemo, TheWindowsTemplateBoxEndsOnEnter) {
  int code = -1;
  std::vector<std::string> out = run_demo({"-keys", "enter", "demo.notice"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(normalised(out), (std::vector<std::string>{"kind 8 shown", "ready", "kind 4 enter", "end",
                                                        "data line1=Your receipt has been printed.",
                                                        "data line2=Press Enter to close."}));
}

TEST(DbDemo, UsageAndLoadErrors) {
  struct usage_case {
    std::vector<std::string> args;
    int code;
  };
  const usage_case cases[] = {
      {{}, 1}, {{"-keys", "nokey", "demo.payment"}, 1}, {{"demo.missing"}, 1}, {{"-file", "/nonexistent"}, 1},
      {{"-file", std::string(VEQ_TEST_DATA) + "/notice.res"}, 2},  // no packed box
  };
  for (const usage_case &c : cases) {
    int code = -1;
    run_demo(c.args, &code);
    EXPECT_EQ(code, c.code) << (c.args.empty() ? "" : c.args.back());
  }
}

// A box placed (-x, -y) partly outside the screen is moved onto it, whole
// where it fits; one on the screen stays where it is.
TEST(DbDemo, ABoxOutsideTheScreenIsMovedOntoIt) {
  int code = -1;
  const std::vector<std::string> out = run_demo({"-x", "3000", "-y", "3000", "-keys", "alt+f4", "demo.payment"}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(out.empty());
  int x = -1, y = -1, cx = 0, cy = 0, fromX = 0, fromY = 0, screenCx = 0, screenCy = 0;
  ASSERT_EQ(std::sscanf(out[0].c_str(), "moved x=%d y=%d cx=%d cy=%d (from x=%d y=%d on a %dx%d screen)", &x, &y, &cx,
                        &cy, &fromX, &fromY, &screenCx, &screenCy),
            8)
      << out[0];
  EXPECT_GT(fromX + cx, screenCx) << "it was outside";
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + cx, screenCx);
  EXPECT_LE(y + cy, screenCy);
  for (const std::string &l : run_demo({"-keys", "alt+f4", "demo.payment"})) EXPECT_NE(l.rfind("moved", 0), 0u) << l;
}

// The box as it first waits for input: Pay, the template's default, has
// the focus.
TEST(DbDemo, ThePaymentBoxLooksLikeItsReference) {
  const char *rd = std::getenv("VEQ_RUNDIR");
  std::string stem = std::string(rd ? rd : "/tmp") + "/payment." + std::to_string(::getpid());
  std::string ref = std::string(VEQ_TEST_DATA) + "/ref/payment.png";
  if (pm_refUpdate()) ::mkdir((std::string(VEQ_TEST_DATA) + "/ref").c_str(), 0755);
  int code = -1;
  run_demo({"-data", payment_data(), "-keys", "esc", "-png", pm_refUpdate() ? ref : stem + ".png", "demo.payment"},
           &code);
  ASSERT_EQ(code, 0);
  if (pm_refUpdate()) GTEST_SKIP() << "reference written: " << ref;
  pm_expectLikeReference(stem + ".png", ref, stem + ".diff.png");
}

// The transfer form with stored values: the amount formatted by its
// picture, the check box checked, the second radio button selected.
TEST(DbDemo, TheTransferFormLooksLikeItsReference) {
  const char *rd = std::getenv("VEQ_RUNDIR");
  std::string stem = std::string(rd ? rd : "/tmp") + "/transfer." + std::to_string(::getpid());
  std::string ref = std::string(VEQ_TEST_DATA) + "/ref/transfer.png";
  int code = -1;
  run_demo({"-data", transfer_data(), "-keys", "esc", "-png", pm_refUpdate() ? ref : stem + ".png", "demo.transfer"},
           &code);
  ASSERT_EQ(code, 0);
  if (pm_refUpdate()) GTEST_SKIP() << "reference written: " << ref;
  pm_expectLikeReference(stem + ".png", ref, stem + ".diff.png");
}

// An X picture as PNG, to be looked at.
void write_png(const image &img, const std::string &path) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.w, img.h);
  cairo_surface_flush(s);
  unsigned char *d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) reinterpret_cast<uint32_t *>(d + y * stride)[x] = img.at(x, y);
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

class DbDemoX11 : public XServerTest {
 protected:
  struct x_key {
    KeySym sym;
    unsigned state;
  };
  // One sample run headless (its output; the ready picture in `want`),
  // then the same box on the X screen until it is ready; its X window.
  Window start_both(const std::string &data, const char *script, const char *box, std::vector<std::string> &headless,
                    image &want, const std::vector<std::string> &extra = {}) {
    std::string png = tag_ + ".headless.png";
    std::vector<std::string> args = {"-data", data, "-keys", script, "-png", png};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(box);
    headless = run_demo(args);
    std::string err;
    EXPECT_TRUE(read_png(png, want, err)) << err;
    ::unlink(png.c_str());
    std::vector<std::string> x = {dbdemo(), "-data", data};
    x.insert(x.end(), extra.begin(), extra.end());
    x.push_back(box);
    EXPECT_TRUE(demo_.start(x, demo_env(display_, "x11")));
    std::string line;
    while (demo_.read_line(line)) {
      out_.push_back(line);
      if (line.rfind("ready", 0) == 0) break;
    }
    unsigned hwnd = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "ready box=0x%x", &hwnd), 1) << line;
    return hwnd ? find_window(hwnd) : 0;
  }
  // The X window shows the headless pixels; the X picture is kept as
  // `keep` when one is named.
  void expect_pixels(Window xid, const image &want, const std::string &keep = "") {
    image shot;
    screenshot(xid, shot);
    if (!keep.empty()) write_png(shot, keep);
    ASSERT_EQ(shot.w, want.w);
    ASSERT_EQ(shot.h, want.h);
    std::string where;
    EXPECT_EQ(differing(shot, want, 2, &where), 0) << "first difference at " << where;
  }
  // The keys as X key events; dbdemo's output to its end.
  std::vector<std::string> type_to_end(Window xid, const std::vector<x_key> &keys) {
    Time t = 1000;
    for (const x_key &k : keys) {
      send_key(xid, k.sym, k.state, true, ++t);
      send_key(xid, k.sym, k.state, false, ++t);
    }
    std::string line;
    while (demo_.read_line(line)) out_.push_back(line);
    EXPECT_EQ(demo_.wait_exit(), 0);
    return normalised(out_);
  }
  child demo_;
  std::vector<std::string> out_;
};

// The X11 back end: the same run driven by X key events prints the same,
// and the box on the X screen shows the headless image's pixels.
TEST_F(DbDemoX11, SameRunAndSamePixelsAsHeadless) {
  std::vector<std::string> headless;
  image want;
  Window xid = start_both(payment_data(), kScript, "demo.payment", headless, want);
  ASSERT_NE(xid, 0u);
  expect_pixels(xid, want);
  std::vector<std::string> out =
      type_to_end(xid, {{XK_Tab, 0}, {XK_space, 0}, {XK_Tab, ShiftMask}, {XK_Return, 0}, {XK_F4, Mod1Mask}});
  EXPECT_EQ(out, normalised(headless));
  EXPECT_EQ(out, kPaymentRun);
}

// The account form on the X11 back end: its first tab page shows the same
// pixels as on the headless back end, and the keys typed into the page as
// X key events give the same run and buffers. The X picture is kept beside
// the test's other output files (VEQ_RUNDIR) to be looked at.
TEST_F(DbDemoX11, TheAccountFormAndItsPageAsHeadless) {
  std::vector<std::string> headless;
  image want;
  Window xid = start_both(account_data(), "A n n tab B e r n alt+f4", "demo.account", headless, want);
  ASSERT_NE(xid, 0u);
  expect_pixels(xid, want, tag_ + ".x11.png");
  EXPECT_EQ(type_to_end(xid, {{XK_a, ShiftMask}, {XK_n, 0}, {XK_n, 0}, {XK_Tab, 0}, {XK_b, ShiftMask}, {XK_e, 0},
                              {XK_r, 0}, {XK_n, 0}, {XK_F4, Mod1Mask}}),
            normalised(headless));
}

// The graph box on the X11 back end: the filled graph control shows the
// headless pixels, and the keys as X key events select and open the same
// lines, with the same procedures and the same graph attributes at the end.
TEST_F(DbDemoX11, TheGraphBoxAsHeadless) {
  std::vector<std::string> headless;
  image want;
  std::string data = data_file("graphx", {{"GRAPHDESCR", tree_text("samples/dbox/steps.descr")},
                                          {"GRAPHDATA", tree_text("samples/graphs/teller.DX.txt")}});
  Window xid = start_both(data, "down down space down alt+f4", "demo.graph", headless, want,
                          {"-graph", "steps=GRAPHDATA"});
  ASSERT_NE(xid, 0u);
  expect_pixels(xid, want, tag_ + ".x11.png");
  std::vector<std::string> out =
      type_to_end(xid, {{XK_Down, 0}, {XK_Down, 0}, {XK_space, 0}, {XK_Down, 0}, {XK_F4, Mod1Mask}});
  // The X screen is smaller: the box was moved onto it first.
  if (!out.empty() && out[0].rfind("moved", 0) == 0) out.erase(out.begin());
  EXPECT_EQ(out, normalised(headless));
}

}  // namespace
