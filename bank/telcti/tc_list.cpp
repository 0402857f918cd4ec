// Pending-request list: the invoke identifiers of the requests sent and not
// yet answered, in the order of their appending, an identifier possibly
// more than once. The list is one block of the shared segment (a count and
// the identifiers), so the runtime process that appends and the listener
// that removes see the same list; callers change it under the mailbox
// mutex. A full block refuses the append as an allocation failure would.
#include <cstring>

#include "tc_int.h"

namespace telcti {

namespace {

// Error code of a node that cannot be allocated (no memory).
constexpr unsigned kListNoMemory = 8;

uint32_t count_of(const pending_list &l) { return l.count <= max_pending ? l.count : max_pending; }

}  // namespace

int lista_crear(pending_list &l) {
  func_trace f("LISTACrear");
  l.count = 0;
  return 0;
}

int lista_anadir(pending_list &l, uint32_t id) {
  func_trace f("LISTAAnadir");
  const uint32_t n = count_of(l);
  if (n >= max_pending) {
    trace(1, "LISTAAnadir: Error RC %u en DosAllocMem", kListNoMemory);
    return -1;
  }
  trace(3, "%s", n == 0 ? TC_T("LISTAAnadir: No había elementos en la lista")
                  : TC_T("LISTAAnadir: Ya había elementos en la lista"));
  l.id[n] = id;
  l.count = n + 1;
  trace(4, TC_T("LISTAAnadir: Añadido el Elemento %u"), id);
  return 0;
}

int lista_eliminar(pending_list &l, uint32_t id) {
  func_trace f("LISTAEliminar");
  trace(4, "LISTAEliminar: Elemento a eliminar: %u", id);
  const uint32_t n = count_of(l);
  for (uint32_t i = 0; i < n; ++i) {
    trace(4, "LISTAEliminar: Aux->Elemento: %u", l.id[i]);
    if (l.id[i] != id) continue;
    trace(3, "%s", i == 0 ? TC_T("LISTAEliminar: Elemento encontrado en la primera posición")
                    : TC_T("LISTAEliminar: Elemento encontrado en una posición intermedia"));
    std::memmove(&l.id[i], &l.id[i + 1], (n - i - 1) * sizeof l.id[0]);
    l.count = n - 1;
    return 0;
  }
  trace(1, "LISTAEliminar: Elemento no encontrado");
  return -1;
}

int lista_imprime(pending_list &l) {
  func_trace f("LISTAImprimeElementos");
  const uint32_t n = count_of(l);
  for (uint32_t i = 0; i < n; ++i) trace(1, "Elemento %d: %u", static_cast<int>(i + 1), l.id[i]);
  return 0;
}

int lista_cuantos(pending_list &l) {
  func_trace f("LISTACuantos");
  const int n = static_cast<int>(count_of(l));
  trace(5, "LISTACuantos: Elementos en la lista %d", n);
  return n;
}

}  // namespace telcti
