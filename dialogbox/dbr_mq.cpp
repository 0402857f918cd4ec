// The client's message queue: box messages in the order they were posted,
// consumed by the box message loop (dbr_loop.cpp). A message records the
// box, the control id (-1 for the box itself), the kind, two values and
// whether the box's main box was active when it was posted.
#include <new>
#include <string>

#include "dbr_int.h"

void dbr_mqpost(DbrBox *box, int16_t ctlId, int kind, intptr_t v1, intptr_t v2) {
  if (!box) return;
  dbr_queue *q = dbr_glst_getMessageQueue(box->clientKey);
  if (!q) return;
  try {
    dbr_message m;
    m.mainActive = dbr_dbox_isActive(dbr_dbox_getMainDBox(box)) ? 1 : 0;
    m.box = box;
    m.kind = kind;
    m.ctlId = ctlId;
    m.v1 = v1;
    m.v2 = v2;
    q->msgs.push_back(std::move(m));
  } catch (const std::bad_alloc &) {
    box->error = DBR_NOMEM;
  }
}

void dbr_mqpostText(DbrBox *box, int16_t ctlId, int kind, const std::string &text) {
  dbr_mqpost(box, ctlId, kind, 0, 0);
  dbr_queue *q = box ? dbr_glst_getMessageQueue(box->clientKey) : nullptr;
  if (!q || q->msgs.empty() || q->msgs.back().box != box || q->msgs.back().kind != kind) return;
  try {
    q->msgs.back().text = text;
  } catch (const std::bad_alloc &) {
    box->error = DBR_NOMEM;
  }
}

void dbr_mqdel(dbr_queue *q, std::list<dbr_message>::iterator m) { q->msgs.erase(m); }

void dbr_mqrm(dbr_queue *q) {
  if (q) q->msgs.clear();
}

void dbr_mqSkipMessages(DbrBox *box, int16_t ctlId) {
  dbr_queue *q = box ? dbr_glst_getMessageQueue(box->clientKey) : nullptr;
  if (!q) return;
  q->msgs.remove_if([&](const dbr_message &m) { return m.box == box && m.ctlId != ctlId; });
}

void dbr_mq_removeMouseMessages(dbr_queue *q, int16_t ctlId) {
  if (!q) return;
  for (int kind : {DBR_M_MOUSEENTER, DBR_M_MEACTION, DBR_M_MOUSELEAVE})
    for (auto it = q->msgs.begin(); it != q->msgs.end(); ++it)
      if (it->ctlId == ctlId && it->kind == kind) {
        q->msgs.erase(it);
        break;
      }
}

void dbr_mq_removeDbMessages(dbr_queue *q, DbrBox *box) {
  if (q) q->msgs.remove_if([&](const dbr_message &m) { return m.box == box; });
}
