// Files: access and permission codes, the create and truncate dispositions,
// text-mode line ends, descriptor operations, directories and drives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "osd_testutil.h"
#include "veq/osd.h"

namespace {

using osdtest::readFile;
using osdtest::writeFile;

class OsdFile : public ::testing::Test {
 protected:
  std::string read(int fd, unsigned chunk) {
    std::string all;
    char buf[64];
    for (int n; (n = osd_file_read(fd, buf, chunk)) > 0;) all.append(buf, static_cast<size_t>(n));
    return all;
  }
  osdtest::Scratch s;
};

TEST_F(OsdFile, AccessCodes) {
  std::string f = s.path("a");
  writeFile(f, "abc");
  for (int bad : {0, 3, 5, -1}) EXPECT_EQ(osd_file_open(f.c_str(), bad), -1) << bad;
  char c;
  int w = osd_file_open(f.c_str(), 1);  // write only
  EXPECT_EQ(osd_file_read(w, &c, 1), -1);
  EXPECT_EQ(osd_file_write(w, "x", 1), 1);
  osd_file_close(w);
  int r = osd_file_open(f.c_str(), 4);  // read only
  EXPECT_EQ(osd_file_write(r, "x", 1), -1);
  EXPECT_EQ(osd_file_read(r, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  osd_file_close(r);
  int rw = osd_file_openAppend(f.c_str(), 2);
  EXPECT_EQ(osd_file_write(rw, "d", 1), 1);
  osd_file_close(rw);
  EXPECT_EQ(readFile(f), "xbcd");
}

TEST_F(OsdFile, CreateAndTruncateDispositions) {
  std::string f = s.path("b");
  EXPECT_EQ(osd_file_openTruncate(f.c_str(), 2), -1);  // does not create
  int fd = osd_file_openCreateNoExist(f.c_str(), 2);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(osd_file_write(fd, "12345", 5), 5);
  osd_file_close(fd);
  EXPECT_EQ(osd_file_openCreateNoExist(f.c_str(), 2), -1);
  EXPECT_EQ(errno, EEXIST);
  fd = osd_file_openCreate(f.c_str(), 2);  // opens the existing file as it is
  EXPECT_EQ(osd_file_lseek(fd, 0, 2), 5);
  osd_file_close(fd);
  fd = osd_file_openTruncate(f.c_str(), 2);
  EXPECT_EQ(osd_file_lseek(fd, 0, 2), 0);
  osd_file_close(fd);
  // The call log's open makes its file anew.
  std::string log = s.path("veq.log");
  fd = osd_file_openTruncateText(log.c_str(), 2);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(osd_file_write(fd, "line\n", 5), 5);
  osd_file_close(fd);
  EXPECT_EQ(readFile(log), "line\r\n");
}

TEST_F(OsdFile, PermissionCodesOfNewFiles) {
  mode_t old = umask(0);
  struct {
    int code;
    mode_t mode;
  } cases[] = {{1, 0222}, {2, 0666}, {4, 0444}, {7, 0}};
  for (const auto &c : cases) {
    std::string f = s.path("p" + std::to_string(c.code));
    int fd = osd_file_openCreate(f.c_str(), c.code);
    ASSERT_GE(fd, 0);
    osd_file_close(fd);
    struct stat st;
    osd_file_stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.code;
  }
  umask(old);
  std::string h = s.path("h");
  int fd = osd_hfile_openCreate(h.c_str());
  EXPECT_EQ(osd_hfile_write(fd, "z", 1), 1);
  osd_hfile_close(fd);
  EXPECT_EQ(osd_file_access(h.c_str(), 6), 0);  // the new file is writable
}

TEST_F(OsdFile, TextModeLineEnds) {
  std::string t = s.path("t");
  int fd = osd_file_openCreateText(t.c_str(), 2);
  EXPECT_EQ(osd_file_write(fd, "a\nb\n", 4), 4);  // the caller's bytes
  osd_file_close(fd);
  EXPECT_EQ(readFile(t), "a\r\nb\r\n");
  fd = osd_file_openCreate(s.path("bin").c_str(), 2);
  osd_file_write(fd, "a\n", 2);
  osd_file_close(fd);
  EXPECT_EQ(readFile(s.path("bin")), "a\n");

  writeFile(t, "x\r\ny\rz\r\n\r\r\n");
  for (unsigned chunk : {1u, 2u, 3u, 64u}) {  // a CR at every chunk end
    fd = osd_file_openText(t.c_str(), 4);
    EXPECT_EQ(read(fd, chunk), "x\ny\rz\n\r\n") << chunk;
    osd_file_close(fd);
  }
  fd = osd_hfile_openRead(t.c_str());
  EXPECT_EQ(read(fd, 64), "x\r\ny\rz\r\n\r\r\n");
  osd_hfile_close(fd);
}

TEST_F(OsdFile, TextModeOnAPipeKeepsTheByteReadAhead) {
  std::string p = s.path("fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  int w = open(p.c_str(), O_RDWR);  // a writer, so that the reader's open returns
  int fd = osd_file_openText(p.c_str(), 4);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(w, "ab\rcd\r\n", 7), 7);
  char buf[8];
  ASSERT_EQ(osd_file_read(fd, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "ab\r");
  ASSERT_EQ(osd_file_read(fd, buf, 4), 3);
  EXPECT_EQ(std::string(buf, 3), "cd\n");
  // A duplicate is a text descriptor as well.
  int d = osd_file_dup(fd);
  ASSERT_EQ(write(w, "e\r\n", 3), 3);
  ASSERT_EQ(osd_file_read(d, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "e\n");
  osd_file_close(d);
  osd_file_close(fd);
  close(w);
}

// Opens never wait on a FIFO, and reads never wait on one or run on
// without end from a device.
TEST_F(OsdFile, FifosAndDevicesNeverHoldAReader) {
  std::string p = s.path("fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  errno = 0;
  EXPECT_EQ(osd_file_open("/dev/zero", 4), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(osd_hfile_openRead("/dev/zero"), -1);
  EXPECT_EQ(osd_file_open(p.c_str(), 1), -1) << "a FIFO without a reader is not waited on";
  EXPECT_EQ(errno, ENXIO);
  int fd = osd_hfile_openRead(p.c_str());  // no writer: not waited on
  ASSERT_GE(fd, 0);
  char c;
  EXPECT_EQ(osd_hfile_read(fd, &c, 1), 0);
  int w = open(p.c_str(), O_WRONLY);  // a writer that sends nothing
  ASSERT_GE(w, 0);
  EXPECT_EQ(osd_hfile_read(fd, &c, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(w);
  osd_hfile_close(fd);
  int null = osd_hfile_openCreate("/dev/null");  // writes may go to a device
  EXPECT_GE(null, 0);
  osd_hfile_close(null);
  EXPECT_EQ(osd_file_openNoWait("/dev/zero", O_RDONLY, 0), -1);
  EXPECT_EQ(osd_file_openNoWait(nullptr, O_RDONLY, 0), -1);
}

TEST_F(OsdFile, DescriptorAndPathOperations) {
  std::string f = s.path("d");
  writeFile(f, "0123456789");
  int fd = osd_file_open(f.c_str(), 2);
  EXPECT_EQ(osd_file_lseek(fd, 4, 0), 4);
  EXPECT_EQ(osd_file_lseek(fd, 2, 1), 6);
  EXPECT_EQ(osd_file_lseek(fd, -1, 2), 9);
  EXPECT_EQ(osd_file_lseek(fd, 0, 3), -1);
  struct stat st;
  EXPECT_EQ(osd_file_fstat(fd, &st), 0);
  EXPECT_EQ(st.st_size, 10);
  osd_file_close(fd);
  EXPECT_EQ(osd_file_close(fd), -1);

  EXPECT_EQ(osd_file_access(f.c_str(), 0), 0);
  EXPECT_EQ(osd_file_chmod(f.c_str(), 0400), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(osd_file_access(f.c_str(), 2), -1);
  }
  EXPECT_EQ(osd_file_access(f.c_str(), 4), 0);
  EXPECT_EQ(osd_file_remove(f.c_str()), 0);
  EXPECT_EQ(osd_file_stat(f.c_str(), &st), -1);
  EXPECT_EQ(osd_file_remove(f.c_str()), -1);

  std::string d = s.path("dir");
  EXPECT_EQ(osd_file_mkdir(d.c_str()), 0);
  EXPECT_EQ(osd_file_mkdir(d.c_str()), EEXIST);
  char before[4096], now[4096];
  ASSERT_NE(osd_file_getcwd(before, sizeof before), nullptr);
  EXPECT_EQ(osd_file_chdir(d.c_str()), 0);
  EXPECT_EQ(std::string(osd_file_getcwd(now, sizeof now)), d);
  EXPECT_EQ(osd_file_getcwd(now, 2), nullptr);
  EXPECT_EQ(osd_file_chdir(before), 0);
  EXPECT_EQ(osd_file_rmdir(d.c_str()), 0);
  EXPECT_EQ(osd_file_rmdir(d.c_str()), ENOENT);

  int oldmask = osd_file_umask(077);
  EXPECT_EQ(osd_file_umask(oldmask), 077);

  void *m = osd_hfile_mem(16);
  ASSERT_NE(m, nullptr);
  m = osd_hfile_remem(m, 100000);
  ASSERT_NE(m, nullptr);
  osd_hfile_memFree(m);
}

TEST_F(OsdFile, Drives) {
  unsetenv("VEQ_DRIVE_C");
  unsetenv("VEQ_DRIVE_E");
  EXPECT_EQ(osd_disk_getCurrent(3), 0);  // C: the root
  EXPECT_EQ(osd_disk_getCurrent(5), 1);  // E: not configured
  for (int out : {0, 27, 32, 33, -1}) EXPECT_EQ(osd_disk_getCurrent(out), 1) << out;
  setenv("VEQ_DRIVE_E", s.dir().c_str(), 1);
  EXPECT_EQ(osd_disk_getCurrent(5), 0);
  setenv("VEQ_DRIVE_E", s.path("missing").c_str(), 1);
  EXPECT_EQ(osd_disk_getCurrent(5), 1);
  unsetenv("VEQ_DRIVE_E");
}

}  // namespace
