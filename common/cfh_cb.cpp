// File commands: the control block and its buffer.
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "cfh_int.h"
#include "veq/osd.h"

int cfhPutText(CFH_CB *cb, const std::string &text) {
  size_t need = text.size() + 1;
  if (need > static_cast<size_t>(INT32_MAX)) return cfhFail(cb, CFH_E_NOTDIR);
  if (!cb->data || static_cast<size_t>(cb->size) < need) {
    if (!cb->owns) return -2;
    if (cfh_remem(cb, static_cast<int32_t>(need)) != 0) return cfhFail(cb, CFH_E_NOTDIR);
  }
  std::memcpy(cb->data, text.c_str(), need);
  return 0;
}

std::string cfhMap(const char *path) {
  if (!path) return {};
  std::vector<char> out(std::strlen(path) + PATH_MAX + 1);
  return osd_path_map(path, out.data(), static_cast<int>(out.size())) ? std::string(out.data()) : std::string();
}

extern "C" {

int cfhcbinit(COM_DLL *ctx, CFH_CB **cell) {
  if (!cell) return -1;
  auto *cb = ctx ? static_cast<CFH_CB *>(comimem(ctx, sizeof(CFH_CB), 0)) : nullptr;
  if (!cb) {
    errno = ENOMEM;
    return -1;
  }
  cb->ctx = ctx;
  *cell = cb;
  return 0;
}

int cfh_cbfree(CFH_CB *cb) {
  if (!cb) return 0;
  COM_DLL *ctx = cb->ctx;
  if (cb->owns) comfree(ctx, cb->data);
  comfree(ctx, cb);
  return 0;
}

int cfh_remem(CFH_CB *cb, int32_t size) {
  if (!cb || !cb->owns) return 0;
  if (size < 0) return cfhFail(cb, EINVAL);
  void *p = comremem(cb->ctx, cb->data, static_cast<size_t>(size));
  if (!p) return cfhFail(cb, ENOMEM);
  cb->data = static_cast<char *>(p);
  cb->size = size;
  return 0;
}

}  // extern "C"
