// Fuzz target: a sectioned configuration file as any bytes (the input is
// the key, a 0x00 byte, then the file) read by openconf, readconf and
// getconf under the section MENSAJES and a section named by the key, and
// by Leer_msg with the key as the message number. The update mode reads a
// real file (its work file lies beside it): the work file holds the file's
// lines at most once, so it is never longer than the file and a line end.
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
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

  const char *tmp = std::getenv("TMPDIR");
  static const std::string real = std::string(tmp && *tmp ? tmp : "/tmp") + "/k2_conf_fuzz" + std::to_string(getpid());
  static const std::string work = real + std::to_string(getpid());
  if (std::FILE *f = std::fopen(real.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  for (const char *section : {"MENSAJES", key.c_str()}) {
    if (openconf(real.c_str(), section, 1) != 0) continue;
    readconf(key.c_str());
    const int closed = closeconf();
    assert(closed == 0);
    struct stat st{};
    const int found = stat(work.c_str(), &st);
    assert(found == 0);
    (void)closed;
    (void)found;
    assert(static_cast<std::size_t>(st.st_size) <= text.size() + 1);
    std::remove(work.c_str());
  }
  std::remove(real.c_str());
  return 0;
}
