// ctidemo: plays the runtime process of a call-centre teller's dialogue
// against TELCTI: a headless window registered with VEQInit; on each
// message 4214 it reads the packet (VEQReadPacket) and prints it; it starts
// the listener (VEQLanzaCMD) on REINICIAR_PROCESO, logs the agent on
// (VEQConectar) on ESTABLECIDA_CONEXION, hands transfer information on
// (VEQSetInfo) when a call is established, logs off (VEQDesconectar) when
// it is hung up, and ends when the connection drops after that.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/pm.h"
#include "veq/usage.h"

extern "C" {
int VEQInit(uint32_t window);
int VEQReadPacket(char *buffer);
int VEQConectar(const char *, const char *, const char *, const char *, const char *, const char *,
                const char *);
int VEQSetInfo(const char *info);
int VEQDesconectar(void);
int VEQLanzaCMD(void);
int SetVerbose(int level);
}

namespace {

const char *const kUsage[] = {
    "usage: ctidemo [-server HOST:PORT] [-verbose N] [-agent NAME] [-seconds S]",
    "Plays the runtime process of a teller's dialogue with the telephony",
    "library: prints every packet it is signalled, starts the listener",
    "ESCUCHA.CMD (regina, VEQ_REXXPATH), logs the agent on, passes transfer",
    "information and logs off; ends when the connection drops after the",
    "logoff, or after S seconds (default 60) with code 1.",
    nullptr};

PM_MR proc(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) { return pm_defWindowProc(h, m, a, b); }

std::string header_of(const char *packet) {
  std::string h(packet, strnlen(packet, 20));
  while (!h.empty() && h.back() == ' ') h.pop_back();
  return h;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "ctidemo")) return 0;
  std::string agent = "AGENTE01";
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-server") == 0 && i + 1 < argc) setenv("VEQ_CTI_SERVER", argv[++i], 1);
    else if (std::strcmp(argv[i], "-verbose") == 0 && i + 1 < argc) SetVerbose(std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "-agent") == 0 && i + 1 < argc) agent = argv[++i];
    else if (std::strcmp(argv[i], "-seconds") == 0 && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else return veq_usageFail(kUsage, 2);
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  PM_HAB hab = pm_initialize();
  pm_createMsgQueue(hab, 0);
  if (!pm_openPostPort(nullptr, nullptr)) {
    std::fprintf(stderr, "ctidemo: no port for posts from other processes\n");
    return 1;
  }
  pm_registerClass(hab, "CtiDemo", proc, 0, 0);
  const PM_HWND w = pm_createWindow(PM_HWND_OBJECT, "CtiDemo", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1, nullptr, nullptr);
  pm_startTimer(hab, w, 1, static_cast<uint32_t>(seconds) * 1000);
  std::printf("VEQInit: %d\n", VEQInit(w));
  bool launched = false, logged_off = false;
  int code = 1;
  PM_QMSG m;
  while (pm_getMsg(hab, &m, 0, 0, 0)) {
    if (m.msg == WM_TIMER) {
      std::printf("ctidemo: no end within %d seconds\n", seconds);
      break;
    }
    if (m.msg != 4214) continue;
    char packet[4092];
    const int rc = VEQReadPacket(packet);
    std::printf("4214 (%d): [%s]\n", static_cast<int>(m.mp1), rc == 0 ? packet : "");
    const std::string h = header_of(packet);
    if (h == "REINICIAR_PROCESO" && !launched) {
      launched = true;
      std::printf("VEQLanzaCMD: %d\n", VEQLanzaCMD());
    } else if (h == "ESTABLECIDA_CONEXION") {
      std::printf("VEQConectar: %d\n",
                  VEQConectar("1.0", "CTISERVER", "PUESTO07", "3.2", agent.c_str(), "clave-del-agente", "RECURSO1"));
    } else if (h == "ESTABLECIDA_AGENTE" || h == "ESTABLECIDA_CAMPANYA") {
      std::printf("VEQSetInfo: %d\n", VEQSetInfo("Cliente 4711, consulta de saldo"));
    } else if (h == "COLGADA_LLAMADA") {
      std::printf("VEQDesconectar: %d\n", VEQDesconectar());
      logged_off = true;
    } else if (h == "CAIDA_CONEXION" && logged_off) {
      code = 0;
      break;
    }
  }
  pm_destroyWindow(w);
  return code;
}
