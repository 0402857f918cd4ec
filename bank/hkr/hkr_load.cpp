// Binding the session library by module name: every entry point starts on
// a stub that traces "Function not supported" and answers -1.
#include <cerrno>

#include "hkr_int.h"

namespace hkr {
namespace {

uint16_t unsupported() {
  HKR_TP(1, "sc_load", "Function not supported");
  return 0xFFFF;
}
uint16_t st_sess_init(uint32_t *, int32_t) { return unsupported(); }
uint16_t st_open(uint32_t *, int32_t, const char *, const char *, int32_t, uint32_t *, uint32_t *) {
  return unsupported();
}
uint16_t st_close(uint32_t *, int32_t, uint32_t *) { return unsupported(); }
uint16_t st_control(uint32_t, int32_t, void **) { return unsupported(); }
uint16_t st_set(uint32_t, int32_t, void **) { return unsupported(); }
uint16_t st_send(uint32_t, int32_t, void *, int32_t, uint32_t *) { return unsupported(); }
uint16_t st_receive(uint32_t, void *, int32_t *, int32_t, uint32_t *) { return unsupported(); }
uint16_t st_conv(void *, void *, int32_t, uint32_t *) { return unsupported(); }
void st_err_mess(uint16_t, uint32_t, char *p, char *s) {
  unsupported();
  if (p) p[0] = '\0';
  if (s) s[0] = '\0';
}

template <class F>
void bind(const veq::kernel::module &lib, const char *name, F &slot) {
  if (void *a = lib.symbol(name)) {
    slot = reinterpret_cast<F>(a);
    return;
  }
  HKR_TP(1, "sc_load", "SC_LOAD: DosGetProcAddr(%s) failed, rc=%d", name, 182);
}

}  // namespace

void sc_stubs() {
  S().sc = sc_table{st_sess_init, st_open, st_close, st_control, st_set, st_send, st_receive, st_conv, st_conv,
                    st_err_mess};
}

void sc_load(const std::string &module) {
  server &s = S();
  sc_stubs();
  veq::kernel::module lib;
  const veq::kernel::err e = veq::kernel::module::load(module, lib);
  if (e != veq::kernel::err::ok) {
    const std::string why = veq::kernel::module_last_error();
    HKR_TP(1, "sc_load", "SC_LOAD: could not load DLL %s, rc=%d, text=%s", module.c_str(), static_cast<int>(e),
           why.empty() ? veq::kernel::module_file_name(module).c_str() : why.c_str());
    return;
  }
  sc_table &t = s.sc;
  bind(lib, "SC_SESS_INIT", t.sess_init);
  bind(lib, "SC_OPEN", t.open);
  bind(lib, "SC_CLOSE", t.close);
  bind(lib, "SC_CONTROL", t.control);
  bind(lib, "SC_SET", t.set);
  bind(lib, "SC_SEND", t.send);
  bind(lib, "SC_RECEIVE", t.receive);
  bind(lib, "SC_ASC2EB", t.asc2eb);
  bind(lib, "SC_EB2ASC", t.eb2asc);
  bind(lib, "SC_ERR_MESS", t.err_mess);
  s.lib = std::move(lib);
}

}  // namespace hkr
