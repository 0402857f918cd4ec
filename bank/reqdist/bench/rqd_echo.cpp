// The server side of the distributor benchmark: registers "ECO", answers
// each request delivered to it, and answers a bare post of 4300 (first
// parameter the sender's window) with 4301. Writes its window handle to the
// file named by its argument; ends with its process.
#include <cstdio>

#include "veq/pm.h"
#include "veq/reqdist.h"

int main(int argc, char **argv) {
  if (argc < 2) return 1;
  const PM_HAB hab = pm_initialize();
  pm_createMsgQueue(hab, 0);
  pm_openPostPort(nullptr, nullptr);
  pm_registerClass(hab, "RQECHO", pm_defWindowProc, 0, 0);
  const PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "RQECHO", "", 0, 0, 0, 1, 1, 0, PM_HWND_TOP, 0, nullptr, nullptr);
  uint32_t app = 0;
  if (APLICACION_crear("ECO", w, 4200, 101, w, 4200, 102, w, 4200, 103, 1, &app) != 0) return 2;
  if (std::FILE *f = std::fopen(argv[1], "w")) {
    std::fprintf(f, "%u\n", w);
    std::fclose(f);
  }
  PM_QMSG m{};
  while (pm_getMsg(hab, &m, 0, 0, 0)) {
    if (m.msg == 4300) {
      pm_postMsg(static_cast<PM_HWND>(m.mp1), 4301, 0, 0);
    } else if (m.msg == 4200 && m.mp1 == 101) {
      char name[256], data[256], buf[256];
      uint32_t c, s, u1, u2;
      const uint32_t req = static_cast<uint32_t>(m.mp2);
      PETICION_consultar(req, name, &c, &s, &u1, &u2, data, buf);
      PETICION_modificar(req, 1, "OK");
    } else {
      pm_dispatchMsg(hab, &m);
    }
  }
  return 0;
}
