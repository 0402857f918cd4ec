// Named shared memory: shared objects with a registry of the processes that
// have them open (see shm.h), named from the run directory and the name.
#include <cstdio>

#include "kn_internal.h"
#include "veq/kernel/shm.h"

namespace veq::kernel {

namespace {

constexpr uint32_t kind_named_mem = 4;

}  // namespace

err shared_mem_object_name(std::string_view name, std::string &out) {
  std::string leaf;
  if (err e = detail::join_name(name, "\\SHAREMEM\\", leaf); e != err::ok) return e;
  std::string prefix;
  if (err e = detail::shm_prefix(prefix); e != err::ok) return e;
  std::string obj = prefix + "mem." + leaf;
  if (obj.size() > 250) {  // NAME_MAX of /dev/shm
    char h[24];
    std::snprintf(h, sizeof h, "%016llx", static_cast<unsigned long long>(detail::fnv1a64(leaf)));
    obj = prefix + "mem.h-" + h;
  }
  out = std::move(obj);
  return err::ok;
}

struct named_shared_mem::impl {
  detail::shm_object shm;
};

named_shared_mem::named_shared_mem() = default;
named_shared_mem::~named_shared_mem() = default;
named_shared_mem::named_shared_mem(named_shared_mem &&o) noexcept
    : p_(std::move(o.p_)), data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
named_shared_mem &named_shared_mem::operator=(named_shared_mem &&o) noexcept {
  if (this != &o) {
    p_ = std::move(o.p_);
    data_ = std::exchange(o.data_, nullptr);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

namespace {

err attach_mem(std::string_view name, std::size_t size, detail::shm_object::mode m,
               std::unique_ptr<named_shared_mem::impl> &out) {
  std::string obj;
  if (err e = shared_mem_object_name(name, obj); e != err::ok) return e;
  auto p = std::make_unique<named_shared_mem::impl>();
  // A new object is zero-filled by ftruncate; nothing else to make.
  if (err e = p->shm.attach(obj, kind_named_mem, size, m, [](void *) {}); e != err::ok) return e;
  out = std::move(p);
  return err::ok;
}

}  // namespace

err named_shared_mem::create(std::string_view name, std::size_t size, named_shared_mem &out) {
  if (size == 0 || size > (std::size_t{1} << 40)) return detail::fail(err::invalid);
  std::unique_ptr<impl> p;
  if (err e = attach_mem(name, size, detail::shm_object::mode::create, p); e != err::ok) return e;
  named_shared_mem m;
  m.data_ = p->shm.payload();
  m.size_ = size;
  m.p_ = std::move(p);
  out = std::move(m);
  return err::ok;
}

err named_shared_mem::open(std::string_view name, named_shared_mem &out) {
  std::unique_ptr<impl> p;
  if (err e = attach_mem(name, 0, detail::shm_object::mode::open, p); e != err::ok) return e;
  named_shared_mem m;
  m.data_ = p->shm.payload();
  m.size_ = p->shm.payload_size();
  m.p_ = std::move(p);
  out = std::move(m);
  return err::ok;
}

}  // namespace veq::kernel
