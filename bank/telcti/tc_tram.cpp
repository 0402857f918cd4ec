// CTI frames: the requests the library writes (built by concatenation, no
// escaping: values pass unchanged), the reading of an element's text, and
// the putting of a frame on the listener's connection through the REXX
// procedures TCPSend.CMD and TCPDisc.CMD. Frames have no length bound.
#define INCL_RXFUNC
#include <rexxsaa.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "tc_int.h"

namespace telcti {

namespace {

std::string quoted(const char *v) { return std::string("\"") + (v ? v : "") + "\""; }
std::string text(const char *v) { return v ? v : ""; }

std::string request_head(const char *invoke) { return "<Request invokeID=" + quoted(invoke) + ">"; }

}  // namespace

bool first_between(std::string_view text, std::string_view start, std::string_view end,
                   std::string &out) {
  trace(5, "PrimeraOcurrencia: Cadena: %.*s", static_cast<int>(text.size()), text.data());
  trace(5, "PrimeraOcurrencia: Delimitador de inicio: %.*s", static_cast<int>(start.size()), start.data());
  trace(5, "PrimeraOcurrencia: Delimitador de fin: %.*s", static_cast<int>(end.size()), end.data());
  const std::size_t a = text.find(start);
  if (a == std::string_view::npos) {
    trace(1, "%s", TC_T("PrimeraOcurrencia: El primer delimitador no está en la cadena"));
    return false;
  }
  const std::string_view rest = text.substr(a + start.size());
  trace(5, "PrimeraOcurrencia: Cadena sin delimitador de inicio: %.*s", static_cast<int>(rest.size()),
        rest.data());
  const std::size_t b = rest.find(end);
  if (b == std::string_view::npos) {
    trace(1, "%s", TC_T("PrimeraOcurrencia: El segundo delimitador no está en la cadena o está antes que el primero"));
    return false;
  }
  out.assign(rest.substr(0, b));
  trace(5, "PrimeraOcurrencia: Longitud de la subcadena: %d", static_cast<int>(out.size()));
  trace(5, "PrimeraOcurrencia: Cadena final: %s", out.c_str());
  return true;
}

std::string format_conexion(const char *version, const char *server, const char *workstation,
                            const char *server_version) {
  func_trace f("FormatConexion");
  trace(5, TC_T("FormatConexion: Parámetros. Versión: %s, Servidor: %s, Puesto: %s"), text(version).c_str(),
        text(server).c_str(), text(workstation).c_str());
  std::string t = "<?xml version=" + quoted(version) + "?> <stream to=" + quoted(server) +
                  " from=" + quoted(workstation) + " xmlns=" + quoted(server_version) + ">";
  trace(5, "FormatConexion: AuxTrama: %s", t.c_str());
  trace(5, TC_T("FormatConexion: Tamaño AuxTrama: %d"), static_cast<int>(t.size()));
  return t;
}

std::string format_logon(const char *invoke, const char *agent, const char *password,
                         const char *resource, const char *workstation) {
  func_trace f("FormatLogon");
  trace(5, TC_T("FormatLogon: Parámetros. Agente: %s, Contraseña: %s, Recurso: %s, Puesto: %s"),
        text(agent).c_str(), "********", text(resource).c_str(), text(workstation).c_str());
  std::string t = request_head(invoke) + " <IniciarSesionAgente> <login>" + text(agent) + "</login> <pwd>" +
                  text(password) + "</pwd> <iniciarParticipaciones>1</iniciarParticipaciones> <recurso>" +
                  text(resource) + "</recurso> <puestoTrabajo>" + text(workstation) +
                  "</puestoTrabajo> </IniciarSesionAgente> </Request>";
  trace(5, "FormatLogon: AuxTrama: %s", mask_password(t).c_str());
  return t;
}

std::string format_logoff(const char *invoke) {
  func_trace f("FormatLogoff");
  trace(5, TC_T("FormatLogoff: Parámetros. InvokeID: %s"), text(invoke).c_str());
  std::string t = request_head(invoke) + " <FinalizarSesionAgente> <null/> </FinalizarSesionAgente> </Request>";
  trace(5, "FormatLogoff: AuxTrama: %s", t.c_str());
  return t;
}

std::string format_set_info(const char *invoke, const char *call, const char *info, const char *document) {
  func_trace f("FormatSetInfo");
  trace(5, TC_T("FormatSetInfo: Parámetros. InvokeID: %s, IDCall: %s, Info: %s, IDDocumento: %s"),
        text(invoke).c_str(), text(call).c_str(), text(info).c_str(), text(document).c_str());
  std::string t = request_head(invoke) + " <SetInfoTransferencia> <IdCall>" + text(call) + "</IdCall> <Info>" +
                  text(info) + "</Info> <IdDocumento>" + text(document) +
                  "</IdDocumento> </SetInfoTransferencia> </Request>";
  trace(5, "FormatSetInfo: AuxTrama: %s", t.c_str());
  return t;
}

std::string format_aceptar_llamada(const char *invoke, const char *call) {
  func_trace f("FormatAceptarLlamada");
  trace(5, TC_T("FormatAceptarLlamada: Parámetros. InvokeID: %s, IDCall: %s"), text(invoke).c_str(),
        text(call).c_str());
  std::string t = request_head(invoke) + " <AceptarLlamada> <IdCall>" + text(call) +
                  "</IdCall> </AceptarLlamada> </Request>";
  trace(5, "FormatAceptarLlamada: AuxTrama: %s", t.c_str());
  return t;
}

std::string format_colgar_llamada(const char *invoke, const char *call) {
  func_trace f("FormatColgarLlamada");
  trace(5, TC_T("FormatColgarLlamada: Parámetros. InvokeID: %s, IDCall: %s"), text(invoke).c_str(),
        text(call).c_str());
  std::string t = request_head(invoke) + " <ColgarLlamada> <IdCall>" + text(call) +
                  "</IdCall> </ColgarLlamada> </Request>";
  trace(5, "FormatColgarLlamada: AuxTrama: %s", t.c_str());
  return t;
}

std::string format_desconexion() {
  func_trace f("FormatDesconexion");
  std::string t = "</stream>  ";
  trace(5, "FormatDesconexion: AuxTrama: %s", t.c_str());
  return t;
}

std::string rexx_dir() {
  if (const char *d = std::getenv("VEQ_REXXPATH"); d && *d) return d;
  if (const char *r = std::getenv("VEQROOT"); r && *r) return std::string(r) + "/rexx";
  // The directory above the running program's bin/.
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string root = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
  for (int i = 0; i < 2; ++i) {
    const std::size_t s = root.rfind('/');
    root = s == std::string::npos ? std::string() : root.substr(0, s);
  }
  return root + "/rexx";
}

long run_procedure(const char *file, const std::string *args, int argc, std::string &result) {
  const std::string path = rexx_dir() + "/" + file;
  std::vector<RXSTRING> rx(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    rx[static_cast<std::size_t>(i)].strptr = const_cast<char *>(args[i].data());
    rx[static_cast<std::size_t>(i)].strlength = args[i].size();
  }
  char buf[250];
  RXSTRING res;
  res.strptr = buf;
  res.strlength = sizeof buf;
  short rc = 0;
  const long start = RexxStart(argc, rx.data(), path.c_str(), nullptr, nullptr, RXSUBROUTINE, nullptr, &rc, &res);
  result.clear();
  if (res.strptr) result.assign(res.strptr, res.strlength);
  // A result that did not fit was allocated by the interpreter.
  if (res.strptr && res.strptr != buf) RexxFreeMemory(res.strptr);
  return start;
}

long tcp_send(uint32_t socket, const std::string &frame) {
  func_trace f("TCPSend");
  trace(5, "TCPSend: Handle vale: %u", socket);
  const std::string shown = mask_password(frame);
  trace(5, "TCPSend: Trama vale: %s", shown.c_str());
  const std::string args[2] = {std::to_string(socket), frame};
  trace(5, "TCPSend: Handle convertido: %s", args[0].c_str());
  trace(5, "TCPSend: Trama convertida: %s", shown.c_str());
  trace(5, "TCPSend: Antes de RexxStart");
  std::string result;
  const long rc = run_procedure("TCPSend.CMD", args, 2, result);
  trace(5, "%s", TC_T("TCPSend: Después de RexxStart"));
  if (rc != 0) {
    trace(1, "TCPSend: RexxStart error: return code = %ld", rc);
    return rc;
  }
  trace(5, "TCPSend: CMD Ejecutado");
  return 0;
}

long tcp_disconnect(uint32_t socket) {
  func_trace f("TCPDisconnect");
  const std::string args[1] = {std::to_string(socket)};
  trace(5, "TCPDisconnect: Handle convertido: %s", args[0].c_str());
  trace(5, "TCPDisconnect: Antes de RexxStart");
  std::string result;
  const long rc = run_procedure("TCPDisc.CMD", args, 1, result);
  trace(5, "%s", TC_T("TCPDisconnect: Después de RexxStart"));
  if (rc != 0) {
    trace(1, "TCPDisconnect: RexxStart error: return code = %u", static_cast<unsigned>(rc));
    return rc;
  }
  trace(5, "TCPDisconnect: CMD Ejecutado");
  return 0;
}

}  // namespace telcti

#undef INCL_RXFUNC
