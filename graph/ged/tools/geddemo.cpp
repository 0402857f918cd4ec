// geddemo: looks at element descriptions of the graph editor.
//
//   geddemo lines [FILE|-]   the lines of a description (the built-in one
//                            without FILE) as the parser meets them: the
//                            line delimiter in force, then per line its
//                            name and attribute entries, or the settings
//                            line as it stands.
//   geddemo describe [FILE|-] what the parser makes of it: pictures, field
//                            definitions, step kinds, bins and their file,
//                            switches and spacing.
//   geddemo sgml FILE|-      reads graph contents in their tagged text form
//                            (ASCII-SDP) and writes them out again.
//   geddemo palette [--keys SCRIPT] [--png FILE]
//                            shows the built-in description's palette, bins,
//                            expand, breakpoint and cursor marks in a window;
//                            a press on a cell makes it current, a press on a
//                            bin shows it open until the release.
//   geddemo show DIR NAME [--keys SCRIPT] [--png FILE]
//                            shows the graph of the object NAME.DX in the
//                            object directory DIR, passes the script's keys,
//                            scroll-bar commands and clicks to it, prints the
//                            notifications and at the end the graph packed
//                            again in its tagged text form.
//   geddemo edit DIR NAME [--keys SCRIPT] [--png FILE]
//                            runs the graph control of the library loaded
//                            by name on the graph program NAME.DX as the
//                            runtime's step does: prints each run's end
//                            code and, after 0, the graph packed again.
//   geddemo control SCRIPT [--png FILE]
//                            a dialog with a "VeqGraphControl" child, sent
//                            the script's messages; prints the replies and
//                            the notifications.
//   geddemo debug DIR NAME [--keys SCRIPT] [--png FILE]
//                            the debugger view of NAME.DX, asked node by
//                            node; prints each answer and each command.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "ged_default.h"
#include "ged_lex.h"
#include "tools/ged_graphwin.h"
#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/ged.h"
#include "veq/ged_ctl.h"
#include "veq/dec.h"
#include "veq/kernel/module.h"
#include "veq/pm_ctl.h"
#include "veq/osc.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: geddemo lines [FILE|-]",
    "    prints the lines of an element description (FILE, '-' for standard input,",
    "    the built-in description without FILE) as the parser meets them: the line",
    "    delimiter in force, then each line's name and attribute entries.",
    "usage: geddemo describe [FILE|-]",
    "    prints what the parser makes of the description: pictures, field definitions,",
    "    step kinds with their numbers and fields, bins and the bin file, switches and",
    "    spacing.",
    "usage: geddemo sgml FILE|-",
    "    reads graph contents in their tagged text form (ASCII-SDP) and writes the",
    "    packet read out again in that form.",
    "usage: geddemo palette [--keys SCRIPT] [--png FILE]",
    "    shows the palette of the built-in description with its bins, expand marks and",
    "    the debugger's breakpoint and cursor marks. A press on a cell makes that step",
    "    kind current (its name and number are printed); a press on a bin shows it open",
    "    until the release. SCRIPT: words press:X,Y release:X,Y click:X,Y (window",
    "    coordinates from the top left); --png draws headless, runs the script, writes",
    "    FILE and ends. Otherwise the program prints \"ready palette=HWND\" after the",
    "    script and runs until its window is closed.",
    "usage: geddemo show DIR NAME [--keys SCRIPT] [--png FILE]",
    "    shows the graph of the object NAME.DX (a graph program) in the object",
    "    directory DIR with its pictures, fields, tree lines and expand marks.",
    "    SCRIPT: words up down home end pgup pgdn ctrl+tab plus minus (keys; plus and",
    "    minus are the keypad's), bar:down bar:up bar:pgdn bar:pgup bar:N (the scroll",
    "    bar) and click:X,Y (button 1, window coordinates from the top left), and",
    "    edits of the graph: insert:NID,X,Y (a step of kind NID dropped at X,Y),",
    "    move:X,Y branch:X,Y copy:X,Y copybranch:X,Y (the current step, or its",
    "    branch, moved or copied there) and delete:TYPE (at the current line: 0 the",
    "    step, 1 its sub-lines, 2 its branch); each prints its answer. The",
    "    notifications to the parent are printed as \"notify N\", and at the end the",
    "    graph packed again in its tagged text form. --png draws headless, runs the",
    "    script, writes FILE and ends; otherwise the program prints \"ready",
    "    graph=HWND\" after the script and runs until its window is closed.",
    "usage: geddemo edit DIR NAME [--keys SCRIPT] [--png FILE]",
    "    loads the graph editor (\"veqged$$\") and the form handler (\"veqbfh$$\") by",
    "    name and runs the graph control modally on the graph program NAME.DX in the",
    "    object directory DIR, with the runtime's callbacks: each run's end code is",
    "    printed (\"end N\": 0 OK or Enter, 2 cancel, 4 click, 5 double click, 15",
    "    help); after 0 the graph is packed (\"pack N\") and printed in its tagged",
    "    text form. Runs end on 0, 1 and 2; other codes run the control again.",
    "    SCRIPT: keys up down home end pgup pgdn enter esc f1 space tab del plus minus",
    "    (ctrl+ and shift+ before any word hold those keys), click:X,Y dclick:X,Y",
    "    drag:X1,Y1,X2,Y2 and the buttons ok cancel. --png ends with OK and writes",
    "    the window.",
    "usage: geddemo control SCRIPT [--png FILE]",
    "    a dialog whose \"VeqGraphControl\" child gets what a dialog box sends it",
    "    first, then the script's messages by name (setcurrentline:3, delete:1,",
    "    insert:FILE, replace:TYPE,FILE, setitemcontents:LINE,ITEM,FORMAT,TEXT,",
    "    queryitemtext, queryall, queryselectarray:N, setuserdata:TEXT, ...) and",
    "    input words as for edit; prints \"NAME -> REPLY\" and \"notify id ID code",
    "    N\".",
    "usage: geddemo debug DIR NAME [--keys SCRIPT] [--png FILE]",
    "    the debugger view of the graph program NAME.DX, asked before each node in",
    "    the order the interpreter runs them (\"node I nid N: ANSWER\", 100 on, 101 a",
    "    breakpoint, 106 the step-over point) and waiting at the first node, after",
    "    step and step into, and where the view asks (\"execute CODE\": 102 step",
    "    into, 104 off, 105 go, 107 step). SCRIPT: the buttons go over step into bp",
    "    reset off, keys enter shift+enter tab up down, clicks; --png answers go",
    "    once the words are used up.",
    "usage: geddemo dec DIR NAME... [--keys SCRIPT] [--png FILE]",
    "    a debugger session (\"veqdec$$\" loaded by name) with one graph debugger per",
    "    program NAME.DX, nested, so that their windows cascade in the session's",
    "    parent window; each program, the innermost first, is stepped node by node",
    "    through dec_nsk_onStep, with a breakpoint on its first step: \"NAME node I nid",
    "    N: CODE 'C'\" (105 'i' on, 107 'k' step, 102 'f' step into, 104 'h' off).",
    "    SCRIPT as for debug; --png pictures the parent window when the words are",
    "    used up and then answers go.",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

bool readAll(const char *name, std::string &text) {
  if (std::strcmp(name, "-") == 0) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string shown(char c) {
  if (static_cast<unsigned char>(c) < 32) return "^" + std::string(1, static_cast<char>(c + 64));
  return std::string(1, c);
}

const char *const kSettings[] = {"Linedelim=", "Namedelim=", "Attrdelim=", "Valuedelim=",
                                 "IndentSpace=", "LineSpace=", "FieldSpace=", "BranchSpace="};

int lines(const std::string &text) {
  char lineDelim = '\n', nameDelim = ':', attrDelim = ';';
  std::string work;
  int n = gedSkipWhiteSpace(text.data(), text.size(), lineDelim, work);
  std::printf("line delimiter %s, %d lines\n", shown(lineDelim).c_str(), n);
  std::vector<char *> parts(static_cast<size_t>(n) + 2);
  int k = gedBreakline(work.data(), lineDelim, parts.data(), n + 1);
  for (int i = 0; i < k; ++i) {
    const char *line = parts[static_cast<size_t>(i)];
    if (!*line) continue;
    const char *setting = nullptr;
    const char *value = nullptr;
    for (const char *kw : kSettings)
      if ((value = gedKeyword(line, kw))) {
        setting = kw;
        break;
      }
    if (setting) {
      // Delimiters change for the lines that follow, as in the parser.
      char d = 0;
      if (!std::strcmp(setting, "Namedelim=") && gedDelimiter(value, d)) nameDelim = d;
      if (!std::strcmp(setting, "Attrdelim=") && gedDelimiter(value, d)) attrDelim = d;
      std::printf("%3d setting %s%s\n", i + 1, setting, value);
      continue;
    }
    std::string copy = line;
    char *halves[33];
    if (gedBreakline(copy.data(), nameDelim, halves, 32) < 2) {
      std::printf("%3d (no name delimiter) %s\n", i + 1, line);
      continue;
    }
    std::printf("%3d %s\n", i + 1, halves[0]);
    char *attrs[129];
    int a = gedBreakline(halves[1], attrDelim, attrs, 128);
    for (int j = 0; j < a; ++j) std::printf("      %s\n", attrs[j]);
  }
  return 0;
}

const char *nameOf(const gedName *n) { return n && n->Name() ? n->Name() : "-"; }

const char *kindOf(const gedStepType *t) {
  if (dynamic_cast<const gedStepTypeHead *>(t)) return "head";
  if (dynamic_cast<const gedStepTypeNode *>(t)) return "node";
  if (dynamic_cast<const gedStepTypeLeaf *>(t)) return "leaf";
  if (dynamic_cast<const gedStepTypeHeader *>(t)) return "header";
  if (dynamic_cast<const gedStepTypeFooter *>(t)) return "footer";
  return "?";
}

void printDef(const char *role, gedStepDef *d) {
  if (!d) return;
  std::printf("  %-8s %-12s nid %-5u picture %-8s open %-8s fields", role, nameOf(d),
              static_cast<unsigned>(d->nid), nameOf(d->bitmap), nameOf(d->open));
  if (d->type) {
    gedStepTFList &links = d->type->fields;
    for (gedStepTypeField *l = links.First(); l; l = links.Next()) {
      std::printf(" %s", nameOf(l->field));
      if (l->count != 1 || l->gap != 0) std::printf("[%d]%d", l->count, l->gap);
    }
  }
  std::printf("\n");
}

void printBins(const char *what, gedBinList &list) {
  std::printf("  %-8s", what);
  for (int rc = list.start(); rc == 0; rc = list.fwd()) {
    auto *b = static_cast<gedBin *>(list.get());
    std::printf(" %s (%s, picture %s)", nameOf(b), b->type == GEDBINOPEN ? "open" : "closed",
                nameOf(b->bitmap));
  }
  // Kept in the run directory's "ged" folder when steps are copied.
  if (list.File()) std::printf(", file ged/%s", list.File());
  std::printf("\n");
}

int describe(const std::string &text) {
  gedDescription desc;
  desc.Parse(text.c_str());
  std::printf("pictures:");
  for (int rc = desc.bitmaps.start(); rc == 0; rc = desc.bitmaps.fwd()) {
    auto *b = static_cast<gedBitmap *>(desc.bitmaps.get());
    std::printf(" %s=%s", nameOf(b), b->Reference() ? b->Reference() : "-");
  }
  std::printf("\nfields:\n");
  for (gedStepField *f = desc.fields.First(); f; f = desc.fields.Next())
    std::printf("  %-12s nid %-5u %s pos %d width %d height %d%s%s%s\n", nameOf(f),
                static_cast<unsigned>(f->nid), f->condition ? "condition" : "field    ", f->pos,
                f->width, f->height, f->visible ? " visible" : "", f->input ? " input" : "",
                f->fullWidth ? " fullWidth" : "");
  std::printf("step kinds:\n");
  printDef("head", desc.defs.Head());
  printDef("header", desc.defs.Header());
  printDef("footer", desc.defs.Footer());
  for (int rc = desc.defs.start(); rc == 0; rc = desc.defs.fwd()) {
    auto *d = static_cast<gedStepDef *>(desc.defs.get());
    printDef(kindOf(d->type), d);
  }
  std::printf("bins:\n");
  printBins("store", desc.store);
  printBins("drop", desc.drop);
  printBins("expand", desc.expand);
  std::printf("switches: editor %d graph %d pushbuttons %d treelines %d compressMarks %d\n",
              desc.editor, desc.graph, desc.pushbuttons, desc.treelines, desc.compress);
  std::printf("spacing: indent %ld line %ld field %ld branch %ld\n", desc.indent, desc.line, desc.field, desc.branch);
  return 0;
}

int sgml(const std::string &text) {
  gedSgml in(text.c_str());
  if (!in.Packet()) {
    std::fprintf(stderr, "geddemo: no tagged text (it must begin with '<')\n");
    return 1;
  }
  if (!sdp_bufused(in.Packet())) return 0;
  gedSgml out(sdp_buffer(in.Packet()));
  if (!out.Text()) {
    std::fprintf(stderr, "geddemo: the packet cannot be written\n");
    return 1;
  }
  std::fwrite(out.Text(), 1, static_cast<size_t>(out.Length()), stdout);
  return 0;
}

// ---- palette --------------------------------------------------------------

constexpr long kClientCx = 400, kClientCy = 240;

class PaletteWindow : public oscWindow {
 public:
  explicit PaletteWindow(const oscWindowClass *cls) : oscWindow(cls) { desc_.Parse(gedDefaultDescription().c_str()); }
  bool pictures() {
    gedStepDef *main = desc_.defs.Head();
    return main && main->bitmap && main->bitmap->Handle() && desc_.bitmaps.Bitmap("Cursor") &&
           desc_.bitmaps.Bitmap("Cursor")->Handle();
  }

  void Paint(oscPS &ps, bclRect &) override {
    oscFont font("System", 8, 16, 0, 0);
    font.Select(ps);
    desc_.store.Draw(Client(), ps, 10, 10);
    long sw, sh;
    desc_.store.Size(&sw, &sh);
    desc_.drop.Draw(Client(), ps, 10, 10 + sh + 10);
    long w = 60, h = 150;
    desc_.defs.Draw(Client(), ps, 100, 10, &w, &h);
    if (gedStepDef *d = desc_.defs.Current()) {
      // The current kind's cell is framed twice.
      const long cw = desc_.defs.CellWidth() + 5, ch = desc_.defs.CellHeight() + 5;
      long px, py, pw, ph;
      d->Location(&px, &py, &pw, &ph);
      const long cx = px - 3 - (desc_.defs.CellWidth() - pw) / 2, cy = py - 3 - (desc_.defs.CellHeight() - ph) / 2;
      oscRect(cx - 2, cy - 2, cx + cw + 2, cy + ch + 2, 2, LINETYPE_SOLID, CLR_BLUE).Draw(Client(), ps, FM_OVERPAINT);
    }
    const long marksY = 176;
    long x = 10;
    for (gedBin *b : {desc_.expand.ClosedBin(), desc_.expand.OpenBin()}) {
      if (!b || !b->bitmap) continue;
      b->bitmap->Draw(Client(), ps, x, marksY + 4, ROP_SRCCOPY);
      x += b->bitmap->Width() + 6;
    }
    oscString("expand").Draw(Client(), ps, x, marksY, CLR_WHITE, CLR_BLACK);
    x += 64;
    for (const char *mark : {"Breakpoint", "Cursor"}) {
      gedBitmap *b = desc_.bitmaps.Bitmap(mark);
      if (!b) continue;
      b->Draw(Client(), ps, x, marksY + 3, ROP_SRCCOPY);
      x += b->Width() + 6;
      oscString(mark).Draw(Client(), ps, x, marksY, CLR_WHITE, CLR_BLACK);
      x += oscString(mark).TextWidth(ps) + 14;
    }
    std::string status = "current: ";
    if (gedStepDef *d = desc_.defs.Current())
      status += std::string(d->Name()) + " (" + std::to_string(d->nid) + ")";
    else
      status += "none";
    oscString(status.c_str()).Draw(Client(), ps, 10, 210, CLR_WHITE, CLR_DARKBLUE);
    font.Unselect(ps);
  }

  BCLBOOL Executing() const override { return 1; }

  BCLBOOL LeftButtonDown(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX x, BclCoordY y) override {
    for (gedBinList *list : {&desc_.store, &desc_.drop}) {
      if (!list->Within(x, y)) continue;
      oscStandardPS ps(Client());
      list->DrawOpen(Client(), ps);
      pressed_ = list;
      std::printf("open %s\n", list->CurrentBin() ? list->CurrentBin()->Name() : "-");
      std::fflush(stdout);
      return 1;
    }
    if (desc_.defs.MakeCurrent(x, y)) {
      gedStepDef *d = desc_.defs.Current();
      std::printf("current %s nid %u\n", d->Name() ? d->Name() : "-", static_cast<unsigned>(d->nid));
    } else {
      std::printf("current none\n");
    }
    std::fflush(stdout);
    pm_invalidateRect(Client(), nullptr, 1);
    return 1;
  }

  BCLBOOL LeftButtonUp(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX, BclCoordY) override {
    if (!pressed_) return 0;
    oscStandardPS ps(Client());
    pressed_->DrawClosed(Client(), ps);
    std::printf("closed %s\n", pressed_->CurrentBin() ? pressed_->CurrentBin()->Name() : "-");
    std::fflush(stdout);
    pressed_ = nullptr;
    return 1;
  }

  void Close(PM_HWND) override { oscEngine::Event(3); }

 private:
  gedDescription desc_;
  gedBinList *pressed_ = nullptr;
};

// The options from argv[from] on: --keys SCRIPT and --png FILE; false for
// any other word.
bool readOptions(int argc, char **argv, int from, std::string &script, const char *&png) {
  for (int i = from; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--keys") && i + 1 < argc)
      script = argv[++i];
    else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
      png = argv[++i];
    else
      return false;
  }
  return true;
}

// The window manager (headless when a picture is to be written) with the
// engine anchored; 0 after saying so when there is none.
PM_HAB openDisplay(const char *png) {
  if (png) setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0) || !comOpenDll()) {
    std::fprintf(stderr, "geddemo: no window manager\n");
    return 0;
  }
  pm_registerClass(hab, "GedDemoAnchor", pm_defWindowProc, 0, 0);
  PM_HWND any = pm_createWindow(PM_HWND_OBJECT, "GedDemoAnchor", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr, nullptr);
  oscEngine::Anchor(any);
  pm_destroyWindow(any);
  return hab;
}

void closeDisplay(PM_HAB hab) {
  bam_cleanUp();
  comCloseDll();
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
}

// The window's picture written to `png`, or else the window's handle
// announced as "ready WHAT=0x…" and the window run until it is closed:
// 0, or 1 when the picture cannot be written.
int present(PM_HWND frame, const char *png, const char *what) {
  if (png) {
    pm_updateWindow(frame);
    if (pm_headlessWritePng(frame, png)) return 0;
    std::fprintf(stderr, "geddemo: cannot write %s\n", png);
    return 1;
  }
  std::printf("ready %s=0x%x\n", what, static_cast<unsigned>(frame));
  std::fflush(stdout);
  if (std::strcmp(pm_backendName(), "headless") == 0) veq_waitNotice("geddemo");
  oscEngine::Dispatcher();
  return 0;
}

void drain(PM_HAB hab) {
  PM_QMSG m;
  while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
}

// The script's words, split at blanks.
std::vector<std::string> words(const std::string &script) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < script.size()) {
    const size_t end = std::min(script.find(' ', at), script.size());
    if (end > at) out.push_back(script.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Runs the script's words on the window's client; false for a word that is
// not understood.
bool runScript(PM_HAB hab, PaletteWindow &w, const std::string &script) {
  for (const std::string &word : words(script)) {
    const size_t colon = word.find(':');
    long x = 0, y = 0;
    char rest = 0;
    if (colon == std::string::npos || std::sscanf(word.c_str() + colon + 1, "%ld,%ld%c", &x, &y, &rest) != 2)
      return false;
    const std::string verb = word.substr(0, colon);
    // Window coordinates count from the bottom.
    PM_POINT p{static_cast<int32_t>(x), static_cast<int32_t>(kClientCy - y)};
    pm_mapWindowPoints(w.Client(), PM_HWND_DESKTOP, &p, 1);
    if (verb == "press" || verb == "click") pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
    if (verb == "release" || verb == "click") pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
    if (verb != "press" && verb != "release" && verb != "click") return false;
    drain(hab);
    pm_updateWindow(w.Frame());
  }
  return true;
}

int palette(int argc, char **argv) {
  std::string script;
  const char *png = nullptr;
  if (!readOptions(argc, argv, 2, script, png)) return usage();
  PM_HAB hab = openDisplay(png);
  if (!hab) return 1;
  int rc = 0;
  {
    oscWindowClass cls;
    cls.Name("GedDemoPalette");
    cls.Register();
    PaletteWindow w(&cls);
    if (!w.pictures()) {
      std::fprintf(stderr, "geddemo: the graph editor's pictures (libveqgedp2.res) cannot be read\n");
      return 1;
    }
    w.Make("geddemo palette", 0, 40, 40, kClientCx, kClientCy);
    w.Rectangle(kClientCx, kClientCy);
    w.Show(1);
    pm_updateWindow(w.Frame());
    if (!runScript(hab, w, script)) {
      std::fprintf(stderr, "geddemo: script words are press:X,Y release:X,Y click:X,Y\n");
      rc = 2;
    } else {
      rc = present(w.Frame(), png, "palette");
    }
  }
  closeDisplay(hab);
  return rc;
}


// ---- show -----------------------------------------------------------------

constexpr long kShowCx = 840, kShowCy = 150;

// One WM_CHAR for a key, as the keyboard delivers it.
void sendKey(PM_HWND client, uint16_t vk, uint8_t scan, bool ctrl) {
  const PM_MP mp1 = static_cast<PM_MP>(KC_VIRTUALKEY | KC_SCANCODE | (ctrl ? KC_CTRL : 0)) | (PM_MP(1) << 16) |
                    (static_cast<PM_MP>(scan) << 24);
  const PM_MP mp2 = static_cast<PM_MP>(vk) << 16;
  pm_sendMsg(client, WM_CHAR, mp1, mp2);
}

void sendBar(PM_HWND client, uint16_t command, short position) {
  const PM_MP mp2 = static_cast<PM_MP>(static_cast<uint16_t>(position)) | (static_cast<PM_MP>(command) << 16);
  pm_sendMsg(client, WM_VSCROLL, 2000, mp2);
}

// Runs the script on the graph's window; false for a word it does not know.
bool runShowScript(PM_HAB hab, gedGraphWin &w, const std::string &script) {
  for (const std::string &word : words(script)) {
    struct Key {
      const char *word;
      uint16_t vk;
      uint8_t scan;
      bool ctrl;
    };
    static const Key keys[] = {
        {"up", VK_UP, 0x48, false},      {"down", VK_DOWN, 0x50, false}, {"home", VK_HOME, 0x47, false},
        {"end", VK_END, 0x4F, false},    {"pgup", VK_PAGEUP, 0x49, false}, {"pgdn", VK_PAGEDOWN, 0x51, false},
        {"ctrl+tab", VK_TAB, 0x0F, true}, {"plus", 0, gedGraphWin::kScanPlus, false},
        {"minus", 0, gedGraphWin::kScanMinus, false},
    };
    bool done = false;
    for (const Key &k : keys) {
      if (word != k.word) continue;
      w.forceCtrl = k.ctrl;
      sendKey(w.Client(), k.vk, k.scan, k.ctrl);
      w.forceCtrl = false;
      done = true;
    }
    long x = 0, y = 0;
    char rest = 0;
    if (!done && word.rfind("bar:", 0) == 0) {
      const std::string what = word.substr(4);
      if (what == "down") sendBar(w.Client(), SB_LINEDOWN, 0);
      else if (what == "up") sendBar(w.Client(), SB_LINEUP, 0);
      else if (what == "pgdn") sendBar(w.Client(), SB_PAGEDOWN, 0);
      else if (what == "pgup") sendBar(w.Client(), SB_PAGEUP, 0);
      else if (std::sscanf(what.c_str(), "%ld%c", &x, &rest) == 1 && x >= 0 && x < 32768)
        sendBar(w.Client(), SB_SLIDERPOSITION, static_cast<short>(x));
      else
        return false;
      done = true;
    }
    if (!done && word.rfind("click:", 0) == 0 && std::sscanf(word.c_str() + 6, "%ld,%ld%c", &x, &y, &rest) == 2) {
      PM_POINT p{static_cast<int32_t>(x), static_cast<int32_t>(kShowCy - y)};
      pm_mapWindowPoints(w.Client(), PM_HWND_DESKTOP, &p, 1);
      pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
      pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
      done = true;
    }
    // Edits of the model at a window position (the window's own drags
    // and keys come with the graph window).
    long nid = 0;
    gedGraph &g = *w.graph;
    if (!done && word.rfind("insert:", 0) == 0 &&
        std::sscanf(word.c_str() + 7, "%ld,%ld,%ld%c", &nid, &x, &y, &rest) == 3) {
      gedStepDef *def = nid >= 0 && nid < 65536 ? w.defs.StepDef(static_cast<uint16_t>(nid)) : nullptr;
      if (!def) return false;
      std::printf("insert %d\n", g.Insert(def, x, y));
      done = true;
    }
    struct Drop {
      const char *word;
      int (*op)(gedGraph &, long, long);
    };
    static const Drop drops[] = {
        {"move:", [](gedGraph &g, long x, long y) { return g.StepMove(x, y); }},
        {"branch:", [](gedGraph &g, long x, long y) { return g.BranchMove(x, y); }},
        {"copy:", [](gedGraph &g, long x, long y) { return g.StepCopy(x, y); }},
        {"copybranch:", [](gedGraph &g, long x, long y) { return static_cast<int>(g.BranchCopy(x, y)); }},
    };
    for (const Drop &d : drops) {
      const size_t n = std::strlen(d.word);
      if (done || word.compare(0, n, d.word) != 0) continue;
      if (std::sscanf(word.c_str() + n, "%ld,%ld%c", &x, &y, &rest) != 2) return false;
      std::printf("%.*s %d\n", static_cast<int>(n - 1), d.word, d.op(g, x, y));
      done = true;
    }
    if (!done && word.rfind("delete:", 0) == 0 && std::sscanf(word.c_str() + 7, "%ld%c", &x, &rest) == 1) {
      g.UserStepIndex(BclBool(1));
      std::printf("delete %d\n", g.Delete(static_cast<int>(x)));
      done = true;
    }
    std::fflush(stdout);
    if (!done) return false;
    drain(hab);
    pm_updateWindow(w.Client());
  }
  return true;
}

// The window the graph lives in; the graph wraps its client, so that the
// steps' data stays in the packet as in a dialog box's graph control.
class ShowHost : public oscWindow {
 public:
  using oscWindow::oscWindow;
  void Close(PM_HWND) override { oscEngine::Event(3); }
};

int show(int argc, char **argv) {
  if (argc < 4) return usage();
  std::string script;
  const char *png = nullptr;
  if (!readOptions(argc, argv, 4, script, png)) return usage();
  const std::string file = std::string(argv[3]) + ".DX";
  SDP_ADM *object = sdp_bread(argv[2], file.c_str());
  if (!object || !sdp_bufused(object)) {
    std::fprintf(stderr, "geddemo: cannot read %s in %s\n", file.c_str(), argv[2]);
    if (object) sdp_close(object);
    return 1;
  }
  PM_HAB hab = openDisplay(png);
  if (!hab) {
    sdp_close(object);
    return 1;
  }
  int rc = 0;
  {
    oscWindowClass cls;
    cls.Name("GedDemoGraph");
    cls.Register();
    ShowHost host(&cls);
    host.Make("geddemo show", 0, 40, 40, kShowCx, kShowCy);
    host.Rectangle(kShowCx, kShowCy);
    {
      gedGraphWin w(host.Client());
      gedStepDef *main = w.defs.Head();
      if (!main || !main->bitmap || !main->bitmap->Handle()) {
        std::fprintf(stderr, "geddemo: the graph editor's pictures (libveqgedp2.res) cannot be read\n");
        sdp_close(object);
        return 1;
      }
      w.Layout(kShowCx, kShowCy);
      SDP_ADM *read = sdp_oprdl(nullptr, sdp_buffer(object), sdp_bufused(object));
      w.graph->Unpack(read);
      if (read) sdp_close(read);
      w.graph->print = true;
      w.Layout(kShowCx, kShowCy);
      w.graph->SetStepFocus(w.graph->currentStep);
      host.Show(1);
      pm_invalidateRect(host.Client(), nullptr, 1);
      pm_updateWindow(host.Frame());
      if (!runShowScript(hab, w, script)) {
        std::fprintf(stderr, "geddemo: script words are up down home end pgup pgdn ctrl+tab plus minus "
                             "bar:down bar:up bar:pgdn bar:pgup bar:N click:X,Y insert:NID,X,Y move:X,Y "
                             "branch:X,Y copy:X,Y copybranch:X,Y delete:TYPE\n");
        rc = 2;
      } else {
        pm_updateWindow(host.Frame());
        rc = present(host.Frame(), png, "graph");
        w.graph->DataFormat(1);
        const long size = w.graph->GetAllSize();
        std::string text(static_cast<size_t>(size), '\0');
        if (size > 0 && w.graph->GetAll(text.data())) std::fwrite(text.data(), 1, text.size(), stdout);
      }
    }
  }
  sdp_close(object);
  closeDisplay(hab);
  return rc;
}



// ---- edit, control, debug: the library loaded by name -------------------------

// The library's entries, bound by name as a host binds them.
struct GedEntries {
  veq::kernel::module lib, forms;
  decltype(&ctlInit) init = nullptr;
  decltype(&ctlExecute) execute = nullptr;
  decltype(&ctlPack) pack = nullptr;
  decltype(&ctlExit) exit = nullptr;
  decltype(&ged_deb_anchor) debAnchor = nullptr;
  decltype(&ged_deb_new) debNew = nullptr;
  decltype(&ged_deb_onStep) debOnStep = nullptr;
  decltype(&ged_deb_execute) debExecute = nullptr;
  decltype(&ged_deb_window) debWindow = nullptr;
  decltype(&ged_deb_delete) debDelete = nullptr;
  // The form handler's entries behind the data procedures.
  BFH_FORM *(*frmUnpack)(intptr_t, SDP_ADM *, SDP_ITEM *, intptr_t) = nullptr;
  int (*frmPack)(BFH_FORM *, intptr_t, SDP_ADM *) = nullptr;
  BFH_FORM *(*frmCreate)(intptr_t, uint16_t) = nullptr;
  BFH_FORM *(*frmCopy)(BFH_FORM *, intptr_t) = nullptr;
  int (*frmRemove)(BFH_FORM *, intptr_t) = nullptr;
  int (*frmConsist)(BFH_FORM *, intptr_t) = nullptr;
  int (*frmExchange)(BFH_EXCHANGE *) = nullptr;

  template <typename F>
  static void bind(veq::kernel::module &m, const char *name, F &out) {
    out = reinterpret_cast<F>(m.symbol(name));
  }
  // "veqged$$" (its load registers the control's class) and "veqbfh$$".
  bool load(bool withForms) {
    if (veq::kernel::module::load("veqged$$", lib) != veq::kernel::err::ok) {
      std::fprintf(stderr, "geddemo: veqged$$: %s\n", veq::kernel::module_last_error().c_str());
      return false;
    }
    bind(lib, "ctlInit", init);
    bind(lib, "ctlExecute", execute);
    bind(lib, "ctlPack", pack);
    bind(lib, "ctlExit", exit);
    bind(lib, "ged_deb_anchor", debAnchor);
    bind(lib, "ged_deb_new", debNew);
    bind(lib, "ged_deb_onStep", debOnStep);
    bind(lib, "ged_deb_execute", debExecute);
    bind(lib, "ged_deb_window", debWindow);
    bind(lib, "ged_deb_delete", debDelete);
    if (!init || !execute || !pack || !exit || !debAnchor || !debNew || !debOnStep || !debExecute || !debWindow ||
        !debDelete) {
      std::fprintf(stderr, "geddemo: veqged$$ lacks an entry\n");
      return false;
    }
    if (!withForms) return true;
    if (veq::kernel::module::load("veqbfh$$", forms) != veq::kernel::err::ok) {
      std::fprintf(stderr, "geddemo: veqbfh$$: %s\n", veq::kernel::module_last_error().c_str());
      return false;
    }
    bind(forms, "frmUnpack", frmUnpack);
    bind(forms, "frmPack", frmPack);
    bind(forms, "frmCreate", frmCreate);
    bind(forms, "frmCopy", frmCopy);
    bind(forms, "frmRemove", frmRemove);
    bind(forms, "frmConsist", frmConsist);
    bind(forms, "frmExchange", frmExchange);
    return frmUnpack && frmPack && frmCreate && frmCopy && frmRemove && frmConsist && frmExchange;
  }
};
GedEntries *g_entries = nullptr;

// The script's words given to the window one at a time, each after the
// input of the one before has been handled: a runner window posts itself
// a message per word, so that the held keys are those of the word.
struct Script {
  std::vector<std::string> words;
  size_t next = 0;
  PM_HWND target = 0;   // the window the words' points belong to
  PM_HWND runner = 0;
  std::string finish;   // given when the words are used up (a picture run)
  bool finished = false;
  bool bad = false;
  const char *png = nullptr;  // written when the words are used up
  const char *what = "";      // else "ready WHAT=0x…" is printed then
  bool pngFailed = false;
  PM_HWND shown = 0;          // the window pictured (else the target's frame)
};
Script *g_script = nullptr;

PM_POINT desktopPoint(PM_HWND w, long x, long y) {
  PM_RECT r{};
  pm_queryWindowRect(w, &r);
  PM_POINT p{static_cast<int32_t>(x), static_cast<int32_t>((r.yTop - r.yBottom) - y)};
  pm_mapWindowPoints(w, PM_HWND_DESKTOP, &p, 1);
  return p;
}

void holdKey(uint16_t vk, bool down) {
  pm_headlessKey(static_cast<uint16_t>(KC_VIRTUALKEY | (down ? 0 : KC_KEYUP)), 0, 0, vk);
}

// One word of input: keys (with ctrl+ and shift+ before them), button-1
// clicks, double clicks and drags at window points, and the push buttons
// by their command numbers. False for a word it does not know.
bool inject(const std::string &word, PM_HWND w) {
  std::string rest = word;
  bool ctrl = false, shift = false;
  for (;;) {
    if (rest.rfind("ctrl+", 0) == 0) {
      ctrl = true;
      rest = rest.substr(5);
    } else if (rest.rfind("shift+", 0) == 0) {
      shift = true;
      rest = rest.substr(6);
    } else {
      break;
    }
  }
  struct Key {
    const char *word;
    uint16_t vk;
    uint8_t scan;
    uint16_t ch;
  };
  static const Key keys[] = {
      {"up", VK_UP, 0x48, 0},       {"down", VK_DOWN, 0x50, 0},   {"home", VK_HOME, 0x47, 0},
      {"end", VK_END, 0x4F, 0},     {"pgup", VK_PAGEUP, 0x49, 0}, {"pgdn", VK_PAGEDOWN, 0x51, 0},
      {"enter", VK_ENTER, 0x1C, 0}, {"esc", VK_ESC, 0x01, 0},     {"f1", VK_F1, 0x3B, 0},
      {"space", VK_SPACE, 0x39, 0}, {"tab", VK_TAB, 0x0F, 0},     {"del", VK_DELETE, 0x53, 0},
      {"plus", 0, 0x4E, '+'},       {"minus", 0, 0x4A, '-'},
  };
  struct Command {
    const char *word;
    uint16_t id;
  };
  static const Command commands[] = {{"ok", 1000},    {"cancel", 1001}, {"bp", 1002},    {"into", 1003},
                                     {"reset", 1004}, {"off", 1005},    {"go", 1006},    {"over", 1007},
                                     {"step", 1008}};
  auto withKeys = [&](auto input) {
    if (ctrl) holdKey(VK_CTRL, true);
    if (shift) holdKey(VK_SHIFT, true);
    input();
    if (shift) holdKey(VK_SHIFT, false);
    if (ctrl) holdKey(VK_CTRL, false);
  };
  for (const Key &k : keys) {
    if (rest != k.word) continue;
    const uint16_t flags = static_cast<uint16_t>((k.ch ? KC_CHAR : KC_VIRTUALKEY) | KC_SCANCODE |
                                                 (ctrl ? KC_CTRL : 0) | (shift ? KC_SHIFT : 0));
    withKeys([&] { pm_headlessKey(flags, k.scan, k.ch, k.vk); });
    return true;
  }
  for (const Command &c : commands)
    if (rest == c.word) {
      pm_postMsg(w, WM_COMMAND, c.id, 0);
      return true;
    }
  long x = 0, y = 0, x2 = 0, y2 = 0;
  char extra = 0;
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) return false;
  const std::string verb = rest.substr(0, colon), args = rest.substr(colon + 1);
  if ((verb == "click" || verb == "dclick") && std::sscanf(args.c_str(), "%ld,%ld%c", &x, &y, &extra) == 2) {
    const PM_POINT p = desktopPoint(w, x, y);
    withKeys([&] {
      pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
      pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
      if (verb == "dclick") {
        pm_headlessMouse(WM_BUTTON1DBLCLK, p.x, p.y, 0);
        pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
      }
    });
    return true;
  }
  if (verb == "drag" && std::sscanf(args.c_str(), "%ld,%ld,%ld,%ld%c", &x, &y, &x2, &y2, &extra) == 4) {
    const PM_POINT a = desktopPoint(w, x, y), b = desktopPoint(w, x2, y2);
    withKeys([&] {
      pm_headlessMouse(WM_BUTTON1DOWN, a.x, a.y, 0);
      pm_headlessMouse(WM_MOUSEMOVE, (a.x + b.x) / 2, (a.y + b.y) / 2, 0);
      pm_headlessMouse(WM_MOUSEMOVE, b.x, b.y, 0);
      pm_headlessMouse(WM_BUTTON1UP, b.x, b.y, 0);
    });
    return true;
  }
  return false;
}

PM_MR runnerProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_USER || !g_script) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  Script &s = *g_script;
  if (s.next < s.words.size()) {
    if (!inject(s.words[s.next], s.target)) {
      std::fprintf(stderr, "geddemo: unknown script word %s\n", s.words[s.next].c_str());
      s.bad = true;
      inject("esc", s.target);
    }
    ++s.next;
    pm_postMsg(hwnd, WM_USER, 0, 0);
  } else if (!s.finished) {
    // The picture (or the window's announcement) once the script's input
    // has been handled, then the word that ends a picture run.
    s.finished = true;
    PM_HWND frame = s.shown ? s.shown : pm_queryWindow(s.target, QW_PARENT);
    pm_updateWindow(frame);
    if (s.png) {
      s.pngFailed = !pm_headlessWritePng(frame, s.png);
    } else {
      std::printf("ready %s=0x%x\n", s.what, static_cast<unsigned>(frame));
      std::fflush(stdout);
    }
    if (!s.finish.empty()) inject(s.finish, s.target);
  }
  return 0;
}

void startScript(Script &s, PM_HWND target) {
  s.target = target;
  g_script = &s;
  pm_registerClass(pm_queryAnchorBlock(target), "GedDemoScript", runnerProc, 0, 0);
  if (!s.runner)
    s.runner = pm_createWindow(PM_HWND_OBJECT, "GedDemoScript", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr, nullptr);
  pm_postMsg(s.runner, WM_USER, 0, 0);
}

// The packed graph in its tagged text form.
void printPacked(SDP_ADM *p) {
  if (!p || !sdp_bufused(p)) return;
  gedSgml out(sdp_buffer(p));
  if (out.Text()) std::fwrite(out.Text(), 1, static_cast<size_t>(out.Length()), stdout);
}

// The runtime's procedures for the graph control's block (the notification
// procedures answer their code; the data procedures reach the form
// handler), with the first window handed over to the script.
GTC_CB editBlock() {
  GTC_CB b{};
  b.window = [](GTC_HOST, uint32_t hwnd) -> intptr_t {
    if (g_script && !g_script->target) startScript(*g_script, pm_windowFromId(hwnd, FID_CLIENT));
    return 0;
  };
  b.exit = [](GTC_HOST) -> intptr_t { return 1; };
  b.cancel = [](GTC_HOST) -> intptr_t { return 2; };
  b.menu = [](GTC_HOST) -> intptr_t { return 3; };
  b.click = [](GTC_HOST) -> intptr_t { return 4; };
  b.dclick = [](GTC_HOST) -> intptr_t { return 5; };
  b.help = [](GTC_HOST) -> intptr_t { return 15; };
  b.unpack = [](GTC_HOST, SDP_ADM *p, SDP_ITEM *item, intptr_t value) -> GTC_DATA {
    return reinterpret_cast<GTC_DATA>(g_entries->frmUnpack(0, p, item, value));
  };
  b.pack = [](GTC_HOST, GTC_DATA d, SDP_ADM *p) -> intptr_t {
    return g_entries->frmPack(reinterpret_cast<BFH_FORM *>(d), 0, p);
  };
  b.create = [](GTC_HOST, uint16_t nid) -> GTC_DATA {
    return reinterpret_cast<GTC_DATA>(g_entries->frmCreate(0, nid));
  };
  b.copy = [](GTC_HOST, GTC_DATA d) -> GTC_DATA {
    return reinterpret_cast<GTC_DATA>(g_entries->frmCopy(reinterpret_cast<BFH_FORM *>(d), 0));
  };
  b.remove = [](GTC_HOST, GTC_DATA d) -> intptr_t {
    return g_entries->frmRemove(reinterpret_cast<BFH_FORM *>(d), 0);
  };
  b.consist = [](GTC_HOST, GTC_DATA d) -> intptr_t {
    return g_entries->frmConsist(reinterpret_cast<BFH_FORM *>(d), 0);
  };
  b.exchange = [](GTC_HOST, void *request) -> intptr_t {
    if (!request) return reinterpret_cast<intptr_t>(comOpenDll());
    return g_entries->frmExchange(static_cast<BFH_EXCHANGE *>(request));
  };
  return b;
}

SDP_ADM *readObject(const char *dir, const char *name) {
  const std::string file = std::string(name) + ".DX";
  SDP_ADM *object = sdp_bread(dir, file.c_str());
  if (!object || !sdp_bufused(object)) {
    std::fprintf(stderr, "geddemo: cannot read %s in %s\n", file.c_str(), dir);
    if (object) sdp_close(object);
    return nullptr;
  }
  return object;
}

constexpr long kEditCx = 640, kEditCy = 420;

int edit(int argc, char **argv) {
  if (argc < 4) return usage();
  Script script;
  std::string words;
  const char *png = nullptr;
  if (!readOptions(argc, argv, 4, words, png)) return usage();
  script.words = ::words(words);
  if (png) script.finish = "ok";
  script.png = png;
  script.what = "edit";
  SDP_ADM *object = readObject(argv[2], argv[3]);
  if (!object) return 1;
  PM_HAB hab = openDisplay(png);
  GedEntries entries;
  g_entries = &entries;
  if (!hab || !entries.load(true)) {
    sdp_close(object);
    return 1;
  }
  g_script = &script;
  const GTC_CB block = editBlock();
  PM_HWND owner = pm_createWindow(PM_HWND_OBJECT, "GedDemoAnchor", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr,
                                  nullptr);
  gedAdm *control = entries.init(gedDefaultDescription().c_str(), 0, owner, GTC_HOST(1), &block, "geddemo edit", 40,
                                 40, kEditCx, kEditCy, nullptr);
  int rc = 0;
  if (!control) {
    std::fprintf(stderr, "geddemo: no graph control\n");
    rc = 1;
  } else {
    SDP_ADM *read = sdp_oprdl(nullptr, sdp_buffer(object), sdp_bufused(object));
    // Runs until OK (0), cancel (2) or exit (1) ends one; other codes are
    // printed and the control runs again, as the runtime's step does.
    for (int runs = 0; runs < 64; ++runs) {
      const intptr_t code = entries.execute(control, GTC_HOST(1), &block, read, 1);
      std::printf("end %ld\n", static_cast<long>(code));
      std::fflush(stdout);
      if (code == 0) {
        SDP_ADM *out = sdp_open(nullptr, 1024);
        const intptr_t packed = entries.pack(control, out);
        std::printf("pack %ld\n", static_cast<long>(packed));
        if (packed == 0) printPacked(out);
        sdp_close(out);
      }
      if (code == 0 || code == 1 || code == 2 || code == -1) break;
    }
    if (read) sdp_close(read);
    if (script.pngFailed || (png && !script.finished)) {
      std::fprintf(stderr, "geddemo: cannot write %s\n", png);
      rc = 1;
    }
    entries.exit(control);
  }
  if (script.bad) rc = 2;
  g_script = nullptr;
  pm_destroyWindow(owner);
  sdp_close(object);
  closeDisplay(hab);
  return rc;
}

// ---- control ------------------------------------------------------------------

// The dialog the control lives in: it prints the control's notifications.
class DialogHost : public oscWindow {
 public:
  using oscWindow::oscWindow;
  void Command(PM_HWND, PM_MP mp1, PM_MP mp2) override {
    std::printf("notify id %u code %u%s\n", static_cast<unsigned>(mp1 & 0xFFFF), static_cast<unsigned>(mp1 >> 16),
                mp2 ? " (other window)" : "");
    std::fflush(stdout);
  }
  void Close(PM_HWND) override { oscEngine::Event(3); }
};

struct MsgName {
  const char *name;
  uint32_t msg;
};
const MsgName kMessages[] = {
    {"removeall", GEDM_REMOVEALL}, {"querycurrentline", GEDM_QUERYCURRENTLINE},
    {"setcurrentline", GEDM_SETCURRENTLINE}, {"querycurrentitemid", GEDM_QUERYCURRENTITEMID},
    {"setcurrentitemid", GEDM_SETCURRENTITEMID}, {"querycurrentindex", GEDM_QUERYCURRENTINDEX},
    {"querycurrentitem", GEDM_QUERYCURRENTITEM}, {"queryselscope", GEDM_QUERYSELSCOPE},
    {"setdataformat", GEDM_SETDATAFORMAT}, {"querydataformat", GEDM_QUERYDATAFORMAT},
    {"setselscope", GEDM_SETSELSCOPE}, {"treelineson", GEDM_TREELINESON}, {"treelinesoff", GEDM_TREELINESOFF},
    {"compressmarkson", GEDM_COMPRESSMARKSON}, {"compressmarksoff", GEDM_COMPRESSMARKSOFF},
    {"editoron", GEDM_EDITORON}, {"editoroff", GEDM_EDITOROFF}, {"querylinecount", GEDM_QUERYLINECOUNT},
    {"queryselectcount", GEDM_QUERYSELECTCOUNT}, {"delete", GEDM_DELETE},
    {"querylineselected", GEDM_QUERYLINESELECTED}, {"querylineclass", GEDM_QUERYLINECLASS},
    {"querylinetype", GEDM_QUERYLINETYPE}, {"querysublinecount", GEDM_QUERYSUBLINECOUNT},
    {"querylineexpanded", GEDM_QUERYLINEEXPANDED}, {"expandline", GEDM_EXPANDLINE},
    {"collapseline", GEDM_COLLAPSELINE}, {"querylinelevel", GEDM_QUERYLINELEVEL},
    {"queryitemselectcount", GEDM_QUERYITEMSELECTCOUNT}, {"queryitemselected", GEDM_QUERYITEMSELECTED},
    {"setitemfocus", GEDM_SETITEMFOCUS}, {"setitemselected", GEDM_SETITEMSELECTED},
    {"queryitemclass", GEDM_QUERYITEMCLASS}, {"queryitemtextlength", GEDM_QUERYITEMTEXTLENGTH},
    {"queryuserdatatype", GEDM_QUERYUSERDATATYPE}, {"setuserdatatype", GEDM_SETUSERDATATYPE},
    {"queryuserdatasize", GEDM_QUERYUSERDATASIZE}, {"setuserdatasize", GEDM_SETUSERDATASIZE},
    {"queryallsize", GEDM_QUERYALLSIZE}, {"suspendpaint", GEDM_SUSPENDPAINT},
};

// One word of a control script: a message by name with its numbers
// (name, name:A or name:A,B; A goes as the first parameter where the
// message reads one, else as the second), or one whose parameter is text
// or an address: insert:FILE, replace:TYPE,FILE, queryitemtext,
// queryall, setitemcontents:LINE,ITEM,FORMAT,TEXT, queryselectarray:N,
// queryitemselectarray:N, setuserdata:TEXT, queryuserdata; or input.
bool controlWord(PM_HWND c, const std::string &word) {
  const size_t colon = word.find(':');
  const std::string name = word.substr(0, colon), args = colon == std::string::npos ? "" : word.substr(colon + 1);
  auto reply = [&](const char *what, PM_MR r) {
    std::printf("%s -> %ld\n", what, static_cast<long>(static_cast<int32_t>(r)));
  };
  long a = 0, b = 0;
  const int n = std::sscanf(args.c_str(), "%ld,%ld", &a, &b);
  if (name == "insert" || name == "replace") {
    std::string path = args;
    if (name == "replace") {
      const size_t comma = args.find(',');
      if (comma == std::string::npos) return false;
      a = std::atol(args.substr(0, comma).c_str());
      path = args.substr(comma + 1);
    }
    std::string text;
    if (!readAll(path.c_str(), text)) return false;
    pm_sendMsg(c, GEDM_SETDATAFORMAT, 1, 0);
    reply(name.c_str(), pm_sendMsg(c, name == "insert" ? GEDM_INSERT : GEDM_REPLACE, static_cast<PM_MP>(a),
                                   reinterpret_cast<PM_MP>(text.c_str())));
    return true;
  }
  if (name == "queryitemtext") {
    const long len = static_cast<int32_t>(pm_sendMsg(c, GEDM_QUERYITEMTEXTLENGTH, 0, 0));
    std::string text(static_cast<size_t>(len > 0 ? len : 0) + 1, '\0');
    const PM_MR r = pm_sendMsg(c, GEDM_QUERYITEMTEXT, 0, reinterpret_cast<PM_MP>(text.data()));
    std::printf("queryitemtext -> %ld \"%s\"\n", static_cast<long>(r), text.c_str());
    return true;
  }
  if (name == "queryall") {
    const long size = static_cast<int32_t>(pm_sendMsg(c, GEDM_QUERYALLSIZE, 0, 0));
    std::string text(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
    const PM_MR r = pm_sendMsg(c, GEDM_QUERYALL, 0, reinterpret_cast<PM_MP>(text.data()));
    std::printf("queryall -> %ld\n%s", static_cast<long>(r), text.c_str());
    return true;
  }
  if (name == "setitemcontents") {
    char text[512] = {};
    long line = 0, item = 0, format = 0;
    if (std::sscanf(args.c_str(), "%ld,%ld,%ld,%511[^\n]", &line, &item, &format, text) < 3) return false;
    tagSETITEMCONTENTS rec{static_cast<int32_t>(line), static_cast<uint32_t>(item), static_cast<uint8_t>(format),
                           text};
    reply("setitemcontents", pm_sendMsg(c, GEDM_SETITEMCONTENTS, 0, reinterpret_cast<PM_MP>(&rec)));
    return true;
  }
  if (name == "queryselectarray" || name == "queryitemselectarray") {
    if (n < 1 || a < 0 || a > 4096) return false;
    std::vector<int32_t> slots(static_cast<size_t>(a) + 1, 0);
    const long got = static_cast<int32_t>(
        pm_sendMsg(c, name == "queryselectarray" ? GEDM_QUERYSELECTARRAY : GEDM_QUERYITEMSELECTARRAY,
                   static_cast<PM_MP>(a), reinterpret_cast<PM_MP>(slots.data())));
    std::printf("%s -> %ld", name.c_str(), got);
    for (long i = 0; i < got; ++i) std::printf(" %d", slots[static_cast<size_t>(i)]);
    std::printf("\n");
    return true;
  }
  if (name == "setuserdata") {
    reply("setuserdata", pm_sendMsg(c, GEDM_SETUSERDATA, 0, reinterpret_cast<PM_MP>(args.c_str())));
    return true;
  }
  if (name == "queryuserdata") {
    auto *data = reinterpret_cast<const char *>(pm_sendMsg(c, GEDM_QUERYUSERDATA, 0, 0));
    const long size = static_cast<int32_t>(pm_sendMsg(c, GEDM_QUERYUSERDATASIZE, 0, 0));
    std::printf("queryuserdata -> %s \"%.*s\"\n", data ? "data" : "none", data ? static_cast<int>(size) : 0,
                data ? data : "");
    return true;
  }
  for (const MsgName &m : kMessages) {
    if (name != m.name) continue;
    // Messages that read their value in the first parameter.
    const bool first = m.msg == GEDM_SETDATAFORMAT || m.msg == GEDM_SETSELSCOPE || m.msg == GEDM_DELETE ||
                       m.msg == GEDM_SUSPENDPAINT;
    const PM_MP mp1 = first && n >= 1 ? static_cast<PM_MP>(a) : 0;
    const PM_MP mp2 = first ? (n >= 2 ? static_cast<PM_MP>(b) : 0) : (n >= 1 ? static_cast<PM_MP>(a) : 0);
    reply(m.name, pm_sendMsg(c, m.msg, mp1, mp2));
    return true;
  }
  return false;
}

constexpr long kDialogCx = 560, kDialogCy = 360;

int control(int argc, char **argv) {
  if (argc < 3) return usage();
  std::string words;
  const char *png = nullptr;
  if (!readOptions(argc, argv, 3, words, png)) return usage();
  const std::string script = argv[2];
  PM_HAB hab = openDisplay(png);
  GedEntries entries;
  if (!hab || !entries.load(false)) return 1;
  oscWindowClass cls;
  cls.Name("GedDemoDialog");
  cls.Register();
  DialogHost dialog(&cls);
  dialog.Make("geddemo control", 0, 40, 40, kDialogCx, kDialogCy);
  dialog.Show(1);
  PM_HWND frame = dialog.Frame();
  BclUnitX dw;
  BclUnitY dh;
  dialog.Rectangle(&dw, &dh);
  PM_HWND c = pm_createWindow(dialog.Client(), GED_CONTROL_CLASS, "", WS_VISIBLE, 8, 8, long(dw) - 16,
                              long(dh) - 16, dialog.Client(), PM_HWND_TOP, 42, nullptr, nullptr);
  int rc = 0;
  if (!c) {
    std::fprintf(stderr, "geddemo: no graph control\n");
    rc = 1;
  } else {
    // What the dialog box sends a new graph control.
    std::printf("setselscope -> %ld\n", static_cast<long>(pm_sendMsg(c, GEDM_SETSELSCOPE, 0, 0)));
    std::printf("setbitmapcontext -> %ld\n", static_cast<long>(pm_sendMsg(c, GEDM_SETBITMAPCONTEXT, 0, 0)));
    std::printf("customize -> %ld\n",
                static_cast<long>(pm_sendMsg(c, GEDM_CUSTOMIZE, 0,
                                             reinterpret_cast<PM_MP>(gedDefaultDescription().c_str()))));
    pm_setFocus(c);
    for (const std::string &word : ::words(script + " " + words)) {
      if (!controlWord(c, word) && !inject(word, c)) {
        std::fprintf(stderr, "geddemo: unknown script word %s\n", word.c_str());
        rc = 2;
        break;
      }
      std::fflush(stdout);
      drain(hab);
      pm_updateWindow(frame);
    }
    // The window manager does not clip a parent's painting to spare its
    // children: the dialog is painted again whole, the control last.
    pm_invalidateRect(dialog.Client(), nullptr, 1);
    pm_updateWindow(frame);
    if (rc == 0) rc = present(frame, png, "control");
  }
  if (c) pm_destroyWindow(c);
  dialog.Destroy();
  closeDisplay(hab);
  return rc;
}

// ---- debug --------------------------------------------------------------------

// The nodes of a graph program in the order the interpreter runs them: the
// node items (constructors other than a node's data, Nid 0), depth first.
void collectNodes(SDP_ADM *r, std::vector<const SDP_ITEM *> &out) {
  for (SDP_ITEM *it = sdp_current(r); it; it = sdp_next(r, 2)) {
    // Level wrappers (Nid 0xFFFF) make no step: their contents do.
    if (!sdp_constr(it) || sdp_nid(it) == 0) continue;
    if (sdp_nid(it) != 0xFFFF) out.push_back(it);
    if (sdp_nrdlev(r)) {
      collectNodes(r, out);
      sdp_erdlev(r);
    }
  }
}

int debug(int argc, char **argv) {
  if (argc < 4) return usage();
  Script script;
  std::string words;
  const char *png = nullptr;
  if (!readOptions(argc, argv, 4, words, png)) return usage();
  script.words = ::words(words);
  script.png = png;
  script.what = "debug";
  if (png) script.finish = "go";
  SDP_ADM *object = readObject(argv[2], argv[3]);
  if (!object) return 1;
  PM_HAB hab = openDisplay(png);
  GedEntries entries;
  g_entries = &entries;
  if (!hab || !entries.load(true)) {
    sdp_close(object);
    return 1;
  }
  const GTC_CB block = editBlock();
  PM_HWND parent = pm_createWindow(PM_HWND_OBJECT, "GedDemoAnchor", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr,
                                   nullptr);
  std::printf("anchor %s\n", entries.debAnchor(parent) ? "yes" : "no");
  const auto *graph = reinterpret_cast<const SDP_ITEM *>(sdp_buffer(object));
  gedDebug *view = entries.debNew(gedDefaultDescription().c_str(), graph, GTC_HOST(1), &block, 0, "geddemo debug", 40,
                                  40, 640, 400);
  int rc = 0;
  if (!view) {
    std::fprintf(stderr, "geddemo: no debugger view\n");
    rc = 1;
  } else {
    PM_HWND frame = entries.debWindow(view);
    SDP_ADM *r = sdp_oprd(nullptr, graph);
    std::vector<const SDP_ITEM *> nodes;
    if (r) {
      collectNodes(r, nodes);
      sdp_close(r);
    }
    g_script = &script;
    // The interpreter's stepping: stop at the first node, after "step" and
    // "step into" at the next, and wherever the view asks.
    bool stopNext = true;
    bool off = false;
    for (size_t i = 0; i < nodes.size() && !off; ++i) {
      const intptr_t answer = entries.debOnStep(view, nodes[i]);
      std::printf("node %zu nid %u: %ld\n", i, static_cast<unsigned>(sdp_nid(nodes[i])), static_cast<long>(answer));
      if (answer == 101 || answer == 106 || stopNext) {
        if (!script.target) startScript(script, pm_windowFromId(frame, FID_CLIENT));
        // A picture run answers "go" at the stops after its words.
        if (png && script.finished) inject("go", script.target);
        const intptr_t code = entries.debExecute(view, nodes[i]);
        std::printf("execute %ld\n", static_cast<long>(code));
        stopNext = code == 102 || code == 107;
        off = code == 104 || code == 2;
      }
      std::fflush(stdout);
    }
    if (script.pngFailed || (png && !script.finished)) {
      std::fprintf(stderr, "geddemo: cannot write %s\n", png);
      rc = 1;
    }
    (void)frame;
    entries.debDelete(view);
  }
  if (script.bad) rc = 2;
  g_script = nullptr;
  pm_destroyWindow(parent);
  sdp_close(object);
  closeDisplay(hab);
  return rc;
}

// ---- dec: debugger sessions --------------------------------------------------------

struct DecEntries {
  veq::kernel::module lib;
  dec_ses_Adm *(*sesNew)(COM_DLL *, PM_HAB, PM_HWND, intptr_t) = nullptr;
  intptr_t (*sesDelete)(dec_ses_Adm *) = nullptr;
  dec_nsk_Adm *(*nskNew)(dec_ses_Adm *, const SDP_ITEM *, const char *) = nullptr;
  intptr_t (*nskDelete)(dec_nsk_Adm *) = nullptr;
  intptr_t (*nskOnStep)(dec_nsk_Adm *, const SDP_ITEM *) = nullptr;
  PM_HWND (*nskWindow)(dec_nsk_Adm *) = nullptr;
  bool load() {
    if (veq::kernel::module::load("veqdec$$", lib) != veq::kernel::err::ok) {
      std::fprintf(stderr, "geddemo: veqdec$$: %s\n", veq::kernel::module_last_error().c_str());
      return false;
    }
    GedEntries::bind(lib, "dec_ses_new", sesNew);
    GedEntries::bind(lib, "dec_ses_delete", sesDelete);
    GedEntries::bind(lib, "dec_nsk_new", nskNew);
    GedEntries::bind(lib, "dec_nsk_delete", nskDelete);
    GedEntries::bind(lib, "dec_nsk_onStep", nskOnStep);
    GedEntries::bind(lib, "dec_nsk_window", nskWindow);
    return sesNew && sesDelete && nskNew && nskDelete && nskOnStep && nskWindow;
  }
};

constexpr long kSessionCx = 900, kSessionCy = 560;

int dec(int argc, char **argv) {
  if (argc < 4) return usage();
  std::vector<const char *> names;
  int at = 3;
  for (; at < argc && std::strncmp(argv[at], "--", 2) != 0; ++at) names.push_back(argv[at]);
  Script script;
  std::string words;
  const char *png = nullptr;
  if (!readOptions(argc, argv, at, words, png)) return usage();
  script.words = ::words(words);
  script.png = png;
  script.what = "dec";
  if (png) script.finish = "go";
  std::vector<SDP_ADM *> objects;
  for (const char *name : names) {
    SDP_ADM *o = readObject(argv[2], name);
    if (!o) {
      for (SDP_ADM *p : objects) sdp_close(p);
      return 1;
    }
    objects.push_back(o);
  }
  PM_HAB hab = openDisplay(png);
  DecEntries dec;
  if (!hab || !dec.load()) {
    for (SDP_ADM *p : objects) sdp_close(p);
    return 1;
  }
  // The runtime's primary window, parent of the debugger windows.
  PM_HWND parent = pm_createWindow(PM_HWND_DESKTOP, "GedDemoAnchor", "geddemo dec", WS_VISIBLE, 0, 0, kSessionCx,
                                   kSessionCy, 0, PM_HWND_TOP, 1, nullptr, nullptr);
  dec_ses_Adm *session = dec.sesNew(comOpenDll(), hab, parent, 0);
  int rc = 0;
  if (!session) {
    std::fprintf(stderr, "geddemo: no debugger session\n");
    rc = 1;
  }
  // One graph debugger per program, nested: each window cascades.
  std::vector<dec_nsk_Adm *> debuggers;
  for (size_t i = 0; session && i < objects.size(); ++i) {
    dec_nsk_Adm *d = dec.nskNew(session, reinterpret_cast<const SDP_ITEM *>(sdp_buffer(objects[i])), names[i]);
    if (!d) {
      std::fprintf(stderr, "geddemo: no graph debugger for %s\n", names[i]);
      rc = 1;
      break;
    }
    debuggers.push_back(d);
  }
  g_script = &script;
  script.shown = parent;
  // The innermost program runs first; each starts with a breakpoint on its
  // first step, as a developer sets one, and ends when its nodes are done.
  for (size_t k = debuggers.size(); rc == 0 && k-- > 0;) {
    dec_nsk_Adm *d = debuggers[k];
    PM_HWND client = pm_windowFromId(dec.nskWindow(d), FID_CLIENT);
    SDP_ADM *r = sdp_oprd(nullptr, reinterpret_cast<const SDP_ITEM *>(sdp_buffer(objects[k])));
    std::vector<const SDP_ITEM *> nodes;
    if (r) {
      collectNodes(r, nodes);
      sdp_close(r);
    }
    if (nodes.empty()) continue;
    // The cursor onto the first step (it runs on: no breakpoint yet), and
    // the breakpoint set there.
    dec.nskOnStep(d, nodes[0]);
    pm_sendMsg(client, WM_COMMAND, 1002, 0);
    script.target = client;
    if (!script.runner) startScript(script, client);
    bool off = false;
    for (size_t i = 0; i < nodes.size() && !off; ++i) {
      if (png && script.finished) inject("go", client);
      const intptr_t cmd = dec.nskOnStep(d, nodes[i]);
      std::printf("%s node %zu nid %u: %ld '%c'\n", names[k], i, static_cast<unsigned>(sdp_nid(nodes[i])),
                  static_cast<long>(cmd), cmd >= 32 && cmd < 127 ? static_cast<char>(cmd) : '?');
      std::fflush(stdout);
      off = cmd == 104 || cmd == 2;
    }
    if (off) break;
  }
  // A picture run whose words outlast the steps still writes its picture.
  if (png && rc == 0 && !script.finished) {
    pm_updateWindow(parent);
    script.finished = true;
    script.pngFailed = !pm_headlessWritePng(parent, png);
  }
  if (script.pngFailed) {
    std::fprintf(stderr, "geddemo: cannot write %s\n", png);
    rc = 1;
  }
  if (script.bad) rc = 2;
  g_script = nullptr;
  if (session) dec.sesDelete(session);
  pm_destroyWindow(parent);
  for (SDP_ADM *p : objects) sdp_close(p);
  closeDisplay(hab);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "geddemo")) return 0;
  if (argc >= 2 && std::strcmp(argv[1], "palette") == 0) return palette(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "show") == 0) return show(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "edit") == 0) return edit(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "control") == 0) return control(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "debug") == 0) return debug(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "dec") == 0) return dec(argc, argv);
  if (argc < 2 || argc > 3) return usage();
  const bool describing = std::strcmp(argv[1], "describe") == 0, converting = std::strcmp(argv[1], "sgml") == 0;
  if (!describing && !converting && std::strcmp(argv[1], "lines") != 0) return usage();
  if (converting && argc != 3) return usage();
  std::string text;
  if (argc == 3) {
    if (!readAll(argv[2], text)) {
      std::fprintf(stderr, "geddemo: cannot read %s\n", argv[2]);
      return 1;
    }
  } else {
    text = gedDefaultDescription();
  }
  if (converting) return sgml(text);
  return describing ? describe(text) : lines(text);
}
