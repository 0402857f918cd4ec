// A short name for an object directory of the developer's tools (asctool,
// dsctool). The object-file layer takes directories of at most 81
// characters, as the system always has, but a build folder may sit at any
// depth. An absolute directory is opened once and named by the process's
// link to that open directory, "/proc/self/fd/<n>", which the kernel
// resolves to the directory itself: the tools work the same in a checkout
// at any path. A relative directory is found along the object search lists
// and stays as given, as does a directory that cannot be opened (the layer
// then reports it as it always has).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

class VeqShortDir {
 public:
  explicit VeqShortDir(const char *dir) : name_(dir ? dir : "") {
    if (name_.empty() || name_[0] != '/') return;
    fd_ = ::open(name_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) name_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~VeqShortDir() {
    if (fd_ >= 0) ::close(fd_);
  }
  VeqShortDir(const VeqShortDir &) = delete;
  VeqShortDir &operator=(const VeqShortDir &) = delete;

  // The name to give the object-file layer.
  const char *c_str() const { return name_.c_str(); }

 private:
  std::string name_;
  int fd_ = -1;
};
