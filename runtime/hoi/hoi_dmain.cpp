// DLL main: runs a creator DLL inside the runtime, and the callback through
// which the creator reaches the runtime (veq/hoi_creator.h).
//
// Its message boxes are system-modal boxes of the binding library; under
// the headless back end, where no operator can answer them, they are
// written as text ("<title>: <text>" on standard error) and answered with
// their default button.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_mbox.h"
#include "veq/hoi_creator.h"
#include "veq/hoi_dllname.h"
#include "veq/hoi_func.h"
#include "veq/hoi_main.h"
#include "veq/hoi_serv.h"
#include "veq/hoi_start.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace {

// A system-modal message box on the desktop.
void messageBox(const char *title, const std::string &text) {
  const char *backend = pm_backendName();
  int was = -1;
  if (backend != nullptr && std::strcmp(backend, "headless") == 0) was = com_boxtext(1);
  com_msgbox(text.c_str(), title, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
  if (was == 0) com_boxtext(0);
}

// Ends the process with 0 after the message box, taking the runtime down
// first.
[[noreturn]] void endProcess() {
  hoi_mend();
  std::fflush(nullptr);
  std::exit(0);
}

void freeLink() {
  if (HOI_ROOT *root = hoi_cddr(); root != nullptr && root->extLink != nullptr) {
    com_free(root->extLink);
    root->extLink = nullptr;
  }
}

}  // namespace

extern "C" {

int hoi_dmain(HOI_DD *, int argc, char **argv) {
  int at = 0;
  for (int i = 1; i < argc && at == 0; ++i) {
    if (argv[i] != nullptr && argv[i][0] == '-' && std::strchr(argv[i] + 1, 'e') != nullptr) at = i;
  }
  int nameAt = at + 1;
  if (at == 0 || nameAt >= argc) {
    std::fputs("Incorrect argument\n", stderr);
    nameAt = 1;
  }
  const char *given = nameAt < argc && argv[nameAt] != nullptr ? argv[nameAt] : "";
  char moduleName[HOI_DLLNAME_MAX + 1];
  const std::string name = hoi_dllname(given, moduleName);

  HOI_ROOT *root = hoi_cddr();
  // The external link (a marker cell of the context's memory) says: DLL
  // mode.
  if (root != nullptr && root->extLink == nullptr) root->extLink = com_imem(4, 0);

  OSD_HMODULE mod = name.empty() ? nullptr : osd_lib_load(name.c_str());
  if (mod == nullptr) {
    messageBox("VEQ", "Can't load " + name + ".dll");
    endProcess();
  }
  auto dllMain = reinterpret_cast<KOZ_DLL_MAIN>(osd_lib_getFunc(mod, "koz_dll_main"));
  auto loadds = reinterpret_cast<KOZ_LOADDS_DLL>(osd_lib_getFunc(mod, "koz_loadds_dll"));
  if (dllMain == nullptr || loadds == nullptr) {
    osd_lib_free(mod);
    messageBox("VEQ", "Incorrect library [" + name + ".dll]");
    endProcess();
  }
  loadds(comGetDllHandle());
  const int rc = hoi_popen();
  if (rc != 0) {
    osd_lib_free(mod);
    freeLink();
    return rc;
  }
  dllMain(argc - nameAt, argv + nameAt, hoi_ProcInst);
  osd_lib_free(mod);
  hoi_pclose();
  freeLink();
  return 0;
}

intptr_t hoi_ProcInst(int code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                      intptr_t a6, intptr_t a7, intptr_t a8, intptr_t a9, intptr_t a10) {
  switch (code) {
    case 1:
      return hoi_func(static_cast<uint16_t>(a1 & 0xFFFF), static_cast<uint32_t>(a2),
                      reinterpret_cast<KOZ_PB **>(a3));
    case 2:
      // Each further argument travels as one pointer-sized word; the service
      // routine reads the integers among them as int, which takes the word's
      // low half on this platform.
      return hoi_sr(static_cast<int>(a1 & 0xFFFF), static_cast<int>(a2), reinterpret_cast<KOZ_PB **>(a3),
                    a4, a5, a6, a7, a8, a9, a10);
    case 3: return reinterpret_cast<intptr_t>(hoi_bopen(reinterpret_cast<KOZ_PB **>(a1)));
    case 4:
      hoi_bclose(reinterpret_cast<TLV_ADM *>(a1));
      return 0;
    case 5: return reinterpret_cast<intptr_t>(com_mem(static_cast<size_t>(a1)));
    case 6: return reinterpret_cast<intptr_t>(com_remem(reinterpret_cast<void *>(a1), static_cast<size_t>(a2)));
    case 7:
      com_free(reinterpret_cast<void *>(a1));
      return 0;
    case 8: return reinterpret_cast<intptr_t>(com_genv(reinterpret_cast<const char *>(a1)));
    case 9:
      return com_penv(reinterpret_cast<const char *>(a1), reinterpret_cast<const char *>(a2));
    default: return 99;
  }
}

}  // extern "C"
