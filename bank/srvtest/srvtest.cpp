// SRVTEST: runs a script of server requests read from standard input and
// prints each result. Arguments: the server name and the result buffer to
// print (defaults: UPXSERVER, else "velorups"; UPXBUFFER, else "retd").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "tst_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_misc.h"
#include "veq/upx.h"

namespace {

const char *const kManual[] = {
    "NAME",
    "  SRVTEST - test client of the servers",
    "SYNOPSIS",
    "  SRVTEST [server [buffer]] < script",
    "  SRVTEST -help | -info | -date",
    "DESCRIPTION",
    "  Reads request lines from standard input and calls the server once per",
    "  request: function,param,param,... where a param is a text, a quoted",
    "  text ('a,b') or a field group {name=value name=value} (one buffer).",
    "  A line ending in '\\' continues on the next one. Other lines:",
    "    # comment           set UPXSERVER=<name>   set UPXBUFFER=<name>",
    "    set UPXBUFFERV=<name> (a second buffer to print)",
    "    time (seconds since the last time line)   on / off (echo)",
    "  Results are printed as \"#->\" lines: !retc when not 0, stat.retstat,",
    "  stat.errcode, retd.FILE, the items of retd and of the buffers named.",
    "ENVIRONMENT",
    "  UPXSERVER, UPXBUFFER (defaults of the arguments), TAM_PORT (ambassador)",
    "EXAMPLE",
    "  SRVTEST upfsrv resultado < bank/upf/sample/demo.srv",
    nullptr,
};

std::string setting(int argc, char **argv, int position, const char *var, const char *fallback) {
  int seen = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    if (++seen == position) return std::string(argv[i]).substr(0, veq::srvtest::kNameMax);
  }
  const char *v = veq_getenv(var);
  return std::string(v && *v ? v : fallback).substr(0, veq::srvtest::kNameMax);
}

const char *ident(int n) {
  const char *t = veq_ident(n);
  return t ? t : "";
}

}  // namespace

int main(int argc, char **argv) {
  comSetarg(comOpenDll(), argc, argv);
  if (com_faopt("date")) {
    com_date("SRVTEST");
    return 0;
  }
  if (com_faopt("help") || com_faopt("info") || com_faopt("?")) {
    com_info(kManual, "SRVTEST");
    return 0;
  }
  veq::srvtest::settings s;
  s.server = setting(argc, argv, 1, "UPXSERVER", "velorups");
  s.buffer = setting(argc, argv, 2, "UPXBUFFER", "retd");
  std::printf("%s %s %s %s %s\n", ident(2), ident(3), ident(4), ident(5), ident(6));
  std::printf("%s\n", ident(9));
  std::printf("%s\n\n", ident(10));
  std::printf("--> UPXSERVER=%s\n", s.server.c_str());
  std::printf("--> UPXBUFFER=%s\n", s.buffer.c_str());
  s.mark = std::time(nullptr);
  upx_preload(s.server.c_str());
  for (std::string line; std::getline(std::cin, line);) veq::srvtest::tst_line(s, line);
  if (s.continued && !s.request.empty()) veq::srvtest::tst_call(s);
  upx_close(s.server.c_str());
  upx_end();
  std::fflush(stdout);
  comCloseDll();
  return 0;
}
