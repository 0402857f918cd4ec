// The object-file interface: fihwph_if runs one numbered command, the named
// exports (fihOpen, fihRead, ...) are thin forms of it.
//
// Each command fills a request of the work-file handler (veq/wfh.h): the
// default request for commands without a buffer, the buffer's own request
// for commands with one. After a read the object is unprotected (fih_prot)
// and, for data sections, key tables and Basic objects, converted to the
// processor's order. Failures of the file work (work-file result 11) become
// 20 with a status: 0 not found, 1 failed, 2 access denied.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "fih_int.h"
#include "veq/pcconv.h"

namespace {

constexpr uint32_t kMaxName = 32;
constexpr uint32_t kMaxDir = 81;
constexpr int kWfhFailed = 11;

// Flag words (action bits | path bits << 8).
constexpr int kRead = 0x2002, kWrite = 0x2001, kAppend = 0x0008, kDelete = 0x0004;
constexpr int kDirTestFull = 0x2210, kDirTestList = 0x4210, kObjTest = 0x2810;
constexpr int kTestWrite = 0x2811, kTestRead = 0x2812;
constexpr int kPathList = 0x2020, kPrivList = 0x1020, kDirPath = 0x0040;
constexpr int kQueryFull = 0x2200, kQueryList = 0x4200, kQueryType = 0x0400;

template <typename T>
T arg(const intptr_t *a, int i) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(a[i]);
  else
    return static_cast<T>(a[i]);
}

uint16_t accessMode(COM_DLL *ctx, int cmd) {
  if (cmd == FIH_CMD_CLOSE) return 0600;
  const char *s = comgenv(ctx, "VEQ_ACCESS");
  if (!s || !*s) return 0600;
  char *end = nullptr;
  unsigned long v = std::strtoul(s, &end, 8);
  if (*end || v > 0777) return 0600;  // not an octal permission: the safe default
  return static_cast<uint16_t>(v);
}

// Fills type, name and directory of req. false when the directory (without
// its ".koz" ending) is longer than a request holds: such a directory would
// be cut to a different one, so it is refused instead.
bool fillNames(COM_DLL *ctx, WFH_REQ *req, int letter, const char *name, const char *dir) {
  fih_cwtyp(letter, req->type);
  size_t n = 0;
  if (name)
    while (n < kMaxName && name[n] && name[n] != ' ') ++n;
  std::memcpy(req->name, name ? name : "", n);
  req->name[n] = '\0';
  if (!dir) dir = "";
  const char *koz = std::strstr(dir, ".koz");
  size_t dlen = koz ? static_cast<size_t>(koz - dir) : std::strlen(dir);
  if (dlen > kMaxDir) {
    req->dir[0] = '\0';
    return false;
  }
  std::memcpy(req->dir, fihnamew(ctx, dir), dlen);
  req->dir[dlen] = '\0';
  if (dlen == 2 && req->dir[1] == ':') std::strcpy(req->dir + 2, "\\");  // a drive: its root
  return true;
}

// Runs req, or marks it failed when its names were refused.
int run(COM_DLL *ctx, int op, int flags, WFH_REQ *req, bool namesOk) {
  if (namesOk) return wfhfunc(ctx, op, flags, req);
  req->result = kWfhFailed;
  req->status = 0;
  return kWfhFailed;
}

// The failure mapping of the work-file result 11.
void failed(WFH_REQ *req, int32_t otherStatus) {
  if (req->result != kWfhFailed) return;
  req->status = req->status == WFH_E_ACCESS ? FIH_ST_DENIED : otherStatus;
  req->result = 20;
}

void setStatus(int32_t **cell, WFH_REQ *req) {
  if (cell) *cell = &req->result;
}

// The record of a buffer from fihBufAlloc, null otherwise (also for null).
WFH_BD *record(COM_DLL *ctx, uint8_t **cell) {
  return cell && *cell ? wfhfbd(ctx, *cell) : nullptr;
}

// A buffer's request, ready for a command on it.
WFH_REQ *bufRequest(WFH_BD *bd) {
  WFH_REQ *req = bd->req;
  req->buf = bd->buf;
  req->bufsize = static_cast<uint16_t>(bd->size);
  return req;
}

// Converts a read object to the processor's order by its letter.
// Data sections, key conversion tables and Basic objects keep numbers of
// their own layout; the object's length has been checked against the bytes
// read, which bounds every conversion.
void toProcessor(int letter, uint8_t *obj) {
  if (letter == 'S')
    com_pcds(obj);
  else if (letter == 'C')
    com_pcct(obj);  // a table without its item stays as read
  else if (letter == 'V')
    com_pcvs(obj);
}

int readPathObject(COM_DLL *ctx, const intptr_t *a) {
  auto cell = arg<uint8_t **>(a, 4);
  WFH_BD *bd = record(ctx, cell);
  if (!bd) return 90;
  int letter = arg<int>(a, 1);
  WFH_REQ *req = bufRequest(bd);
  bool ok = fillNames(ctx, req, letter, arg<const char *>(a, 2), arg<const char *>(a, 3));
  int rc = run(ctx, WFH_OP_OBJECT, kRead, req, ok);
  if (req->buf) *cell = static_cast<uint8_t *>(req->buf);
  if (rc == 0) {
    uint32_t got = req->bufsize;  // bytes read
    int32_t prot = 0;
    int r = fih_objlen(letter, *cell, got) < 0 ? 47 : fih_uprot(ctx, letter, *cell, got, &prot);
    req->result = r;
    req->status = prot ? FIH_ST_PROTECTED : r;
    if (r == 0 && !(prot && !(fihState(ctx)->perm & FIH_PERM_UNPROTECT))) toProcessor(letter, *cell);
  } else {
    failed(req, FIH_ST_NOTFOUND);
  }
  setStatus(arg<int32_t **>(a, 0), req);
  return req->result;
}

int writeObject(COM_DLL *ctx, const intptr_t *a, int flags) {
  auto cell = arg<uint8_t **>(a, 4);
  WFH_BD *bd = record(ctx, cell);
  if (!bd) return 90;
  int letter = arg<int>(a, 1);
  WFH_REQ *req = bufRequest(bd);
  bool ok = fillNames(ctx, req, letter, arg<const char *>(a, 2), arg<const char *>(a, 3));
  // The work-file handler writes as many bytes as the object says it has:
  // an object whose length runs past its buffer is refused here.
  if (ok && (flags == kWrite || flags == kAppend) && fih_objlen(letter, *cell, bd->size) < 0) {
    req->result = 20;
    req->status = FIH_ST_FAILED;
  } else {
    run(ctx, flags == kTestWrite || flags == kTestRead ? WFH_OP_DIR : WFH_OP_OBJECT, flags, req, ok);
    failed(req, FIH_ST_FAILED);
  }
  setStatus(arg<int32_t **>(a, 0), req);
  return req->result;
}

// Commands on the default request that name an object.
int objectTest(COM_DLL *ctx, WFH_REQ *req, const intptr_t *a, int op, int flags) {
  bool ok = fillNames(ctx, req, arg<int>(a, 1), arg<const char *>(a, 2), arg<const char *>(a, 3));
  run(ctx, op, flags, req, ok);
  failed(req, FIH_ST_NOTFOUND);
  setStatus(arg<int32_t **>(a, 0), req);
  return req->result;
}

int testDirectory(COM_DLL *ctx, WFH_REQ *req, const intptr_t *a) {
  auto list = arg<const char *>(a, 2);
  bool ok = fillNames(ctx, req, 0, "", arg<const char *>(a, 1));
  req->list = const_cast<char *>(list);  // read only by the search
  run(ctx, WFH_OP_DIR, list ? kDirTestList : kDirTestFull, req, ok);
  req->list = nullptr;
  failed(req, FIH_ST_FAILED);
  setStatus(arg<int32_t **>(a, 0), req);
  return req->result;
}

int query(COM_DLL *ctx, const intptr_t *a) {
  auto cell = arg<uint8_t **>(a, 3);
  WFH_BD *bd = record(ctx, cell);
  if (!bd) return 90;
  int letter = arg<int>(a, 1);
  auto list = arg<const char *>(a, 4);
  WFH_REQ *req = bufRequest(bd);
  bool ok = fillNames(ctx, req, letter, "", arg<const char *>(a, 2));
  req->list = const_cast<char *>(list);
  int flags = (list ? kQueryList : kQueryFull) | (letter ? kQueryType : 0);
  run(ctx, WFH_OP_DIR, flags, req, ok);
  req->list = nullptr;
  if (req->buf) *cell = static_cast<uint8_t *>(req->buf);
  failed(req, FIH_ST_FAILED);
  setStatus(arg<int32_t **>(a, 0), req);
  return req->result;
}

// Commands that copy a path list or a directory path into the buffer.
int pathCopy(COM_DLL *ctx, const intptr_t *a, int flags, const char *dir) {
  auto cell = arg<uint8_t **>(a, 1);
  WFH_BD *bd = record(ctx, cell);
  if (!bd) return 90;
  WFH_REQ *req = bufRequest(bd);
  bool ok = fillNames(ctx, req, 0, "", dir);
  run(ctx, WFH_OP_DIR, flags, req, ok || !dir);
  if (req->buf) *cell = static_cast<uint8_t *>(req->buf);
  failed(req, FIH_ST_NOTFOUND);
  setStatus(arg<int32_t **>(a, 0), req);
  return req->result;
}

// The result cell is 16 bits wide: a size up to 65,535 bytes, read by
// callers as unsigned. A buffer fihBufAlloc did not make has the size 90.
int bufSize(COM_DLL *ctx, const intptr_t *a) {
  WFH_BD *bd = record(ctx, arg<uint8_t **>(a, 0));
  const uint32_t size = bd ? std::min<uint32_t>(bd->size, 0xFFFF) : 90;
  if (auto *out = arg<int16_t *>(a, 1)) *out = static_cast<int16_t>(static_cast<uint16_t>(size));
  return 0;
}

int names(COM_DLL *ctx, const intptr_t *a) {
  WFH_BD *bd = record(ctx, arg<uint8_t **>(a, 0));
  if (!bd) return 90;
  if (auto *d = arg<char **>(a, 1)) *d = bd->req->dir;
  if (auto *n = arg<char **>(a, 2)) *n = bd->req->name;
  return 0;
}

int bufMem(COM_DLL *ctx, int type, const intptr_t *a) {
  auto cell = arg<uint8_t **>(a, type == 3 ? 0 : 1);
  if (!cell) return 90;
  void *p = *cell;
  int rc = wfhamem(ctx, type, type == 3 ? 0 : static_cast<uint16_t>(a[0]), &p);
  *cell = static_cast<uint8_t *>(p);
  return rc;
}

}  // namespace

extern "C" {

int fihwph_if(COM_DLL *ctx, int command, const intptr_t *args) {
  FIH_STATE *st = fihState(ctx);
  if (!st) return 90;
  static const intptr_t kNone[5] = {};
  const intptr_t *a = args ? args : kNone;
  if (st->first) {
    auto *req = static_cast<WFH_REQ *>(commem(ctx, sizeof(WFH_REQ)));
    if (!req) return 51;
    wfh_reqinit(req);
    req->mode = accessMode(ctx, command);
    if (WFH_BD *root = wfhbdroot(ctx)) root->req = req;
    st->defreq = req;
    st->first = 0;
  }
  WFH_REQ *dreq = st->defreq;
  dreq->result = 0;
  dreq->status = 0;
  switch (command) {
    case FIH_CMD_OPEN:
      if (st->opens == 0) {
        int rc = wfhfunc(ctx, WFH_OP_OPEN, 0, dreq);
        setStatus(arg<int32_t **>(a, 0), dreq);
        if (rc) return rc;  // not counted: the next open tries again
      }
      ++st->opens;
      setStatus(arg<int32_t **>(a, 0), dreq);
      return 0;
    case FIH_CMD_CLOSE:
      if (st->opens > 0 && --st->opens == 0) {
        wfhfunc(ctx, WFH_OP_CLOSE, 0, dreq);
        if (WFH_BD *root = wfhbdroot(ctx); root && root->req == dreq) root->req = nullptr;
        comfree(ctx, dreq);
        st->defreq = nullptr;
        st->first = 1;
      }
      return 0;
    case FIH_CMD_BUFALLOC:
      return bufMem(ctx, 1, a);
    case FIH_CMD_BUFREALLOC:
      return bufMem(ctx, 2, a);
    case FIH_CMD_BUFFREE:
      return bufMem(ctx, 3, a);
    case FIH_CMD_BUFSIZE:
      return bufSize(ctx, a);
    case FIH_CMD_READ:
    case FIH_CMD_READNOREM:
      return readPathObject(ctx, a);
    case FIH_CMD_PREFETCH:
      setStatus(arg<int32_t **>(a, 0), dreq);
      return 0;
    case 8: case 9: case 12: case 15: case 16: case 21: case 23: case 28:
      return 0;
    case FIH_CMD_WRITEPOOL:
    case FIH_CMD_WRITE:
      return writeObject(ctx, a, kWrite);
    case FIH_CMD_TESTWRITE:
      return writeObject(ctx, a, kTestWrite);
    case FIH_CMD_TESTREAD:
      return writeObject(ctx, a, kTestRead);
    case FIH_CMD_APPEND:
      return writeObject(ctx, a, kAppend);
    case 13:
    case FIH_CMD_DELETE:
      return objectTest(ctx, dreq, a, WFH_OP_OBJECT, kDelete);
    case FIH_CMD_TESTOBJ:
      return objectTest(ctx, dreq, a, WFH_OP_DIR, kObjTest);
    case FIH_CMD_TESTDIR:
      return testDirectory(ctx, dreq, a);
    case FIH_CMD_NAMES:
      return names(ctx, a);
    case FIH_CMD_PATH:
      return pathCopy(ctx, a, kPathList, nullptr);
    case FIH_CMD_PRIVPATH:
      return pathCopy(ctx, a, kPrivList, nullptr);
    case FIH_CMD_DIRPATH:
      return pathCopy(ctx, a, kDirPath, arg<const char *>(a, 2));
    case FIH_CMD_QUERY:
      return query(ctx, a);
    default:  // 7, 25, 26 and everything outside the table
      return 90;
  }
}

// The named forms: their arguments, in order, make the argument record.
#define FIH_ARGS(...) const intptr_t a[5] = {__VA_ARGS__}
#define P(x) reinterpret_cast<intptr_t>(x)

int fihOpen(COM_DLL *ctx, int32_t **status) {
  FIH_ARGS(P(status));
  return fihwph_if(ctx, FIH_CMD_OPEN, a);
}
int fihClose(COM_DLL *ctx) { return fihwph_if(ctx, FIH_CMD_CLOSE, nullptr); }
int fihBufAlloc(COM_DLL *ctx, uint16_t size, uint8_t **buffer) {
  FIH_ARGS(size, P(buffer));
  return fihwph_if(ctx, FIH_CMD_BUFALLOC, a);
}
int fihBufRealloc(COM_DLL *ctx, uint16_t size, uint8_t **buffer) {
  FIH_ARGS(size, P(buffer));
  return fihwph_if(ctx, FIH_CMD_BUFREALLOC, a);
}
int fihBufFree(COM_DLL *ctx, uint8_t **buffer) {
  FIH_ARGS(P(buffer));
  return fihwph_if(ctx, FIH_CMD_BUFFREE, a);
}
int fihBufSize(COM_DLL *ctx, uint8_t **buffer, int16_t *result) {
  FIH_ARGS(P(buffer), P(result));
  return fihwph_if(ctx, FIH_CMD_BUFSIZE, a);
}
int fihRead(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) {
  FIH_ARGS(P(status), letter, P(name), P(dir), P(buffer));
  return fihwph_if(ctx, FIH_CMD_READ, a);
}
int fihReadNoRemarks(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir,
                     uint8_t **buffer) {
  FIH_ARGS(P(status), letter, P(name), P(dir), P(buffer));
  return fihwph_if(ctx, FIH_CMD_READNOREM, a);
}
int fihPreFetch(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir) {
  FIH_ARGS(P(status), letter, P(name), P(dir));
  return fihwph_if(ctx, FIH_CMD_PREFETCH, a);
}
int fihWrite(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir, uint8_t **buffer) {
  FIH_ARGS(P(status), letter, P(name), P(dir), P(buffer));
  return fihwph_if(ctx, FIH_CMD_WRITE, a);
}
int fihWritePool(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir,
                 uint8_t **buffer) {
  FIH_ARGS(P(status), letter, P(name), P(dir), P(buffer));
  return fihwph_if(ctx, FIH_CMD_WRITEPOOL, a);
}
int fihWriteAppend(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir,
                   uint8_t **buffer) {
  FIH_ARGS(P(status), letter, P(name), P(dir), P(buffer));
  return fihwph_if(ctx, FIH_CMD_APPEND, a);
}
int fihDelete(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir) {
  FIH_ARGS(P(status), letter, P(name), P(dir));
  return fihwph_if(ctx, FIH_CMD_DELETE, a);
}
int fihTestDirectory(COM_DLL *ctx, int32_t **status, const char *dir, const char *pathList) {
  FIH_ARGS(P(status), P(dir), P(pathList));
  return fihwph_if(ctx, FIH_CMD_TESTDIR, a);
}
int fihTestObject(COM_DLL *ctx, int32_t **status, int letter, const char *name, const char *dir) {
  FIH_ARGS(P(status), letter, P(name), P(dir));
  return fihwph_if(ctx, FIH_CMD_TESTOBJ, a);
}
int fihQuery(COM_DLL *ctx, int32_t **status, int letter, const char *dir, uint8_t **buffer,
             const char *pathList) {
  FIH_ARGS(P(status), letter, P(dir), P(buffer), P(pathList));
  return fihwph_if(ctx, FIH_CMD_QUERY, a);
}
int fihPath(COM_DLL *ctx, int32_t **status, uint8_t **buffer) {
  FIH_ARGS(P(status), P(buffer));
  return fihwph_if(ctx, FIH_CMD_PATH, a);
}
int fihPrivatePath(COM_DLL *ctx, int32_t **status, uint8_t **buffer) {
  FIH_ARGS(P(status), P(buffer));
  return fihwph_if(ctx, FIH_CMD_PRIVPATH, a);
}
int fihDirPath(COM_DLL *ctx, int32_t **status, uint8_t **buffer, const char *dir) {
  FIH_ARGS(P(status), P(buffer), P(dir));
  return fihwph_if(ctx, FIH_CMD_DIRPATH, a);
}
int fihNames(COM_DLL *ctx, uint8_t **buffer, char **dir, char **name) {
  FIH_ARGS(P(buffer), P(dir), P(name));
  return fihwph_if(ctx, FIH_CMD_NAMES, a);
}

#undef P
#undef FIH_ARGS

}  // extern "C"
