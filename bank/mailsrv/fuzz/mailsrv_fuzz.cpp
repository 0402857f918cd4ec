// Fuzz target of MAILSRV. The first byte chooses: 0 the presentation
// parser on the rest; 1 the flag-list parser; anything else a sequence of
// name-value requests (write, delete, read, lee_cortado, test, purge) and
// registrations, each a byte choosing the service followed by its
// arguments separated by 0x00, requests separated by 0x01, run through the
// dispatcher on a memory reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../../upf/tests/upf_image.h"
#include "ms_int.h"
#include "veq/upf_local.h"

namespace {

veq::upf::memory_reply &reply() {
  static veq::upf::memory_reply r = [] {
    comOpenDll();
    return veq::upf::memory_reply{};
  }();
  return r;
}

const char *const kServices[] = {"write", "delete", "read", "lee_cortado", "test", "purge", "alta", "put", "get"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
  if (data[0] == 0) {
    int32_t f = 0, t = 0;
    veq::mailsrv::lee_presentacion(rest.data(), rest.size(), f, t);
    return 0;
  }
  veq::mailsrv::reset();
  if (data[0] == 1) {
    veq::mailsrv::Puesto p;
    veq::mailsrv::IniciaListaFlags(p, rest, 7);
    veq::mailsrv::EliminaListaFlags(p.flags, 7);
    return 0;
  }
  veq::upf::set_reply_sink(&reply());
  reply().room = 60000;
  std::size_t at = 0;
  while (at < rest.size()) {
    std::size_t end = rest.find('\x01', at);
    if (end == std::string::npos) end = rest.size();
    const std::string one = rest.substr(at, end - at);
    at = end + 1;
    if (one.empty()) continue;
    std::vector<std::string> params{kServices[static_cast<unsigned char>(one[0]) % std::size(kServices)]};
    std::size_t p = 1;
    while (p <= one.size() && params.size() < 8) {
      std::size_t q = one.find('\0', p);
      if (q == std::string::npos) q = one.size();
      params.push_back(one.substr(p, q - p));
      p = q + 1;
    }
    reply().clear();
    upflocal::call(params);
  }
  veq::mailsrv::reset();
  return 0;
}
