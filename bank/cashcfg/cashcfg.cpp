// CASHCFG: writes CX80CONF.INI, the configuration of the cash-module
// driver, as twelve "key=value" lines in a fixed order, with defaults that
// a few options change. Each argument beginning with '-' or '/' is an
// option: its second character (either case) selects the setting, its
// third the value; other arguments and letters are ignored.
//
// With TMP set the file is TMP\CX80CONF.INI and the totals and values
// files are named TMP\TOTALS.DAT and TMP\VALUES.INI; without it the file is
// CX80CONF.INI in the current folder and the names C:\TOTALS.DAT and
// C:\VALUES.INI. The file holds the module's key code: it is created with
// mode 0600. The key code comes from VEQ_CX80_KEY (default 907518).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/osd.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: CASHCFG [-l2|-l3|-l4] [-s4] [-b7] [-t1|-t2] [-p1|-p2]",
    "NAME",
    "  CASHCFG - writes the cash-module driver's configuration CX80CONF.INI",
    "SYNOPSIS",
    "  CASHCFG [option...]   options begin with '-' or '/', letter in either case",
    "DESCRIPTION",
    "  -lN  Port N (2, 3 or 4; else 1)      -s4  Speed 4800 (else 9600)",
    "  -b7  BITS 7 (else 8)                 -t1  StopBits 1 (else 0)",
    "  -p1  Parity Even, -p2 Odd (else None)",
    "  Writes Port, Speed, BITS, Parity, StopBits, Side=O, Password, TotalsFile,",
    "  ValuesFile, Trace=NO, Algoritmo=2 and Simulad=NO; the file is readable by",
    "  its owner only.",
    "ENVIRONMENT",
    "  TMP           folder of CX80CONF.INI, TOTALS.DAT and VALUES.INI (else the",
    "                current folder, C:\\TOTALS.DAT and C:\\VALUES.INI)",
    "  VEQ_CX80_KEY  the module's key code (default 907518)",
    "EXAMPLE",
    "  TMP=/tmp/cash CASHCFG -l1 -p0",
    nullptr};

struct settings {
  std::string sPort = "1", sBaud = "9600", sData = "8", sParity = "None", sStop = "1", sSide = "O";
  std::string sPassword, sTotalsFile, sValuesFile, sTrace = "NO", sSimulad = "NO", sPath = "c:\\";
  int iAlgoritmo = 2;
};

void option(settings &s, const char *a) {
  if (a[0] != '-' && a[0] != '/') return;
  if (!a[1]) return;
  const char v = a[2];
  switch (std::toupper(static_cast<unsigned char>(a[1]))) {
    case 'L': s.sPort = v == '2' || v == '3' || v == '4' ? std::string(1, v) : "1"; break;
    case 'S': s.sBaud = v == '4' ? "4800" : "9600"; break;
    case 'B': s.sData = v == '7' ? "7" : "8"; break;
    case 'T': s.sStop = v == '1' ? "1" : "0"; break;
    case 'P': s.sParity = v == '1' ? "Even" : v == '2' ? "Odd" : "None"; break;
    default: break;
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "CASHCFG")) return 0;
  settings s;
  const char *key = std::getenv("VEQ_CX80_KEY");
  s.sPassword = key && *key ? key : "907518";
  for (int i = 1; i < argc; ++i) option(s, argv[i]);
  const char *tmp = std::getenv("TMP");
  std::string file;
  if (tmp && *tmp) {
    file = std::string(tmp) + "\\CX80CONF.INI";
    s.sTotalsFile = std::string(tmp) + "\\TOTALS.DAT";
    s.sValuesFile = std::string(tmp) + "\\VALUES.INI";
  } else {
    file = "CX80CONF.INI";
    s.sTotalsFile = "C:\\TOTALS.DAT";
    s.sValuesFile = "C:\\VALUES.INI";
  }
  char path[4096];
  const char *use = osd_path_map(file.c_str(), path, sizeof path) ? path : file.c_str();
  const int fd = ::open(use, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::FILE *f = fd >= 0 && fchmod(fd, 0600) == 0 ? fdopen(fd, "w") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    std::printf("CASHCFG.exe. Error de inicialización\n");
    return 0;
  }
  std::fprintf(f, "Port=%s\n", s.sPort.c_str());
  std::fprintf(f, "Speed=%s\n", s.sBaud.c_str());
  std::fprintf(f, "BITS=%s\n", s.sData.c_str());
  std::fprintf(f, "Parity=%s\n", s.sParity.c_str());
  std::fprintf(f, "StopBits=%s\n", s.sStop.c_str());
  std::fprintf(f, "Side=%s\n", s.sSide.c_str());
  std::fprintf(f, "Password=%s\n", s.sPassword.c_str());
  std::fprintf(f, "TotalsFile=%s\n", s.sTotalsFile.c_str());
  std::fprintf(f, "ValuesFile=%s\n", s.sValuesFile.c_str());
  std::fprintf(f, "Trace=%s\n", s.sTrace.c_str());
  std::fprintf(f, "Algoritmo=%d\n", s.iAlgoritmo);
  std::fprintf(f, "Simulad=%s\n", s.sSimulad.c_str());
  if (std::fclose(f) != 0) std::printf("CASHCFG.exe. Error de inicialización\n");
  return 0;
}
