// A private CUPS server for the tests: cupsd started in the foreground on
// a folder of its own (configuration, spool, cache, state, logs), listening
// on a loopback port of its own, with two queues:
//   veqa  the default, Info "VEQ Office A"
//   veqb  Info equal to its name
// each with a small PPD (A4 and Letter; PDF and raw data pass unfiltered)
// and the device "veqcopy:<folder>/out": a backend of the fixture that
// copies every job to out/job-<id>.out, so that the tests read what the
// printer would get. The system's cupsd and its queues are never touched.
//
// Use: start() (false with skipReason() when cupsd is not installed, else
// with why()); it sets CUPS_SERVER and HOME for this process and the
// programs it starts (HOME keeps a user's own default printer out), so call
// it before the process's first use of libcups. cupsd runs as the tests'
// user, or as "nobody" when they run as root.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "prn_testutil.h"

namespace cupstest {

namespace fs = std::filesystem;

inline void pause_ms(int ms) {
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// A PPD of one queue: A4 (default) and Letter, PDF and raw unfiltered.
inline std::string cupsd_ppd(const std::string &model) {
  return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n*PCFileName: \"VEQTEST.PPD\"\n*Manufacturer: \"VEQ\"\n"
         "*Product: \"(" + model + ")\"\n*ModelName: \"" + model + "\"\n*ShortNickName: \"" + model + "\"\n"
         "*NickName: \"" + model + "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
         "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
         "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsVersion: 2.4\n"
         "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
         "*cupsFilter2: \"application/vnd.cups-raw application/vnd.cups-raw 0 -\"\n"
         "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
         "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
         "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
         "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"14 14 581 828\"\n"
         "*ImageableArea Letter/US Letter: \"14 14 598 778\"\n*DefaultPaperDimension: A4\n"
         "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Letter/US Letter: \"612 792\"\n";
}

class Cupsd {
 public:
  Cupsd() = default;
  Cupsd(const Cupsd &) = delete;
  Cupsd &operator=(const Cupsd &) = delete;
  ~Cupsd() { stop(); }

  bool start() {
    for (const char *p : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
      if (::access(p, X_OK) == 0) program_ = p;
    if (program_.empty()) {
      skip_ = "cupsd is not installed (Debian package cups-daemon): the tests against a private CUPS server "
              "are skipped";
      return false;
    }
    std::string tmpl = (fs::temp_directory_path() / "veqcupsd.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return fail("mkdtemp");
    dir_ = tmpl;
    // The server's user (nobody when root) walks the folder and writes
    // into out/ and the spool's temporary folder.
    ::chmod(dir_.c_str(), 0755);
    for (const char *d : {"bin/backend", "bin/daemon", "bin/filter", "spool/tmp", "cache", "state", "log", "out", "ppd"})
      fs::create_directories(dir_ / d);
    ::chmod((dir_ / "out").c_str(), 0777);
    ::chmod((dir_ / "spool/tmp").c_str(), 0777);
    fs::create_symlink("/usr/lib/cups/daemon/cups-exec", dir_ / "bin/daemon/cups-exec");
    write(dir_ / "bin/backend/veqcopy",
          "#!/bin/sh\n"
          "# Copies each job to the folder of the device URI (renamed when whole).\n"
          "if [ $# -eq 0 ]; then echo 'direct veqcopy \"Unknown\" \"VEQ job copy\"'; exit 0; fi\n"
          "dir=${DEVICE_URI#veqcopy:}\n"
          "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi > \"$dir/.job-$1\" || exit 1\n"
          "chmod 0644 \"$dir/.job-$1\"\n"
          "mv \"$dir/.job-$1\" \"$dir/job-$1.out\" || exit 1\n");
    ::chmod((dir_ / "bin/backend/veqcopy").c_str(), 0755);
    write(dir_ / "ppd/veqa.ppd", cupsd_ppd("VEQ Test Printer A"));
    write(dir_ / "ppd/veqb.ppd", cupsd_ppd("VEQ Test Printer B"));
    const std::string out = (dir_ / "out").string();
    auto queue = [&](const char *tag, const char *name, const char *info, const char *model) {
      return std::string("<") + tag + " " + name + ">\nInfo " + info + "\nMakeModel " + model +
             "\nDeviceURI veqcopy:" + out + "\nState Idle\nAccepting Yes\nShared No\n</" + tag + ">\n";
    };
    write(dir_ / "printers.conf", queue("DefaultPrinter", "veqa", "VEQ Office A", "VEQ Test Printer A") +
                                      queue("Printer", "veqb", "veqb", "VEQ Test Printer B"));
    port_ = free_port();
    if (!port_) return fail("no free loopback port");
    write(dir_ / "cupsd.conf", "LogLevel warn\nListen 127.0.0.1:" + std::to_string(port_) +
                                   "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                   "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                   "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    const std::string d = dir_.string();
    std::string files = "ServerRoot " + d + "\nServerBin " + d + "/bin\nDataDir /usr/share/cups\nRequestRoot " + d +
                        "/spool\nTempDir " + d + "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d +
                        "/state\nAccessLog " + d + "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " +
                        d + "/log/page_log\nFileDevice Yes\n";
    if (::geteuid() == 0) files += "User nobody\nGroup nogroup\n";
    write(dir_ / "cups-files.conf", files);

    server_ = "127.0.0.1:" + std::to_string(port_);
    ::setenv("CUPS_SERVER", server_.c_str(), 1);
    ::setenv("HOME", d.c_str(), 1);
    std::vector<std::string> argv = {program_, "-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"};
    std::vector<char *> args;
    for (auto &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const std::string outFile = d + "/log/stdout";
    // The server ends with the test program, even when that one crashes.
    pid_ = ::fork();
    if (pid_ < 0) {
      pid_ = 0;
      return fail("cannot start cupsd");
    }
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int in = ::open("/dev/null", O_RDONLY), o = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in >= 0) ::dup2(in, 0);
      if (o >= 0) {
        ::dup2(o, 1);
        ::dup2(o, 2);
      }
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    // Ready when the port answers (bounded: 15 s).
    for (int i = 0; i < 1500; ++i) {
      if (answers()) return true;
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = 0;
        return fail("cupsd ended at once");
      }
      pause_ms(10);
    }
    return fail("cupsd does not answer");
  }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st = 0;
      ::waitpid(pid_, &st, 0);
      pid_ = 0;
    }
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  const std::string &skipReason() const { return skip_; }
  const std::string &why() const { return why_; }
  const std::string &server() const { return server_; }
  const fs::path &dir() const { return dir_; }
  fs::path outDir() const { return dir_ / "out"; }

  // The jobs the printer got, in job order, once there are at least `n`
  // (bounded: 20 s); fewer when they do not come.
  std::vector<std::string> jobs(std::size_t n) const {
    std::vector<std::string> out;
    for (int i = 0; i < 2000; ++i) {
      out.clear();
      std::vector<std::pair<int, fs::path>> files;
      for (const auto &e : fs::directory_iterator(outDir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("job-", 0) == 0) files.emplace_back(std::atoi(name.c_str() + 4), e.path());
      }
      if (files.size() >= n) {
        std::sort(files.begin(), files.end());
        for (auto &f : files) out.push_back(prntest::slurp(f.second));
        return out;
      }
      pause_ms(10);
    }
    return out;
  }

  // The error log, for a failure's message.
  std::string log() const { return prntest::slurp(dir_ / "log/error_log"); }

 private:
  bool fail(const std::string &why) {
    why_ = why + (dir_.empty() ? ""
                                : "; log: " + prntest::slurp(dir_ / "log/error_log") +
                                      prntest::slurp(dir_ / "log/stdout"));
    return false;
  }
  static void write(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }
  static int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(s);
    return port;
  }
  bool answers() const {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  std::string program_, skip_, why_, server_;
  fs::path dir_;
  int port_ = 0;
  pid_t pid_ = 0;
};

// Runs a program (a CUPS client tool) with the shell words `cmd`; its
// standard output.
inline std::string output_of(const std::string &cmd) {
  std::string out;
  FILE *p = ::popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

}  // namespace cupstest
