// Access procedures of a TLV buffer: callbacks told of every write (event 1),
// delete (2), replacement of the whole contents (4) and delete-all (5),
// each with the pointer-sized user data of its record.
// Records come from the context's pool (20 at first, 10 more at a time) and
// hang on the handle's list, the newest first.
#include "tlv_int.h"

namespace {
constexpr int kPoolFirst = 20;
constexpr int kPoolMore = 10;
}  // namespace

void tlv_event(TLV_ADM *h, int event, uint8_t *item, uint8_t *value) {
  COM_LINK *head = &h->accessProcs;
  for (COM_LINK *l = head->next; l != head;) {
    COM_LINK *next = l->next;  // a procedure may remove its own record
    auto *rec = reinterpret_cast<TLV_ACCE *>(l);
    if (rec->active && rec->proc) rec->proc(event, h, item, value, rec->data);
    l = next;
  }
}

extern "C" {

TLV_ACCE *tlv_acce_newAccessProc(TLV_ADM *h, TLV_ACCPROC proc, intptr_t data) {
  if (!h) return nullptr;
  TLV_BIDROOT *r = tlv_root(h->ctx);
  if (!r->accPool) r->accPool = comfbin(h->ctx, kPoolFirst, kPoolMore, sizeof(TLV_ACCE));
  auto *rec = r->accPool ? static_cast<TLV_ACCE *>(com_fbal(r->accPool, 1)) : nullptr;
  if (!rec) {
    r->err = TLV_ENOMEM;
    return nullptr;
  }
  rec->proc = proc;
  rec->data = data;
  rec->active = 1;
  com_link(&h->accessProcs, &rec->link);
  return rec;
}

void tlv_acce_deleteAccessProc(TLV_ADM *h, TLV_ACCE *rec) {
  if (!h || !rec) return;
  com_unlink(&rec->link);
  com_fbfr(tlv_root(h->ctx)->accPool, rec);
}

void tlv_acce_setData(TLV_ACCE *rec, intptr_t data) {
  if (rec) rec->data = data;
}
intptr_t tlv_acce_data(TLV_ACCE *rec) { return rec ? rec->data : 0; }
void tlv_acce_accessOn(TLV_ACCE *rec) {
  if (rec) rec->active = 1;
}
void tlv_acce_accessOff(TLV_ACCE *rec) {
  if (rec) rec->active = 0;
}

}  // extern "C"
