// The handle table of SCAPPC32: numbered objects of every type, their
// descriptions and their walk.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sa_int.h"
#include "veq/trace32.h"

namespace scappc {

int g_own_level = 0;
int *g_level = [] {
  int *cell = nullptr;
  TRC_levelAddr(&cell);
  return cell ? cell : &g_own_level;
}();

namespace {

// Never destroyed: objects stay reachable to the end of the process.
std::mutex &g_m = *new std::mutex;                             // the critical section of the table
std::vector<void *> &g_objects = *new std::vector<void *>;     // index 1 to N
std::vector<uint32_t> &g_free = *new std::vector<uint32_t>;    // N + 1 entries; entry 0 heads the free list
uint32_t g_walk = 0;            // HANDLE_getFirst / HANDLE_getNext
describer g_describe[8] = {};
cleaner g_clean[8] = {};

char g_areas[16][sa_description];
unsigned g_area = 0;

const char *const kNames[] = {"<generic object>", "LINK", "LIST", "ERROR", "EVENT", "BUFFER", "TP", "CONV"};

void init_locked(int32_t n) {
  if (!g_objects.empty()) return;
  if (n <= 0) n = sa_handles_default;
  g_objects.assign(static_cast<std::size_t>(n) + 1, nullptr);
  g_free.assign(static_cast<std::size_t>(n) + 1, 0);
  // Entry i holds i + 1, the last 0: ascending handles first, a deleted
  // one reused next.
  for (int32_t i = 0; i < n; ++i) g_free[static_cast<std::size_t>(i)] = static_cast<uint32_t>(i + 1);
  g_free[static_cast<std::size_t>(n)] = 0;
}

void *lookup(uint32_t h) {
  std::lock_guard<std::mutex> g(g_m);
  if (h == 0 || h >= g_objects.size()) return nullptr;
  return g_objects[h];
}

std::string printable(const uint8_t *p, int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '.';
  return s;
}

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...) {
  char b[1024];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(b, sizeof b, f, ap);
  va_end(ap);
  return b;
}

std::string describe_object(void *o, int depth);

std::string describe_handle(uint32_t h, int depth) {
  if (h == 0) return "NIL";
  void *o = lookup(h);
  if (!o) return fmt("{bad handle %u}", h);
  return describe_object(o, depth);
}

std::string describe_object(void *o, int depth) {
  const auto *hd = static_cast<head *>(o);
  switch (hd->type) {
    case SA_LINK: {
      // The chain from this link on; stops once the area is full.
      std::string s = "[";
      for (auto *l = static_cast<link_obj *>(o); l && s.size() < sa_description; l = l->next) {
        if (s.size() > 1) s += ", ";
        s += depth > 4 ? "..." : describe_handle(l->object, depth + 1);
      }
      return s + "]";
    }
    case SA_LIST:
      return fmt("{LIST count=%d}", static_cast<list_obj *>(o)->count);
    case SA_ERROR: {
      const auto *e = static_cast<error_obj *>(o);
      return fmt("{ERROR %s %04x:%08lx '%s'}", e->primtxt, e->prim, static_cast<unsigned long>(e->sec), e->text);
    }
    case SA_BUFFER: {
      const auto *b = static_cast<buffer_obj *>(o);
      return fmt("{Buffer size=%d header=%d length=%d cursor=%d data='%s'}", b->size, b->header, b->length, b->cursor,
                 printable(b->data, b->length < 50 ? b->length : 50).c_str());
    }
    default:
      if (hd->type < 8 && g_describe[hd->type]) return g_describe[hd->type](o);
      return "{unknown object type}";
  }
}

}  // namespace

void set_type_hooks(int type, describer d, cleaner c) {
  if (type < 0 || type > 7) return;
  g_describe[type] = d;
  g_clean[type] = c;
}

std::string describe(uint32_t handle) {
  std::string s = describe_handle(handle, 0);
  if (s.size() > sa_description - 1) s.resize(sa_description - 1);
  return s;
}

}  // namespace scappc

using namespace scappc;

SA_API void HANDLE_init(int32_t n) {
  std::lock_guard<std::mutex> g(g_m);
  init_locked(n);
}

SA_API uint32_t HANDLE_new(int32_t size, int32_t type) {
  uint32_t h = 0;
  {
    std::lock_guard<std::mutex> g(g_m);
    init_locked(sa_handles_default);
    h = g_free[0];
    if (h) g_free[0] = g_free[h];
  }
  if (!h) ERROR_fatal("No handle available");
  const std::size_t n = size < static_cast<int32_t>(sizeof(head)) ? sizeof(head) : static_cast<std::size_t>(size);
  void *o = std::calloc(1, n);
  if (!o) ERROR_fatal("Could not allocate object");
  auto *hd = static_cast<head *>(o);
  hd->type = static_cast<uint8_t>(type);
  hd->handle = h;
  {
    std::lock_guard<std::mutex> g(g_m);
    g_objects[h] = o;
  }
  SA_TRACE(4, "ALLOCATE %s (%d bytes) -> handle %d", type >= 0 && type < 8 ? kNames[type] : "?", static_cast<int>(n),
           static_cast<int>(h));
  return h;
}

SA_API void *HANDLE_object(uint32_t handle, int32_t type, const char *source, int32_t line) {
  void *o = lookup(handle);
  char b[200];
  if (!o) {
    std::snprintf(b, sizeof b, "Bad handle (%d) at %s line %d", static_cast<int>(handle), source ? source : "?",
                  static_cast<int>(line));
    ERROR_fatal(b);
  }
  const int t = static_cast<head *>(o)->type;
  if (type != 0 && t != type) {
    std::snprintf(b, sizeof b, "Incorrect object type %d (expected %d) at %s line %d", t, static_cast<int>(type),
                  source ? source : "?", static_cast<int>(line));
    ERROR_fatal(b);
  }
  return o;
}

SA_API int32_t HANDLE_isValid(uint32_t handle, int32_t type) {
  void *o = lookup(handle);
  if (!o) {
    SA_TRACE(1, "Invalid handle: %d", static_cast<int>(handle));
    return 0;
  }
  const int t = static_cast<head *>(o)->type;
  if (type != 0 && t != type) {
    SA_TRACE(1, "Invalid handle type: %d (expected %d) handle=%d", t, static_cast<int>(type), static_cast<int>(handle));
    return 0;
  }
  return 1;
}

SA_API void HANDLE_delete(uint32_t handle) {
  void *o = HANDLE_object(handle, 0, __FILE__, __LINE__);
  auto *hd = static_cast<head *>(o);
  SA_TRACE(3, "HANDLE_delete (%s)", describe(handle).c_str());
  switch (hd->type) {
    case SA_LIST: {
      auto *l = static_cast<list_obj *>(o);
      for (link_obj *k = l->first; k;) {
        link_obj *next = k->next;
        HANDLE_delete(k->h.handle);
        k = next;
      }
      delete l->m;
      break;
    }
    case SA_BUFFER: {
      auto *b = static_cast<buffer_obj *>(o);
      if (b->kind != SA_EXTERNAL) std::free(b->storage);
      break;
    }
    default:
      if (hd->type < 8 && g_clean[hd->type]) g_clean[hd->type](o);
      break;
  }
  {
    std::lock_guard<std::mutex> g(g_m);
    g_objects[handle] = nullptr;
    g_free[handle] = g_free[0];
    g_free[0] = handle;
  }
  std::free(o);
}

SA_API int32_t HANDLE_type(uint32_t handle) {
  return static_cast<head *>(HANDLE_object(handle, 0, __FILE__, __LINE__))->type;
}

SA_API const char *HANDLE_typeName(uint32_t handle) {
  const int t = HANDLE_type(handle);
  return t >= 0 && t < 8 ? kNames[t] : "{unknown object type}";
}

SA_API const char *HANDLE_trc(uint32_t handle) {
  const std::string s = describe(handle);
  char *area;
  {
    std::lock_guard<std::mutex> g(g_m);
    area = g_areas[g_area];
    g_area = (g_area + 1) % 16;
  }
  std::snprintf(area, sa_description, "%s", s.c_str());
  return area;
}

SA_API uint32_t HANDLE_getFirst(void) {
  g_walk = 0;
  return HANDLE_getNext();
}

SA_API uint32_t HANDLE_getNext(void) {
  std::lock_guard<std::mutex> g(g_m);
  for (uint32_t h = g_walk + 1; h < g_objects.size(); ++h)
    if (g_objects[h]) {
      g_walk = h;
      return h;
    }
  g_walk = static_cast<uint32_t>(g_objects.size());
  return 0;
}

SA_API void HANDLE_traceAll(void) {
  SA_TRACE(1, "ALL KNOWN OBJECTS:");
  for (uint32_t h = HANDLE_getFirst(); h; h = HANDLE_getNext()) SA_TRACE(1, "%d:  %s", static_cast<int>(h), describe(h).c_str());
}
