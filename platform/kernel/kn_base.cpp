// Result codes, descriptors, the run directory, temporary files, peer
// checks and the name helpers shared by the services.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kn_internal.h"
#include "veq/kernel/base.h"

namespace veq::kernel {

namespace {

thread_local int t_errno = 0;

bool valid_leaf_char(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
         (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-';
}

// The group of VEQ_PEERGROUP; false when unset or unknown.
bool peer_group(gid_t &gid, std::vector<std::string> *members) {
  const char *name = std::getenv("VEQ_PEERGROUP");
  if (!name || !*name) return false;
  std::vector<char> buf(16384);
  group gr{};
  group *res = nullptr;
  if (getgrnam_r(name, &gr, buf.data(), buf.size(), &res) != 0 || !res) return false;
  gid = gr.gr_gid;
  if (members)
    for (char **m = gr.gr_mem; m && *m; ++m) members->emplace_back(*m);
  return true;
}

// mkdir -p with mode 0700 for what it makes.
err make_dirs(const std::string &path) {
  if (path.empty()) return detail::fail(err::invalid);
  if (mkdir(path.c_str(), 0700) == 0) {
    chmod(path.c_str(), 0700);  // whatever the umask took away
    return err::ok;
  }
  if (errno == EEXIST) return err::ok;
  if (errno != ENOENT) return detail::from_errno(errno);
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return detail::from_errno(ENOENT);
  if (err e = make_dirs(path.substr(0, slash)); e != err::ok) return e;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return detail::from_errno(errno);
  chmod(path.c_str(), 0700);
  return err::ok;
}

// An existing run directory must belong to us (or to the peer group) and
// must not be writable by others.
err check_dir(const std::string &path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return detail::from_errno(errno);
  if (!S_ISDIR(st.st_mode)) return detail::fail(err::invalid, ENOTDIR);
  gid_t g{};
  bool have_group = peer_group(g, nullptr);
  if (st.st_uid != geteuid() && !(have_group && st.st_gid == g))
    return detail::fail(err::denied, EPERM);
  if (st.st_mode & S_IWOTH) return detail::fail(err::denied, EPERM);
  if (st.st_uid == geteuid() && !have_group && (st.st_mode & 077))
    if (chmod(path.c_str(), 0700) != 0) return detail::from_errno(errno);
  return err::ok;
}

}  // namespace

const char *err_text(err e) {
  switch (e) {
    case err::ok: return "ok";
    case err::invalid: return "invalid argument or name";
    case err::not_found: return "not found";
    case err::exists: return "name in use";
    case err::busy: return "busy";
    case err::timeout: return "timed out";
    case err::closed: return "closed or not connected";
    case err::denied: return "access denied";
    case err::no_resources: return "no resources";
    case err::refused: return "module refused to load";
    case err::unreachable: return "cannot connect";
    case err::unsupported: return "not supported";
    case err::io: return "system error";
  }
  return "unknown";
}

int last_errno() { return t_errno; }

int connect_socket(int fd, const sockaddr *addr, socklen_t len) {
  if (::connect(fd, addr, len) == 0) return 0;
  if (errno != EINTR) return -1;
  // Interrupted: the handshake goes on; its end makes the socket writable
  // and leaves the outcome in SO_ERROR.
  pollfd q{fd, POLLOUT, 0};
  int n;
  do {
    n = ::poll(&q, 1, -1);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  int soerr = 0;
  socklen_t size = sizeof soerr;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &size) != 0) return -1;
  if (soerr != 0) {
    errno = soerr;
    return -1;
  }
  return 0;
}

void unique_fd::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

err rundir(std::string &path) {
  std::string p;
  if (const char *r = std::getenv("VEQ_RUNDIR"); r && *r) {
    p = r;
  } else if (const char *x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
    p = std::string(x) + "/veq";
  } else {
    p = "/tmp/veq-" + std::to_string(geteuid());
  }
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (err e = make_dirs(p); e != err::ok) return e;
  if (err e = check_dir(p); e != err::ok) return e;
  path = std::move(p);
  return err::ok;
}

err rundir_sub(std::string_view sub, std::string &path) {
  if (sub.empty() || sub == "." || sub == "..") return detail::fail(err::invalid);
  for (char ch : sub)
    if (!valid_leaf_char(ch)) return detail::fail(err::invalid);
  std::string base;
  if (err e = rundir(base); e != err::ok) return e;
  std::string p = base + "/" + std::string(sub);
  if (mkdir(p.c_str(), 0700) == 0) {
    chmod(p.c_str(), 0700);
  } else if (errno != EEXIST) {
    return detail::from_errno(errno);
  } else if (err e = check_dir(p); e != err::ok) {
    return e;
  }
  path = std::move(p);
  return err::ok;
}

err temp_file(std::string_view prefix, unique_fd &fd, std::string &path) {
  std::string dir;
  if (err e = rundir_sub("tmp", dir); e != err::ok) return e;
  std::string name = dir + "/";
  for (char ch : prefix.substr(0, 64)) name += valid_leaf_char(ch) ? ch : '_';
  name += "XXXXXX";
  std::vector<char> tmpl(name.begin(), name.end());
  tmpl.push_back('\0');
  int f = mkostemp(tmpl.data(), O_CLOEXEC);
  if (f < 0) return detail::from_errno(errno);
  fchmod(f, 0600);
  fd.reset(f);
  path.assign(tmpl.data());
  return err::ok;
}

bool peer_allowed(uid_t uid, gid_t gid) {
  if (uid == geteuid()) return true;
  gid_t g{};
  std::vector<std::string> members;
  if (!peer_group(g, &members)) return false;
  if (gid == g) return true;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd *res = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &res) != 0 || !res) return false;
  for (const auto &m : members)
    if (m == res->pw_name) return true;
  return false;
}

namespace detail {

err fail(err code, int e) {
  t_errno = e;
  return code;
}

err from_errno(int e) {
  err c;
  switch (e) {
    case ENOENT: case ECONNREFUSED: case ESRCH: case ENXIO: case ENODEV:
      c = err::not_found; break;
    case EACCES: case EPERM: c = err::denied; break;
    case EEXIST: case EADDRINUSE: c = err::exists; break;
    case EAGAIN: case EBUSY: c = err::busy; break;
    case ETIMEDOUT: c = err::timeout; break;
    case EPIPE: case ECONNRESET: case ENOTCONN: case EBADF: c = err::closed; break;
    case ENOMEM: case EMFILE: case ENFILE: case ENOSPC: case ENOBUFS:
      c = err::no_resources; break;
    case EINVAL: case ENAMETOOLONG: case ENOTDIR: c = err::invalid; break;
    case ENOTTY: case EOPNOTSUPP: case ENOSYS: c = err::unsupported; break;
    default: c = err::io; break;
  }
  return fail(c, e);
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i] == '/' ? '\\' : s[i];
    char b = prefix[i] == '/' ? '\\' : prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

err join_name(std::string_view name, std::string_view prefix, std::string &out) {
  if (!starts_with_nocase(name, prefix)) return fail(err::invalid);
  std::string r;
  bool part_empty = true;
  for (char ch : name.substr(prefix.size())) {
    if (ch == '\0') return fail(err::invalid);
    if (ch == '\\' || ch == '/') {
      if (part_empty) return fail(err::invalid);
      r += '!';
      part_empty = true;
      continue;
    }
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    r += ch;
    part_empty = false;
  }
  if (part_empty || r == "." || r == "..") return fail(err::invalid);
  out = std::move(r);
  return err::ok;
}

uint64_t fnv1a64(std::string_view s) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char ch : s) {
    h ^= ch;
    h *= 0x100000001b3ULL;
  }
  return h;
}

err fit_path(const std::string &dir, const std::string &leaf, std::size_t limit,
             std::string &out) {
  std::string p = dir + "/" + leaf;
  if (p.size() < limit && leaf.size() <= 255) {
    out = std::move(p);
    return err::ok;
  }
  char h[24];
  std::snprintf(h, sizeof h, "h-%016llx",
                static_cast<unsigned long long>(fnv1a64(leaf)));
  p = dir + "/" + h;
  if (p.size() >= limit) return fail(err::invalid, ENAMETOOLONG);
  out = std::move(p);
  return err::ok;
}

err shm_prefix(std::string &out) {
  std::string dir;
  if (err e = rundir(dir); e != err::ok) return e;
  char buf[64];
  std::snprintf(buf, sizeof buf, "/veq.%u.%08llx.", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(fnv1a64(dir) & 0xffffffffULL));
  out = buf;
  return err::ok;
}

err unix_addr(const std::string &path, sockaddr_un &a) {
  if (path.size() >= sizeof a.sun_path) return fail(err::invalid, ENAMETOOLONG);
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  return err::ok;
}

err check_peer(int fd, ucred &cred) {
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return from_errno(errno);
  if (!peer_allowed(cred.uid, cred.gid)) return fail(err::denied, EPERM);
  return err::ok;
}

}  // namespace detail

}  // namespace veq::kernel
