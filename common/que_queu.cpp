// Queues (que): a bounded ring of 64 values in the library's own context's
// memory: the slots, the index of the head slot and the number held.
#include "com_pkg.h"

namespace {
constexpr int kSlots = 64;
}  // namespace

struct QUE {
  LST_VALUE slot[kSlots];
  int32_t head;
  int32_t count;
};

extern "C" {

QUE *que_new(void) { return static_cast<QUE *>(comimem(comLibCtx(), sizeof(QUE), 0)); }

void que_delete(QUE *queue) {
  if (queue) comfree(comLibCtx(), queue);
}

int que_push(QUE *queue, LST_VALUE value) {
  if (!queue || queue->count >= kSlots) return 0;
  queue->slot[(queue->head + queue->count) % kSlots] = value;
  ++queue->count;
  return 1;
}

LST_VALUE que_pull(QUE *queue) {
  if (!queue || queue->count == 0) return 0;
  LST_VALUE v = queue->slot[queue->head];
  queue->head = (queue->head + 1) % kSlots;
  --queue->count;
  return v;
}

LST_VALUE que_first(QUE *queue) {
  if (!queue || queue->count == 0) return 0;
  return queue->slot[queue->head];
}

int que_size(QUE *queue) { return queue ? queue->count : 0; }

}  // extern "C"
