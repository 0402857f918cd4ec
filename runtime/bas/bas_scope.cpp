// Declaration scopes (veq/bas_scope.h).
#include <map>
#include <new>
#include <string>

#include "veq/bas_scope.h"
#include "veq/dci.h"

namespace {

struct Scopes {
  std::map<std::string, DCI_STDECL *> structs;
  std::map<std::string, DCI_FUDECL *> funcs;
  std::map<std::string, void *> graphFuncs;  // owned by the graph-function component
};

Scopes *g_scopes = nullptr;

}  // namespace

extern "C" {

int bas_scope_init(void) {
  if (g_scopes == nullptr) g_scopes = new (std::nothrow) Scopes;
  return g_scopes != nullptr ? 1 : 0;
}

void bas_scope_kill(void) {
  if (g_scopes == nullptr) return;
  for (auto &e : g_scopes->structs) dci_stDecl_delete(e.second);
  for (auto &e : g_scopes->funcs) dci_fuDecl_delete(e.second);
  delete g_scopes;
  g_scopes = nullptr;
}

int bas_scope_cStruct(DCI_STDECL *decl) {
  if (g_scopes == nullptr || decl == nullptr) return 0;
  DCI_STDECL *&slot = g_scopes->structs[dci_stDecl_name(decl)];
  if (slot != nullptr && slot != decl) dci_stDecl_delete(slot);
  slot = decl;
  return 1;
}

int bas_scope_cFunc(DCI_FUDECL *decl) {
  if (g_scopes == nullptr || decl == nullptr) return 0;
  const std::string name = dci_fuDecl_name(decl);
  g_scopes->graphFuncs.erase(name);
  DCI_FUDECL *&slot = g_scopes->funcs[name];
  if (slot != nullptr && slot != decl) dci_fuDecl_delete(slot);
  slot = decl;
  return 1;
}

int bas_scope_nusk_ups(void *decl, const char *name) {
  if (g_scopes == nullptr || decl == nullptr || name == nullptr) return 0;
  auto f = g_scopes->funcs.find(name);
  if (f != g_scopes->funcs.end()) {
    dci_fuDecl_delete(f->second);
    g_scopes->funcs.erase(f);
  }
  g_scopes->graphFuncs[name] = decl;
  return 1;
}

DCI_STDECL *bas_scope_getCStruct(const char *name) {
  if (g_scopes == nullptr || name == nullptr) return nullptr;
  auto it = g_scopes->structs.find(name);
  return it != g_scopes->structs.end() ? it->second : nullptr;
}

DCI_FUDECL *bas_scope_getCFunc(const char *name) {
  if (g_scopes == nullptr || name == nullptr) return nullptr;
  auto it = g_scopes->funcs.find(name);
  return it != g_scopes->funcs.end() ? it->second : nullptr;
}

void *bas_scope_get_nusk_ups(const char *name) {
  if (g_scopes == nullptr || name == nullptr) return nullptr;
  auto it = g_scopes->graphFuncs.find(name);
  return it != g_scopes->graphFuncs.end() ? it->second : nullptr;
}

}  // extern "C"
