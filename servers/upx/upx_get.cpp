// Reading the last reply: upi_cpretb keeps a copy of it in the result
// buffer, upx_gfld and upx_glst read fields of its result constructors
// ("retd" 0xD403, "stat" 0xD402, any other name: the named constructor
// 0xDC00 inside 0xD404).
//
// The reply comes from another process: every value handed out is checked to
// end inside its item, so a caller reading it as a text never runs past it.
#include <cstdlib>
#include <cstring>

#include "upx_int.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

namespace {

constexpr uint16_t kStat = 0xD402;
constexpr uint16_t kRetd = 0xD403;
constexpr uint16_t kBuffers = 0xD404;

// A field's value as a text: its data up to the NUL inside the item, or
// null when the data holds no NUL.
const char *valueText(const TLV_ITEMREF *ref) {
  const uint8_t *end = ref->item + tlv_length(ref->item);
  if (ref->value >= end) return nullptr;
  const void *nul = std::memchr(ref->value, 0, static_cast<size_t>(end - ref->value));
  return nul ? reinterpret_cast<const char *>(ref->value) : nullptr;
}

// Lays the views over the constructor that the result buffer name selects.
// 0 with *sel the handle to read; 95 when the result constructor is missing,
// 96 when only the named buffer inside 0xD404 is missing.
int select(const char *bufName, TLV_ADM **sel) {
  upx::State &s = upx::state();
  const bool named = std::strcmp(bufName, "retd") != 0 && std::strcmp(bufName, "stat") != 0;
  const uint16_t type = !named ? (bufName[0] == 'r' ? kRetd : kStat) : kBuffers;
  TLV_ITEMREF *ref = s.result && s.view ? tlv_sitem(s.result, type, nullptr) : nullptr;
  if (!ref || !(ref->item[0] & 0x10) || tlv_ireop(s.view, ref->item) != 0) return 95;
  *sel = s.view;
  if (!named) return 0;
  ref = tlv_sitem(s.view, TLV_NAMEDCONS, bufName);
  if (!ref || !(ref->item[0] & 0x10) || tlv_ireop(s.subView, ref->item) != 0) return 96;
  *sel = s.subView;
  return 0;
}

// Puts the views back on their own small memory.
void endViews() {
  upx::State &s = upx::state();
  if (s.view) tlv_reopen(s.view, s.viewMem, sizeof s.viewMem, 0);
  if (s.subView) tlv_reopen(s.subView, s.subViewMem, sizeof s.subViewMem, 0);
}

}  // namespace

extern "C" {

int upi_cpretb(UPI_PB *pb, TLV_ADM *result) {
  if (!pb || !result) return 90;
  TLV_ADM *msg = pb->msg;
  tlv_dall(result);
  if (!msg) return 0;
  for (TLV_ITEMREF *ref = tlv_sstart(msg); ref; ref = tlv_snext(msg))
    if (!tlv_cpacur(msg, result)) return 51;
  return 0;
}

char *upx_gfld(const char *bufName, const char *field) {
  upx::State &s = upx::state();
  upx_open();
  if (!bufName || !*bufName || !field) {
    s.err = 90;
    return nullptr;
  }
  TLV_ADM *sel = nullptr;
  if (select(bufName, &sel) != 0) {
    endViews();
    s.err = 95;
    return nullptr;
  }
  TLV_ITEMREF *ref = tlv_sitem(sel, TLV_BYTES, field);
  const char *value = ref ? valueText(ref) : nullptr;
  endViews();
  return const_cast<char *>(value);
}

int upx_glst(const char *bufName, char ***list) {
  upx::State &s = upx::state();
  upx_open();
  s.err = 0;
  if (!bufName || !*bufName || !list) {
    s.err = 90;
    return -4;
  }
  TLV_ADM *sel = nullptr;
  if (int rc = select(bufName, &sel)) {
    endViews();
    if (rc == 96) *list = nullptr;
    s.err = 95;
    return -4;
  }
  *list = nullptr;
  size_t count = 0;
  for (TLV_ITEMREF *ref = tlv_sstart(sel); ref; ref = tlv_snext(sel)) ++count;
  if (count == 0) {
    endViews();
    s.err = 51;
    return -4;
  }
  // Every text (name, '=', value, NUL) is shorter than its item, so the
  // bytes in use in the constructor hold them all.
  const size_t textRoom = static_cast<size_t>(sel->end - sel->start);
  auto *block = static_cast<char **>(std::malloc((count + 1) * sizeof(char *) + textRoom));
  if (!block) {
    endViews();
    s.err = 51;
    return -4;
  }
  char *out = reinterpret_cast<char *>(block + count + 1);
  size_t n = 0;
  for (TLV_ITEMREF *ref = tlv_sstart(sel); ref && n < count; ref = tlv_snext(sel)) {
    const uint8_t *end = ref->item + tlv_length(ref->item);
    // The name of a current item is known to end inside it.
    const char *name = (ref->item[0] & 0x08) ? reinterpret_cast<const char *>(ref->item + 4) : "";
    size_t vlen = ref->value < end ? static_cast<size_t>(end - ref->value) : 0;
    if (const void *nul = std::memchr(ref->value, 0, vlen)) vlen = static_cast<size_t>(static_cast<const uint8_t *>(nul) - ref->value);
    block[n++] = out;
    const size_t nlen = std::strlen(name);
    std::memcpy(out, name, nlen);
    out[nlen] = '=';
    std::memcpy(out + nlen + 1, ref->value, vlen);
    out[nlen + 1 + vlen] = '\0';
    out += nlen + vlen + 2;
  }
  block[n] = nullptr;
  endViews();
  *list = block;
  return 0;
}

}  // extern "C"
