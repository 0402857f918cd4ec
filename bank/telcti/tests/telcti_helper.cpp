// A process with TELCTI loaded, driven by command lines on standard input
// for the tests: it plays the runtime process (a window that receives
// message 4214, VEQInit, VEQReadPacket, ...) or the listener (the REXX
// functions called as the interpreter would), and prints one answer line
// per command. Texts may carry \n, \t, \\ and \xHH escapes.
#define INCL_RXFUNC
#include <rexxsaa.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../tc_int.h"
#include "veq/pm.h"

extern "C" {
int VEQInit(uint32_t);
int VEQReadPacket(char *);
int VEQConectar(const char *, const char *, const char *, const char *, const char *, const char *,
                const char *);
int VEQSetInfo(const char *);
int VEQDesconectar(void);
int VEQLanzaCMD(void);
int VEQSendMailsrv(void);
int VEQEstadoLinea(char *);
int VEQEstadoLogonON(void);
int VEQEstadoLogonOFF(void);
int SetVerbose(int);
APIRET APIENTRY REXXProcesaTrama(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY REXXCreaSocket(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY REXXGetVerbose(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY REXXInit(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY REXXNotifyON(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY REXXNotifyOFF(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY REXXWriteLOG(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
APIRET APIENTRY REXXEstadoLogon(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
}

namespace {

std::string unescape(const std::string &s) {
  std::string o;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      o += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'n') o += '\n';
    else if (c == 't') o += '\t';
    else if (c == 'x' && i + 2 < s.size()) {
      o += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else o += c;
  }
  return o;
}

std::string escape(const std::string &s) {
  std::string o;
  for (unsigned char c : s) {
    if (c == '\\') o += "\\\\";
    else if (c == '\n') o += "\\n";
    else if (c < 32 || c >= 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      o += b;
    } else o += static_cast<char>(c);
  }
  return o;
}

using rexx_fn = APIRET APIENTRY (*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

std::string call_rexx(rexx_fn fn, const std::vector<std::string> &args) {
  std::vector<RXSTRING> rx(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    rx[i].strptr = const_cast<char *>(args[i].data());
    rx[i].strlength = args[i].size();
  }
  char buf[256];
  RXSTRING ret;
  ret.strptr = buf;
  ret.strlength = sizeof buf;
  fn("f", static_cast<ULONG>(args.size()), rx.data(), "SESSION", &ret);
  std::string r(ret.strptr, ret.strlength);
  if (ret.strptr != buf) RexxFreeMemory(ret.strptr);
  return r;
}

PM_MR rec_proc(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) { return pm_defWindowProc(h, m, a, b); }

PM_HAB hab = 0;
PM_HWND window = 0;

// Waits up to ms for a message 4214 to the window; its first parameter, or
// -1 when none came.
long wait_post(int ms) {
  if (!window) return -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PM_QMSG m;
  while (std::chrono::steady_clock::now() < until) {
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE))
      if (m.msg == telcti::wm_signal9) return static_cast<long>(m.mp1);
    usleep(2000);
  }
  return -1;
}

}  // namespace

int main() {
  std::string line;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    std::vector<std::string> words;
    {
      std::istringstream w(rest);
      std::string x;
      while (w >> x) words.push_back(unescape(x));
    }
    std::string out;
    if (cmd == "window") {
      hab = pm_initialize();
      pm_createMsgQueue(hab, 0);
      pm_openPostPort(nullptr, nullptr);
      pm_registerClass(hab, "TcRec", rec_proc, 0, 0);
      window = pm_createWindow(PM_HWND_OBJECT, "TcRec", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1, nullptr, nullptr);
      out = std::to_string(window);
    } else if (cmd == "init") {
      out = std::to_string(VEQInit(words.empty() ? window : static_cast<uint32_t>(std::stoul(words[0]))));
    } else if (cmd == "post") {
      out = std::to_string(wait_post(words.empty() ? 12000 : std::stoi(words[0])));
    } else if (cmd == "read") {
      std::vector<char> buf(4093, '\0');
      const int rc = VEQReadPacket(buf.data());
      out = std::to_string(rc) + "|" + escape(buf.data());
    } else if (cmd == "postread") {  // waits for the post, then reads
      const long p = wait_post(words.empty() ? 12000 : std::stoi(words[0]));
      std::vector<char> buf(4092, '\0');
      VEQReadPacket(buf.data());
      out = std::to_string(p) + "|" + escape(buf.data());
    } else if (cmd == "conectar") {
      std::vector<std::string> a = words;
      a.resize(7);
      out = std::to_string(VEQConectar(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str(),
                                       a[5].c_str(), a[6].c_str()));
    } else if (cmd == "setinfo") {
      out = std::to_string(VEQSetInfo(unescape(rest).c_str()));
    } else if (cmd == "desconectar") {
      out = std::to_string(VEQDesconectar());
    } else if (cmd == "lanza") {
      out = std::to_string(VEQLanzaCMD());
    } else if (cmd == "mailsrv") {
      out = std::to_string(VEQSendMailsrv());
    } else if (cmd == "linea") {
      char b[5];
      std::memset(b, 'x', sizeof b);
      VEQEstadoLinea(b);
      out = escape(std::string(b, 5));
    } else if (cmd == "logon") {
      out = std::to_string(words.size() && words[0] == "on" ? VEQEstadoLogonON() : VEQEstadoLogonOFF());
    } else if (cmd == "verbose") {
      out = std::to_string(SetVerbose(std::stoi(words.at(0))));
    } else if (cmd == "rx") {  // rx NAME args...: a REXX function as the interpreter calls it
      const std::string name = words.empty() ? "" : words[0];
      std::vector<std::string> args(words.begin() + (words.empty() ? 0 : 1), words.end());
      rexx_fn fn = name == "REXXProcesaTrama" ? REXXProcesaTrama
                   : name == "REXXCreaSocket" ? REXXCreaSocket
                   : name == "REXXGetVerbose" ? REXXGetVerbose
                   : name == "REXXInit"       ? REXXInit
                   : name == "REXXNotifyON"   ? REXXNotifyON
                   : name == "REXXNotifyOFF"  ? REXXNotifyOFF
                   : name == "REXXWriteLOG"   ? REXXWriteLOG
                   : name == "REXXEstadoLogon" ? REXXEstadoLogon
                                                : nullptr;
      out = fn ? "[" + escape(call_rexx(fn, args)) + "]" : "?";
    } else if (cmd == "trama") {  // the whole rest of the line as one text
      out = "[" + escape(call_rexx(REXXProcesaTrama, {unescape(rest)})) + "]";
    } else if (cmd == "list") {  // list add|del|count|show|new [n]
      const std::string op = words.empty() ? "" : words[0];
      const uint32_t n = words.size() > 1 ? static_cast<uint32_t>(std::stoul(words[1])) : 0;
      const bool locked = telcti::mailbox_lock(nullptr);
      telcti::pending_list &l = telcti::seg()->pending;
      int rc = op == "add"     ? telcti::lista_anadir(l, n)
               : op == "del"   ? telcti::lista_eliminar(l, n)
               : op == "count" ? telcti::lista_cuantos(l)
               : op == "new"   ? telcti::lista_crear(l)
                               : telcti::lista_imprime(l);
      if (op == "ids") {
        for (uint32_t i = 0; i < l.count; ++i) out += std::to_string(l.id[i]) + " ";
      } else {
        out = std::to_string(rc);
      }
      if (locked) telcti::mailbox_unlock();
    } else if (cmd == "seg") {  // the shared fields
      telcti::seg_guard g;
      const telcti::segment &s = *telcti::seg();
      std::ostringstream o;
      o << "attached=" << s.attached << " verbose=" << s.verbose << " socket=" << s.socket
        << " invoke=" << s.last_invoke << " listener=" << (s.listener_pid ? "set" : "0")
        << " runtime=" << (s.runtime_pid ? "set" : "0") << " call=" << telcti::get_field(s.call_id)
        << " transfers=" << s.transfers << " line=" << telcti::get_field(s.line_state)
        << " logon=" << telcti::get_field(s.logon_state) << " evcall=" << telcti::get_field(s.last_event_call)
        << " evkind=" << s.last_event_kind << " error=" << telcti::get_field(s.last_error);
      out = o.str();
    } else if (cmd == "setsocket") {
      telcti::seg_guard g;
      telcti::seg()->socket = static_cast<uint32_t>(std::stoul(words.at(0)));
      out = "0";
    } else if (cmd == "setinvoke") {
      telcti::seg_guard g;
      telcti::seg()->last_invoke = static_cast<uint32_t>(std::stoul(words.at(0)));
      out = "0";
    } else if (cmd == "query") {  // query trama|resp|event TEXT
      const std::string what = words.empty() ? "" : words[0];
      const std::string text = unescape(rest.substr(rest.find(' ') == std::string::npos ? rest.size() : rest.find(' ') + 1));
      out = std::to_string(what == "trama"  ? telcti::query_trama(text)
                           : what == "resp" ? telcti::query_respuesta(text)
                                            : telcti::query_evento(text));
    } else if (cmd == "log") {
      out = telcti::log_path();
    } else if (cmd == "pid") {
      out = std::to_string(getpid());
    } else if (cmd == "exit") {
      std::printf("bye\n");
      std::exit(words.empty() ? 0 : std::stoi(words[0]));
    } else if (cmd == "crash") {
      std::printf("bye\n");
      std::fflush(stdout);
      kill(getpid(), SIGKILL);  // ends without the detach, as a crash does
    } else {
      out = "?";
    }
    std::printf("%s\n", out.c_str());
  }
  return 0;
}
