// The runtime's object stack: stacks, the push worker, pops, walking and the
// buffer ids of the topmost buffer-set frame. Layout and rules: veq/stk_veq.h.
#include "veq/stk_veq.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tlv.h"
#include "veq/lst.h"
#include "veq/mem.h"

// A frame is one pool block; the pool does not clear blocks, so the push sets
// every field.
struct STK_VEQ_FRAME {
  COM_LINK link;  // first member: in the stack's list, head's next is the top
  TLV_ADM *dial;
  TLV_ADM *sect;
  TLV_ADM *local, *currLocal;
  TLV_ADM *deflt, *currDeflt;
  TLV_ADM *param;
  int32_t ownParam;  // 1: the frame opened param and closes it
  uint8_t kind;
  uint8_t stepType;  // the step type letter of a step frame, else 0
  char *name;        // null, nameArea, or context memory
  char nameArea[STK_VEQ_NAMEAREA];
};

struct STK_VEQ {
  COM_LINK head;
  COM_FBPOOL *pool;
  int32_t count;   // frames pushed and not popped; 0 again when a pop finds none
  uint64_t stamp;  // stk_veq_stamp
};

namespace {

constexpr int kVeqPoolFirst = 20;
constexpr int kVeqPoolGrowth = 10;
constexpr int32_t kParamSize = 512;

// Every change of a stack's frames or of their buffer ids passes here.
// Stamps come from one count of the process: never given twice, not even to
// a stack made again at the same address.
void touch(STK_VEQ *stack) {
  static std::atomic<uint64_t> stamps{0};
  stack->stamp = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

STK_VEQ *veqOrCurrent(STK_VEQ *stack) {
  return stack != nullptr ? stack : static_cast<STK_VEQ *>(comGetVeqStack());
}

STK_VEQ_FRAME *asFrame(COM_LINK *link) { return reinterpret_cast<STK_VEQ_FRAME *>(link); }

STK_VEQ_FRAME *topOf(STK_VEQ *stack) {
  if (stack == nullptr || stack->head.next == &stack->head) return nullptr;
  return asFrame(stack->head.next);
}

void closeOwnParam(STK_VEQ_FRAME *f) {
  if (f->param != nullptr && f->ownParam == 1) tlv_close(f->param);
  f->param = nullptr;
}

TLV_ADM *bridgeParam(void *record) { return stk_veq_paramId(static_cast<STK_VEQ *>(record)); }

}  // namespace

extern "C" {

STK_VEQ *stk_veq_new(void) {
  auto *stack = static_cast<STK_VEQ *>(com_mem(sizeof(STK_VEQ)));
  if (stack == nullptr) return nullptr;
  stack->count = 0;
  touch(stack);
  stack->pool = com_fbin(kVeqPoolFirst, kVeqPoolGrowth, static_cast<int>(sizeof(STK_VEQ_FRAME)));
  if (stack->pool == nullptr) {
    com_free(stack);
    return nullptr;
  }
  com_ilink(&stack->head);
  return stack;
}

int stk_veq_delete(STK_VEQ *stack) {
  if (stack == nullptr) return 0;
  while (stk_veq_pop(stack) != 0) {
  }
  com_fbex(stack->pool);
  if (comGetVeqStack() == stack) comSetVeqStack(nullptr);
  com_free(stack);
  return 0;
}

int stk_veq_pushFrame(STK_VEQ *stack, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *local, TLV_ADM *deflt,
                      int kind, int param, const char *name, int stepType) {
  stack = veqOrCurrent(stack);
  if (stack == nullptr) return 0;
  auto *f = static_cast<STK_VEQ_FRAME *>(com_fbal(stack->pool, 0));
  if (f == nullptr) return 0;
  // The name first: when a long name finds no memory the block goes back
  // and nothing else has been done.
  f->name = nullptr;
  if (name != nullptr) {
    const size_t size = std::strlen(name) + 1;
    f->name = size <= sizeof f->nameArea ? f->nameArea : static_cast<char *>(com_mem(size));
    if (f->name == nullptr) {
      com_fbfr(stack->pool, f);
      return 0;
    }
    std::memcpy(f->name, name, size);
  }
  f->dial = dial;
  f->sect = sect;
  f->local = f->currLocal = local;
  f->deflt = f->currDeflt = deflt;
  f->param = nullptr;
  f->ownParam = 0;
  if (param != 0) {
    char paramName[16];
    std::snprintf(paramName, sizeof paramName, "##Param%04d", static_cast<int>(stack->count));
    f->param = tlv_open(nullptr, kParamSize, 0, paramName, 0, nullptr);
    f->ownParam = 1;
  }
  ++stack->count;
  f->kind = static_cast<uint8_t>(kind);
  f->stepType = static_cast<uint8_t>(stepType);
  com_link(&stack->head, &f->link);
  touch(stack);
  return 1;
}

int stk_veq_pushBufferSet(STK_VEQ *stack, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *local, TLV_ADM *deflt) {
  return stk_veq_pushFrame(stack, dial, sect, local, deflt, STK_VEQ_BUFFERSET, 1, nullptr, 0);
}

int stk_veq_pushBufferSetNoParam(STK_VEQ *stack, TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *local,
                                 TLV_ADM *deflt) {
  return stk_veq_pushFrame(stack, dial, sect, local, deflt, STK_VEQ_BUFFERSET, 0, nullptr, 0);
}

int stk_veq_pop(STK_VEQ *stack) {
  stack = veqOrCurrent(stack);
  if (stack == nullptr) return 0;
  STK_VEQ_FRAME *f = topOf(stack);
  if (f == nullptr) {
    stack->count = 0;
    return 0;
  }
  touch(stack);
  closeOwnParam(f);
  if (f->name != nullptr && f->name != f->nameArea) com_free(f->name);
  com_unlink(&f->link);
  com_fbfr(stack->pool, f);
  --stack->count;
  return 1;
}

int stk_veq_popDebug(STK_VEQ *stack) { return stk_veq_pop(stack); }

STK_VEQ_FRAME *stk_veq_top(STK_VEQ *stack) { return topOf(veqOrCurrent(stack)); }

STK_VEQ_FRAME *stk_veq_next(STK_VEQ *stack, STK_VEQ_FRAME *frame) {
  stack = veqOrCurrent(stack);
  if (stack == nullptr || frame == nullptr || frame->link.next == &stack->head) return nullptr;
  return asFrame(frame->link.next);
}

STK_VEQ_FRAME *stk_veq_topBuffer(STK_VEQ *stack) {
  stack = veqOrCurrent(stack);
  for (STK_VEQ_FRAME *f = topOf(stack); f != nullptr; f = stk_veq_next(stack, f))
    if (f->kind == STK_VEQ_BUFFERSET) return f;
  return nullptr;
}

#define STK_GETTER(fn, field)                     \
  TLV_ADM *fn(STK_VEQ *stack) {                   \
    STK_VEQ_FRAME *f = stk_veq_topBuffer(stack);  \
    return f != nullptr ? f->field : nullptr;     \
  }
STK_GETTER(stk_veq_dialId, dial)
STK_GETTER(stk_veq_sectId, sect)
STK_GETTER(stk_veq_localId, local)
STK_GETTER(stk_veq_currLocalId, currLocal)
STK_GETTER(stk_veq_defaultId, deflt)
STK_GETTER(stk_veq_currDefaultId, currDeflt)
STK_GETTER(stk_veq_paramId, param)
#undef STK_GETTER

#define STK_SETTER(fn, field)                     \
  STK_VEQ_FRAME *fn(STK_VEQ *stack, TLV_ADM *id) { \
    stack = veqOrCurrent(stack);                     \
    STK_VEQ_FRAME *f = stk_veq_topBuffer(stack);  \
    if (f != nullptr) {                           \
      f->field = id;                              \
      touch(stack);                               \
    }                                             \
    return f;                                     \
  }
STK_SETTER(stk_veq_setDialId, dial)
STK_SETTER(stk_veq_setSectId, sect)
STK_SETTER(stk_veq_setLocalId, local)
STK_SETTER(stk_veq_setCurrLocalId, currLocal)
STK_SETTER(stk_veq_setDefaultId, deflt)
STK_SETTER(stk_veq_setCurrDefaultId, currDeflt)
#undef STK_SETTER

STK_VEQ_FRAME *stk_veq_setParamId(STK_VEQ *stack, TLV_ADM *id) {
  stack = veqOrCurrent(stack);
  STK_VEQ_FRAME *f = stk_veq_topBuffer(stack);
  if (f == nullptr) return nullptr;
  touch(stack);
  closeOwnParam(f);
  f->param = id;
  f->ownParam = 0;
  return f;
}

STK_VEQ_FRAME *stk_veq_setParamOn(STK_VEQ *stack) {
  STK_VEQ_FRAME *f = stk_veq_topBuffer(stack);
  if (f != nullptr) f->ownParam = 1;
  return f;
}

STK_VEQ_FRAME *stk_veq_setParamOff(STK_VEQ *stack) {
  STK_VEQ_FRAME *f = stk_veq_topBuffer(stack);
  if (f != nullptr) f->ownParam = 0;
  return f;
}

const char *stk_veq_text(STK_VEQ_FRAME *frame) { return frame != nullptr ? frame->name : nullptr; }
int stk_veq_type(STK_VEQ_FRAME *frame) { return frame != nullptr ? frame->kind : 0; }
int stk_veq_stepType(STK_VEQ_FRAME *frame) { return frame != nullptr ? frame->stepType : 0; }
TLV_ADM *stk_veq_dialBufId(STK_VEQ_FRAME *frame) { return frame != nullptr ? frame->dial : nullptr; }
TLV_ADM *stk_veq_cDefBufId(STK_VEQ_FRAME *frame) { return frame != nullptr ? frame->currDeflt : nullptr; }
TLV_ADM *stk_veq_cLocBufId(STK_VEQ_FRAME *frame) { return frame != nullptr ? frame->currLocal : nullptr; }
TLV_ADM *stk_veq_paramBufId(STK_VEQ_FRAME *frame) { return frame != nullptr ? frame->param : nullptr; }

uint64_t stk_veq_stamp(STK_VEQ *stack) {
  stack = veqOrCurrent(stack);
  return stack != nullptr ? stack->stamp : 0;
}

void stk_veq_bridge(COM_RTBRIDGE *bridge) {
  if (bridge != nullptr) bridge->stkParamId = bridgeParam;
}

}  // extern "C"
