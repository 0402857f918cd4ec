// REXX function package: the functions the listener procedure ESCUCHA.CMD
// calls (registration, listener role, connection through TCPConn.CMD, line
// state, received frames, its own log lines). Every function answers 0
// ("valid call") to the interpreter and reports in its result string;
// missing arguments count as empty texts and extra ones are ignored.
#define INCL_RXFUNC
#include <dlfcn.h>
#include <rexxsaa.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tc_int.h"
#include "veq/api.h"
#include "veq/rexx_fn.h"

namespace telcti {

namespace {

const char *const load_order[] = {"REXXWriteLOG",   "REXXNotifyON",     "REXXNotifyOFF",
                                  "REXXInit",       "REXXGetVerbose",   "REXXCreaSocket",
                                  "REXXProcesaTrama", "REXXEstadoLogon", "VnxDropFuncs"};
const char *const drop_order[] = {"VnxLoadFuncs",  "REXXCreaSocket", "REXXProcesaTrama", "REXXGetVerbose",
                                  "REXXInit",      "REXXNotifyON",   "REXXNotifyOFF",    "REXXWriteLOG",
                                  "REXXEstadoLogon", "VnxDropFuncs"};

// The file this library was loaded from, so the interpreter registers the
// functions of the very library this process has loaded.
std::string own_file() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&own_file), &info) && info.dli_fname) return info.dli_fname;
  return "telcti";
}

}  // namespace

}  // namespace telcti

extern "C" {

VEQ_API APIRET APIENTRY VnxDropFuncs(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING ret) {
  for (const char *f : telcti::drop_order) RexxDeregisterFunction(f);
  if (ret) ret->strlength = 0;
  return 0;
}

VEQ_API APIRET APIENTRY VnxLoadFuncs(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING ret) {
  const std::string file = telcti::own_file();
  for (const char *f : telcti::load_order) RexxRegisterFunctionDll(f, file.c_str(), f);
  if (ret) ret->strlength = 0;
  return 0;
}

VEQ_API APIRET APIENTRY REXXProcesaTrama(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  telcti::func_trace f("REXXProcesaTrama");
  const bool end = telcti::process_text(rexx_arg(argc, argv, 0));
  rexx_answer(ret, end ? "-2" : "0");
  return 0;
}

VEQ_API APIRET APIENTRY REXXCreaSocket(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  using namespace telcti;
  func_trace f("REXXCreaSocket");
  const std::string args[2] = {rexx_arg(argc, argv, 0), rexx_arg(argc, argv, 1)};
  trace(5, TC_T("REXXCreaSocket: Parámetros: Dir IP: %s, Puerto: %s"), args[0].c_str(), args[1].c_str());
  std::string result;
  const long rc = run_procedure("TCPConn.CMD", args, 2, result);
  if (rc != 0) {
    trace(1, "REXXCreaSocket: RexxStart error: return code = %u", static_cast<unsigned>(rc));
    rexx_answer(ret, "-1");
    return 0;
  }
  trace(5, "REXXCreaSocket: CMD Ejecutado");
  // Only a whole positive number is a socket.
  uint32_t socket = 0;
  std::size_t i = 0;
  while (i < result.size() && result[i] == ' ') ++i;
  uint64_t v = 0;
  bool digits = i < result.size();
  for (; i < result.size() && result[i] != ' '; ++i) {
    if (result[i] < '0' || result[i] > '9' || v > 0xffffffffULL) {
      digits = false;
      break;
    }
    v = v * 10 + static_cast<uint64_t>(result[i] - '0');
  }
  while (i < result.size() && result[i] == ' ') ++i;
  if (digits && i == result.size() && v > 0 && v <= 0x7fffffffULL) socket = static_cast<uint32_t>(v);
  {
    seg_guard g;
    seg()->socket = socket;
  }
  trace(2, "REXXCreaSocket: Handle del socket: %u", socket);
  rexx_answer(ret, socket ? std::to_string(socket) : "-1");
  return 0;
}

VEQ_API APIRET APIENTRY REXXGetVerbose(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING ret) {
  rexx_answer(ret, std::to_string(telcti::trace_level()));
  return 0;
}

VEQ_API APIRET APIENTRY REXXInit(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING ret) {
  using namespace telcti;
  func_trace f("REXXInit");
  uint32_t recorded = 0;
  {
    seg_guard g;
    recorded = seg()->listener_pid;
    if (recorded == 0) {
      const pid_t me = getpid();
      seg()->listener_pid = static_cast<uint32_t>(me);
      seg()->listener_start = start_time_of(me);
    }
  }
  if (recorded != 0) {
    trace(1, "%s", TC_T("ESCUCHA.CMD ya está arrancado. No se vuelve a arrancar"));
    rexx_answer(ret, "-1");
    return 0;
  }
  set_role("ESCUCHA_MW");
  trace(3, "REXXInit: PID del CMD: %u", static_cast<unsigned>(getpid()));
  int first = 0, second = 0;
  mailbox_open_sems(first, second);
  if (first) trace(1, TC_T("REXXInit: Error al abrir el semáforo: %u"), static_cast<unsigned>(first));
  if (second) trace(1, TC_T("REXXInit: Error al abrir el semáforo EVENT: %u"), static_cast<unsigned>(second));
  rexx_answer(ret, std::to_string(second ? second : first));
  return 0;
}

VEQ_API APIRET APIENTRY REXXNotifyON(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING ret) {
  using namespace telcti;
  func_trace f("REXXNotifyON");
  {
    seg_guard g;
    put_field(seg()->line_state, "ON");
  }
  send_line_state("ESTABLECIDA_CONEXION");
  if (ret) ret->strlength = 0;
  return 0;
}

VEQ_API APIRET APIENTRY REXXNotifyOFF(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING ret) {
  using namespace telcti;
  func_trace f("REXXNotifyOFF");
  {
    seg_guard g;
    seg()->socket = 0;
    put_field(seg()->line_state, "OFF");
  }
  send_line_state("CAIDA_CONEXION");
  if (ret) ret->strlength = 0;
  return 0;
}

VEQ_API APIRET APIENTRY REXXWriteLOG(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  telcti::trace(1, "RX: %s", rexx_arg(argc, argv, 0).c_str());
  if (ret) ret->strlength = 0;
  return 0;
}

VEQ_API APIRET APIENTRY REXXEstadoLogon(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING ret) {
  using namespace telcti;
  std::string state;
  {
    seg_guard g;
    state = get_field(seg()->logon_state);
  }
  trace(4, "REXXEstadoLogon: EstadoLogon: %s", state.c_str());
  state.resize(5, ' ');
  rexx_answer(ret, state);
  return 0;
}

}  // extern "C"

#undef INCL_RXFUNC
