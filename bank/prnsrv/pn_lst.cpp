// Named lists of PRNSRV: forms and parameter sets by name, each object a
// zero-filled block of data, kept in insertion order with a cursor per list
// for the module readers' walks. Names are 1 to 23 characters.
#include <cstring>
#include <vector>

#include "pn_int.h"

namespace veq::prnsrv {

namespace {

struct Object {
  std::string name;
  void *data = nullptr;
};
struct List {
  std::string name;
  std::vector<Object> objects;
  std::size_t cursor = 0;
};

std::vector<List> &chain() {
  static std::vector<List> c;
  return c;
}

bool LST_CheckName(const char *name) {
  if (!name || !*name) {
    LOG_Printf(LOG_ERROR, "LST_CheckName: name empty");
    return false;
  }
  if (std::strlen(name) >= 24) {
    LOG_Printf(LOG_ERROR, "LST_CheckName: name %s too long", name);
    return false;
  }
  return true;
}

List *find(const char *name) {
  if (!name) return nullptr;
  for (List &l : chain())
    if (l.name == name) return &l;
  return nullptr;
}

}  // namespace

void *LST_CreateObject(const char *list, const char *object, std::size_t size) {
  if (!LST_CheckName(list) || !LST_CheckName(object)) return nullptr;
  List *l = find(list);
  if (!l) {
    LOG_Printf(LOG_INFO, "LST_CreateList: create new list %s", list);
    // The first list is the built-in one; the others are allocated.
    if (!chain().empty()) LOG_Printf(LOG_INFO, "MEM_AllocList:");
    chain().push_back(List{list, {}, 0});
    l = &chain().back();
  }
  LOG_Printf(LOG_INFO, "MEM_AllocObject:");
  void *data = MEM_Alloc(size ? size : 1);
  if (!data) {
    LOG_Printf(LOG_ERROR, "%s: allocation of data failed", "LST_AddObject");
    return nullptr;
  }
  l->objects.push_back(Object{object, data});
  return data;
}

void *LST_GetObject(const char *list, const char *object) {
  if (List *l = find(list); l && object)
    for (Object &o : l->objects)
      if (o.name == object) return o.data;
  LOG_Printf(LOG_INFO, "LST_GetObject: no object named %s in list %s", object ? object : "", list ? list : "");
  return nullptr;
}

bool LST_GetList(const char *list) {
  if (find(list)) return true;
  LOG_Printf(LOG_INFO, "LST_GetList: could not find list %s", list ? list : "");
  return false;
}

void *LST_GetFirstObject(const char *list) {
  List *l = find(list);
  if (!l) {
    LOG_Printf(LOG_INFO, "%s: list %s not found", "LST_GetFirstObject", list ? list : "");
    return nullptr;
  }
  l->cursor = 0;
  if (l->objects.empty()) {
    LOG_Printf(LOG_INFO, "%s: first object in list %s not found", "LST_GetFirstObject", list);
    return nullptr;
  }
  return l->objects[0].data;
}

void *LST_GetNextObject(const char *list) {
  List *l = find(list);
  if (!l) {
    LOG_Printf(LOG_INFO, "%s: list %s not found", "LST_GetNextObject", list ? list : "");
    return nullptr;
  }
  if (l->cursor + 1 >= l->objects.size()) {
    l->cursor = l->objects.size();
    LOG_Printf(LOG_INFO, "%s: no objects in list %s", "LST_GetNextObject", list);
    return nullptr;
  }
  return l->objects[++l->cursor].data;
}

const char *LST_GetObjectName(const char *list) {
  List *l = find(list);
  if (!l || l->cursor >= l->objects.size()) return nullptr;
  return l->objects[l->cursor].name.c_str();
}

void LST_FreeLists() {
  LOG_Printf(LOG_INIT, "LST_FreeLists: free lists (before closing)");
  for (List &l : chain())
    for (Object &o : l.objects) MEM_Free(o.data);
  chain().clear();
}

}  // namespace veq::prnsrv
