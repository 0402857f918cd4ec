// rezdemo: the Data Section Creator headless. It loads libveqdscp2.so as
// the runtime does in DLL mode, hands it the runtime double's callback and
// a key script; the creator's window requests go to the window handler's
// creator windows on the headless window manager. The texts of the
// creator's forms DSCUS1 and DSCUS2 (in its object directory "rez", or
// REZ_FNAME) fill the dialogue buffer as their fields' default values.
//
//   rezdemo [--keys KEYS] [--png FILE] [--dll LIB] DIR NAME
//
// DIR is the object directory (absolute, its name at most 10 characters)
// and NAME the section edited in it. KEYS: characters typed, and keys in
// angle brackets: <Field> (text and field mode), <Right> <Left> <Up> <Down>
// <Tab> <BackTab> <Home> <EndRow> <Newline>, <Ins> <Del> <Erase>, <Undo>,
// <End>, <Quit>, <Yes> <No>, <Store> <Replace> <Retrieve> <Delete> <Test>,
// <At:ROW,COL> (a click), <Cmd:C> (soft-key command C, a character or a
// number: <Cmd:4> reverse, <Cmd:T> draws right ...), <Key:TYPE/VALUE>.
// --png writes the screen as the creator hides its editing window.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cre_double.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/pm.h"
#include "veq/usage.h"
#include "veq/dscobj.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"
#include "veq/vth_wh.h"

namespace fs = std::filesystem;

namespace {

const char *const kUsage[] = {
    "usage: rezdemo [--keys KEYS] [--png FILE] [--dll LIB] DIR NAME",
    "    runs the Data Section Creator headless on section NAME of the object",
    "    directory DIR (absolute; its name at most 10 characters) with the key",
    "    script KEYS (characters, and <Field> <Right> <Left> <Up> <Down> <Tab>",
    "    <BackTab> <Home> <EndRow> <Newline> <Ins> <Del> <Erase> <Undo> <End>",
    "    <Quit> <Yes> <No> <Store> <Replace> <Retrieve> <Delete> <Test>",
    "    <At:ROW,COL> <Cmd:C> <Key:TYPE/VALUE>); --png FILE writes the screen",
    "    as the creator hides its editing window. The creator's texts come",
    "    from its object directory (REZ_FNAME, else \"rez\" along VEQ_PATH).",
    nullptr,
};

bool parseKeys(const std::string &s, cre::Double &d) {
  static const struct {
    const char *name;
    int type, value;
  } kNames[] = {
      {"Field", 29, 15},  {"Right", 3, 1},    {"Left", 3, 2},     {"Up", 8, 1},     {"Down", 8, 2},
      {"Tab", 8, 3},      {"BackTab", 8, 4},  {"Home", 3, 9},     {"EndRow", 3, 8}, {"Newline", 8, 17},
      {"Ins", 3, 3},      {"Del", 3, 4},      {"Erase", 3, 6},    {"Undo", 8, 7},   {"End", 8, 5},
      {"Quit", 8, 15},    {"Yes", 8, 5},      {"No", 8, 7},       {"Store", 30, 21}, {"Replace", 30, 23},
      {"Retrieve", 30, 22}, {"Delete", 30, 24}, {"Test", 30, 14},
  };
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '<') {
      d.keys.push_back(cre::Key{0, static_cast<unsigned char>(s[i++])});
      continue;
    }
    const size_t end = s.find('>', i);
    if (end == std::string::npos) return false;
    const std::string tok = s.substr(i + 1, end - i - 1);
    i = end + 1;
    bool found = false;
    for (const auto &n : kNames) {
      if (tok == n.name) {
        d.keys.push_back(cre::Key{n.type, n.value});
        found = true;
      }
    }
    if (found) continue;
    int a = 0, b = 0;
    if (tok.rfind("At:", 0) == 0 && std::sscanf(tok.c_str() + 3, "%d,%d", &a, &b) == 2) {
      d.keys.push_back(cre::Key{3, 50, 0, 0, a, b});
    } else if (tok.rfind("Key:", 0) == 0 && std::sscanf(tok.c_str() + 4, "%d/%d", &a, &b) == 2) {
      d.keys.push_back(cre::Key{a, b});
    } else if (tok.rfind("Cmd:", 0) == 0 && tok.size() > 4) {
      const std::string c = tok.substr(4);
      const int v = c.size() == 1 ? static_cast<unsigned char>(c[0]) : std::atoi(c.c_str());
      d.keys.push_back(cre::Key{29, v});
    } else {
      std::fprintf(stderr, "rezdemo: unknown key <%s>\n", tok.c_str());
      return false;
    }
  }
  return true;
}

// The fields of the creator's forms DSCUS1 and DSCUS2 with their literal
// default values into the dialogue buffer, as the runtime fills it.
int loadTexts(const std::string &creFile, cre::Double &d) {
  int32_t *st = nullptr;
  fih_Open(&st);
  int n = 0;
  for (const char *form : {"DSCUS1", "DSCUS2"}) {
    uint8_t *buf = nullptr;
    if (fih_BufAlloc(256, &buf) != 0) continue;
    if (fih_Read(&st, 'S', form, creFile.c_str(), &buf) == 0) {
      int16_t size = 0;
      fih_BufSize(&buf, &size);
      dsc::Object obj(buf, buf + uint16_t(size));
      if (!dsc::dsc_check(obj)) {
        const int fields = int(dsc::rd16(obj.data(), dsc::H_FIELDS));
        for (int k = 1; k <= fields; ++k) {
          const int32_t e = dsc::dsr_14_find_field_address(obj.data(), k);
          const uint32_t item = dsc::dsr_16_find_field_opts(obj.data(), k, 6);
          dsc::ValueProgram vp;
          if (e < 0 || item == 0 || !dsc::dsc_read_value(obj.data(), item, vp) || vp.token != dsc::T_LITERAL) continue;
          const char *name = reinterpret_cast<const char *>(obj.data()) + dsc::rd16(obj.data(), uint32_t(e) + dsc::F_NAME);
          d.buffers["dial"][name] = vp.text;
          ++n;
        }
      }
    }
    fih_BufFree(&buf);
  }
  return n;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "rezdemo")) return 0;
  std::string keys, png, dll;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keys" && i + 1 < argc) keys = argv[++i];
    else if (a == "--png" && i + 1 < argc) png = argv[++i];
    else if (a == "--dll" && i + 1 < argc) dll = argv[++i];
    else rest.push_back(a);
  }
  if (rest.size() != 2) return veq_usageFail(kUsage, 2);
  const fs::path dir = fs::absolute(rest[0]).lexically_normal();
  const std::string file = dir.filename().string(), name = rest[1];
  if (file.empty() || file.size() > 10 || !fs::is_directory(dir)) {
    std::fprintf(stderr, "rezdemo: %s is no object directory with a name of at most 10 characters\n", rest[0].c_str());
    return 2;
  }
  // The directory's parent leads the search path; the creator's own file
  // is found after it.
  std::string path = dir.parent_path().string();
  if (const char *p = std::getenv("VEQ_PATH"); p != nullptr && *p != '\0') path += std::string(";") + p;
  setenv("VEQ_PATH", path.c_str(), 1);
  setenv("VEQ_DISPLAY", "headless", 1);

  if (comOpenDll() == nullptr) return 1;
  KOZ_PB *mainPb = nullptr;
  if (hoi_pball(&mainPb, 0) != 0 || hoi_ddstart(mainPb) != 0) return 1;
  TLV_ADM *cust = tlv_openUsr("customizing", 0, 2048), *curr = tlv_openUsr("curr", 0, 4096);
  hoi_cddr()->customizing = cust;
  hoi_cddr()->curr = curr;
  if (vth_pmin() < 0 || vth_init(hoi_cddr()->cur) != 0) {
    std::fprintf(stderr, "rezdemo: the window system cannot start\n");
    return 1;
  }
  VTH_LS *prim = vth_opls("rezdemo", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return 1;
  // New list windows open inside the primary window, as the runtime's do.
  vth_glob()->parent = prim->client;

  cre::Double d;
  const char *creFile = std::getenv("REZ_FNAME");
  const int texts = loadTexts(creFile != nullptr && *creFile ? creFile : "rez", d);
  if (!parseKeys(keys, d)) return 2;
  bool written = false;
  d.window = [&](KOZ_PB *pb, bool receive) {
    if (receive) {
      const int rc = d.nextKey(pb, true);
      hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(rc));
      return rc;
    }
    // The screen as it stands when the editing window is hidden (or its
    // list closed).
    const int code = int16_t(hoi_pbu16(pb, HOI_RC));
    if ((code == 22 || code == 12) && !png.empty() && !written) {
      vth_peek();
      pm_updateWindow(prim->frame);
      written = pm_headlessWritePng(prim->frame, png.c_str()) != 0;
      if (!written) std::fprintf(stderr, "rezdemo: cannot write %s\n", png.c_str());
    }
    KOZ_PB *p = pb;
    return vth_whacc(pb, hoi_bopen(&p));
  };

  if (dll.empty()) {
    const char *stage = std::getenv("VEQ_STAGE_LIB");
    dll = stage != nullptr ? std::string(stage) + "/libveqdscp2.so" : "libveqdscp2.so";
    if (!fs::exists(dll)) {
      // Beside the program: the staged library folder.
      const fs::path self = fs::canonical("/proc/self/exe").parent_path();
      for (const fs::path &p : {self / "../lib/libveqdscp2.so", self / "../stage/lib/libveqdscp2.so"}) {
        if (fs::exists(p)) dll = p.string();
      }
    }
  }
  void *mod = dlopen(dll.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mod == nullptr) {
    std::fprintf(stderr, "rezdemo: %s\n", dlerror());
    return 1;
  }
  auto loadds = reinterpret_cast<KOZ_LOADDS_DLL>(dlsym(mod, "koz_loadds_dll"));
  auto dllMain = reinterpret_cast<KOZ_DLL_MAIN>(dlsym(mod, "koz_dll_main"));
  if (loadds == nullptr || dllMain == nullptr) {
    std::fprintf(stderr, "rezdemo: %s is no creator\n", dll.c_str());
    return 1;
  }
  loadds(comGetDllHandle());
  std::string a0 = "veqdscp2", a1 = file, a2 = name;
  char *args[] = {a0.data(), a1.data(), a2.data(), nullptr};
  const int rc = dllMain(3, args, cre::Double::callback());

  std::printf("creator ended with %d (%d texts, %zu keys left)\n", rc, texts, d.keys.size());
  for (const auto &r : d.requests) {
    if (r.mainFun == 0x1005 && (r.subFun == 8 || r.subFun == 16)) std::printf("message: %s\n", r.text.c_str());
  }
  const auto &about = d.buffers["veqabout"];
  if (auto it = about.find("object_modified"); it != about.end()) std::printf("object_modified: %s\n", it->second.c_str());
  if (!png.empty() && !written) return 1;
  return rc;
}
