// The exception stack: routine frames, exception records with their
// "veqexcept" item buffers, the mask lookup and the choice of the exception
// to handle. Layout and rules: veq/stk_except.h.
#include "veq/stk_except.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/lst.h"
#include "veq/mem.h"

struct STK_EXCEPT_ROUTINE {
  COM_LINK link;  // first member
  int16_t level;
  void *routine;
  char *mask;  // ",name=hex,...", context memory
};

struct STK_EXCEPT_RECORD {
  COM_LINK link;  // first member
  uint16_t category;
  TLV_ADM *items;
  int16_t retCode;
  int16_t resumeAction;
  int32_t exitCode, stopCode, basicErr;
  char *errMsg;
  uint8_t keyType, keyValue;
  char *stopData;
  char *retValue;
  int32_t isNew;
};

struct STK_EXCEPT {
  COM_LINK routines;
  COM_FBPOOL *routinePool;
  int32_t routineCount;
  COM_LINK excepts;
  COM_FBPOOL *exceptPool;
  int32_t exceptCount;
};

namespace {

// Records marked new, over every exception stack of the process. Only
// setNew changes a record's mark, so while this is zero no stack has a new
// record on top (or anywhere).
std::atomic<int32_t> g_newRecords{0};

void setNew(STK_EXCEPT_RECORD *r, int32_t value) {
  if ((r->isNew != 0) != (value != 0)) g_newRecords.fetch_add(value != 0 ? 1 : -1, std::memory_order_relaxed);
  r->isNew = value;
}

constexpr int kPoolFirst = 10;
constexpr int kPoolGrowth = 10;

STK_EXCEPT *orCurrent(STK_EXCEPT *stack) {
  return stack != nullptr ? stack : static_cast<STK_EXCEPT *>(com_getExceptStack());
}

template <typename T>
T *firstOf(COM_LINK *head) {
  return head->next != head ? reinterpret_cast<T *>(head->next) : nullptr;
}

STK_EXCEPT_RECORD *top(STK_EXCEPT *stack) {
  stack = orCurrent(stack);
  return stack != nullptr ? firstOf<STK_EXCEPT_RECORD>(&stack->excepts) : nullptr;
}

// An owned copy of text in context memory; null for null or without memory.
char *copyText(const char *text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(com_mem(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

void replaceText(char **slot, const char *text) {
  com_free(*slot);
  *slot = copyText(text);
}

bool exceptWriteText(TLV_ADM *h, const char *name, const char *value) {
  return tlv_witem(h, TLV_TEXT, name, 0, value != nullptr ? value : "") != nullptr;
}

// Copies item from of "curr" (when it exists there) into h as to.
void copyFromCurr(TLV_ADM *h, TLV_ADM *curr, const char *from, const char *to) {
  TLV_ITEMREF *r = curr != nullptr ? tlv_hsitem(curr, TLV_BYTES, from, 0) : nullptr;
  if (r == nullptr) return;
  const std::string value(reinterpret_cast<const char *>(r->value),
                          strnlen(reinterpret_cast<const char *>(r->value),
                                  static_cast<size_t>(tlv_length(r->item) - (r->value - r->item))));
  exceptWriteText(h, to, value.c_str());
}

const char *categoryName(uint16_t category, char *hex) {
  switch (category) {
    case STK_EXC_FATAL: return "fatal";
    case STK_EXC_ERROR: return "error";
    case STK_EXC_WARNING: return "warning";
    case STK_EXC_INFO: return "info";
    default: std::snprintf(hex, 8, "%hx", category); return hex;
  }
}

// Writes the items of a raise (see veq/stk_except.h) into h.
bool writeItems(TLV_ADM *h, const char *name, uint16_t category, int16_t number, const char *comment,
                int32_t basrc, int32_t retc, int32_t steprc, TLV_ADM *extra) {
  if (extra != nullptr && tlv_cprepl(extra, h) != 0) return false;
  char hex[8], text[16];
  std::snprintf(text, sizeof text, "%hd", number);
  if (!exceptWriteText(h, "name", name) || !exceptWriteText(h, "category", categoryName(category, hex)) ||
      !exceptWriteText(h, "exceptno", text) || !exceptWriteText(h, "comment", comment))
    return false;
  TLV_ADM *curr = tlv_gbid("curr", 0, 0);
  struct Code {
    const char *item, *currItem;
    int32_t value;
  } codes[] = {{"basrc", "!basrc", basrc}, {"retc", "!retc", retc}, {"steprc", "!steprc", steprc}};
  const Code *given = nullptr;
  for (const Code &c : codes) {
    if (c.value != 0) {
      given = &c;
      break;
    }
  }
  for (const Code &c : codes) {
    if (&c == given) {
      std::snprintf(text, sizeof text, "%d", c.value);
      if (!exceptWriteText(h, c.item, text)) return false;
    } else {
      copyFromCurr(h, curr, c.currItem, c.item);
    }
  }
  const std::string var = given != nullptr ? std::string("veqexcept.") + given->item : std::string();
  return exceptWriteText(h, "exceptvar", var.c_str());
}

void freeRecord(STK_EXCEPT *stack, STK_EXCEPT_RECORD *r) {
  setNew(r, 0);
  com_unlink(&r->link);
  com_free(r->errMsg);
  com_free(r->stopData);
  com_free(r->retValue);
  if (r->items != nullptr) tlv_close(r->items);
  com_fbfr(stack->exceptPool, r);
  --stack->exceptCount;
}

void freeRoutine(STK_EXCEPT *stack, STK_EXCEPT_ROUTINE *r) {
  com_unlink(&r->link);
  com_free(r->mask);
  com_fbfr(stack->routinePool, r);
  --stack->routineCount;
}

}  // namespace

extern "C" {

STK_EXCEPT *stk_except_new(void) {
  auto *stack = static_cast<STK_EXCEPT *>(com_mem(sizeof(STK_EXCEPT)));
  if (stack == nullptr) return nullptr;
  stack->routinePool = com_fbin(kPoolFirst, kPoolGrowth, static_cast<int>(sizeof(STK_EXCEPT_ROUTINE)));
  stack->exceptPool = com_fbin(kPoolFirst, kPoolGrowth, static_cast<int>(sizeof(STK_EXCEPT_RECORD)));
  if (stack->routinePool == nullptr || stack->exceptPool == nullptr) {
    if (stack->routinePool != nullptr) com_fbex(stack->routinePool);
    if (stack->exceptPool != nullptr) com_fbex(stack->exceptPool);
    com_free(stack);
    return nullptr;
  }
  com_ilink(&stack->routines);
  com_ilink(&stack->excepts);
  stack->routineCount = 0;
  stack->exceptCount = 0;
  return stack;
}

STK_EXCEPT *stk_except_delete(STK_EXCEPT *stack) {
  if (stack == nullptr) return nullptr;
  while (stk_except_popRoutine(stack, 0) != 0) {
  }
  com_fbex(stack->routinePool);
  while (stk_except_popExcept(stack) != 0) {
  }
  com_fbex(stack->exceptPool);
  com_free(stack);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Routines.

int stk_except_pushRoutine(STK_EXCEPT *stack, void *routine, const char *mask, int16_t level) {
  stack = orCurrent(stack);
  if (stack == nullptr) return 0;
  const std::string text = std::string(",") + (mask != nullptr ? mask : "");
  char *copy = copyText(text.c_str());
  if (copy == nullptr) return 0;
  auto *r = static_cast<STK_EXCEPT_ROUTINE *>(com_fbal(stack->routinePool, 0));
  if (r == nullptr) {
    com_free(copy);
    return 0;
  }
  r->level = level;
  r->routine = routine;
  r->mask = copy;
  com_link(&stack->routines, &r->link);
  ++stack->routineCount;
  return 1;
}

int stk_except_popRoutine(STK_EXCEPT *stack, int16_t level) {
  stack = orCurrent(stack);
  if (stack == nullptr) return 0;
  if (stack->routines.next == &stack->routines) {
    stack->routineCount = 0;
    return 0;
  }
  for (COM_LINK *l = stack->routines.next; l != &stack->routines; l = l->next) {
    auto *r = reinterpret_cast<STK_EXCEPT_ROUTINE *>(l);
    if (level == 0 || r->level == level) {
      freeRoutine(stack, r);
      return 1;
    }
  }
  return 0;
}

STK_EXCEPT_ROUTINE *stk_except_topRoutine(STK_EXCEPT *stack) {
  stack = orCurrent(stack);
  return stack != nullptr ? firstOf<STK_EXCEPT_ROUTINE>(&stack->routines) : nullptr;
}

STK_EXCEPT_ROUTINE *stk_except_nextRoutine(STK_EXCEPT *stack, STK_EXCEPT_ROUTINE *routine) {
  stack = orCurrent(stack);
  if (stack == nullptr || routine == nullptr || routine->link.next == &stack->routines) return nullptr;
  return reinterpret_cast<STK_EXCEPT_ROUTINE *>(routine->link.next);
}

void *stk_except_routine(STK_EXCEPT_ROUTINE *routine) { return routine != nullptr ? routine->routine : nullptr; }

int16_t stk_except_level(STK_EXCEPT_ROUTINE *routine) { return routine != nullptr ? routine->level : 0; }

uint16_t stk_except_categorymask(STK_EXCEPT_ROUTINE *routine, const char *name) {
  if (routine == nullptr || routine->mask == nullptr || name == nullptr) return 0;
  // ",name=" built to the name's length: a long name matches its own entry
  // in full and nothing else.
  const std::string key = std::string(",") + name + "=";
  const char *at = std::strstr(routine->mask, key.c_str());
  if (at == nullptr) return 0;
  uint32_t value = 0;
  for (const char *p = at + key.size(); *p != '\0' && *p != ','; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else break;
    value = (value << 4 | static_cast<uint32_t>(digit)) & 0xFFFFFFu;
  }
  return static_cast<uint16_t>(value);
}

STK_EXCEPT_ROUTINE *stk_except_getRoutine(STK_EXCEPT *stack, const char *name, uint16_t category) {
  stack = orCurrent(stack);
  for (STK_EXCEPT_ROUTINE *r = stk_except_topRoutine(stack); r != nullptr; r = stk_except_nextRoutine(stack, r))
    if ((stk_except_categorymask(r, name) & category) != 0) return r;
  return nullptr;
}

STK_EXCEPT_ROUTINE *stk_except_cutRoutines(STK_EXCEPT *stack, STK_EXCEPT_ROUTINE *first,
                                           STK_EXCEPT_ROUTINE *last) {
  stack = orCurrent(stack);
  if (stack == nullptr || first == nullptr || last == nullptr) return nullptr;
  COM_LINK *before = first->link.prev, *after = last->link.next;
  before->next = after;
  after->prev = before;
  first->link.prev = &last->link;
  last->link.next = &first->link;
  return first;
}

STK_EXCEPT *stk_except_pasteRoutines(STK_EXCEPT *stack, STK_EXCEPT_ROUTINE *first) {
  stack = orCurrent(stack);
  if (stack == nullptr || first == nullptr) return stack;
  COM_LINK *last = first->link.prev;
  COM_LINK *oldTop = stack->routines.next;
  stack->routines.next = &first->link;
  first->link.prev = &stack->routines;
  last->next = oldTop;
  oldTop->prev = last;
  return stack;
}

// ---------------------------------------------------------------------------
// Exceptions.

int stk_except_pushExcept(STK_EXCEPT *stack, const char *name, uint16_t category, int16_t number,
                          const char *comment, int32_t basrc, int32_t retc, int32_t steprc, TLV_ADM *extra) {
  stack = orCurrent(stack);
  if (stack == nullptr) return 0;
  auto *r = static_cast<STK_EXCEPT_RECORD *>(com_fbal(stack->exceptPool, 1));
  if (r == nullptr) return 0;
  r->isNew = 0;  // the pool's memory, marked by setNew once pushed
  r->category = category;
  r->items = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (r->items == nullptr ||
      !writeItems(r->items, name, category, number, comment, basrc, retc, steprc, extra) ||
      tlv_admSetBufName(r->items, "veqexcept") != 0) {
    if (r->items != nullptr) tlv_close(r->items);
    com_fbfr(stack->exceptPool, r);
    return 0;
  }
  setNew(r, 1);
  com_link(&stack->excepts, &r->link);
  ++stack->exceptCount;
  return 1;
}

int stk_except_pushExceptBasrc(STK_EXCEPT *stack, const char *name, uint16_t category, int16_t number,
                               const char *comment, int32_t basrc, TLV_ADM *extra) {
  return stk_except_pushExcept(stack, name, category, number, comment, basrc, 0, 0, extra);
}

int stk_except_pushExceptRetc(STK_EXCEPT *stack, const char *name, uint16_t category, int16_t number,
                              const char *comment, int32_t retc, TLV_ADM *extra) {
  return stk_except_pushExcept(stack, name, category, number, comment, 0, retc, 0, extra);
}

int stk_except_pushExceptSteprc(STK_EXCEPT *stack, const char *name, uint16_t category, int16_t number,
                                const char *comment, int32_t steprc, TLV_ADM *extra) {
  return stk_except_pushExcept(stack, name, category, number, comment, 0, 0, steprc, extra);
}

int stk_except_popExcept(STK_EXCEPT *stack) {
  stack = orCurrent(stack);
  if (stack == nullptr) return 0;
  STK_EXCEPT_RECORD *r = firstOf<STK_EXCEPT_RECORD>(&stack->excepts);
  if (r == nullptr) {
    stack->exceptCount = 0;
    return 0;
  }
  freeRecord(stack, r);
  return 1;
}

STK_EXCEPT_RECORD *stk_except_topExcept(STK_EXCEPT *stack) { return top(stack); }

STK_EXCEPT_RECORD *stk_except_nextExcept(STK_EXCEPT *stack, STK_EXCEPT_RECORD *record) {
  stack = orCurrent(stack);
  if (stack == nullptr || record == nullptr || record->link.next == &stack->excepts) return nullptr;
  return reinterpret_cast<STK_EXCEPT_RECORD *>(record->link.next);
}

STK_EXCEPT_RECORD *stk_except_HandleNewExceptions(STK_EXCEPT *stack) {
  stack = orCurrent(stack);
  STK_EXCEPT_RECORD *r = top(stack);
  while (r != nullptr) {
    STK_EXCEPT_RECORD *below = stk_except_nextExcept(stack, r);
    if (below == nullptr || below->isNew == 0) break;
    stk_except_popExcept(stack);
    r = below;
  }
  if (r != nullptr) setNew(r, 0);
  return r;
}

#define STK_EXC_GETTER(type, fn, field, none)    \
  type fn(STK_EXCEPT *stack) {                   \
    STK_EXCEPT_RECORD *r = top(stack);           \
    return r != nullptr ? r->field : none;       \
  }
STK_EXC_GETTER(TLV_ADM *, stk_except_buffer, items, nullptr)
STK_EXC_GETTER(int32_t, stk_except_IsNew, isNew, 0)

int32_t stk_except_newRecords(void) { return g_newRecords.load(std::memory_order_relaxed); }
STK_EXC_GETTER(uint16_t, stk_except_category, category, 0)
STK_EXC_GETTER(int16_t, stk_except_retCode, retCode, 0)
STK_EXC_GETTER(int16_t, stk_except_resumeAction, resumeAction, 0)
STK_EXC_GETTER(int32_t, stk_except_exitCode, exitCode, 0)
STK_EXC_GETTER(int32_t, stk_except_stopCode, stopCode, 0)
STK_EXC_GETTER(int32_t, stk_except_basicErr, basicErr, 0)
STK_EXC_GETTER(const char *, stk_except_errMsg, errMsg, nullptr)
STK_EXC_GETTER(uint8_t, stk_except_keyType, keyType, 0)
STK_EXC_GETTER(uint8_t, stk_except_keyValue, keyValue, 0)
STK_EXC_GETTER(const char *, stk_except_stopData, stopData, nullptr)
STK_EXC_GETTER(const char *, stk_except_retValue, retValue, nullptr)
#undef STK_EXC_GETTER

const char *stk_except_name(STK_EXCEPT *stack) {
  STK_EXCEPT_RECORD *r = top(stack);
  if (r == nullptr || r->items == nullptr) return nullptr;
  TLV_ITEMREF *ref = tlv_hsitem(r->items, TLV_BYTES, "name", 0);
  return ref != nullptr ? reinterpret_cast<const char *>(ref->value) : nullptr;
}

#define STK_EXC_SETTER(fn, type, field)          \
  STK_EXCEPT_RECORD *fn(STK_EXCEPT *stack, type value) { \
    STK_EXCEPT_RECORD *r = top(stack);           \
    if (r != nullptr) r->field = value;          \
    return r;                                    \
  }
STK_EXC_SETTER(stk_except_setRetCode, int16_t, retCode)
STK_EXC_SETTER(stk_except_setResumeAction, int16_t, resumeAction)
STK_EXC_SETTER(stk_except_setExitCode, int32_t, exitCode)
STK_EXC_SETTER(stk_except_setStopCode, int32_t, stopCode)
STK_EXC_SETTER(stk_except_setBasicErr, int32_t, basicErr)
STK_EXC_SETTER(stk_except_setKeyType, uint8_t, keyType)
STK_EXC_SETTER(stk_except_setKeyValue, uint8_t, keyValue)
#undef STK_EXC_SETTER

STK_EXCEPT_RECORD *stk_except_setErrMsg(STK_EXCEPT *stack, const char *text) {
  STK_EXCEPT_RECORD *r = top(stack);
  if (r != nullptr) replaceText(&r->errMsg, text);
  return r;
}

STK_EXCEPT_RECORD *stk_except_setStopData(STK_EXCEPT *stack, const char *text) {
  STK_EXCEPT_RECORD *r = top(stack);
  if (r != nullptr) replaceText(&r->stopData, text);
  return r;
}

STK_EXCEPT_RECORD *stk_except_setRetValue(STK_EXCEPT *stack, const char *text) {
  STK_EXCEPT_RECORD *r = top(stack);
  if (r != nullptr && text != nullptr) replaceText(&r->retValue, text);
  return r;
}

TLV_ITEMREF *stk_except_addField(STK_EXCEPT *stack, const char *name, const char *value) {
  STK_EXCEPT_RECORD *r = top(stack);
  if (r == nullptr || r->items == nullptr) return nullptr;
  return tlv_witem(r->items, TLV_TEXT, name, 0, value != nullptr ? value : "");
}

}  // extern "C"
