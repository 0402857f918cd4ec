// Forwarders of the object-file package of veqcomp2.
#include "veq/bind_fih.h"

extern "C" {

int fih_wph_if(int command, const intptr_t *args) { return fihwph_if(comGetDllHandle(), command, args); }
int fih_uprobj(int letter, uint8_t **buffer, int32_t *isProtected) {
  return fihuprobj(comGetDllHandle(), letter, buffer, isProtected);
}
int fih_probj(int letter, uint8_t **buffer) { return fihprobj(comGetDllHandle(), letter, buffer); }
void *fih_sperm(uint32_t bits) { return fihsperm(comGetDllHandle(), bits); }
const char *fih_namew(const char *name) { return fihnamew(comGetDllHandle(), name); }
char *fih_fname(const char *name) { return fihfname(comGetDllHandle(), name); }
int fih_Open(int32_t **status) { return fihOpen(comGetDllHandle(), status); }
int fih_Close(void) { return fihClose(comGetDllHandle()); }
int fih_BufAlloc(uint16_t size, uint8_t **buffer) { return fihBufAlloc(comGetDllHandle(), size, buffer); }
int fih_BufRealloc(uint16_t size, uint8_t **buffer) { return fihBufRealloc(comGetDllHandle(), size, buffer); }
int fih_BufFree(uint8_t **buffer) { return fihBufFree(comGetDllHandle(), buffer); }
int fih_BufSize(uint8_t **buffer, int16_t *result) { return fihBufSize(comGetDllHandle(), buffer, result); }
int fih_Read(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) {
  return fihRead(comGetDllHandle(), status, letter, name, dir, buffer);
}
int fih_ReadNoRemarks(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) {
  return fihReadNoRemarks(comGetDllHandle(), status, letter, name, dir, buffer);
}
int fih_PreFetch(int32_t **status, int letter, const char *name, const char *dir) {
  return fihPreFetch(comGetDllHandle(), status, letter, name, dir);
}
int fih_Write(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) {
  return fihWrite(comGetDllHandle(), status, letter, name, dir, buffer);
}
int fih_WritePool(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) {
  return fihWritePool(comGetDllHandle(), status, letter, name, dir, buffer);
}
int fih_WriteAppend(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) {
  return fihWriteAppend(comGetDllHandle(), status, letter, name, dir, buffer);
}
int fih_Delete(int32_t **status, int letter, const char *name, const char *dir) {
  return fihDelete(comGetDllHandle(), status, letter, name, dir);
}
int fih_TestDirectory(int32_t **status, const char *dir, const char *pathList) {
  return fihTestDirectory(comGetDllHandle(), status, dir, pathList);
}
int fih_TestObject(int32_t **status, int letter, const char *name, const char *dir) {
  return fihTestObject(comGetDllHandle(), status, letter, name, dir);
}
int fih_Query(int32_t **status, int letter, const char *dir, uint8_t **buffer, const char *pathList) {
  return fihQuery(comGetDllHandle(), status, letter, dir, buffer, pathList);
}
int fih_Path(int32_t **status, uint8_t **buffer) { return fihPath(comGetDllHandle(), status, buffer); }
int fih_PrivatePath(int32_t **status, uint8_t **buffer) { return fihPrivatePath(comGetDllHandle(), status, buffer); }
int fih_DirPath(int32_t **status, uint8_t **buffer, const char *dir) {
  return fihDirPath(comGetDllHandle(), status, buffer, dir);
}
int fih_Names(uint8_t **buffer, char **dir, char **name) { return fihNames(comGetDllHandle(), buffer, dir, name); }

}  // extern "C"
