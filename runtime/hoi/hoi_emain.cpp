// External main, ZEZ port and application start.
//
// In the external main the runtime serves an external application: it
// starts the program (unless VEQ_OPT holds 'r': it runs already), names the
// port in the program's environment as VEQ_PORT, enables that port as a
// server and performs one request after the other until a kill request.
//
// ZEZ port name: VEQ_PPORT (default "\usr\tmp\kozport"), '\', "VEQ%05d" with
// the runtime's process id; the transport turns it into a pipe.
//
// Message (request and reply have the same form), big-endian on the port:
//   0   2  94 01 (current layout) or 94 00 (older layout)
//   2   2  length of the whole message
//   4   2  C4 00: the block item
//   6   2  its length: 148 in the current layout, at least 78 in the older
//   8  ..  the block's fields (offsets in veq/hoi_pb.h, both layouts)
//  4+len   the operation's data items
// The message buffer is the data area of the first dialogue's parameter
// block: the data items of a request are the operation's items, and what the
// operation leaves there goes back with the reply. The reply keeps the
// layout of the request. A message that is no such block (another type, a
// missing or short block item) is answered with a block of rc 90.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_misc.h"
#include "veq/dih.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_func.h"
#include "veq/hoi_main.h"
#include "veq/osd.h"
#include "veq/tlv_levl.h"

extern char **environ;

namespace {

constexpr uint32_t kMinBuf = 664;         // the block and its least data area
constexpr uint16_t kCurrent = 0x9401;     // message of the current layout
constexpr uint16_t kOlder = 0x9400;       // message of the older layout
constexpr uint16_t kBlockItem = 0xC400;
constexpr uint16_t kCurLen1 = HOI_PB_SIZE - 4;     // 148
constexpr uint16_t kOldLen1 = HOI_PB_OLDSIZE - 4;  // 78: up to cur_state
constexpr uint16_t kKill = 0x8001;
constexpr int kBadBlock = 90;
constexpr char kPortVar[] = "VEQ_PORT=";

// The transport control block of the ZEZ port, from enable to hoi_exit.
DIH_CB *hoi_dih_cb = nullptr;

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void putBE16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

[[noreturn]] void fail(int code, const char *text, const char *arg = nullptr) {
  if (arg)
    std::fprintf(stderr, text, arg);
  else
    std::fputs(text, stderr);
  std::fflush(stderr);
  std::exit(code);
}

// "<VEQ_PPORT>\VEQ<pid>" in context memory, or null without memory.
char *portName() {
  const char *dir = com_genv("VEQ_PPORT");
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "VEQ%05d", static_cast<int>(osd_process_getId()));
  const std::string name = std::string(dir ? dir : "\\usr\\tmp\\kozport") + "\\" + leaf;
  auto *p = static_cast<char *>(com_mem(name.size() + 1));
  if (p) std::memcpy(p, name.c_str(), name.size() + 1);
  return p;
}

// The runtime's environment: the context's vector, or the process's while
// the context reads that one.
char **runtimeEnv() {
  char **env = com_env();
  return env ? env : environ;
}

// The program's environment: VEQ_PORT first, then the runtime's entries
// without earlier VEQ_PORT entries. Throws std::bad_alloc.
std::vector<std::string> childEnv(const char *port) {
  std::vector<std::string> env;
  env.push_back(std::string(kPortVar) + port);
  for (char **e = runtimeEnv(); e && *e; ++e)
    if (std::strncmp(*e, kPortVar, sizeof kPortVar - 1) != 0) env.emplace_back(*e);
  return env;
}

// A path of the system as a path of this machine; empty when it does not map.
std::string native(const std::string &path) {
  std::vector<char> out(PATH_MAX);
  return osd_path_map(path.c_str(), out.data(), static_cast<int>(out.size())) ? std::string(out.data())
                                                                               : std::string();
}

// An executable file that is no directory.
bool runnable(const std::string &path) {
  struct stat st;
  return osd_file_access(path.c_str(), 1) == 0 && osd_file_stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool absolute(const char *p) {
  if (p[0] == '/' || p[0] == '\\') return true;
  const bool letter = (p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z');
  return letter && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
}

std::string cleaned(std::string p) {
  com_clpath(p.data());
  p.resize(std::strlen(p.c_str()));
  return p;
}

// The directories of PATH: separated by ';' when the value holds one (the
// system's own form, which allows drive letters), else by ':' (this
// machine's form).
std::vector<std::string> pathDirs() {
  std::vector<std::string> dirs;
  const char *path = com_genv("PATH");
  if (!path) return dirs;
  const std::string list(path);
  const char sep = list.find(';') != std::string::npos ? ';' : ':';
  for (size_t i = 0; i <= list.size();) {
    size_t end = list.find(sep, i);
    if (end == std::string::npos) end = list.size();
    if (end > i) dirs.push_back(list.substr(i, end - i));
    i = end + 1;
  }
  return dirs;
}

// The program file that hoi_exec starts, as a path of the system; empty
// when there is none.
std::string findProgram(const char *path) {
  if (absolute(path)) return cleaned(path);
  if (runnable(path)) return path;
  for (const std::string &dir : pathDirs()) {
    std::string cand = cleaned(dir + "\\" + path);
    if (runnable(cand)) return cand;
  }
  return {};
}

// --- the message ------------------------------------------------------------

// Layout of the block image at the start of a received message: its type and
// length (header to the end of the block item), or 0 when the message holds
// no block that this runtime can take.
struct Image {
  uint16_t type = 0;
  uint32_t length = 0;
};

Image examine(const TLV_ADM *f) {
  const uint8_t *m = f->start;
  const uint32_t len = be16(m + 2);  // the transport checked it against the bytes read
  const uint16_t type = be16(m);
  if ((type != kCurrent && type != kOlder) || len < 8 || be16(m + 4) != kBlockItem) return {};
  const uint32_t len1 = be16(m + 6);
  if (len1 < (type == kCurrent ? kCurLen1 : kOldLen1) || 4 + len1 > len) return {};
  // Bytes of a longer block item than the current layout stay as they are.
  return {type, std::min<uint32_t>(4 + len1, HOI_PB_SIZE)};
}

// Empties the message and writes a block of the given layout with all
// fields 0 but rc; false without memory.
bool freshMessage(DIH_CB *cb, uint16_t type, int rc) {
  TLV_ADM *f = cb->bid->father;
  tlv_lend(cb->bid);
  tlv_dall(f);
  if (!tlvloa(f->ctx, f, type, nullptr, cb->bid)) return false;
  KOZ_PB block{};
  putBE16(block.bytes + HOI_TYPE_0, type);
  putBE16(block.bytes + HOI_TYPE_1, kBlockItem);
  hoi_pbput16(&block, HOI_RC, static_cast<uint16_t>(rc));
  const uint16_t len1 = type == kCurrent ? kCurLen1 : kOldLen1;
  hoi_pbswap(block.bytes, HOI_PB_SIZE);
  return tlv_wnid(cb->bid, kBlockItem, len1 - 4, block.bytes + HOI_PB_DATA) != nullptr;
}

// Writes the runtime's block into the image at the start of the message, in
// the image's layout and big-endian.
void putImage(TLV_ADM *f, const Image &im, const KOZ_PB *pb) {
  KOZ_PB out{};
  std::memcpy(out.bytes, f->start, im.length);
  hoi_pbswap(out.bytes, im.length);  // to the machine's order: fields not copied keep their value
  hoi_pbmove(pb, &out);
  hoi_pbswap(out.bytes, im.length);
  std::memcpy(f->start, out.bytes, im.length);
}

}  // namespace

uint16_t hoi_zezget(const TLV_ADM *f, KOZ_PB *in) {
  const Image im = examine(f);
  if (im.type == 0) return 0;
  std::memcpy(in->bytes, f->start, im.length);
  hoi_pbswap(in->bytes, im.length);  // by the request's own layout
  return im.type;
}

namespace {

// Performs one request that is in the message buffer and leaves the reply
// there. pb is the runtime's block; the dispatcher may replace it.
void perform(DIH_CB *cb, KOZ_PB *&pb) {
  TLV_ADM *f = cb->bid->father;
  KOZ_PB in{};
  const Image im = examine(f);
  if (hoi_zezget(f, &in) == 0) {
    freshMessage(cb, be16(f->start) == kOlder ? kOlder : kCurrent, kBadBlock);
    return;
  }
  hoi_pbmove(&in, pb);
  tlv_prot(cb->bid, kBlockItem, nullptr);
  if (HOI_PBD *d = hoi_fpbd(pb)) d->pos1 = d->pos2 = -1;

  HOI_NOTIFYPROC notify = hoi_procNotify();
  if (notify) notify(1, pb);
  hoi_func(0xFFFF, 0, &pb);
  if (notify) notify(0, pb);

  // The block item is protected, so it is still the first item; a buffer
  // that an operation broke anyway gets a fresh block.
  f = cb->bid->father;
  if (be16(f->start) != im.type || be16(f->start + 4) != kBlockItem) {
    if (!freshMessage(cb, im.type, 0)) return;
    f = cb->bid->father;
  }
  putImage(f, im, pb);
}

// Disconnects and disables the ZEZ port and frees its control block and the
// port name.
void closePort() {
  if (DIH_CB *cb = hoi_dih_cb) {
    dih_func(DIH_DISCONNECT, cb, &cb->dual_port);
    dih_func(DIH_DISABLE, cb, &cb->dual_port);
    cb->bid = nullptr;  // the block's data area, not the control block's
    cb->port_name = nullptr;
    dih_cbfree(cb);
    hoi_dih_cb = nullptr;
  }
  if (HOI_ROOT *root = hoi_cddr(); root && root->extLink) {
    com_free(root->extLink);
    root->extLink = nullptr;
  }
}

}  // namespace

extern "C" {

int hoi_exec(const char *path, char *const argv[], char *const envp[]) {
  if (!path || !*path || !argv) return -1;
  try {
    const std::string program = findProgram(path);
    if (program.empty()) return -1;
    const std::string file = native(program);
    if (file.empty()) return -1;
    pid_t pid = -1;
    if (posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, envp ? envp : runtimeEnv()) != 0) return -1;
    return static_cast<int>(pid);
  } catch (const std::bad_alloc &) {
    return -1;
  }
}

int hoi_load(HOI_DD *) {
  static const char kNoMemory[] = "Memory allocation failed at initialization\n";
  static const char kNoStart[] = "It is not possible to start the application: %s\n";
  HOI_ROOT *root = hoi_cddr();
  COM_DLL *ctx = comGetDllHandle();
  char *port = portName();
  if (!root || !ctx || !port) fail(4, kNoMemory);
  std::vector<std::string> env;
  std::vector<char *> envp, args;
  try {
    env = childEnv(port);
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  } catch (const std::bad_alloc &) {
    fail(4, kNoMemory);
  }

  // The program follows the first argument that begins with '-' and holds
  // 'e' ("-end"). In the runtime's arguments that one becomes the program
  // path and the program's own the base name, its argv[0].
  const int at = com_faopt("e");
  if (at <= 0 || at + 1 >= ctx->argc || !ctx->argv[at + 1] || !*ctx->argv[at + 1])
    fail(5, kNoStart, "(no program given)");
  char *path = ctx->argv[at + 1];
  char *base = path;
  for (char *c = path; *c; ++c)
    if (*c == '/' || *c == '\\') base = c + 1;
  ctx->argv[at] = path;
  ctx->argv[at + 1] = base;

  // The context's copy of the arguments has no null entry behind the last.
  try {
    args.assign(ctx->argv + at + 1, ctx->argv + ctx->argc);
    args.push_back(nullptr);
  } catch (const std::bad_alloc &) {
    fail(4, kNoMemory);
  }
  const int pid = hoi_exec(path, args.data(), envp.data());
  root->appPid = pid;
  if (pid < 0) fail(5, kNoStart, path);
  if (root->extLink) com_free(root->extLink);
  root->extLink = port;
  root->handlersInit = 0;
  return 0;
}

int hoi_emain(HOI_DD *dd) {
  static const char kNoPort[] = "\nEnabling of ZEZ port failed";
  if (com_fwopt("r"))
    hoi_rload(dd);
  else
    hoi_load(dd);
  HOI_ROOT *root = hoi_cddr();
  KOZ_PB *pb = dd ? dd->pb : nullptr;
  HOI_PBD *pbd = hoi_fpbd(pb);
  if (!root || !pbd) fail(1, kNoPort);
  if (!root->extLink && !(root->extLink = portName())) fail(1, kNoPort);

  if (dih_cbinit(&hoi_dih_cb, nullptr, kMinBuf) != 0) fail(1, kNoPort);
  hoi_dih_cb->bid = pbd->level;
  hoi_dih_cb->port_name = static_cast<char *>(root->extLink);
  if (dih_func(DIH_ENABLE, hoi_dih_cb, nullptr) != 0) fail(1, kNoPort);

  if (const int rc = hoi_popen(); rc != 0) {
    // Without the object base nothing is served: the port goes, so that an
    // application waiting for its first reply sees its pipe close and ends.
    closePort();
    return rc;
  }
  do {
    hoi_dih_cb->btype = 0;  // either layout, from any client
    if (dih_receiv(hoi_dih_cb) != 0) continue;  // reported by the transport
    perform(hoi_dih_cb, pb);
    dih_reply(hoi_dih_cb);
    tlv_prot(hoi_dih_cb->bid, kBlockItem, nullptr);
  } while (hoi_pbu16(pb, HOI_MAIN_FUN) != kKill);
  hoi_exit(dd);
  return 0;
}

int hoi_exit(HOI_DD *) {
  closePort();
  hoi_pclose();
  return 0;
}

}  // extern "C"
