// Fuzz target: any bytes as a text the listener received, through
// REXXProcesaTrama (frame splitting, classification, the handlers, the
// pending-request list and the packets). The process is the runtime too: a
// recording window on a thread of its own reads every packet posted, as the
// dialogue would, so no sender waits. The input's first byte picks the
// identifiers pending before the text. The target runs in a run directory
// and TMP of its own (it starts itself again with them set), removed at
// its end.
#define INCL_RXFUNC
#include <rexxsaa.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tc_int.h"
#include "veq/pm.h"

extern "C" {
int VEQInit(uint32_t window);
int VEQReadPacket(char *buffer);
int SetVerbose(int level);
APIRET APIENTRY REXXProcesaTrama(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
}

namespace {

std::atomic<uint32_t> window{0};
std::atomic<unsigned long> packets{0};

PM_MR recorder(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) {
  if (m == telcti::wm_signal9) {
    char packet[4092];
    if (VEQReadPacket(packet) == 0 && strnlen(packet, sizeof packet) < sizeof packet) ++packets;
    return 0;
  }
  return pm_defWindowProc(h, m, a, b);
}

void recording_thread() {
  PM_HAB hab = pm_initialize();
  pm_createMsgQueue(hab, 0);
  pm_registerClass(hab, "TcFuzz", recorder, 0, 0);
  window = pm_createWindow(PM_HWND_OBJECT, "TcFuzz", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1, nullptr, nullptr);
  PM_QMSG m;
  while (pm_getMsg(hab, &m, 0, 0, 0)) pm_dispatchMsg(hab, &m);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  if (!getenv("TELCTI_FUZZ_DIR")) {
    std::string dir = (std::filesystem::temp_directory_path() / "telcti_fuzzXXXXXX").string();
    if (!mkdtemp(dir.data())) return 0;
    setenv("TELCTI_FUZZ_DIR", dir.c_str(), 1);
    setenv("VEQ_RUNDIR", dir.c_str(), 1);
    setenv("TMP", dir.c_str(), 1);
    setenv("VEQ_DISPLAY", "headless", 1);
    execv("/proc/self/exe", *argv);
    return 0;
  }
  (void)argc;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(getenv("TELCTI_FUZZ_DIR"), ec);
  });
  SetVerbose(0);
  std::thread(recording_thread).detach();
  while (window.load() == 0) usleep(1000);
  VEQInit(window.load());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  {
    telcti::pending_list &l = telcti::seg()->pending;
    telcti::lista_crear(l);
    for (uint32_t id = 0; id < 8; ++id)
      if (data[0] & (1u << id)) telcti::lista_anadir(l, id);
  }
  RXSTRING arg;
  arg.strptr = const_cast<char *>(reinterpret_cast<const char *>(data + 1));
  arg.strlength = size - 1;
  char buf[256];
  RXSTRING ret;
  ret.strptr = buf;
  ret.strlength = sizeof buf;
  REXXProcesaTrama("REXXProcesaTrama", 1, &arg, "SESSION", &ret);
  if (ret.strptr != buf) RexxFreeMemory(ret.strptr);
  const std::string result(ret.strptr == buf ? buf : "", ret.strptr == buf ? ret.strlength : 0);
  if (result != "0" && result != "-2") __builtin_trap();
  return 0;
}
