// Binding-library forwarders of the object-file package of veqcomp2 (see
// veq/fih.h): the same commands without the context argument.
#pragma once

#include <cstdint>

#include "veq/bind.h"
#include "veq/fih.h"

extern "C" {

int fih_wph_if(int command, const intptr_t *args);
int fih_uprobj(int letter, uint8_t **buffer, int32_t *isProtected);
int fih_probj(int letter, uint8_t **buffer);
void *fih_sperm(uint32_t bits);
const char *fih_namew(const char *name);
char *fih_fname(const char *name);
int fih_Open(int32_t **status);
int fih_Close(void);
int fih_BufAlloc(uint16_t size, uint8_t **buffer);
int fih_BufRealloc(uint16_t size, uint8_t **buffer);
int fih_BufFree(uint8_t **buffer);
int fih_BufSize(uint8_t **buffer, int16_t *result);
int fih_Read(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer);
int fih_ReadNoRemarks(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer);
int fih_PreFetch(int32_t **status, int letter, const char *name, const char *dir);
int fih_Write(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer);
int fih_WritePool(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer);
int fih_WriteAppend(int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer);
int fih_Delete(int32_t **status, int letter, const char *name, const char *dir);
int fih_TestDirectory(int32_t **status, const char *dir, const char *pathList);
int fih_TestObject(int32_t **status, int letter, const char *name, const char *dir);
int fih_Query(int32_t **status, int letter, const char *dir, uint8_t **buffer, const char *pathList);
int fih_Path(int32_t **status, uint8_t **buffer);
int fih_PrivatePath(int32_t **status, uint8_t **buffer);
int fih_DirPath(int32_t **status, uint8_t **buffer, const char *dir);
int fih_Names(uint8_t **buffer, char **dir, char **name);

}  // extern "C"
