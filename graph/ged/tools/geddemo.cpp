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
  gedBMList bitmaps;
  gedStepTList types;
  gedStepFList fields(1);
  gedStepDList defs;
  gedBinList store, drop, expand;
  // The graph window's defaults.
  BclBool editor = 0, graph = 1, pushbuttons = 0, treelines = 1, compress = 1;
  long indent = 7, line = 6, field = 0, branch = 8;
  {
    gedCustom parse(text.c_str(), bitmaps, types, fields, defs, store, drop, expand, editor, graph,
                    pushbuttons, treelines, compress, indent, line, field, branch, nullptr);
  }
  std::printf("pictures:");
  for (int rc = bitmaps.start(); rc == 0; rc = bitmaps.fwd()) {
    auto *b = static_cast<gedBitmap *>(bitmaps.get());
    std::printf(" %s=%s", nameOf(b), b->Reference() ? b->Reference() : "-");
  }
  std::printf("\nfields:\n");
  for (gedStepField *f = fields.First(); f; f = fields.Next())
    std::printf("  %-12s nid %-5u %s pos %d width %d height %d%s%s%s\n", nameOf(f),
                static_cast<unsigned>(f->nid), f->condition ? "condition" : "field    ", f->pos,
                f->width, f->height, f->visible ? " visible" : "", f->input ? " input" : "",
                f->fullWidth ? " fullWidth" : "");
  std::printf("step kinds:\n");
  printDef("head", defs.Head());
  printDef("header", defs.Header());
  printDef("footer", defs.Footer());
  for (int rc = defs.start(); rc == 0; rc = defs.fwd()) {
    auto *d = static_cast<gedStepDef *>(defs.get());
    printDef(kindOf(d->type), d);
  }
  std::printf("bins:\n");
  printBins("store", store);
  printBins("drop", drop);
  printBins("expand", expand);
  std::printf("switches: editor %d graph %d pushbuttons %d treelines %d compressMarks %d\n",
              editor, graph, pushbuttons, treelines, compress);
  std::printf("spacing: indent %ld line %ld field %ld branch %ld\n", indent, line, field, branch);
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
  explicit PaletteWindow(const oscWindowClass *cls) : oscWindow(cls) {
    gedCustom parse(gedDefaultDescription().c_str(), bitmaps_, types_, fields_, defs_, store_, drop_, expand_,
                    editor_, graph_, pushbuttons_, treelines_, compress_, indent_, line_, field_, branch_);
  }
  bool pictures() {
    gedStepDef *main = defs_.Head();
    return main && main->bitmap && main->bitmap->Handle() && bitmaps_.Bitmap("Cursor") &&
           bitmaps_.Bitmap("Cursor")->Handle();
  }

  void Paint(oscPS &ps, bclRect &) override {
    oscFont font("System", 8, 16, 0, 0);
    font.Select(ps);
    store_.Draw(Client(), ps, 10, 10);
    long sw, sh;
    store_.Size(&sw, &sh);
    drop_.Draw(Client(), ps, 10, 10 + sh + 10);
    long w = 60, h = 150;
    defs_.Draw(Client(), ps, 100, 10, &w, &h);
    if (gedStepDef *d = defs_.Current()) {
      // The current kind's cell is framed twice.
      const long cw = defs_.CellWidth() + 5, ch = defs_.CellHeight() + 5;
      long px, py, pw, ph;
      d->Location(&px, &py, &pw, &ph);
      const long cx = px - 3 - (defs_.CellWidth() - pw) / 2, cy = py - 3 - (defs_.CellHeight() - ph) / 2;
      oscRect(cx - 2, cy - 2, cx + cw + 2, cy + ch + 2, 2, LINETYPE_SOLID, CLR_BLUE).Draw(Client(), ps, FM_OVERPAINT);
    }
    const long marksY = 176;
    long x = 10;
    for (gedBin *b : {expand_.ClosedBin(), expand_.OpenBin()}) {
      if (!b || !b->bitmap) continue;
      b->bitmap->Draw(Client(), ps, x, marksY + 4, ROP_SRCCOPY);
      x += b->bitmap->Width() + 6;
    }
    oscString("expand").Draw(Client(), ps, x, marksY, CLR_WHITE, CLR_BLACK);
    x += 64;
    for (const char *mark : {"Breakpoint", "Cursor"}) {
      gedBitmap *b = bitmaps_.Bitmap(mark);
      if (!b) continue;
      b->Draw(Client(), ps, x, marksY + 3, ROP_SRCCOPY);
      x += b->Width() + 6;
      oscString(mark).Draw(Client(), ps, x, marksY, CLR_WHITE, CLR_BLACK);
      x += oscString(mark).TextWidth(ps) + 14;
    }
    std::string status = "current: ";
    if (gedStepDef *d = defs_.Current())
      status += std::string(d->Name()) + " (" + std::to_string(d->nid) + ")";
    else
      status += "none";
    oscString(status.c_str()).Draw(Client(), ps, 10, 210, CLR_WHITE, CLR_DARKBLUE);
    font.Unselect(ps);
  }

  BCLBOOL Executing() const override { return 1; }

  BCLBOOL LeftButtonDown(PM_HWND, BCLBOOL, BCLBOOL, BCLBOOL, BclCoordX x, BclCoordY y) override {
    for (gedBinList *list : {&store_, &drop_}) {
      if (!list->Within(x, y)) continue;
      oscStandardPS ps(Client());
      list->DrawOpen(Client(), ps);
      pressed_ = list;
      std::printf("open %s\n", list->CurrentBin() ? list->CurrentBin()->Name() : "-");
      std::fflush(stdout);
      return 1;
    }
    if (defs_.MakeCurrent(x, y)) {
      gedStepDef *d = defs_.Current();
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
  gedBMList bitmaps_;
  gedStepTList types_;
  gedStepFList fields_{1};
  gedStepDList defs_;
  gedBinList store_, drop_, expand_;
  BclBool editor_ = 0, graph_ = 1, pushbuttons_ = 0, treelines_ = 1, compress_ = 1;
  long indent_ = 7, line_ = 6, field_ = 0, branch_ = 8;
  gedBinList *pressed_ = nullptr;
};

void drain(PM_HAB hab) {
  PM_QMSG m;
  while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
}

// Runs the script's words on the window's client; false for a word that is
// not understood.
bool runScript(PM_HAB hab, PaletteWindow &w, const std::string &script) {
  size_t at = 0;
  while (at < script.size()) {
    const size_t end = std::min(script.find(' ', at), script.size());
    const std::string word = script.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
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
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--keys") && i + 1 < argc)
      script = argv[++i];
    else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
      png = argv[++i];
    else
      return usage();
  }
  if (png) setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0) || !comOpenDll()) {
    std::fprintf(stderr, "geddemo: no window manager\n");
    return 1;
  }
  int rc = 0;
  {
    pm_registerClass(hab, "GedDemoAnchor", pm_defWindowProc, 0, 0);
    PM_HWND any = pm_createWindow(PM_HWND_OBJECT, "GedDemoAnchor", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0,
                                  nullptr, nullptr);
    oscEngine::Anchor(any);
    pm_destroyWindow(any);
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
    } else if (png) {
      pm_updateWindow(w.Frame());
      if (!pm_headlessWritePng(w.Frame(), png)) {
        std::fprintf(stderr, "geddemo: cannot write %s\n", png);
        rc = 1;
      }
    } else {
      std::printf("ready palette=0x%x\n", static_cast<unsigned>(w.Frame()));
      std::fflush(stdout);
      if (std::strcmp(pm_backendName(), "headless") == 0) veq_waitNotice("geddemo");
      oscEngine::Dispatcher();
    }
  }
  bam_cleanUp();
  comCloseDll();
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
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
  size_t at = 0;
  while (at < script.size()) {
    const size_t end = std::min(script.find(' ', at), script.size());
    const std::string word = script.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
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
  for (int i = 4; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--keys") && i + 1 < argc)
      script = argv[++i];
    else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
      png = argv[++i];
    else
      return usage();
  }
  const std::string file = std::string(argv[3]) + ".DX";
  SDP_ADM *object = sdp_bread(argv[2], file.c_str());
  if (!object || !sdp_bufused(object)) {
    std::fprintf(stderr, "geddemo: cannot read %s in %s\n", file.c_str(), argv[2]);
    if (object) sdp_close(object);
    return 1;
  }
  if (png) setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0) || !comOpenDll()) {
    std::fprintf(stderr, "geddemo: no window manager\n");
    sdp_close(object);
    return 1;
  }
  int rc = 0;
  {
    pm_registerClass(hab, "GedDemoAnchor", pm_defWindowProc, 0, 0);
    PM_HWND any = pm_createWindow(PM_HWND_OBJECT, "GedDemoAnchor", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0,
                                  nullptr, nullptr);
    oscEngine::Anchor(any);
    pm_destroyWindow(any);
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
        if (png && !pm_headlessWritePng(host.Frame(), png)) {
          std::fprintf(stderr, "geddemo: cannot write %s\n", png);
          rc = 1;
        }
        if (!png) {
          std::printf("ready graph=0x%x\n", static_cast<unsigned>(host.Frame()));
          std::fflush(stdout);
          if (std::strcmp(pm_backendName(), "headless") == 0) veq_waitNotice("geddemo");
          oscEngine::Dispatcher();
        }
        w.graph->DataFormat(1);
        const long size = w.graph->GetAllSize();
        std::string text(static_cast<size_t>(size), '\0');
        if (size > 0 && w.graph->GetAll(text.data())) std::fwrite(text.data(), 1, text.size(), stdout);
      }
    }
  }
  sdp_close(object);
  bam_cleanUp();
  comCloseDll();
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "geddemo")) return 0;
  if (argc >= 2 && std::strcmp(argv[1], "palette") == 0) return palette(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "show") == 0) return show(argc, argv);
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
