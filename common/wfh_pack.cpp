// Work-file handler package state (the wfh slot of a context).
//
// comOpenAll makes it zeroed; comCloseAll frees it together with the search
// lists, the file-command block and every buffer still registered (all of
// them context memory, released before the com state goes).
#include <new>

#include "wfh_int.h"

extern "C" {

int wfhAlloc(COM_DLL *ctx) {
  auto *st = new (std::nothrow) WFH_STATE{};
  *comDllWfh(ctx) = st;
  return st ? 0 : 51;
}

void wfhFree(COM_DLL *ctx) {
  WFH_STATE *st = wfhState(ctx);
  if (!st) return;
  if (st->reg_ready) {
    COM_LINK *head = &st->root.link;
    while (head->next != head) {
      auto *bd = reinterpret_cast<WFH_BD *>(head->next);
      com_unlink(&bd->link);
      comfree(ctx, bd->buf);
      comfree(ctx, bd->req);
      comfree(ctx, bd);
    }
  }
  wfhFreeLists(ctx, st);
  if (st->fcb) {
    st->fcb->data = nullptr;  // the buffer belongs to a request
    st->fcb->owns = 0;
    cfh_cbfree(st->fcb);
  }
  delete st;
  *comDllWfh(ctx) = nullptr;
}

}  // extern "C"
