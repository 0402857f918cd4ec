// txtdemo: opens a stored text in a text section of a dialogue (through
// hoi_func as the runtime host does, on the headless window manager) and
// shows it as the text display draws it (codes hidden, or shown with
// --reveal); --png writes the window's picture; --dump lists lines, codes
// and attribute runs; --out writes the text back in the form it was read.
// The input is raw stored text (--raw) or its readable UTF-8 form: the
// escapes as {US} {RS} {GS}, any other byte as {xNN}, "{" as {{,
// line-drawing cells as box glyphs, 160-255 as ISO 8859-1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include <unistd.h>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_osd.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/hoi_serv.h"
#include "veq/pm.h"
#include "veq/ssm_rec.h"
#include "veq/tse.h"
#include "veq/usage.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pm.h"

using namespace veq::tse;

namespace {

// The box glyph of a line-drawing cell (its single shape).
std::string cell_glyph(uint8_t code) {
  Tse_Cell c;
  c.set = 19;
  c.glyph = glyph_tab[32 + code - 128];
  return tse_cell_utf8(c);
}

bool from_readable(const std::string &in, std::string &out, std::string &err) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    if (b == '{') {
      if (in.compare(i, 2, "{{") == 0) { out += '{'; i += 2; continue; }
      size_t e = in.find('}', i);
      if (e == std::string::npos) { err = "unclosed escape at byte " + std::to_string(i); return false; }
      const std::string name = in.substr(i + 1, e - i - 1);
      if (name == "US") out += '\x1f';
      else if (name == "RS") out += '\x1e';
      else if (name == "GS") out += '\x1d';
      else if (name.size() == 3 && name[0] == 'x' && std::isxdigit(static_cast<unsigned char>(name[1])) &&
               std::isxdigit(static_cast<unsigned char>(name[2])))
        out += static_cast<char>(std::stoi(name.substr(1), nullptr, 16));
      else { err = "unknown escape {" + name + "}"; return false; }
      i = e + 1;
      continue;
    }
    if (b < 0x80) { out += static_cast<char>(b); ++i; continue; }
    // One UTF-8 character.
    size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > in.size()) { err = "bad UTF-8 at byte " + std::to_string(i); return false; }
    const std::string ch = in.substr(i, len);
    bool found = false;
    for (int code = 128; code <= 156 && !found; ++code)
      if (cell_glyph(static_cast<uint8_t>(code)) == ch) { out += static_cast<char>(code); found = true; }
    if (!found && len == 2) {
      const int cp = ((b & 0x1F) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3F);
      if (cp >= 0xA0 && cp <= 0xFF) { out += static_cast<char>(cp); found = true; }
    }
    if (!found) { err = "character \"" + ch + "\" has no code"; return false; }
    i += len;
  }
  return true;
}

std::string to_readable(const std::string &raw) {
  std::string out;
  for (unsigned char b : raw) {
    if (b == 0x1F) out += "{US}";
    else if (b == 0x1E) out += "{RS}";
    else if (b == 0x1D) out += "{GS}";
    else if (b == '{') out += "{{";
    else if (b == '\n' || (b >= 0x20 && b < 0x7F)) out += static_cast<char>(b);
    else if (b >= 128 && b <= 156) out += cell_glyph(b);
    else if (b >= 0xA0) { out += static_cast<char>(0xC0 | (b >> 6)); out += static_cast<char>(0x80 | (b & 0x3F)); }
    else { char x[8]; std::snprintf(x, sizeof x, "{x%02X}", b); out += x; }
  }
  return out;
}

const char *code_name(uint8_t c) {
  switch (c) {
    case 1: return "fill"; case 4: return "centre"; case 5: return "decpt"; case 10: return "soft";
    case 11: return "ref"; case 12: return "refend"; case 16: return "tab"; case 17: return "hard";
    case 21: return "close"; case 22: return "close2"; case 26: return "indent"; case 28: return "dectab";
    case 29: return "hblank"; case 31: return "para"; default: return nullptr;
  }
}

const char *const kUsage[] = {
    "usage: txtdemo [--raw] [--reveal] [--dump] [--png FILE] [--out FILE] [--keys SCRIPT [--operator]]",
    "               [--var NAME=VALUE]... [--pic NAME=PICTURE]... [FILE]",
    "    opens the stored text FILE in a text section of a dialogue and shows it as",
    "    the text display draws it (--reveal: with its codes); --png writes the",
    "    window's picture; --dump lists lines, codes and runs; --out writes the text",
    "    back in the form it was read; --raw reads raw stored text instead of the",
    "    readable form; --keys runs the editing loop with the keys of SCRIPT (lines",
    "    'type TEXT', 'key NAME', 'key TYPE/VALUE' or 'keys NAME NAME ...' read by",
    "    one loop; # starts a comment) on FILE,",
    "    or on an empty text without FILE; with --operator the operator types the",
    "    lines of text and keys of the key table ('line N waits' is printed), then F5;",
    "    besides keys a script line may be",
    "    'ref NAME' (a reference to a variable at the cursor), 'expand', 'unexpand',",
    "    'delref NAME' or 'search TEXT' (the cursor goes to the next match), or",
    "    'hold' (waits for the end of standard input, the clipboard offered) or",
    "    'picture' (--png shows the next line's loop before its closing keys);",
    "    VEQ_DISPLAY=x11 shows it on the X screen (the clipboard shared there);",
    "    --var puts a variable into the dialogue, --pic gives it a picture",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

// Key names of the scripts and their key events. A key that the sample key
// table "CTKBPM" gives is pressed on the keyboard (virtual key, scan code,
// character) and takes the window handler's key road; the others are
// queued as their key events.
struct Named_Key {
  const char *name;
  int type, value;
  uint16_t vk;  // 0: no key of the table gives it
  uint8_t scan;
  uint16_t ch;
};
constexpr Named_Key kKeys[] = {
    {"right", 3, 1, VK_RIGHT, 0x64, 0},
    {"left", 3, 2, VK_LEFT, 0x63, 0},
    {"blank", 3, 3, 0, 0, 0},
    {"delete", 3, 4, VK_DELETE, 0x69, 0},
    {"backspace", 3, 5, VK_BACKSPACE, 0x0E, 0x08},
    {"insert", 3, 7, VK_INSERT, 0x68, 0},
    {"end", 3, 8, VK_END, 0x65, 0},
    {"home", 3, 9, VK_HOME, 0x60, 0},
    {"up", 8, 1, VK_UP, 0x61, 0},
    {"down", 8, 2, VK_DOWN, 0x66, 0},
    {"tab", 8, 3, VK_TAB, 0x0F, 0x09},
    {"backtab", 8, 4, VK_BACKTAB, 0x0F, 0},
    {"transmit", 8, 5, VK_F5, 0x3F, 0},
    {"help", 8, 8, VK_F1, 0x3B, 0},
    {"top", 8, 12, VK_F12, 0x58, 0},
    {"bottom", 8, 13, 0, 0, 0},
    {"enter", 8, 17, VK_NEWLINE, 0x1C, 0x0D},
    {"bold", 9, 1, 0, 0, 0},
    {"superscript", 9, 2, 0, 0, 0},
    {"underline", 9, 3, 0, 0, 0},
    {"subscript", 9, 4, 0, 0, 0},
    {"paragraph", 10, 1, 0, 0, 0},
    {"indent", 10, 2, 0, 0, 0},
    {"centre", 10, 3, 0, 0, 0},
    {"dectab", 10, 4, 0, 0, 0},
    {"hardblank", 10, 6, 0, 0, 0},
    {"nextword", 10, 11, 0, 0, 0},
    {"prevword", 10, 12, 0, 0, 0},
    {"nextsentence", 10, 13, 0, 0, 0},
    {"prevsentence", 10, 14, 0, 0, 0},
    {"nextparagraph", 10, 15, 0, 0, 0},
    {"prevparagraph", 10, 16, 0, 0, 0},
    {"reveal", 10, 35, 0, 0, 0},
    // Blocks, line drawing and hyphenation.
    {"copy", 10, 22, 0, 0, 0},
    {"move", 10, 21, 0, 0, 0},
    {"cut", 10, 23, 0, 0, 0},
    {"paste", 10, 27, 0, 0, 0},
    {"undelete", 10, 24, 0, 0, 0},
    {"blockend", 9, 18, 0, 0, 0},
    {"blockstart", 9, 17, 0, 0, 0},
    {"blockattr", 9, 6, 0, 0, 0},
    {"abort", 8, 7, 0, 0, 0},
    {"exdent", 10, 7, 0, 0, 0},
    {"single", 10, 42, 0, 0, 0},
    {"double", 10, 43, 0, 0, 0},
    {"linesoff", 10, 36, 0, 0, 0},
    {"hyphenate", 10, 31, 0, 0, 0},
    {"hyphblock", 9, 16, 0, 0, 0},
    {"hyphcursor", 9, 19, 0, 0, 0},
    {"hyphall", 9, 20, 0, 0, 0},
    {"hyphaccept", 10, 33, 0, 0, 0},
    {"hyphnext", 10, 34, 0, 0, 0},
    {"hyphend", 10, 32, 0, 0, 0},
    {"hyphpoint", 10, 5, 0, 0, 0},
};

const Named_Key &transmit_key() {
  for (const Named_Key &k : kKeys)
    if (std::strcmp(k.name, "transmit") == 0) return k;
  return kKeys[0];
}

// A key pressed and released on the keyboard.
void press(const Named_Key &k) {
  const auto flags = static_cast<uint16_t>(KC_VIRTUALKEY | KC_SCANCODE | (k.ch != 0 ? KC_CHAR : 0));
  pm_headlessKey(flags, k.scan, k.ch, k.vk);
  pm_headlessKey(static_cast<uint16_t>(flags | KC_KEYUP | KC_PREVDOWN), k.scan, k.ch, k.vk);
}

bool g_operator = false;  // the keyboard lines are typed by the operator

// Announces a line for the operator: its number and the window to type in.
void wait_for_operator(int n) {
  VTH_LS *prim = vth_prls();
  std::printf("line %d waits hwnd=0x%x\n", n, prim != nullptr ? static_cast<unsigned>(prim->frame) : 0u);
  std::fflush(stdout);
}

// A key name of the table or TYPE/VALUE; false when it is neither.
bool find_key(const std::string &k, const Named_Key *&named, int &type, int &value) {
  named = nullptr;
  for (const Named_Key &nk : kKeys)
    if (k == nk.name) named = &nk;
  if (named != nullptr) {
    type = named->type;
    value = named->value;
    return true;
  }
  char *end = nullptr;
  const long t = std::strtol(k.c_str(), &end, 10);
  if (end == nullptr || *end != '/') return false;
  char *end2 = nullptr;
  const long v = std::strtol(end + 1, &end2, 10);
  if (end2 == nullptr || *end2 != '\0' || end2 == end + 1 || t <= 0 || t >= 32 || v < 0 || v >= 128) return false;
  type = static_cast<int>(t);
  value = static_cast<int>(v);
  return true;
}

// Keys in the key buffer end with two transmit keys: a message shown by the
// keys takes the first as its acknowledgement; what is left is cleared after
// the loop. g_closing counts these closing keys.
int32_t g_closing = 0;
bool close_buffered(const std::string &where, std::string &err) {
  const int32_t queued = vth_keybufCount();
  if (vth_keybuf(nullptr, 8, 5) == 0 || vth_keybuf(nullptr, 8, 5) == 0) {
    err = where + "too many keys";
    return false;
  }
  g_closing = vth_keybufCount() - queued;
  return true;
}

// One script line's keys, ended by the transmit key: typed text and keys
// of the table on the keyboard, other keys into the key buffer (the
// transmit keys then follow them there, so that they are read after them).
// A line 'keys ...' and, with buffered, any line goes to the key buffer
// whole, so that its keys keep their order and are read by one loop.
// False with a message.
bool send_line(const std::string &line, int n, bool buffered, std::string &err) {
  const std::string where = "line " + std::to_string(n) + ": ";
  g_closing = 0;
  // The keyboard types into the window that has the focus: the text's.
  if (VTH_LS *ls = vth_culs() != nullptr ? vth_culs() : vth_prls(); ls != nullptr && ls->client != 0)
    pm_setFocus(ls->client);
  if (line.rfind("type ", 0) == 0) {
    const std::string text = line.substr(5);
    if (buffered) {
      if (!text.empty() && vth_keybuf(text.c_str(), 0, 0) == 0) {
        err = where + "too many keys";
        return false;
      }
      return close_buffered(where, err);
    }
    if (g_operator) {
      wait_for_operator(n);
      return true;
    }
    if (!text.empty() && pm_headlessChars(text.c_str()) == 0) {
      err = where + "the keyboard takes no keys";
      return false;
    }
    press(transmit_key());
    return true;
  }
  const bool several = line.rfind("keys ", 0) == 0;
  if (several || line.rfind("key ", 0) == 0) {
    std::istringstream names(line.substr(several ? 5 : 4));
    std::vector<std::string> keys;
    if (several) {
      for (std::string k; names >> k;) keys.push_back(k);
    } else {
      keys.push_back(line.substr(4));
    }
    for (const std::string &k : keys) {
      const Named_Key *named = nullptr;
      int type = -1, value = -1;
      if (!find_key(k, named, type, value)) {
        err = where + "unknown key '" + k + "'";
        return false;
      }
      if (!several && !buffered && named != nullptr && named->vk != 0) {
        if (g_operator) {
          wait_for_operator(n);
          return true;
        }
        press(*named);
        press(transmit_key());
        return true;
      }
      if (vth_keybuf(nullptr, type, value) == 0) {
        err = where + "too many keys";
        return false;
      }
    }
    return close_buffered(where, err);
  }
  err = where + "neither 'type' nor 'key'";
  return false;
}

KOZ_PB *g_pb = nullptr;

// The window's picture into a PNG file; false with a message.
bool write_png(const std::string &png) {
  VTH_LS *prim = vth_prls();
  pm_updateWindow(prim->frame);
  if (pm_headlessWritePng(prim->frame, png.c_str()) == 0) {
    std::cerr << "txtdemo: cannot write " << png << "\n";
    return false;
  }
  std::cout << "picture " << png << std::endl;
  return true;
}

// After a script line 'picture' the next loop's keys are read through this
// source, which takes the picture once only the closing keys are left, so
// that it shows the loop's state (a block being defined, a proposal).
std::string g_png;
bool g_png_ok = true, g_png_taken = false;
int picture_keys(uint8_t *type, uint8_t *value) {
  if (!g_png_taken && vth_keybufCount() <= g_closing) {
    g_png_taken = true;
    g_png_ok = write_png(g_png);
  }
  return ssm_kgchar(D->section, -1, 0, nullptr, D->recv_arg, type, value);
}

// A script line that is a request of the text section rather than keys:
// 'ref NAME', 'delref NAME', 'expand', 'unexpand', 'search TEXT'. -1 when
// the line is none of them, else the request's result.
int request_line(const std::string &line) {
  auto item = [](const std::string &text, uint16_t type) {
    hoi_pbclr(g_pb, 0x10);
    hoi_pbput32(g_pb, HOI_SUB_FUN, 0);
    if (!text.empty()) hoi_bfput(g_pb, text.c_str(), type, static_cast<int>(text.size()) + 1);
  };
  const auto row = hoi_pbu16(g_pb, HOI_CUR_ROW);
  const auto col = hoi_pbu16(g_pb, HOI_CUR_COL);
  auto at_cursor = [row, col] {
    hoi_pbput16(g_pb, HOI_CUR_ROW, row);
    hoi_pbput16(g_pb, HOI_CUR_COL, col);
  };
  if (line.rfind("ref ", 0) == 0 || line.rfind("delref ", 0) == 0) {
    const bool ins = line[0] == 'r';
    item(line.substr(ins ? 4 : 7), 0xC719);
    at_cursor();
    return hoi_func(5, ins ? 0x4000 : 0x2000, &g_pb);
  }
  if (line == "expand" || line == "unexpand") {
    item("", 0);
    at_cursor();
    return hoi_func(5, line == "expand" ? 0x40 : 0x20, &g_pb);
  }
  if (line.rfind("search ", 0) == 0) {
    item("", 0);
    const char opts[3] = {0, 1, 1};  // case ignored, forwards
    hoi_bfput(g_pb, opts, 0xC418, 3);
    hoi_bfput(g_pb, line.c_str() + 7, 0xC716, static_cast<int>(line.size()) - 6);
    at_cursor();
    return hoi_func(4, 4, &g_pb);
  }
  return -1;
}

// --var NAME=VALUE into the dialogue's variables, --pic NAME=PICTURE into
// the text variable data.
bool put_variable(const std::string &arg, bool picture) {
  const size_t eq = arg.find('=');
  if (eq == 0 || eq == std::string::npos) return false;
  const std::string name = arg.substr(0, eq), value = arg.substr(eq + 1);
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->dial == nullptr) return false;
  if (!picture)
    return tlv_witem(root->dial, TLV_TEXT, name.c_str(), static_cast<int32_t>(value.size()) + 1, value.c_str()) !=
           nullptr;
  if (root->form == nullptr) root->form = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  TLV_ADM *level = root->form != nullptr ? tlv_loa(root->form, TLV_NAMEDCONS, name.c_str(), nullptr) : nullptr;
  if (level == nullptr) return false;
  const bool ok = tlv_witem(level, TLV_TEXT, "pic", static_cast<int32_t>(value.size()) + 1, value.c_str()) != nullptr;
  tlv_lcl(level);
  return ok;
}

// Starts the runtime with a primary window of lines by cols on the headless
// window manager and opens a caller-driven dialogue.
bool start(int lines, int cols) {
  setenv("VEQ_DISPLAY", "headless", 0);  // VEQ_DISPLAY=x11 shows it in a window
  setenv("VEQ_OPT", "W", 1);
  static COM_RTBRIDGE bridge{};
  if (comOpenDll() == nullptr) return false;
  // The keys are converted by the sample tables (directory "keytables" of
  // the samples, searched first) unless VEQ_CTAB names others.
  if (const char *ctab = std::getenv("VEQ_CTAB"); ctab == nullptr || ctab[0] == '\0') {
    setenv("VEQ_CTAB", "keytables.CTKBPM,keytables.CTKBPMDB", 1);
    char base[512] = {};
    const char *path = std::getenv("VEQ_PATH");
    if (path == nullptr || path[0] == '\0') path = osd_objbase(base, sizeof base);
    const std::string list =
        std::string(TXTDEMO_SAMPLES) + (path != nullptr && path[0] != '\0' ? ";" + std::string(path) : "");
    setenv("VEQ_PATH", list.c_str(), 1);
  }
  if (hoi_pball(&g_pb, 0) != 0 || hoi_ddstart(g_pb) != 0) return false;
  hoi_cddr()->curr = hoi_cddr()->globalCurr = tlv_openUsr("curr", 0, 4096);
  hoi_rtbridge(&bridge);
  comSetRtBridge(&bridge);
  if (vth_pmin() < 0 || hoi_func(0, 0, &g_pb) != 0) return false;
  VTH_LS *prim = vth_opls("txtdemo", lines, cols, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, lines, cols) == nullptr) return false;
  hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
  if (hoi_func(2, 0, &g_pb) != 0) return false;
  // Form 1 in a window of its own, as large as the primary one.
  hoi_pbput16(g_pb, HOI_SEC_LEN, static_cast<uint16_t>(lines - 2));
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, static_cast<uint16_t>(cols - 2));
  hoi_pbput16(g_pb, HOI_CUR_ROW, 1);
  hoi_pbput16(g_pb, HOI_CUR_COL, 1);
  return hoi_func(0x8002, 0x2000, &g_pb) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "txtdemo")) return 0;
  bool raw = false, reveal = false, dump = false;
  std::string out_path, in_path, png, keys_path;
  std::vector<std::pair<std::string, bool>> variables;  // --var, --pic
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--raw") raw = true;
    else if (a == "--reveal") reveal = true;
    else if (a == "--dump") dump = true;
    else if (a == "--out" && i + 1 < argc) out_path = argv[++i];
    else if (a == "--png" && i + 1 < argc) png = argv[++i];
    else if (a == "--keys" && i + 1 < argc) keys_path = argv[++i];
    else if (a == "--operator") g_operator = true;
    else if ((a == "--var" || a == "--pic") && i + 1 < argc) variables.emplace_back(argv[++i], a == "--pic");
    else if (!a.empty() && a[0] == '-') return usage();
    else if (in_path.empty()) in_path = a;
    else return usage();
  }
  if (in_path.empty() && keys_path.empty()) return usage();
  std::vector<std::string> script;
  if (!keys_path.empty()) {
    std::ifstream k(keys_path);
    if (!k) { std::cerr << "txtdemo: cannot read " << keys_path << "\n"; return 1; }
    for (std::string line; std::getline(k, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      script.push_back(line);
    }
  }
  std::string stored;
  if (!in_path.empty()) {
    std::ifstream f(in_path, std::ios::binary);
    if (!f) { std::cerr << "txtdemo: cannot read " << in_path << "\n"; return 1; }
    std::stringstream ss;
    ss << f.rdbuf();
    stored = ss.str();
  }
  if (!raw) {
    std::string err, conv;
    if (!from_readable(stored, conv, err)) { std::cerr << "txtdemo: " << in_path << ": " << err << "\n"; return 1; }
    stored = conv;
  }
  stored = stored.substr(0, std::strlen(stored.c_str()));
  if (stored.size() > 65000) { std::cerr << "txtdemo: " << in_path << " is too long for a text item\n"; return 1; }
  // A window as wide as the default ruler with a frame of one column.
  const int width = 78;
  if (!start(26, width + 4)) { std::cerr << "txtdemo: the runtime cannot start\n"; return 1; }
  int32_t *fih_status = nullptr;
  const int fih = fih_Open(&fih_status);
  if (const int rc = fih != 0 ? fih : vth_ctget(nullptr, nullptr); rc != 0 && !keys_path.empty()) {
    std::cerr << "txtdemo: the key conversion tables cannot be read (" << rc << ")\n";
    return 1;
  }
  // A text section that grows with its text, shown in the dialogue's form.
  hoi_pbput16(g_pb, HOI_FORM_NO, 1);
  hoi_pbput16(g_pb, HOI_SEC_LEN, 1);
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, 0);
  hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
  g_pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
  g_pb->bytes[HOI_SEC_EXP] = 1;
  std::memset(g_pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  if (const int rc = hoi_func(0x4007, 1 | SSM_TEXT << 8 | 0x8000, &g_pb); rc != 0) {
    std::cerr << "txtdemo: no text section (" << rc << ")\n";
    return 1;
  }
  // The stored text goes in through the send operation's insert.
  hoi_pbclr(g_pb, 0x10);
  if (hoi_bfput(g_pb, stored.c_str(), 0xC715, static_cast<int>(stored.size()) + 1) != 0) {
    std::cerr << "txtdemo: the text does not fit the parameter block\n";
    return 1;
  }
  hoi_pbput16(g_pb, HOI_CUR_ROW, 1);
  hoi_pbput16(g_pb, HOI_CUR_COL, 1);
  const int r = hoi_func(5, 0x83, &g_pb);
  if (r != 0)
    std::cerr << "txtdemo: the text did not fit (" << r << ", " << static_cast<int32_t>(hoi_pbu32(g_pb, HOI_EXT_RC))
              << ")\n";
  if (reveal) hoi_func(5, 0x800, &g_pb);
  for (const auto &[arg, picture] : variables) {
    if (!put_variable(arg, picture)) {
      std::cerr << "txtdemo: " << (picture ? "--pic " : "--var ") << arg << ": not NAME=VALUE\n";
      return 1;
    }
  }
  // The script: each line's keys are read by an editing loop of their own,
  // ended by the transmit key; the next loop goes on at the cursor.
  hoi_pbput16(g_pb, HOI_CUR_ROW, 1);
  hoi_pbput16(g_pb, HOI_CUR_COL, 1);
  g_png = png;
  bool picture_next = false;
  for (size_t n = 0; n < script.size(); ++n) {
    if (script[n].empty() || script[n][0] == '#') continue;
    if (script[n] == "picture") {
      picture_next = !png.empty();
      continue;
    }
    if (script[n] == "hold") {
      // What this program put on the clipboard stays offered to the other
      // programs of the screen until its standard input ends.
      std::cout << "holding" << std::endl;
      char b[256];
      while (::read(0, b, sizeof b) > 0) {
      }
      continue;
    }
    if (const int rq = request_line(script[n]); rq >= 0) {
      if (rq != 0) std::cout << "line " << n + 1 << ": " << script[n] << ": " << rq << "\n";
      continue;
    }
    std::string err;
    if (!send_line(script[n], static_cast<int>(n + 1), picture_next, err)) {
      vth_kbclr();
      std::cerr << "txtdemo: " << keys_path << ": " << err << "\n";
      return 1;
    }
    if (picture_next) tse_key_source = picture_keys;
    hoi_pbput16(g_pb, HOI_RC, 0);
    const int rc = hoi_func(4, 0, &g_pb);
    tse_key_source = nullptr;
    picture_next = false;
    vth_kbclr();
    if (!g_png_ok) return 1;
    if (rc == 41) break;  // cancelled
    const std::string fault = tse_check();
    if (!fault.empty()) { std::cerr << "txtdemo: model fault after line " << n + 1 << ": " << fault << "\n"; return 1; }
  }
  const std::string bad = tse_check();
  if (!bad.empty()) { std::cerr << "txtdemo: model fault: " << bad << "\n"; return 1; }
  // The display: each line in the row of its section, the closing line blank.
  const std::string rule = "+" + std::string(static_cast<size_t>(width), '-') + "+";
  std::cout << rule << "\n";
  std::vector<Tse_Cell> cells;
  for (int l = 0; l + 1 < E->nlines; ++l) {
    tse_disp_cells(E->lines[l].start, E->lines[l + 1].start - 1, width, cells);
    std::string row;
    int n = 0;
    for (const auto &c : cells) {
      if (n >= width) break;
      row += tse_cell_utf8(c);
      ++n;
    }
    std::cout << "|" << row << std::string(static_cast<size_t>(width - n), ' ') << "|\n";
  }
  std::cout << rule << "\n";
  if (dump) {
    std::cout << "text_len " << E->text_len << ", nlines " << E->nlines << "\n";
    for (int l = 0; l < E->nlines; ++l) {
      std::cout << "line " << l << " start " << E->lines[l].start << ":";
      for (int32_t p = E->lines[l].start; p < E->lines[l + 1].start; ++p) {
        const uint8_t c = tse_code(p);
        if (const char *nm = code_name(c)) std::cout << " <" << nm << ">";
        else if (c >= 0x20 && c < 0x7F) std::cout << " " << static_cast<char>(c);
        else std::cout << " 0x" << std::hex << static_cast<int>(c) << std::dec;
      }
      std::cout << "\n";
    }
    for (const Element *e = E->att.sent.next; e != &E->att.sent; e = e->next)
      std::cout << "att " << e->start << "-" << e->end << " 0x" << std::hex << e->att << std::dec << "\n";
    for (const Element *e = E->ind.sent.next; e != &E->ind.sent; e = e->next)
      std::cout << "indent " << e->start << "-" << e->end << " kind " << int(e->ind_kind) << " level "
                << e->level << "\n";
    for (const Element *e = E->ref.sent.next; e != &E->ref.sent; e = e->next)
      std::cout << "ref " << e->start << "-" << e->end << " flags 0x" << std::hex << e->ref_flags << std::dec
                << (e->dcl != nullptr ? " " + e->dcl->name : std::string()) << "\n";
  }
  if (!out_path.empty()) {
    const std::string w = tse_write_text(0, E->text_len - 3);
    std::ofstream o(out_path, std::ios::binary);
    o << (raw ? w : to_readable(w));
    if (!o) { std::cerr << "txtdemo: cannot write " << out_path << "\n"; return 1; }
  }
  if (!png.empty() && !g_png_taken && !write_png(png)) return 1;
  hoi_func(3, 0, &g_pb);
  hoi_func(1, 0, &g_pb);
  return r == 0 ? 0 : 1;
}
