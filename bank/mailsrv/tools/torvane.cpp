// torvane: a workstation of the branch for trying MAILSRV (a tool, not a
// deliverable). Like a workstation's programs and its monitor it registers
// in two phases around the monitor's presentation on the mailbox pipe
// ("pid=<physical>;<type>"), asks for notices, and then prints each message
// the mailbox sends; on "ALERTA" it fetches the alert with get and prints
// its ALERTA and TEXTO, and asks for notices again. It can misbehave.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/kernel/pipe.h"
#include "veq/upx.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: torvane [-s server] [-n mailbox] [-x] [-m second|nopresent|silent|long] physical logical type",
    "    a workstation: first phase of alta with its physical number, its monitor presents",
    "    itself on the mailbox pipe, second phase with both numbers, listen 1, pestado 0;",
    "    then prints every message of the mailbox, fetching each alert with get",
    "    -s  the mailbox server for the calls (default MAILSRV)",
    "    -n  the mailbox name (the pipe \\PIPE\\DRUV\\MAILSRV\\TESSLOWE\\<name>)",
    "    -x  no service calls: the monitor only presents itself and prints",
    "    -m  second: a second message after the presentation; nopresent: close",
    "        without presenting; silent: connect and send nothing; long: a",
    "        200-byte presentation",
    nullptr,
};

void say(const char *format, const std::string &text) {
  std::printf(format, text.c_str());
  std::fflush(stdout);
}

int call(const std::string &server, const char *fn, const std::string &a, const std::string &b) {
  const int rc = upx_call(server.c_str(), fn, a.c_str(), b.c_str(), nullptr);
  std::printf("%s %s %s -> %d\n", fn, a.c_str(), b.c_str(), rc);
  std::fflush(stdout);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "torvane")) return 0;
  std::string server = "MAILSRV", name, mode;
  bool calls = true;
  int opt;
  while ((opt = getopt(argc, argv, "s:n:xm:")) != -1) {
    switch (opt) {
      case 's': server = optarg; break;
      case 'n': name = optarg; break;
      case 'x': calls = false; break;
      case 'm': mode = optarg; break;
      default: return veq_usageFail(kUsage, 2);
    }
  }
  if (argc - optind != 3) return veq_usageFail(kUsage, 2);
  const std::string fisico = argv[optind], logico = argv[optind + 1], tipo = argv[optind + 2];
  std::string pipe = "\\PIPE\\DRUV\\MAILSRV\\TESSLOWE";
  if (!name.empty()) pipe += "\\" + name;
  comOpenDll();

  if (calls) call(server, "alta", "0", fisico);
  // The mailbox may still be starting: its pipe is waited for too.
  veq::kernel::pipe_end end;
  auto rc = veq::kernel::pipe_open(pipe, end, std::chrono::seconds(20));
  for (int i = 0; i < 200 && rc == veq::kernel::err::not_found; ++i) {
    usleep(100000);
    rc = veq::kernel::pipe_open(pipe, end, std::chrono::seconds(20));
  }
  if (rc != veq::kernel::err::ok) {
    std::fprintf(stderr, "torvane: the mailbox pipe %s cannot be opened: %s\n", pipe.c_str(),
                 veq::kernel::err_text(rc));
    return 1;
  }
  say("conectado a %s\n", pipe);
  if (mode == "nopresent") {
    end.close();
    say("%s\n", "cerrado sin presentarse");
    return 0;
  }
  if (mode != "silent") {
    std::string hello = "pid=" + fisico + ";" + tipo;
    if (mode == "long") hello.resize(200, 'x');
    end.write(hello.data(), hello.size());
    say("presentado: %s\n", hello.substr(0, 40));
  }
  if (calls) {
    call(server, "alta", logico, fisico);
    call(server, "listen", logico, "1");
    call(server, "pestado", logico, "0");
  }
  if (mode == "second") {
    end.write("hola", 4);
    say("%s\n", "segundo mensaje enviado");
  }
  for (;;) {
    char buf[512];
    std::size_t got = 0;
    if (end.read(buf, sizeof buf - 1, got) != veq::kernel::err::ok || got == 0) {
      say("%s\n", "pipe cerrada");
      return 0;
    }
    buf[got] = '\0';
    say("aviso: %s\n", std::string(buf, strnlen(buf, got)));
    if (std::strcmp(buf, "SIGOFF") == 0) {
      end.close();
      return 0;
    }
    if (std::strcmp(buf, "ALERTA") == 0 && calls) {
      if (upx_call(server.c_str(), "get", logico.c_str(), "retd", nullptr) == 0) {
        const char *a = upx_gfld("retd", "ALERTA");
        const char *t = upx_gfld("retd", "TEXTO");
        say("ALERTA=%s\n", a ? a : "");
        say("TEXTO=%s\n", t ? t : "");
      }
      call(server, "pestado", logico, "0");
    }
  }
}
