// CHEQSRV, the cheque-reader server: its service table, version text, the
// start options (driver module, pockets, fonts, port), the binding of the
// driver's nine entry points by name and the end of the server.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cq_int.h"
#include "veq/ups.h"

upf_service upf_services[] = {
    {"", "ups_init", cqs::cheqsrv_init},
    {"", "Allocate", cqs::cheqsrv_open},
    {"", "Deallocate", cqs::cheqsrv_close},
    {"", "Read", cqs::cheqsrv_read},
    {"", "GetStatus", cqs::cheqsrv_status},
    {"", "Abort", cqs::cheqsrv_abort},
    {"", "Release", cqs::cheqsrv_release},
    {"", "Print", cqs::cheqsrv_print},
    {"", "Reset", cqs::cheqsrv_reset},
    {nullptr, nullptr, nullptr},
};

const char *ups_version(void) { return "CHEQSRV 1.1 - Servidor para el lector de cheques\nPara VEQ 3.1 32 bits"; }

namespace cqs {
namespace {

constexpr const char *kTag = "cheqsrv_init";

// The stand-by routine of a missing entry point: 1 for any call.
uint16_t OcrNotSupported() { return 1; }
uint16_t ns_open(uint16_t *, const void *) { return OcrNotSupported(); }
uint16_t ns_read(uint16_t, char *, uint16_t *, uint16_t, char) { return OcrNotSupported(); }
uint16_t ns_endosa(uint16_t, uint16_t, char) { return OcrNotSupported(); }
uint16_t ns_eject(uint16_t, char) { return OcrNotSupported(); }
uint16_t ns_handle(uint16_t) { return OcrNotSupported(); }
uint16_t ns_error(char *, uint16_t) { return OcrNotSupported(); }

template <typename F>
void bind_entry(const veq::kernel::module &m, const std::string &name, const char *entry, F &slot, F standby) {
  void *p = m.symbol(entry);
  if (!p) {
    upf_log(1, "%s: DosQueryProcAddr(%s,%s) failed, rc=%d\n", kTag, name.c_str(), entry, 127);
    slot = standby;
    return;
  }
  slot = reinterpret_cast<F>(p);
}

veq::kernel::clock *g_clock = nullptr;
int32_t (*g_client)() = nullptr;

// The server's end: the device closed, the background read ended, the
// module freed.
void cheqsrv_kill() { stop(); }

bool all_digits(const std::string &s, std::size_t max) {
  if (s.empty() || s.size() > max) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

driver standby() {
  driver d;
  d.open = &ns_open;
  d.read = &ns_read;
  d.endosa = &ns_endosa;
  d.eject = &ns_eject;
  d.back = d.status = d.reset = d.close = &ns_handle;
  d.error = &ns_error;
  return d;
}

}  // namespace

state &st() {
  static state s;
  return s;
}

void set_clock(veq::kernel::clock *c) { g_clock = c; }
veq::kernel::clock &clk() { return g_clock ? *g_clock : veq::kernel::system_clock(); }
void set_client_source(int32_t (*fn)()) { g_client = fn; }
int32_t client_pid() { return g_client ? g_client() : veq_gpid(); }

void set_text(record &r, int offset, int width, const std::string &text) {
  for (int i = 0; i < width; ++i)
    r[static_cast<std::size_t>(offset + i)] = i < width - 1 && i < static_cast<int>(text.size())
                                                   ? static_cast<unsigned char>(text[static_cast<std::size_t>(i)])
                                                   : 0;
}

void set_u16(record &r, int offset, unsigned value) {
  r[static_cast<std::size_t>(offset)] = static_cast<unsigned char>(value & 0xFF);
  r[static_cast<std::size_t>(offset) + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

record default_record() {
  record r{};
  set_text(r, 0, 6, "COM3");
  set_u16(r, 6, 9600);
  r[8] = 'E';
  r[9] = 7;
  r[10] = 1;
  set_u16(r, 12, 0);
  r[14] = 'S';
  set_u16(r, 16, 0);
  set_u16(r, 18, 2);
  set_text(r, 20, 5, "CMC7");
  set_text(r, 25, 5, "OCRB");
  set_u16(r, 30, 2);
  return r;
}

bool option_o(const std::string &text, record &r) {
  const std::size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos) return false;
  const std::string micr = text.substr(0, a), ocr = text.substr(a + 1, b - a - 1), bcr = text.substr(b + 1);
  if (micr.empty() || ocr.empty() || !all_digits(bcr, 5) || std::atol(bcr.c_str()) > 65535) return false;
  set_text(r, 20, 5, micr.substr(0, 4));
  set_text(r, 25, 5, ocr.substr(0, 4));
  set_u16(r, 30, static_cast<unsigned>(std::atol(bcr.c_str())));
  return true;
}

bool option_p(const std::string &text, record &r) {
  // <port>:<baud>,<parity>,<data>,<stop>,<timeout>
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string rest = text.substr(colon + 1);
  std::string part[5];
  for (int i = 0; i < 5; ++i) {
    const std::size_t comma = rest.find(',');
    if ((i < 4) == (comma == std::string::npos)) return false;
    part[i] = rest.substr(0, comma);
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  if (!all_digits(part[0], 5) || std::atol(part[0].c_str()) > 65535 || part[1].size() != 1 ||
      !all_digits(part[2], 1) || !all_digits(part[3], 1) || !all_digits(part[4], 5) ||
      std::atol(part[4].c_str()) > 65535)
    return false;
  set_text(r, 0, 6, text.substr(0, std::min<std::size_t>(colon, 4)));
  set_u16(r, 6, static_cast<unsigned>(std::atol(part[0].c_str())));
  r[8] = static_cast<unsigned char>(part[1][0]);
  r[9] = static_cast<unsigned char>(part[2][0] - '0');
  r[10] = static_cast<unsigned char>(part[3][0] - '0');
  set_u16(r, 12, static_cast<unsigned>(std::atol(part[4].c_str())));
  return true;
}

void reset() {
  stop();
  state &s = st();
  s.drv = standby();
  s.bound = false;
  s.defaults = s.working = default_record();
  s.handle = 0;
  s.kind = s.read_class = 1;
  s.pocket = 'N';
  s.length = 0;
  s.last_status = 0;
  s.abort = s.superseded = false;
  s.client = 0;
  s.done.reset();
}

void stop() {
  state &s = st();
  if (s.running) {
    s.abort = true;
    s.done.wait();
  }
  if (s.thread.joinable()) s.thread.join();
  if (s.handle && s.drv.close) s.drv.close(s.handle);
  s.handle = 0;
  s.module.unload();
}

int start(int argc, char **argv) {
  state &s = st();
  std::string module;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (!a || a[0] != '-' || !a[1]) continue;
    const std::string v = a + 2;
    switch (a[1]) {
      case 'm':
        module = v;
        break;
      case 'n':
        if (all_digits(v, 5) && std::atol(v.c_str()) <= 65535) set_u16(s.defaults, 16, static_cast<unsigned>(std::atol(v.c_str())));
        else upf_log(1, "%s: Parameter error [-n]\n", kTag);
        break;
      case 'o':
        if (!option_o(v, s.defaults)) {
          upf_log(1, "%s: Parameter error [-o]\n", kTag);
          upf_log(1, "%s: Format = -o<MICR>:<OCR>:<BCR>\n", kTag);
        }
        break;
      case 'p':
        if (!option_p(v, s.defaults)) {
          upf_log(1, "%s: Parameter error [-p]\n", kTag);
          upf_log(1, "%s: Format = -pCOM<n>:Baud,Par,Data,Stop,Timeout\n", kTag);
        }
        break;
      default:
        break;
    }
  }
  s.working = s.defaults;
  s.drv = standby();
  s.done.reset();
  if (module.empty()) {
    upf_log(1, "%s: No reader DLL specified, use -m<dll>!\n", kTag);
    return 0;
  }
  const veq::kernel::err rc = veq::kernel::module::load(module, s.module);
  if (rc != veq::kernel::err::ok) {
    upf_log(1, "%s: Loading DLL %s failed, rc=%d\n", kTag, module.c_str(), static_cast<int>(rc));
    return 0;
  }
  driver &d = s.drv;
  bind_entry(s.module, module, "OCROPEN", d.open, &ns_open);
  bind_entry(s.module, module, "OCRREAD", d.read, &ns_read);
  bind_entry(s.module, module, "OCRENDOSA", d.endosa, &ns_endosa);
  bind_entry(s.module, module, "OCREJECT", d.eject, &ns_eject);
  bind_entry(s.module, module, "OCRBACK", d.back, &ns_handle);
  bind_entry(s.module, module, "OCRSTATUS", d.status, &ns_handle);
  bind_entry(s.module, module, "OCRRESET", d.reset, &ns_handle);
  bind_entry(s.module, module, "OCRCLOSE", d.close, &ns_handle);
  bind_entry(s.module, module, "OCRERROR", d.error, &ns_error);
  s.bound = true;
  return 0;
}

int16_t cheqsrv_init(int argc, char **argv, int, char **) {
  veq_RegKill(cheqsrv_kill);
  return static_cast<int16_t>(start(argc, argv));
}

}  // namespace cqs
