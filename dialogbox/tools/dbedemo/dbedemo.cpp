// dbedemo: plays the runtime's graphic-tool step for the dialog-box
// editor's plug-ins: loads the control plug-in "veqdbe$$" and the form
// plug-in "veqdbf$$" by name, looks up each entry as the step's loader
// does, and runs a packed dialog box for editing.
//
//   dbedemo [--keys SCRIPT] [--png FILE] [--shortcut KEY=VALUE,...] (DIR.NAME | -file FILE)
//
// The host's callback block answers click 4, double click 5 and help 15;
// the shortcut callback answers the VALUE of a listed key (KEY as in the
// key script: ctrl+s, shift+f1, ...); unpack, pack, remove and exchange go
// to the form plug-in. Every value ctlExecute reports is printed with the
// selection's "name" and "type"; 0, 1 (exit) and 2 (cancel) end the run,
// any other value (click, double click, help, a shortcut's) runs
// ctlExecute again.
//
// --keys (headless back end): steps separated by ';', each run when the box
// waits for input: key tokens as dbdemo takes them (tab, f1, shift+f1,
// alt+x, click:X,Y, snap), or a call:
//   First | Header | Last | Next | Previous | _Name NAME    the selection
//   Set ATTRIBUTE VALUE | Get ATTRIBUTE                     its form data
//   pack DIR NAME        ctlPack into DIR/NAME.DX (an object dbdemo runs)
//   export FILE | import FILE                               FILE.res
//   exit                 ends the run
// --png FILE writes the box with its selection frame when it first waits
// for input; snap writes it again as FILE-n.png.
//
// Output, one line each: "ready", "result N name=.. type=..", "CALL ARGS -> RC
// name=.. type=..", "ATTRIBUTE=VALUE" for Get, "end".
// Exit code: 0 ended, 1 usage or load error, 2 ctlExecute failed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/dbe.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"
#include "veq/usage.h"
#include "../db_keyscript.h"
#include "../db_object.h"

namespace {

// The entries in the loader's orders.
const char *const kCtlEntries[] = {"ctlCurrent", "ctlEvent", "ctlExecute", "ctlExit",       "ctlInit",
                                   "ctlPack",    "ctlUnpack", "ctlObjectType", "ctlError"};
const char *const kFrmEntries[] = {"frmConsist", "frmCopy", "frmCreate", "frmPack", "frmRemove", "frmUnpack",
                                   "frmExchange"};

struct step {
  bool call = false;
  std::vector<std::string> words;  // a call and its arguments
  key_event key{};
};

struct demo {
  OSD_HMODULE ctl = nullptr, frm = nullptr;
  std::map<std::string, void *> entry;
  std::map<std::string, intptr_t> shortcuts;  // "ctrl+s" -> value
  std::vector<step> script;
  size_t next = 0;
  std::string png, snapPath;
  int snaps = 0;
  bool ready = false, ended = false;
  PM_HAB hab = 0;
  PM_HWND runtime = 0, driver = 0, shown = 0;
  DbeBox *box = nullptr;
  GTC_CB cb{};
};
demo g;

template <typename F>
F fn(const char *name) {
  return reinterpret_cast<F>(g.entry.at(name));
}

void line(const std::string &s) {
  std::printf("%s\n", s.c_str());
  std::fflush(stdout);
}

// The selection's "name" and "type" through the form plug-in.
std::string selection() {
  DbfForm *f = fn<DbfForm *(*)(DbeBox *)>("ctlCurrent")(g.box);
  auto attr = [f](const char *n) {
    DBF_EXCHANGE r{DBF_X_GET, n, f, nullptr, 0, 0, nullptr, nullptr};
    const char *v = f ? reinterpret_cast<const char *>(fn<intptr_t (*)(DBF_EXCHANGE *)>("frmExchange")(&r)) : nullptr;
    return std::string(v ? v : "");
  };
  return "name=" + attr("name") + " type=" + attr("type");
}

// ---- The host's callbacks ----
intptr_t cb_window(GTC_HOST, PM_HWND hwnd) {
  g.shown = hwnd;
  return 0;
}
intptr_t cb_exit(GTC_HOST) { return 1; }
intptr_t cb_cancel(GTC_HOST) { return 2; }
intptr_t cb_menu(GTC_HOST) { return 3; }
intptr_t cb_click(GTC_HOST) { return 4; }
intptr_t cb_dclick(GTC_HOST) { return 5; }
// The form data procedures reach the form plug-in through the entries
// looked up by name.
DbfForm *form_of(GTC_DATA data) { return reinterpret_cast<DbfForm *>(data); }
GTC_DATA cb_unpack(GTC_HOST, SDP_ADM *packet, SDP_ITEM *node, intptr_t block) {
  return reinterpret_cast<GTC_DATA>(fn<DbfForm *(*)(void *, SDP_ADM *, SDP_ITEM *, DBF_UNPACKBLOCK *)>("frmUnpack")(
      nullptr, packet, node, reinterpret_cast<DBF_UNPACKBLOCK *>(block)));
}
intptr_t cb_pack(GTC_HOST, GTC_DATA form, SDP_ADM *packet) {
  return fn<intptr_t (*)(DbfForm *, void *, SDP_ADM *)>("frmPack")(form_of(form), nullptr, packet);
}
GTC_DATA cb_create(GTC_HOST, uint16_t) { return 0; }
GTC_DATA cb_copy(GTC_HOST, GTC_DATA) { return 0; }
intptr_t cb_remove(GTC_HOST, GTC_DATA form) { return fn<intptr_t (*)(DbfForm *)>("frmRemove")(form_of(form)); }
intptr_t cb_consist(GTC_HOST, GTC_DATA v) { return fn<intptr_t (*)(intptr_t)>("frmConsist")(v); }
intptr_t cb_exchange(GTC_HOST, void *request) {
  return fn<intptr_t (*)(DBF_EXCHANGE *)>("frmExchange")(static_cast<DBF_EXCHANGE *>(request));
}
intptr_t cb_message(GTC_HOST, intptr_t) { return 0; }
intptr_t cb_shortcut(int shift, int ctrl, int alt, int ch, int fkey) {
  std::string k = std::string(shift ? "shift+" : "") + (ctrl ? "ctrl+" : "") + (alt ? "alt+" : "");
  if (fkey) k += "f" + std::to_string(fkey - VK_F1 + 1);
  else k += static_cast<char>(std::tolower(ch));
  auto it = g.shortcuts.find(k);
  return it == g.shortcuts.end() ? 0 : it->second;
}
intptr_t cb_help(GTC_HOST) { return 15; }
GTC_HOST host() { return reinterpret_cast<GTC_HOST>(&g); }

// Loads a plug-in by name and looks up its entries as the loader does.
bool load(const char *name, OSD_HMODULE &mod, const char *const *names, size_t n) {
  mod = osd_lib_load(name);
  if (!mod) {
    std::fprintf(stderr, "dbedemo: cannot load %s\n", name);
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    void *p = osd_lib_getFunc(mod, names[i]);  // the name, then with a leading underscore
    if (!p) {
      std::fprintf(stderr, "dbedemo: %s has no entry %s\n", name, names[i]);
      osd_lib_free(mod);
      mod = nullptr;
      return false;
    }
    g.entry[names[i]] = p;
  }
  return true;
}

// A call of the script, by name from the plug-in that has it.
void run_call(const std::vector<std::string> &w) {
  const std::string &c = w[0];
  auto arg = [&](size_t i) { return i < w.size() ? w[i].c_str() : nullptr; };
  std::string shown = c;
  for (size_t i = 1; i < w.size(); ++i) shown += " " + w[i];
  intptr_t rc = 0;
  if (c == "exit") {
    g.ended = true;
    fn<intptr_t (*)(DbeBox *, intptr_t)>("ctlEvent")(g.box, 1);
    return;
  }
  if (c == "pack") {
    SDP_ADM *h = sdp_open(nullptr, 4096);
    rc = fn<intptr_t (*)(DbeBox *, SDP_ADM *)>("ctlPack")(g.box, h);
    if (rc == 0 && w.size() == 3) {
      std::string path = w[1] + "/" + w[2] + ".DX";
      std::ofstream f(path, std::ios::binary);
      f.write(reinterpret_cast<const char *>(sdp_buffer(h)), static_cast<std::streamsize>(sdp_bufused(h)));
      if (!f) rc = 40;
    }
    sdp_close(h);
  } else if (c == "Set" || c == "Get") {
    void *e = osd_lib_getFunc(g.frm, c.c_str());
    DbfForm *f = fn<DbfForm *(*)(DbeBox *)>("ctlCurrent")(g.box);
    if (c == "Set") {
      rc = e ? reinterpret_cast<intptr_t (*)(DbfForm *, intptr_t, const char *, const void *)>(e)(f, 0, arg(1), arg(2)) : -1;
    } else {
      TLV_ADM *buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
      rc = e ? reinterpret_cast<intptr_t (*)(DbfForm *, intptr_t, const char *, TLV_ADM *)>(e)(f, 0, arg(1), buf) : -1;
      if (rc == 0)
        if (TLV_ITEMREF *r = tlv_sitem(buf, TLV_BYTES, arg(1)))
          line(std::string(arg(1)) + "=" + reinterpret_cast<const char *>(r->value));
      tlv_close(buf);
    }
  } else {
    // Each entry by its own form: the selection calls take the box alone.
    void *e = osd_lib_getFunc(g.ctl, c.c_str());
    if (!e) rc = -1;
    else if (c == "_Name" || c == "Import" || c == "Export")
      rc = reinterpret_cast<intptr_t (*)(DbeBox *, const char *)>(e)(g.box, arg(1));
    else
      rc = reinterpret_cast<intptr_t (*)(DbeBox *)>(e)(g.box);
  }
  line(shown + " -> " + std::to_string(rc) + " " + selection());
}

// The driver: a timer that finds the box waiting for input, then runs the
// script's steps one at a time.
PM_MR driver_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_TIMER) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  PM_HWND boxw = fn<PM_HWND (*)(DbeBox *)>("dbe_dialogWindow")(g.box);
  if (!g.ready) {
    g.ready = true;
    pm_updateWindow(boxw);
    // Written at the next tick, once the box has drawn its frame over
    // what this paint drew.
    g.snapPath = g.png;
    line("ready");
    if (g.script.empty() && g.png.empty()) pm_stopTimer(g.hab, hwnd, 1);  // the operator's turn
    return 0;
  }
  if (!g.snapPath.empty()) {
    // Painted anew and the frame drawn again by the box: the picture.
    if (!pm_headlessWritePng(boxw, g.snapPath.c_str()))
      std::fprintf(stderr, "dbedemo: cannot write %s\n", g.snapPath.c_str());
    g.snapPath.clear();
    return 0;
  }
  if (g.next >= g.script.size()) {
    pm_stopTimer(g.hab, hwnd, 1);
    if (!g.ended) {
      g.ended = true;
      fn<intptr_t (*)(DbeBox *, intptr_t)>("ctlEvent")(g.box, 1);  // the script is done: end as the exit event
    }
    return 0;
  }
  const step &s = g.script[g.next++];
  if (s.call) {
    run_call(s.words);
  } else if (s.key.snap) {
    std::string path = g.png;
    size_t dot = path.rfind(".png");
    path.insert(dot == std::string::npos ? path.size() : dot, "-" + std::to_string(++g.snaps));
    pm_invalidateRect(boxw, nullptr, 1);
    pm_updateWindow(boxw);
    if (!g.png.empty()) g.snapPath = path;  // written at the next tick
  } else if (s.key.click) {
    PM_POINT p{s.key.x, s.key.y};
    pm_mapWindowPoints(boxw, PM_HWND_DESKTOP, &p, 1);
    pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
    pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
  } else {
    pm_headlessKey(s.key.flags, s.key.scan, s.key.ch, s.key.vk);
    pm_headlessKey(static_cast<uint16_t>(s.key.flags | KC_KEYUP | KC_PREVDOWN), s.key.scan, s.key.ch, s.key.vk);
  }
  return 0;
}

PM_MR runtime_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_PAINT) {
    PM_RECT r{};
    PM_HPS ps = pm_beginPaint(hwnd, &r);
    pm_gpiFillRect(ps, &r, SYSCLR_DIALOGBACKGROUND);
    pm_endPaint(hwnd, ps);
    return 0;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

bool parse_script(const std::string &text) {
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find(';', p);
    if (e == std::string::npos) e = text.size();
    std::vector<std::string> words;
    for (size_t q = p; q < e;) {
      while (q < e && std::isspace(static_cast<unsigned char>(text[q]))) ++q;
      size_t r = q;
      while (r < e && !std::isspace(static_cast<unsigned char>(text[r]))) ++r;
      if (r > q) words.push_back(text.substr(q, r - q));
      q = r;
    }
    static const char *const calls[] = {"First", "Header", "Last", "Next", "Previous", "_Name", "Set", "Get",
                                        "pack", "export", "import", "exit"};
    bool call = false;
    for (const char *c : calls) call = call || (!words.empty() && words[0] == c);
    if (call) {
      step s;
      s.call = true;
      s.words = words;
      if (s.words[0] == "export") s.words[0] = "Export";
      if (s.words[0] == "import") s.words[0] = "Import";
      g.script.push_back(s);
    } else {
      for (const std::string &w : words) {
        step s;
        if (!parse_key(w, s.key)) {
          std::fprintf(stderr, "dbedemo: unknown key %s\n", w.c_str());
          return false;
        }
        g.script.push_back(s);
      }
    }
    p = e + 1;
  }
  return true;
}

bool parse_shortcuts(const std::string &text) {
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find(',', p);
    if (e == std::string::npos) e = text.size();
    std::string kv = text.substr(p, e - p);
    size_t eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    g.shortcuts[kv.substr(0, eq)] = std::atoi(kv.c_str() + eq + 1);
    p = e + 1;
  }
  return true;
}

const char *const kUsage[] = {
    "usage: dbedemo [--keys SCRIPT] [--png FILE] [--shortcut KEY=VALUE,...] (DIR.NAME | -file FILE)",
    "    shows the packed dialog box for editing through the plug-ins veqdbe$$ and veqdbf$$",
    "    and prints every value ctlExecute reports with the selection's name and type;",
    "    --keys runs keys and calls separated by ';' (headless back end), --png writes the box",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "dbedemo")) return 0;
  std::string object, file, keys, shortcuts;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string &to) {
      if (i + 1 >= argc) return false;
      to = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--keys") ok = value(keys);
    else if (a == "--png") ok = value(g.png);
    else if (a == "--shortcut") ok = value(shortcuts);
    else if (a == "-file") ok = value(file);
    else if (a[0] != '-' && object.empty()) object = a;
    else ok = false;
    if (!ok) return veq_usageFail(kUsage, 1);
  }
  if (object.empty() == file.empty() || !parse_script(keys) || !parse_shortcuts(shortcuts))
    return veq_usageFail(kUsage, 1);

  g.hab = pm_initialize();
  if (!g.hab || !pm_createMsgQueue(g.hab, 0)) {
    std::fprintf(stderr, "dbedemo: no window system\n");
    return 1;
  }
  if (!comOpenDll()) return 1;
  if (!load("veqdbe$$", g.ctl, kCtlEntries, std::size(kCtlEntries)) ||
      !load("veqdbf$$", g.frm, kFrmEntries, std::size(kFrmEntries)))
    return 1;
  g.entry["dbe_dialogWindow"] = osd_lib_getFunc(g.ctl, "dbe_dialogWindow");
  if (!g.entry["dbe_dialogWindow"]) return 1;
  std::vector<uint8_t> packed;
  if (!(file.empty() ? load_object(object, packed) : read_file(file, packed) && !packed.empty())) {
    std::fprintf(stderr, "dbedemo: cannot read the box %s\n", file.empty() ? object.c_str() : file.c_str());
    return 1;
  }
  pm_registerClass(g.hab, "DbeDemoRuntime", runtime_proc, 0, 0);
  pm_registerClass(g.hab, "DbeDemoDriver", driver_proc, 0, 0);
  // The runtime's window the box is shown in.
  const int32_t cx = pm_querySysValue(SV_CXSCREEN), cy = pm_querySysValue(SV_CYSCREEN);
  g.runtime = pm_createWindow(PM_HWND_DESKTOP, "DbeDemoRuntime", "runtime", WS_VISIBLE, 0, 0, cx, cy, 0,
                              PM_HWND_TOP, 0, nullptr, nullptr);
  g.cb = GTC_CB{cb_window, cb_exit, cb_cancel, cb_menu,    cb_click,    cb_dclick,  cb_unpack,   cb_pack,
                cb_create, cb_copy, cb_remove, cb_consist, cb_exchange, cb_message, cb_shortcut, cb_help};
  SDP_ADM *h = sdp_oprdl(nullptr, packed.data(), static_cast<uint32_t>(packed.size()));
  g.box = fn<DbeBox *(*)(intptr_t, PM_HWND, PM_HWND, GTC_HOST, GTC_CB *, const char *, intptr_t, intptr_t, intptr_t,
                         intptr_t, const char *)>("ctlInit")(0, g.runtime, g.runtime, host(), &g.cb, "dbedemo", 0, 0, cx,
                                                            cy, "");
  if (!g.box || !h) return 1;
  auto execute = fn<intptr_t (*)(DbeBox *, GTC_HOST, GTC_CB *, SDP_ADM *, intptr_t)>("ctlExecute");
  int code = 0;
  SDP_ADM *give = h;
  for (;;) {
    intptr_t r = execute(g.box, host(), &g.cb, give, 1);
    give = nullptr;
    if (r == -1) {
      line("error " + std::to_string(fn<intptr_t (*)(DbeBox *)>("ctlError")(g.box)));
      code = 2;
      break;
    }
    line("result " + std::to_string(r) + " " + selection());
    if (!g.driver) {
      g.driver = pm_createWindow(PM_HWND_OBJECT, "DbeDemoDriver", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr,
                                 nullptr);
      pm_startTimer(g.hab, g.driver, 1, 1);
      if (keys.empty() && g.png.empty() && std::strcmp(pm_backendName(), "headless") == 0)
        veq_waitNotice("dbedemo");
    }
    if (r == 0 || r == 1 || r == 2) break;  // the step ends; clicks, help and shortcuts go on
  }
  line("end");
  fn<intptr_t (*)(DbeBox *)>("ctlExit")(g.box);
  sdp_close(h);
  if (g.driver) pm_destroyWindow(g.driver);
  pm_destroyWindow(g.runtime);
  pm_destroyMsgQueue(g.hab);
  pm_terminate(g.hab);
  return code;
}
