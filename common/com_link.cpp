// Circular doubly linked lists: the two link words at the start of a record.
#include "veq/lst.h"

extern "C" {

COM_LINK *com_ilink(COM_LINK *head) {
  head->next = head->prev = head;
  return head;
}

COM_LINK *com_link(COM_LINK *head, COM_LINK *rec) {
  rec->next = head->next;
  head->next->prev = rec;
  rec->prev = head;
  head->next = rec;
  return head;
}

COM_LINK *com_unlink(COM_LINK *rec) {
  rec->next->prev = rec->prev;
  rec->prev->next = rec->next;
  return rec->prev;
}

void com_relink(COM_LINK *old_rec, COM_LINK *new_rec) {
  new_rec->next = old_rec->next;
  new_rec->prev = old_rec->prev;
  new_rec->next->prev = new_rec;
  new_rec->prev->next = new_rec;
}

}  // extern "C"
