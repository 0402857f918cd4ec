// docdemo: a cheque read through DOCREAD, loaded by module name and bound
// by name as the cheque-reader server binds it: OCROPEN, OCRREAD of the
// code line (kind 1) into pocket '3', OCRENDOSA, OCRCLOSE, and OCRERROR's
// text after each step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/docread.h"
#include "veq/kernel/module.h"
#include "veq/usage.h"

namespace k = veq::kernel;

namespace {

const char *const kUsage[] = {
    "usage: docdemo [-p port] [-k pocket] [-t timeout]",
    "Reads a cheque through DOCREAD: OCROPEN of port COM1 (or -p; VEQ_COM<n> names",
    "its device) at 9600 8N1 with 6 pockets, font OCRB, an endorser, time-out 100",
    "hundredths (or -t), OCRREAD kind 1 into pocket '3' (or -k), OCRENDOSA, OCRCLOSE;",
    "each step with its result and OCRERROR's code and text (code page 850).",
    "Example: VEQ_COM1=/dev/pts/3 docdemo",
    nullptr};

k::module lib;
template <typename F>
F fn(const char *name) {
  F f = reinterpret_cast<F>(lib.symbol(name));
  if (!f) {
    std::fprintf(stderr, "docdemo: DOCREAD lacks %s\n", name);
    std::exit(1);
  }
  return f;
}

int failures = 0;
void show(const char *what, uint16_t rc) {
  char text[128];
  const uint16_t code = fn<decltype(&OCRERROR)>("OCRERROR")(text, sizeof text);
  std::printf("%-10s %2u  %u %s\n", what, rc, code, text);
  if (rc != 0) ++failures;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "docdemo")) return 0;
  std::string port = "COM1";
  char pocket = '3';
  int timeout = 100;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-p" && i + 1 < argc) port = argv[++i];
    else if (a == "-k" && i + 1 < argc) pocket = argv[++i][0];
    else if (a == "-t" && i + 1 < argc) timeout = std::atoi(argv[++i]);
    else return veq_usageFail(kUsage, 2);
  }
  if (port.size() > 5) return veq_usageFail(kUsage, 2);
  if (k::module::load("DOCREAD", lib) != k::err::ok) {
    std::fprintf(stderr, "docdemo: DOCREAD does not load: %s\n", k::module_last_error().c_str());
    return 1;
  }
  uint8_t cfg[DR_CFG_SIZE] = {};
  std::memcpy(cfg + DR_CFG_PORT, port.c_str(), port.size());
  cfg[DR_CFG_BAUD] = 9600 & 0xFF;
  cfg[DR_CFG_BAUD + 1] = 9600 >> 8;
  cfg[DR_CFG_PARITY] = 'N';
  cfg[DR_CFG_DATA] = 8;
  cfg[DR_CFG_STOP] = 1;
  cfg[DR_CFG_TIMEOUT] = static_cast<uint8_t>(timeout);
  cfg[DR_CFG_TIMEOUT + 1] = static_cast<uint8_t>(timeout >> 8);
  cfg[DR_CFG_TIMBRE] = 'S';
  cfg[DR_CFG_CAJETIN] = 6;
  std::memcpy(cfg + DR_CFG_MICR, "CMC7", 4);
  std::memcpy(cfg + DR_CFG_OCR, "OCRB", 4);
  uint16_t handle = 0;
  show("OCROPEN", fn<decltype(&OCROPEN)>("OCROPEN")(&handle, cfg));
  if (handle == 0) return 1;
  char data[DR_DATA_MAX + 1] = {};
  uint16_t length = 0;
  show("OCRREAD", fn<decltype(&OCRREAD)>("OCRREAD")(handle, data, &length, DR_READ_CODELINE, pocket));
  std::printf("    code line (%u bytes): %.*s\n", length, static_cast<int>(length), data);
  show("OCRENDOSA", fn<decltype(&OCRENDOSA)>("OCRENDOSA")(handle, 0, 'N'));
  show("OCRCLOSE", fn<decltype(&OCRCLOSE)>("OCRCLOSE")(handle));
  return failures == 0 ? 0 : 1;
}
