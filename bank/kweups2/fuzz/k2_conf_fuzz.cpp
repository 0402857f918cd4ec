// Fuzz target: a sectioned configuration file as any bytes (the input is
// the key, a 0x00 byte, then the file) read by openconf, readconf and
// getconf under the section MENSAJES and a section named by the key, and
// by Leer_msg with the key as the message number.
#include <cassert>
#include <cstring>

#include "k2_int.h"
#include "upf_fuzz.h"
#include "veq/upf_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  std::string key, text;
  if (!upffuzz::split(data, size, key, text)) return 0;
  const std::string path = upffuzz::file(0, text);
  for (const char *section : {"MENSAJES", key.c_str()}) {
    if (openconf(path.c_str(), section, 0) != 0) continue;
    const upf_confval v = readconf(key.c_str());
    assert(v.status == 0 || v.status == -1);
    if (v.status == 0) assert(std::strlen(v.value) < 150);
    const char *g = getconf(key.c_str(), nullptr);
    assert((g != nullptr) == (v.status == 0));
    closeconf();
  }
  upffuzz::call({"Leer_msg", upflocal::image({{"PATH_MENSAJES", path}, {"Start", key}})});
  return 0;
}
