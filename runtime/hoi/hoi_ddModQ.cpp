// Dialogue-model request queue: producers, the sorted insertion and the
// pulling of requests. Interface and the action's byte layout:
// veq/hoi_ddModQ.h.
#include "veq/hoi_ddModQ.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <list>
#include <new>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"

namespace {

// Byte offsets inside the 16-byte action.
constexpr size_t kActKind = 0, kActRc = 4, kActKeyType = 6, kActKeyVal = 7, kActDialNo = 6;

struct Request {
  char dir[HOI_MODQ_DIRSIZE] = {};
  char model[HOI_MODQ_MODELSIZE] = {};
  char callerRef[HOI_MODQ_REFSIZE] = {};
  TLV_ADM *param = nullptr;  // owned until pulled
  int32_t priority = 0;
  int64_t queued = 0;  // seconds since the epoch
  uint8_t action[16] = {};
};

void put16(uint8_t *p, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  std::memcpy(p, &u, 2);
}

int16_t get16(const uint8_t *p) {
  uint16_t u;
  std::memcpy(&u, p, 2);
  return static_cast<int16_t>(u);
}

// Copies at most max characters of text (null: none) into room bytes.
void copyCut(char *to, size_t max, const char *text, size_t length) {
  size_t n = std::min(max, length);
  if (text != nullptr && n > 0) std::memcpy(to, text, n);
  to[n] = '\0';
}

void copyCut(char *to, size_t max, const char *text) {
  copyCut(to, max, text, text != nullptr ? std::strlen(text) : 0);
}

// Splits "directory.model" at its first '.'.
void splitText(Request &r, const char *text) {
  if (text == nullptr) return;
  const char *dot = std::strchr(text, '.');
  if (dot == nullptr) {
    copyCut(r.dir, HOI_MODQ_DIRSIZE - 1, text);
    return;
  }
  copyCut(r.dir, HOI_MODQ_DIRSIZE - 1, text, static_cast<size_t>(dot - text));
  copyCut(r.model, HOI_MODQ_MODELSIZE - 1, dot + 1);
}

// A copy of the caller's parameter buffer with room for 16 more bytes; null
// for none, an empty buffer or no memory.
TLV_ADM *copyParam(TLV_ADM *param) {
  if (param == nullptr) return nullptr;
  int32_t used = tlv_admEffSize(param);
  if (used <= 0) return nullptr;
  TLV_ADM *copy = tlv_open(nullptr, used + 16, 0, nullptr, 0, nullptr);
  if (copy == nullptr) return nullptr;
  if (tlv_wall(copy, used, tlv_admBufStart(param)) == 0) {
    tlv_close(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

struct HOI_MODQ {
  std::list<Request *> requests;
};

namespace {

// Inserts behind every request of greater or equal priority: 1, or 0 when
// memory fails (the request is freed then).
int enqueue(HOI_MODQ *queue, Request *r) {
  r->queued = static_cast<int64_t>(std::time(nullptr));
  auto it = std::find_if(queue->requests.begin(), queue->requests.end(),
                         [r](const Request *q) { return q->priority < r->priority; });
  try {
    queue->requests.insert(it, r);
  } catch (const std::bad_alloc &) {
    if (r->param != nullptr) tlv_close(r->param);
    delete r;
    return 0;
  }
  return 1;
}

Request *newRequest(int kind, int32_t priority) {
  auto *r = new (std::nothrow) Request;
  if (r == nullptr) return nullptr;
  r->priority = priority;
  r->action[kActKind] = static_cast<uint8_t>(kind);
  return r;
}

// The event dialogue model: VEQ_EMOD in VEQ_EDIR when both are set, else
// "EVENT" in the object base path.
int queueEvent(HOI_MODQ *queue, int kind, int32_t priority) {
  if (queue == nullptr) return 0;
  Request *r = newRequest(kind, priority);
  if (r == nullptr) return 0;
  const char *dir = com_genv("VEQ_EDIR");
  const char *model = com_genv("VEQ_EMOD");
  if (dir == nullptr || model == nullptr) {
    HOI_ROOT *root = hoi_cddr();
    dir = root != nullptr ? root->objBase : nullptr;
    model = "EVENT";
  }
  copyCut(r->dir, HOI_MODQ_DIRSIZE - 1, dir);
  copyCut(r->model, HOI_MODQ_MODELSIZE - 1, model);
  return enqueue(queue, r);
}

int queueParallel(int kind, int32_t priority, int dialNo) {
  HOI_MODQ *queue = hoi_ddModQ_para();
  if (queue == nullptr) return 0;
  Request *r = newRequest(kind, priority);
  if (r == nullptr) return 0;
  put16(r->action + kActDialNo, static_cast<int16_t>(dialNo));
  return enqueue(queue, r);
}

}  // namespace

extern "C" {

HOI_MODQ *hoi_ddModQ_new(void) { return new (std::nothrow) HOI_MODQ; }

int hoi_ddModQ_delete(HOI_MODQ *queue) {
  if (queue == nullptr) return 0;
  for (Request *r : queue->requests) {
    if (r->param != nullptr) tlv_close(r->param);
    delete r;
  }
  delete queue;
  return 0;
}

HOI_MODQ *hoi_ddModQ_cur(void) {
  HOI_DD *dd = hoi_ddge_current();
  return dd != nullptr ? dd->modQ : nullptr;
}

HOI_MODQ *hoi_ddModQ_para(void) {
  HOI_ROOT *root = hoi_cddr();
  return root != nullptr ? root->paraQ : nullptr;
}

int hoi_ddModQ_size(HOI_MODQ *queue) {
  return queue != nullptr ? static_cast<int>(queue->requests.size()) : 0;
}

int hoi_ddModQ_exit(HOI_MODQ *queue, int32_t priority) {
  return queueEvent(queue, HOI_MODQ_EXIT, std::min<int32_t>(priority, 1000));
}

int hoi_ddModQ_signal(HOI_MODQ *queue) { return queueEvent(queue, HOI_MODQ_SIGNAL, -10000); }

int hoi_ddModQ_dialOp(HOI_MODQ *queue, const char *text, int32_t length, const char *callerRef,
                      TLV_ADM *param) {
  if (queue == nullptr) return 0;
  Request *r = newRequest(HOI_MODQ_DIALOP, std::min<int32_t>(length, 1000) - 8000);
  if (r == nullptr) return 0;
  splitText(*r, text);
  copyCut(r->callerRef, HOI_MODQ_REFSIZE - 1, callerRef);
  r->param = copyParam(param);
  return enqueue(queue, r);
}

int hoi_ddModQ_softKey(HOI_MODQ *queue, const char *text, int keyType, int keyVal,
                       const char *callerRef, TLV_ADM *param) {
  if (queue == nullptr) return 0;
  Request *r = newRequest(HOI_MODQ_SOFTKEY, -11000);
  if (r == nullptr) return 0;
  splitText(*r, text);
  copyCut(r->callerRef, HOI_MODQ_REFSIZE - 1, callerRef);
  r->param = copyParam(param);
  put16(r->action + kActRc, 3);
  r->action[kActKeyType] = static_cast<uint8_t>(keyType);
  r->action[kActKeyVal] = static_cast<uint8_t>(keyVal);
  return enqueue(queue, r);
}

int hoi_ddModQ_switchDialNo(int dialNo) { return queueParallel(HOI_MODQ_SWITCHNO, -12000, dialNo); }
int hoi_ddModQ_nextDial(void) { return queueParallel(HOI_MODQ_NEXT, -12000, 0); }
int hoi_ddModQ_prevDial(void) { return queueParallel(HOI_MODQ_PREV, -12000, 0); }

int hoi_ddModQ_switchDial(const char *ref) {
  HOI_DD *dd = hoi_ddge_refName(ref);
  return dd != nullptr ? hoi_ddModQ_switchDialNo(dd->dialNo) : 0;
}

int hoi_ddModQ_close(const char *ref) {
  HOI_DD *dd = ref != nullptr ? hoi_ddge_refName(ref) : hoi_ddge_curParallel();
  return dd != nullptr ? queueParallel(HOI_MODQ_CLOSE, 1, dd->dialNo) : 0;
}

int hoi_ddModQ_pullInfo(HOI_MODQ *queue, char *dir, char *model, char *callerRef, TLV_ADM **param,
                        KOZ_PB *pb) {
  if (param != nullptr) *param = nullptr;
  if (queue == nullptr || queue->requests.empty()) {
    if (model != nullptr) model[0] = '\0';
    return 0;
  }
  Request *r = queue->requests.front();
  queue->requests.pop_front();
  if (dir != nullptr) std::memcpy(dir, r->dir, sizeof r->dir);
  if (model != nullptr) std::memcpy(model, r->model, sizeof r->model);
  if (callerRef != nullptr) std::memcpy(callerRef, r->callerRef, sizeof r->callerRef);
  if (param != nullptr) {
    *param = r->param;
  } else if (r->param != nullptr) {
    tlv_close(r->param);
  }
  if (pb != nullptr) {
    int kind = r->action[kActKind];
    int16_t dialNo = get16(r->action + kActDialNo);
    auto set = [pb](uint32_t off, int v) { hoi_pbput16(pb, off, static_cast<uint16_t>(v)); };
    if (kind != HOI_MODQ_EXIT && kind != HOI_MODQ_SIGNAL) set(HOI_SAVED_RC, hoi_pbu16(pb, HOI_RC));
    switch (kind) {
      case HOI_MODQ_CLOSE: set(HOI_TARGET_DIAL, dialNo); set(HOI_DIRECTION, dialNo); break;
      case HOI_MODQ_DIALOP: set(HOI_TARGET_DIAL, 0); set(HOI_DIRECTION, 0); break;
      case HOI_MODQ_SOFTKEY:
        set(HOI_RC, 1); set(HOI_TARGET_DIAL, 0); set(HOI_DIRECTION, 0);
        pb->bytes[HOI_KEY_TYPE] = r->action[kActKeyType];
        pb->bytes[HOI_KEY_VAL] = r->action[kActKeyVal];
        break;
      case HOI_MODQ_SWITCHNO:
        set(HOI_RC, get16(r->action + kActRc)); set(HOI_TARGET_DIAL, dialNo); set(HOI_DIRECTION, 0);
        break;
      case HOI_MODQ_NEXT: set(HOI_RC, 0); set(HOI_TARGET_DIAL, 0); set(HOI_DIRECTION, 1); break;
      case HOI_MODQ_PREV: set(HOI_RC, 0); set(HOI_TARGET_DIAL, 0); set(HOI_DIRECTION, -1); break;
      default: break;
    }
  }
  delete r;
  return 1;
}

}  // extern "C"
