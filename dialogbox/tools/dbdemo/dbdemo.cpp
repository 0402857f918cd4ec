// dbdemo: runs one packed dialog box the way the interpreter does, and
// prints every result kind of its run, so that a box can be tried by hand
// and its behaviour checked by tests.
//
//   dbdemo [-data FILE] [-keys SCRIPT] [-png FILE] [-x N] [-y N] [-graph CONTROL=ITEM] DIR.NAME
//   dbdemo [options] -file FILE
//
// DIR.NAME is a dialog-box object (kind X, file DIR/NAME.DX along VEQ_PATH);
// -file reads the packed box from a file. -data loads the box's data buffer
// from a file of TLV items. The box is a window of its own (its parent is
// the desktop) at its template's place, or at -x, -y (dialog units, y
// counted down from the top of the screen).
//
// The interpreter's part is played plainly: the data references of getData
// and getIndirectData are items of the data buffer, the key table converts
// nothing, every key is allowed, there is no shortcut. Procedures and
// actions are shown, not run.
//
// -keys (headless back end): once the box waits for input, the keys of the
// script are typed one after the other, each when the box has done with the
// one before. Tokens, separated by blanks: tab enter esc space backspace up
// down left right home end pgup pgdn insert delete f1 to f12, or one
// character; each may be prefixed by shift+, ctrl+ and alt+; click:X,Y
// presses and releases mouse button 1 at X, Y (pels in the box window,
// counted from its lower left corner).
// -png writes the box as PNG when it first waits for input; the token
// snap in the key script writes it again, the n-th time as FILE-n.png.
// -graph fills the graph control CONTROL with the graph contents in their
// tagged text form (ASCII-SDP) that the data item ITEM holds, as a
// procedure's DBOX insert statement does, before the box is run; at the
// end the control's current line, focused item and selected items are
// printed (may be given more than once).
//
// Tab pages are made as the interpreter makes them: the page's box object
// DIR.NAME of the page list is read like the box itself and gets the page
// buffer as its data buffer; the run switches between the box and its
// pages as the runtime asks.
//
// Output (one line each, flushed at once):
//   moved x=.. y=.. cx=.. cy=.. (from ...)
//                                the box lay partly outside the screen and was
//                                moved onto it
//   ready box=0x<8 hex>          the box (its window handle) waits for input
//   kind N <what> [fields]       each result of dbr_execute
//   page DIR.NAME                a tab page's box was made
//   insert CONTROL out=N          the -graph insertion and its DBOX out-code
//   graph CONTROL LineCount=.. CurrentLine=.. CurrentItem=.. SelectedItems=..
//                                before the end, per -graph control
//   end                          then each page's buffer, the data buffer and "curr":
//   page DIR.NAME NAME=VALUE     one line per item of a page's buffer
//   data NAME=VALUE ...          one line per item
//   curr NAME=VALUE
// Exit code: 0 ended by Enter, Cancel or the exit event; 1 usage or load
// error; 2 dbr_init failed; 3 dbr_execute failed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/dbr.h"
#include "veq/pm.h"
#include "veq/usage.h"
#include "../db_keyscript.h"
#include "../db_object.h"

namespace {

struct options {
  std::string object, file, data, keys, png;
  int32_t x = -1, y = -1;
  std::vector<std::pair<std::string, std::string>> graphs;  // control, data item
};

// ---- The interpreter's part ----

// A box the run knows: the box itself or one of its tab pages.
struct box_record {
  std::string object;
  std::vector<uint8_t> packed;
  SDP_ADM *h = nullptr;
  TLV_ACCE *acc = nullptr;
  TLV_ADM *data = nullptr;
  DbrBox *box = nullptr;
  DbrExecRequest req{};
};

struct demo {
  options opt;
  PM_HAB hab = 0;
  TLV_ADM *data = nullptr, *curr = nullptr, *custom = nullptr;
  DbrBox *box = nullptr;
  std::vector<key_event> script;
  size_t next_key = 0;
  int snaps = 0;
  bool ready = false;
  PM_HWND driver = 0;
  DbrInitBlock model{};  // the creation block of the box, the pages' model
  std::vector<std::unique_ptr<box_record>> pages;
  DbrBox *current = nullptr;  // the box the run executes
};
demo g;

const char *get_data(DbrBox *, const char *ref) {
  if (!ref) return nullptr;
  TLV_ITEMREF *r = tlv_sitem(g.data, TLV_BYTES, ref);
  if (!r || (tlv_typeData(r->item) != TLV_DT_TEXT && tlv_typeData(r->item) != TLV_DT_NUMTEXT)) return nullptr;
  return reinterpret_cast<const char *>(r->value);
}
const char *get_indirect(DbrBox *box, const char *ref) {
  const char *v = get_data(box, ref);
  return v ? v : ref;
}
void dlg_message(int) {}
int key_table(const uint8_t *, int length, uint8_t *) { return length; }  // converts nothing
int shortcut(int, int, int, int, int) { return 0; }
DbrBox *current_box() { return g.current; }
void tooltip_remove() {}
void line(const char *fmt, const std::string &a = "", const std::string &b = "");

// The interpreter's record of a tab page: its packed box, the page buffer
// as data buffer, the box made as type 1 inside the tab control.
int tab_create(void *, PM_HWND tab, TLV_ADM *data, const char *object) {
  auto rec = std::make_unique<box_record>();
  rec->object = object ? object : "";
  if (!load_object(rec->object, rec->packed)) return 0;
  rec->h = sdp_oprdl(nullptr, rec->packed.data(), static_cast<uint32_t>(rec->packed.size()));
  rec->data = data;
  rec->acc = data ? tlv_acce_newAccessProc(data, dbr_tlv_update, 0) : nullptr;
  DbrInitBlock b = g.model;
  b.packed = rec->h;
  b.data = data;
  b.access = rec->acc;
  b.type = DBR_TABPAGE;
  b.tab = tab;
  b.x = b.y = -1;
  b.dmiContext = rec.get();
  rec->box = rec->h ? dbr_init(&b) : nullptr;
  if (!rec->box) {
    if (rec->acc) tlv_acce_deleteAccessProc(data, rec->acc);
    sdp_close(rec->h);
    return 0;
  }
  if (rec->acc) tlv_acce_setData(rec->acc, reinterpret_cast<intptr_t>(rec->box));
  rec->req.box = rec->box;
  line("page %s", rec->object);
  g.pages.push_back(std::move(rec));
  return 1;
}

// The runtime ends the page's box itself after this.
void tab_exit(void *dmi) {
  auto *rec = static_cast<box_record *>(dmi);
  if (rec->acc) tlv_acce_deleteAccessProc(rec->data, rec->acc);
  rec->acc = nullptr;
  rec->box = nullptr;
  rec->data = nullptr;
}
int is_softkey() { return 0; }
int is_protkey(int, int) { return 1; }
int is_toplevel(DbrBox *) { return 1; }

void line(const char *fmt, const std::string &a, const std::string &b) {
  std::printf(fmt, a.c_str(), b.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

std::string value_of(TLV_ITEMREF *r) {
  int dt = tlv_typeData(r->item);
  if (dt == TLV_DT_TEXT || dt == TLV_DT_NUMTEXT) return reinterpret_cast<const char *>(r->value);
  return "<" + std::to_string(tlv_length(r->item)) + " bytes>";
}

void print_buffer(const char *what, TLV_ADM *h) {
  for (TLV_ITEMREF *r = tlv_sstart(h); r; r = tlv_snext(h)) {
    if (!tlv_typeFid(r->item)) continue;
    std::printf("%s %s=%s\n", what, tlv_dataFid(r->item), value_of(r).c_str());
  }
  std::fflush(stdout);
}

// The driver: a timer of an object window, which the message queue gives
// only while nothing else waits. Its first tick finds the box waiting for
// input: the box is painted, written as PNG, reported ready. Each later
// tick types the next key of the script.
PM_MR driver_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_TIMER) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  PM_HWND boxw = dbr_ext_dboxGetHandle(g.box);
  if (!g.ready) {
    g.ready = true;
    pm_updateWindow(boxw);
    if (!g.opt.png.empty() && !pm_headlessWritePng(boxw, g.opt.png.c_str()))
      std::fprintf(stderr, "dbdemo: cannot write %s\n", g.opt.png.c_str());
    char ready[40];
    std::snprintf(ready, sizeof ready, "ready box=0x%08x", boxw);
    line("%s", ready);
    if (g.script.empty() && g.opt.png.empty() && std::strcmp(pm_backendName(), "headless") == 0)
      veq_waitNotice("dbdemo");
    if (g.script.empty()) pm_stopTimer(g.hab, hwnd, 1);
    return 0;
  }
  if (g.next_key >= g.script.size()) {
    pm_stopTimer(g.hab, hwnd, 1);
    return 0;
  }
  const key_event &k = g.script[g.next_key++];
  if (k.snap) {
    std::string path = g.opt.png;
    size_t dot = path.rfind(".png");
    path.insert(dot == std::string::npos ? path.size() : dot, "-" + std::to_string(++g.snaps));
    pm_invalidateRect(boxw, nullptr, 1);  // the whole box, its tab pages too, painted anew
    pm_updateWindow(boxw);
    if (!g.opt.png.empty() && !pm_headlessWritePng(boxw, path.c_str()))
      std::fprintf(stderr, "dbdemo: cannot write %s\n", path.c_str());
    return 0;
  }
  if (k.click) {
    PM_POINT p{k.x, k.y};
    pm_mapWindowPoints(boxw, PM_HWND_DESKTOP, &p, 1);
    pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
    pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
    return 0;
  }
  pm_headlessKey(k.flags, k.scan, k.ch, k.vk);
  pm_headlessKey(static_cast<uint16_t>(k.flags | KC_KEYUP | KC_PREVDOWN), k.scan, k.ch, k.vk);
  return 0;
}

// The packed box: from a file, or the object DIR.NAME.
bool load_box(std::vector<uint8_t> &packed) {
  if (!g.opt.file.empty()) return read_file(g.opt.file, packed);
  return load_object(g.opt.object, packed);
}

const char *const kUsage[] = {
    "usage: dbdemo [-data FILE] [-keys SCRIPT] [-png FILE] [-x N] [-y N] [-graph CONTROL=ITEM]",
    "              (DIR.NAME | -file FILE)",
    "    runs the dialog box DIR.NAME (along VEQ_PATH) or the packed box FILE and prints",
    "    every result of its run; -keys types the key script (headless back end),",
    "    -png writes the box as PNG, -data loads its data buffer; -graph CONTROL=ITEM",
    "    inserts the ASCII-SDP contents of the data item ITEM into the graph control",
    "    CONTROL and prints its selection at the end",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 1); }

// Moves a box that lies partly outside the screen onto it: into the screen
// where it fits, else with its left and top edges on the screen's (a box
// larger than the screen shows its title and first fields). Reports a move.
void keep_on_screen(PM_HWND w) {
  PM_SWP swp{};
  if (!pm_queryWindowPos(w, &swp)) return;
  const int32_t screenCx = pm_querySysValue(SV_CXSCREEN), screenCy = pm_querySysValue(SV_CYSCREEN);
  // y counts up from the screen's bottom edge.
  const int32_t x = std::max(std::min(swp.x, screenCx - swp.cx), 0);
  const int32_t y = std::min(std::max(swp.y, 0), screenCy - swp.cy);
  if (x == swp.x && y == swp.y) return;
  pm_setWindowPos(w, 0, x, y, 0, 0, SWP_MOVE);
  char text[160];
  std::snprintf(text, sizeof text, "x=%d y=%d cx=%d cy=%d (from x=%d y=%d on a %dx%d screen)", x, y, swp.cx, swp.cy,
                swp.x, swp.y, screenCx, screenCy);
  line("moved %s", text);
}

// The -graph insertions, at the top of each graph, as DBOX insert does.
void fill_graphs() {
  for (auto &[control, item] : g.opt.graphs) {
    int out = 0;
    const char *text = get_data(g.box, item.c_str());
    dbr_op_InsertLines(g.box, control.c_str(), 0, 0, "ASCII-SDP", text ? text : "", &out);
    line("insert %s out=%s", control, std::to_string(out));
  }
}

// The graph attributes of each -graph control, read as DBOX get does.
void print_graphs() {
  for (auto &[control, item] : g.opt.graphs) {
    TLV_ADM *h = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    if (!h) return;
    std::string text = control;
    for (const char *a : {"LineCount", "CurrentLine", "CurrentItem", "SelectedItems"}) {
      int out = 0;
      dbr_op_getAttr(g.box, control.c_str(), a, h, a, &out);
      TLV_ITEMREF *r = tlv_sitem(h, TLV_BYTES, a);
      text += std::string(" ") + a + "=" + (out == 0 && r ? value_of(r) : "<" + std::to_string(out) + ">");
    }
    line("graph %s", text);
    tlv_close(h);
  }
}

box_record *current_page() {
  for (auto &p : g.pages)
    if (p->box == g.current) return p.get();
  return nullptr;
}

// Runs the box to its end; the exit code.
int run() {
  DbrExecRequest main{};
  main.box = g.box;
  g.current = g.box;
  for (;;) {
    box_record *page = g.current == g.box ? nullptr : current_page();
    if (!page) g.current = g.box;  // a page that ended: back to the box
    DbrExecRequest &req = page ? page->req : main;
    int rc = dbr_execute(&req);
    if (rc) {
      line("error %s", std::to_string(rc));
      return 3;
    }
    std::string k = "kind " + std::to_string(req.kind);
    switch (req.kind) {
      case DBR_ACTION: {
        const char *t = reinterpret_cast<const char *>(sdp_data(req.procedure));
        line("%s action \"%s\"", k, t ? t : "");
        break;
      }
      case DBR_PROCEDURE:
        line("%s procedure %s", k,
             "event=" + std::to_string(req.eventCode) + " item=" + std::to_string(sdp_nid(req.procedure)) +
                 " length=" + std::to_string(sdp_dlength(req.procedure)));
        break;
      case DBR_EVENT:
        line("%s event %s", k, std::to_string(req.event));
        if (req.event == 1) return 0;
        break;
      case DBR_ENTER: {
        line("%s enter", k);
        if (const SDP_ITEM *p = dbr_validate(g.box)) line("validate item=%s", std::to_string(sdp_nid(p)));
        if (!dbr_continue(g.box)) {
          if (const SDP_ITEM *p = dbr_enter(g.box)) line("post item=%s", std::to_string(sdp_nid(p)));
          if (!dbr_continue(g.box)) return 0;
        }
        break;
      }
      case DBR_CANCEL:
        line("%s cancel", k);
        return 0;
      case DBR_HELP: line("%s help", k); break;
      case DBR_KEY:
        line("%s key %s", k, std::to_string(req.keyType) + "/" + std::to_string(req.keyValue));
        req.keyType = req.keyValue = 0;  // the key is the interpreter's now
        break;
      case DBR_SHOWN:
        line("%s shown", k);
        if (!g.driver) {
          g.driver = pm_createWindow(PM_HWND_OBJECT, "DbDemoDriver", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0,
                                     nullptr, nullptr);
          pm_startTimer(g.hab, g.driver, 1, 1);
        }
        break;
      case DBR_NEXTDIAL: line("%s next dialogue", k); break;
      case DBR_PREVDIAL: line("%s previous dialogue", k); break;
      case DBR_SWITCH: {
        // The interpreter context names the box to go on with.
        box_record *to = nullptr;
        for (auto &p : g.pages)
          if (p.get() == req.dmiContext && p->box) to = p.get();
        g.current = to ? to->box : g.box;
        line("%s switch %s", k, to ? to->object : "box");
        break;
      }
      default: line("%s", k); break;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "dbdemo")) return 0;
  options &o = g.opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string &to) {
      if (i + 1 >= argc) return false;
      to = argv[++i];
      return true;
    };
    std::string n;
    if (a == "-data") { if (!value(o.data)) return usage(); }
    else if (a == "-keys") { if (!value(o.keys)) return usage(); }
    else if (a == "-png") { if (!value(o.png)) return usage(); }
    else if (a == "-file") { if (!value(o.file)) return usage(); }
    else if (a == "-x") { if (!value(n)) return usage(); o.x = std::atoi(n.c_str()); }
    else if (a == "-y") { if (!value(n)) return usage(); o.y = std::atoi(n.c_str()); }
    else if (a == "-graph") {
      if (!value(n) || n.find('=') == std::string::npos) return usage();
      o.graphs.emplace_back(n.substr(0, n.find('=')), n.substr(n.find('=') + 1));
    }
    else if (a[0] != '-' && o.object.empty()) o.object = a;
    else return usage();
  }
  if (o.object.empty() == o.file.empty()) return usage();
  for (size_t p = 0; p < o.keys.size();) {
    size_t e = o.keys.find(' ', p);
    if (e == std::string::npos) e = o.keys.size();
    if (e > p) {
      key_event k{};
      if (!parse_key(o.keys.substr(p, e - p), k)) {
        std::fprintf(stderr, "dbdemo: unknown key %s\n", o.keys.substr(p, e - p).c_str());
        return 1;
      }
      g.script.push_back(k);
    }
    p = e + 1;
  }

  g.hab = pm_initialize();
  if (!g.hab || !pm_createMsgQueue(g.hab, 0)) {
    std::fprintf(stderr, "dbdemo: no window system\n");
    return 1;
  }
  pm_registerClass(g.hab, "DbDemoDriver", driver_proc, 0, 0);
  if (!comOpenDll()) return 1;
  g.data = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  g.curr = tlv_open(nullptr, 1024, 0, "curr", 0, nullptr);
  g.custom = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  if (!g.data || !g.curr || !g.custom) return 1;
  if (!o.data.empty()) {
    std::vector<uint8_t> items;
    TLV_ADM *src = nullptr;
    if (read_file(o.data, items) && !items.empty())
      src = tlv_open(items.data(), static_cast<int32_t>(items.size()), static_cast<int32_t>(items.size()),
                     nullptr, 0, nullptr);
    if (!src || tlv_cprepl(src, g.data) != 0) {
      std::fprintf(stderr, "dbdemo: cannot read the data file %s\n", o.data.c_str());
      return 1;
    }
    tlv_close(src);
  }
  std::vector<uint8_t> packed;
  if (!load_box(packed)) {
    std::fprintf(stderr, "dbdemo: cannot read the box %s\n", o.file.empty() ? o.object.c_str() : o.file.c_str());
    return 1;
  }
  SDP_ADM *h = sdp_oprdl(nullptr, packed.data(), static_cast<uint32_t>(packed.size()));
  TLV_ACCE *acc = tlv_acce_newAccessProc(g.data, dbr_tlv_update, 0);
  DbrInitBlock b{};
  b.packed = h;
  b.data = g.data;
  b.customizing = g.custom;
  b.curr = g.curr;
  b.x = o.x;
  b.y = o.y;
  b.parent = PM_HWND_DESKTOP;
  b.type = DBR_STEPBOX;
  b.clientKey = comGetDllHandle();
  b.getData = get_data;
  b.getIndirectData = get_indirect;
  b.dlgMessage = dlg_message;
  b.keyConvert = key_table;
  b.shortcut = shortcut;
  b.getCurrentDbrId = current_box;
  b.access = acc;
  b.toolTipRemove = tooltip_remove;
  b.tabExit = tab_exit;
  b.tabCreateBox = tab_create;
  b.isSoftkey = is_softkey;
  b.isProtkey = is_protkey;
  b.isToplevelEventDB = is_toplevel;
  g.model = b;
  g.box = h ? dbr_init(&b) : nullptr;
  if (!g.box) {
    std::fprintf(stderr, "dbdemo: the box cannot be made (%d)\n", h ? b.rc : 27);
    return 2;
  }
  tlv_acce_setData(acc, reinterpret_cast<intptr_t>(g.box));
  keep_on_screen(dbr_ext_dboxGetHandle(g.box));
  fill_graphs();
  int rc = run();
  print_graphs();
  line("end");
  for (auto &p : g.pages)
    if (p->data) print_buffer(("page " + p->object).c_str(), p->data);
  dbr_exit(g.box);  // its tab pages end with it
  for (auto &p : g.pages) sdp_close(p->h);
  tlv_acce_deleteAccessProc(g.data, acc);
  sdp_close(h);
  print_buffer("data", g.data);
  print_buffer("curr", g.curr);
  if (g.driver) pm_destroyWindow(g.driver);
  pm_destroyMsgQueue(g.hab);
  pm_terminate(g.hab);
  return rc;
}
