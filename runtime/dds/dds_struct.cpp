// The runtime's structure builder for the DDE server: a declared structure
// requested from a local topic that lacks the item is made from the
// fields of the current dialogue.
#include "veq/bas_ip.h"
#include "veq/bind_tbid.h"
#include "veq/dci.h"
#include "veq/dds.h"

extern "C" {

void *dds_structNew(void *record, const char *item) {
  auto *rec = static_cast<DDS_RETRIEVE *>(record);
  if (!rec) return record;
  *rec = DDS_RETRIEVE{1, nullptr, 0, nullptr};
  auto lookup = reinterpret_cast<DCI_STLOOKUP>(bas_ddeop_findDecl());
  TLV_ADM *dial = tlv_gbid("dial", 0, 0);
  if (!lookup || !dial || !item) return record;
  // The section buffer when a data section is open, else the dialogue's.
  TLV_ADM *sect = tlv_gbid("sect", 0, 0);
  if (!sect) sect = dial;
  DCI_STDECL *decl = lookup(item);
  if (!decl) return record;
  DCI_STCALL *call = dci_stCall_new(decl, lookup, nullptr, 0, 0, nullptr, sect, sect, dial);
  if (!call) return record;
  rec->call = call;
  if (dci_stCall_fillMem(call) > 8) {
    rec->data = dci_stCall_getMem(call);
    rec->size = dci_stCall_memSize(call);
    rec->status = rec->data ? 0 : 1;
  }
  return record;
}

void dds_structDel(void *record) {
  auto *rec = static_cast<DDS_RETRIEVE *>(record);
  if (!rec || !rec->call) return;
  dci_stCall_delete(static_cast<DCI_STCALL *>(rec->call));
  rec->call = nullptr;
}

}  // extern "C"
