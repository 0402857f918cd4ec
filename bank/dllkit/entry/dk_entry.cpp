// Attachment and detachment of a process, and the registry's exports.
//
// veq_module_init runs when the module loader brings the library into a
// process: it opens the registry (the shared segment named after the
// library file, or the process's own), gives the process the next user
// index, runs the library's dll_init and writes the start banner. The
// detachment runs when the library leaves the process or the process ends
// (the per-process state's destructor); a process that ended without it is
// taken out of the registry by the next attachment.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

#include "../dk_int.h"

namespace dllkit {

namespace {

namespace kn = veq::kernel;

// The segment's name: the library file's name without "lib" and from ".so"
// on ("/x/libtelbank.so" gives "telbank").
std::string segment_name() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&segment_name), &info) || !info.dli_fname) return {};
  std::string n = info.dli_fname;
  if (auto s = n.rfind('/'); s != std::string::npos) n.erase(0, s + 1);
  if (n.rfind("lib", 0) == 0) n.erase(0, 3);
  if (auto so = n.find(".so"); so != std::string::npos) n.erase(so);
  return n;
}

// The users that ended without detaching leave the registry: a process id
// that the segment no longer counts among its users and that no process
// has now. Called with the segment locked; `users` taken before the lock.
void drop_dead(process_state &p, const std::vector<pid_t> &users) {
  for (int i = 1; i <= dllkit_max_users; ++i) {
    const pid_t pid = load(p.reg->pid[i]);
    if (pid == 0 || std::find(users.begin(), users.end(), pid) != users.end()) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    store(p.reg->pid[i], 0);
    std::atomic_ref<int32_t>(p.reg->active).fetch_sub(1);
  }
}

// Takes the next user index; 0 when the registry is full or unusable.
int take_index(process_state &p) {
  if (dllkit_private_registry) {
    p.own = registry{};
    p.reg = &p.own;
  } else {
    if (kn::shared_segment::open(segment_name(), sizeof(registry), p.seg) != kn::err::ok) return 0;
    p.reg = p.seg.at<registry>(0);
    const std::vector<pid_t> users = p.seg.users();
    if (p.seg.lock(std::chrono::seconds(10)) != kn::err::ok) {
      p.reg = nullptr;
      p.seg = kn::shared_segment{};
      return 0;
    }
    drop_dead(p, users);
  }
  registry &r = *p.reg;
  int index = 0;
  if (load(r.attach_count) < dllkit_max_users) {
    index = std::atomic_ref<int32_t>(r.attach_count).fetch_add(1) + 1;
    std::atomic_ref<int32_t>(r.active).fetch_add(1);
    store(r.verbose[index], 1);
    store(r.pid[index], static_cast<int32_t>(getpid()));
    std::atomic_ref<int64_t>(r.signon[index]).store(static_cast<int64_t>(std::time(nullptr)));
  }
  if (!dllkit_private_registry) p.seg.unlock();
  if (index == 0) {
    p.reg = nullptr;
    p.seg = kn::shared_segment{};
  }
  return index;
}

// Leaves the registry; with `hook`, runs dll_term first (the hook may still
// log).
void leave(bool hook) {
  process_state &p = proc();
  if (!p.reg || p.pid != getpid()) return;  // not attached, or a forked child
  p.detach = nullptr;
  store(p.reg->pid[p.index], 0);
  std::atomic_ref<int32_t>(p.reg->active).fetch_sub(1);
  if (hook) dll_term();
  log_close();
  p.reg = nullptr;
  p.index = 0;
  p.seg = kn::shared_segment{};
}

void detach() { leave(true); }

int attach() {
  process_state &p = proc();
  if (p.reg) return 0;
  const int index = take_index(p);
  if (index == 0) return 1;
  p.index = index;
  p.pid = static_cast<int>(getpid());
  p.depth = 0;
  p.diag.clear();
  p.tag = "DLL";
  p.per_user_log = false;
  p.tmp.clear();
  dll_tmp_dir();
  p.detach = &detach;
  const int rc = dll_init();
  if (rc != 0) {
    leave(false);
    return rc;
  }
  if (own_verbose() >= 1) {
    const int pid = static_cast<int>(getpid());
    LogPrintf(
        "************************************\n*  Pid=%05d (%04xh) , Verbose=%d  *\n"
        "************************************\n\n",
        pid, static_cast<unsigned>(pid), own_verbose());
    LogPrintf("Entrada en: %s\n", SignOnTime(p.index));
    LogPrintf("Descriptor del fichero de log: %u\n", p.log ? static_cast<unsigned>(fileno(p.log)) : 0u);
  }
  return 0;
}

}  // namespace

}  // namespace dllkit

using dllkit::load;
using dllkit::proc;
using dllkit::valid_index;

extern "C" {

VEQ_API int veq_module_init(void) { return dllkit::attach(); }

VEQ_API int IndiceUsuario(void) { return proc().index; }

VEQ_API int UsuariosActivos(void) { return proc().reg ? load(proc().reg->active) : 0; }

VEQ_API int UserPid(int index) {
  return proc().reg && valid_index(index) ? load(proc().reg->pid[index]) : 0;
}

VEQ_API int UserVerbose(int index) {
  return proc().reg && valid_index(index) ? load(proc().reg->verbose[index]) : 0;
}

VEQ_API const char *SignOnTime(int index) {
  static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  dllkit::process_state &p = proc();
  char *out = p.signon_text;
  out[0] = '\0';
  if (!p.reg || !valid_index(index)) return out;
  const std::time_t when = static_cast<std::time_t>(dllkit::load64(p.reg->signon[index]));
  tm t{};
  if (when == 0 || !localtime_r(&when, &t)) return out;
  // The standard calendar text without its line end.
  std::snprintf(out, sizeof p.signon_text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[t.tm_wday % 7],
                months[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
  return out;
}

VEQ_API void ChangeVerbose(int index, int level) {
  dll_trace trace("ChangeVerbose");
  dllkit::process_state &p = proc();
  const int who = index == 0 ? p.index : index;
  if (!p.reg || !valid_index(who)) return;
  const int old = load(p.reg->verbose[who]);
  dllkit::store(p.reg->verbose[who], level);
  if (dllkit::own_verbose() >= 1) {
    LogHeader("ChangeVerbose");
    LogLine("Cambiando el verbose del usuario %d de %d a %d", who, old, level);
  }
}

}  // extern "C"
