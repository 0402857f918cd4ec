// Variable access for statements: reading and writing the item a variable
// reference names (veq/bas_var.h), and the var_op test.
#include <cstring>
#include <string>

#include "bas_int.h"
#include "veq/bas_var.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_tbid.h"
#include "veq/com_gdat.h"
#include "veq/stk_veq.h"

namespace {

constexpr uint16_t kVaccFieldBuffer = 0x0100;
constexpr uint16_t kVaccNamedField = 0x0010;

enum Mode { kClear = 0, kPut = 1 };

bool fieldBuffer(TLV_ADM *h) { return h != nullptr && tlv_admBufType(h, kVaccFieldBuffer) != 0; }

TLV_ADM *param() { return stk_veq_paramId(nullptr); }

// Writes, deletes (put without value) or clears the item.
void apply(Mode mode, TLV_ADM *h, const char *name, int32_t length, const void *value, uint16_t type) {
  if (mode == kClear)
    tlv_witem(h, type, name, 0, nullptr);
  else if (value != nullptr)
    tlv_witem(h, type, name, length, value);
  else
    tlv_ditem(h, TLV_BYTES, name);
}

int putWorker(Mode mode, const char *reference, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial, int32_t length,
              const void *value, uint16_t type, BAS_HOOK fieldHook) {
  if (reference == nullptr) return 0;
  if (mode == kPut && value != nullptr && length == 0)
    length = static_cast<int32_t>(std::strlen(static_cast<const char *>(value))) + 1;
  if (mode == kClear) {
    value = nullptr;
    length = 0;
  }
  // What the field-write hook is given: the value, "" to delete, nothing to
  // clear.
  const char *hookValue = mode == kClear ? nullptr : value != nullptr ? static_cast<const char *>(value) : "";
  auto hook = basx::hookAs<BAS_FIELDWRITE>(fieldHook);
  const bool hadValue = mode == kPut && value != nullptr;

  const char *ref = reference;
  if (ref[0] == '%') {
    ref = comgfid(comGetDllHandle(), ref, local, deflt, dial, param());
    if (ref[0] == '%') return 0;
  }
  if (std::strchr("#$!", ref[0]) == nullptr && std::strchr(ref, '.') != nullptr) {
    char *rest = nullptr;
    TLV_ADM *h = com_gbid(ref, '.', &rest);
    if (h == nullptr || rest == nullptr) return 0;
    if (fieldBuffer(h)) {
      std::string index;
      if (tlv_admBufType(h, kVaccNamedField) != 0) index.assign(ref, static_cast<size_t>(rest - 1 - ref));
      // Without a hook the item is written here, as when the hook declines.
      const int rc = hook != nullptr ? hook(index.empty() ? nullptr : index.c_str(), nullptr, rest, hookValue) : 3;
      if (rc == 3) {
        apply(mode, h, rest, length, value, type);
        return 1;
      }
      return hadValue ? 1 : 0;
    }
    apply(mode, h, rest, length, value, type);
    return 1;
  }
  if (ref[0] == '$') {
    if (hadValue)
      com_penv(ref + 1, static_cast<const char *>(value));
    else
      com_denv(ref + 1);
    return 1;
  }
  TLV_ADM *h;
  const char *name = ref;
  if (ref[0] == '#' && ref[1] == '#') {
    h = param();
    name = ref + 2;
  } else if (ref[0] == '#') {
    h = local;
  } else if (ref[0] == '!') {
    h = com_gbid("curr", 0, nullptr);
  } else {
    h = deflt;
  }
  if (h == nullptr) return 0;
  if (fieldBuffer(h) && name[0] != '#' && hook != nullptr && hook(nullptr, nullptr, name, hookValue) != 3)
    return hadValue ? 1 : 0;
  apply(mode, h, name, length, value, type);
  return 1;
}

BAS_HOOK fieldWrite() { return bas_hook(1); }

}  // namespace

extern "C" {

char *bassgetData(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId) {
  if (reference == nullptr) return nullptr;
  COM_DLL *ctx = comGetDllHandle();
  if (reference[0] == '%') {
    reference = comgfid(ctx, reference, localId, defaultId, dialId, param());
    if (reference[0] == '%') return nullptr;
  }
  return comgdata(ctx, 1, reference, localId, defaultId, dialId, param(), nullptr);
}

int bassputData(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId, int32_t length,
                const void *value, uint16_t itemType, BAS_HOOK fieldHook) {
  return putWorker(kPut, reference, localId, defaultId, dialId, length, value, itemType, fieldHook);
}

int bassputText(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId, const char *value) {
  return bassputData(reference, localId, defaultId, dialId, 0, value, BAS_IT_TEXT, fieldWrite());
}

int bassputNumeric(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId,
                   const char *value) {
  return bassputData(reference, localId, defaultId, dialId, 0, value, BAS_IT_NUMBER, fieldWrite());
}

int bassputOctet(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId, int32_t length,
                 const void *value) {
  return bassputData(reference, localId, defaultId, dialId, length, value, BAS_IT_OCTETS, fieldWrite());
}

int bassputTOctet(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId, int32_t length,
                  const void *value) {
  return bassputData(reference, localId, defaultId, dialId, length, value, BAS_IT_TOCTETS, fieldWrite());
}

int bassremoveField(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId) {
  return bassputData(reference, localId, defaultId, dialId, 0, nullptr, BAS_IT_TEXT, fieldWrite());
}

int bassclearField(const char *reference, TLV_ADM *localId, TLV_ADM *defaultId, TLV_ADM *dialId) {
  return putWorker(kClear, reference, localId, defaultId, dialId, 0, nullptr, BAS_IT_TEXT, fieldWrite());
}

int bas_v00_votest(BAS_STATE *state, const char *reference) {
  int rc = BAS_RC_OK;
  TLV_ADM *h = stk_veq_currDefaultId(nullptr);
  if (h == nullptr && state != nullptr) h = state->sect;
  const char *name = reference != nullptr ? reference : "";
  if (std::strchr(name, '.') != nullptr) {
    char *rest = nullptr;
    h = com_gbid(name, '.', &rest);
    name = rest != nullptr ? rest : "";
  }
  if (h == nullptr) {
    rc = BAS_RC_NOBUFFER;
  } else if (TLV_ITEMREF *ref = tlv_hsitem(h, TLV_BYTES, name, 0)) {
    const uint8_t *end = ref->item + tlv_length(ref->item);
    if (ref->value >= end || ref->value[0] == '\0') rc = BAS_RC_EMPTY;
  } else {
    rc = BAS_RC_NOTFOUND;
  }
  bas_sbasrc(rc);
  return rc;
}

}  // extern "C"
