// dec_dll_Callb: the form handler of graph-program objects bound by name
// ("veqbfh$$"), and the callback block the debugger views get: the
// notification procedures answer their codes (a click answers nothing),
// the data procedures reach the form handler, and without it answer 0.
#include <cstring>

#include "dec_int.h"

namespace {

dec_dll_Callb *binding(GTC_HOST host) { return reinterpret_cast<dec_dll_Callb *>(host); }

intptr_t dec_dll_window(GTC_HOST, uint32_t) { return 0; }
intptr_t dec_dll_exit(GTC_HOST) { return 1; }
intptr_t dec_dll_cancel(GTC_HOST) { return 2; }
intptr_t dec_dll_menu(GTC_HOST) { return 3; }
intptr_t dec_dll_none(GTC_HOST) { return 0; }
intptr_t dec_dll_dclick(GTC_HOST) { return 5; }

GTC_DATA dec_dll_Unpack(GTC_HOST host, SDP_ADM *packet, SDP_ITEM *item, intptr_t value) {
  dec_dll_Callb *b = binding(host);
  return b && b->frmUnpack ? reinterpret_cast<GTC_DATA>(b->frmUnpack(0, packet, item, value)) : 0;
}
intptr_t dec_dll_Pack(GTC_HOST host, GTC_DATA data, SDP_ADM *packet) {
  dec_dll_Callb *b = binding(host);
  return b && b->frmPack ? b->frmPack(reinterpret_cast<BFH_FORM *>(data), 0, packet) : 0;
}
GTC_DATA dec_dll_Create(GTC_HOST host, uint16_t nid) {
  dec_dll_Callb *b = binding(host);
  return b && b->frmCreate ? reinterpret_cast<GTC_DATA>(b->frmCreate(0, nid)) : 0;
}
GTC_DATA dec_dll_Copy(GTC_HOST host, GTC_DATA data) {
  dec_dll_Callb *b = binding(host);
  return b && b->frmCopy ? reinterpret_cast<GTC_DATA>(b->frmCopy(reinterpret_cast<BFH_FORM *>(data), 0)) : 0;
}
intptr_t dec_dll_Remove(GTC_HOST host, GTC_DATA data) {
  dec_dll_Callb *b = binding(host);
  return b && b->frmRemove ? b->frmRemove(reinterpret_cast<BFH_FORM *>(data), 0) : 0;
}
intptr_t dec_dll_Consist(GTC_HOST host, GTC_DATA data) {
  dec_dll_Callb *b = binding(host);
  return b && b->frmConsist ? b->frmConsist(reinterpret_cast<BFH_FORM *>(data), 0) : 0;
}
intptr_t dec_dll_Exchange(GTC_HOST host, void *request) {
  dec_dll_Callb *b = binding(host);
  if (!b) return 0;
  if (!request) return reinterpret_cast<intptr_t>(b->context);
  return b->frmExchange ? b->frmExchange(static_cast<BFH_EXCHANGE *>(request)) : 0;
}

template <typename F>
void bind(OSD_HMODULE m, const char *name, F &out) {
  out = reinterpret_cast<F>(osd_lib_getFunc(m, name));
}

}  // namespace

dec_dll_Callb::dec_dll_Callb(COM_DLL *ctx, PM_HAB anchor, const char *library)
    : context(ctx), hab(anchor), library_(library) {
  block_.window = dec_dll_window;
  block_.exit = dec_dll_exit;
  block_.cancel = dec_dll_cancel;
  block_.menu = dec_dll_menu;
  block_.click = dec_dll_none;
  block_.dclick = dec_dll_dclick;
  block_.unpack = dec_dll_Unpack;
  block_.pack = dec_dll_Pack;
  block_.create = dec_dll_Create;
  block_.copy = dec_dll_Copy;
  block_.remove = dec_dll_Remove;
  block_.consist = dec_dll_Consist;
  block_.exchange = dec_dll_Exchange;
  load();
}

dec_dll_Callb::~dec_dll_Callb() { unload(); }

bool dec_dll_Callb::load() {
  if (module_) return true;
  // "$$" is the platform code (the loader's name rule).
  OSD_HMODULE m = osd_lib_load(library_);
  if (!m) return false;
  bind(m, "frmConsist", frmConsist);
  bind(m, "frmCopy", frmCopy);
  bind(m, "frmCreate", frmCreate);
  bind(m, "frmPack", frmPack);
  bind(m, "frmRemove", frmRemove);
  bind(m, "frmUnpack", frmUnpack);
  bind(m, "frmExchange", frmExchange);
  if (!frmConsist || !frmCopy || !frmCreate || !frmPack || !frmRemove || !frmUnpack || !frmExchange) {
    frmConsist = nullptr;
    frmCopy = nullptr;
    frmCreate = nullptr;
    frmPack = nullptr;
    frmRemove = nullptr;
    frmUnpack = nullptr;
    frmExchange = nullptr;
    osd_lib_free(m);
    return false;
  }
  module_ = m;
  return true;
}

void dec_dll_Callb::unload() {
  if (!module_) return;
  osd_lib_free(module_);
  module_ = nullptr;
  frmConsist = nullptr;
  frmCopy = nullptr;
  frmCreate = nullptr;
  frmPack = nullptr;
  frmRemove = nullptr;
  frmUnpack = nullptr;
  frmExchange = nullptr;
}
