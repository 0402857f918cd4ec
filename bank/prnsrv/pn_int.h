// Inside of PRNSRV, the teller-printer server: the settings of the process,
// the log, the call record, the printer record and device state, the named
// lists of forms and parameter sets, and the printer-module interface.
//
// PRNSRV serves one request at a time on the server runtime; the log and
// its message buffer are also written by a module's reader thread, under
// the log's lock. Everything else belongs to the request thread.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veq::prnsrv {

// ---- settings and start (pn_main.cpp) -------------------------------------

enum : int {
  PRN_INIT_OK = 2,    // initialised
  PRN_RETRY = 4,      // a failed initialisation is retried at the next call
  PRN_EVENTLOG = 8,   // event logging requested
};

struct Settings {
  int flags = 0;
  int loglevel = 0;      // requests without the call-log flag
  int callloglevel = 0;  // requests with it; a log is opened only when not 0
  int logsize = 100;     // entries before the log wraps
  std::string prog;      // program name in capitals, the profile section
  std::string printer;   // logical printer name
  std::string config;    // configuration file
  std::string port;      // printer port string
  std::string logname;   // explicit log file
};

Settings &settings();
// Reads the settings from the profile or the options (ups_init steps 1-4).
void PRN_ReadSettings(int argc, char **argv);

// ---- log (pn_log.cpp) -----------------------------------------------------

enum : int { LOG_ERROR = 1, LOG_WARNING = 2, LOG_TRACE = 3, LOG_INFO = 4, LOG_INIT = 5 };

// The level used for the current request.
int LOG_Level();
void LOG_SetLevel(int level);
// Opens the log (truncated) at the path of the settings; false without one.
bool LOG_Open();
void LOG_Close();
bool LOG_IsOpen();
// Every entry after this is preceded by the new-call line once.
void LOG_NewCall();
// Formats a message into the message buffer and writes it at `level` when
// the current level is at least `level`.
void LOG_Printf(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes the message buffer.
void LOG_Write(int level);
char *LOG_Buffer();  // LOG_BUFSIZE bytes
inline constexpr std::size_t LOG_BUFSIZE = 104;
// The log file's path as it was opened (empty when none).
const std::string &LOG_Path();

// Zero-filled memory of the common library; null (logged) on failure.
void *MEM_Alloc(std::size_t size);
void MEM_Free(void *p);

// ---- call record and sub-devices (pn_adm.cpp) -----------------------------

enum : int {
  OPT_RELEASE = 1,
  OPT_NOWAIT = 2,
  OPT_RELPOS = 4,
  OPT_MSF = 16,
  OPT_PERFORATE = 32,
  OPT_CUT = 64,
  OPT_EVENTLOG = 128,
  OPT_SPOOL = 256,
};

inline constexpr std::size_t NAME_LEN = 21;  // 20 characters and the NUL
inline constexpr int NSUBDEV = 6;

struct CallRecord {
  int32_t client = 0;
  int subdev = -1;
  int printline = 0;
  int options = 0;
  bool hasdata = false;
  std::string data;
  std::string msfset;
  std::string ocrset;
  std::string ocrdoc, ocrlayout, ocrprint;
  std::string loaded[NSUBDEV];
};

CallRecord &call();
// Empties every loaded form name (the printer lost its state).
void ADM_ClearForms();

// ---- printer record and module interface (pn_io.cpp) ----------------------

// Positions of a printer.
enum : int { POS_DOC, POS_HCT, POS_JRNL, POS_OCR, POS_MSF, POS_PDF, NPOS };

struct PrinterRecord {
  int type = 0;
  int kind = -1;
  int pos[NPOS] = {-1, -1, -1, -1, -1, -1};
};

struct Subdev {
  int32_t owner = 0;
  int drvdev = 0;
  int nowait = 0;
  int deferred = 0;
  std::string status;  // 18 characters
  std::string data;    // 130 characters
};

struct DeviceState {
  std::string port;
  int portstate = 0;
  int32_t opener = 0;
  int type = 0;
  int line = 0;  // PA line settings
  int bufsize = 0;
  int selected = -1;
  Subdev sub[NSUBDEV];
};

PrinterRecord &printer();
DeviceState &device();

// The module interface: nine operations and the text attribute.
struct PrinterModule {
  int (*open)(int subdev);
  int (*close)(int subdev);
  int (*read)(int subdev, char *buf, int size);
  int (*write)(int subdev, const char *data, int len);
  int (*setposition)(int subdev, int mode);
  int (*setparameters)(int subdev, int kind, const void *set);
  int (*getstatus)();
  int (*checkpaper)();
  int (*buffersize)();
  int (*settextattr)(int subdev, char attr);
};

// SetPosition modes.
enum : int { SP_EJECT = 1, SP_ABS = 2, SP_REL = 4, SP_CUT = 8, SP_PERFORATE = 16 };
// Parameter kinds.
enum : int { PK_DOC = 1, PK_LAYOUT = 2, PK_REND = 3, PK_PRINT = 4, PK_OCR = 5, PK_MSF = 6, PK_SPECIAL = 8 };

// The selected module, or null.
const PrinterModule *module();
// Selects a module without starting it (tests).
void IO_SetModule(const PrinterModule *m);
// Selects and starts the module of a printer type (the "init" service).
void os2_io(int type, const std::string &port);
// The kind (type-table row) of a printer type, -1 for none.
int IO_KindOfType(int type);
// The configuration key of a position for a kind ("A|B" alternatives), or
// null; the short name of a position, or null.
const char *IO_PosKey(int kind, int pos);
const char *IO_PosName(int pos);
// Whether a printer kind has a parameter kind.
bool IO_HasParKind(int kind, int parkind);

// The SPECIAL set (kind 8): position, number of lines, message.
struct SpecialSet {
  int pos = 0;
  int lines = 0;
  char message[81] = {};
};
// Kind 8 of every module's SetParameters.
int IO_SetSpecial(const void *set);

// ---- named lists and configuration (pn_lst.cpp, pn_fil.cpp, pn_cnf.cpp) --

inline constexpr std::size_t SET_SIZE = 100;

struct FormRecord {
  char names[9][NAME_LEN];  // doc, layout, rend, print, special, ocr, msf, unused, UseTextAttr
};
enum : int { FR_DOC, FR_LAYOUT, FR_REND, FR_PRINT, FR_SPECIAL, FR_OCR, FR_MSF, FR_UNUSED, FR_TEXTATTR };

void *LST_CreateObject(const char *list, const char *object, std::size_t size);
void *LST_GetObject(const char *list, const char *object);
bool LST_GetList(const char *list);
void *LST_GetFirstObject(const char *list);
void *LST_GetNextObject(const char *list);
const char *LST_GetObjectName(const char *list);
void LST_FreeLists();

int FIL_OpenSublist(const char *file, const char *section);
const char *FIL_ReadItem(const char *key);
void FIL_CloseSublist();
void FIL_QuickDirty();

int CNF_GetPrinterConf(const char *file, const char *name);
int CNF_GetFormDescriptions(const char *file);
int PAR_GetConfigParams(const char *file, int type);

// ---- services (pn_usr.cpp, pn_pri.cpp) ------------------------------------

int ADM_GetSubdev(int argc, char **argv);
int ADM_GetPars(int argc, char **argv);
void ADM_GetOpts(int argc, char **argv, int from);
int ADM_CheckOcr();
int ADM_CheckMsf();
int PAC_PackItem(const char *text, const char *item);
// Answers the request now when NOWAIT is asked (the NOWAIT step).
void ADM_NowaitStep(bool spool);

int PRI_Write(const char *text, std::size_t len);
int PRI_ScanWrite(const char *text, std::size_t len);
int PRI_Position();
int MSF_Write(const std::string &text);
int USR_RelDoc();
int USR_Read();
int USR_MsfSetup();

// The service table.
typedef int (*Service)(int argc, char **argv);
struct ServiceEntry {
  const char *name;
  Service fn;
};
const ServiceEntry *DSP_Table();
int DSP_UpfDispatch(const char *name);

int prnsrv_init(int argc, char **argv);
int prnsrv_terminate(int argc, char **argv);
int USR_OpenSubdev(int argc, char **argv);
int USR_CloseSubdev(int argc, char **argv);
int prnsrv_form(int argc, char **argv);
int prnsrv_print(int argc, char **argv);
int prnsrv_read(int argc, char **argv);
int prnsrv_msf(int argc, char **argv);
int prnsrv_getstatus(int argc, char **argv);
int prnsrv_rel(int argc, char **argv);
int prnsrv_check(int argc, char **argv);
int prnsrv_ident(int argc, char **argv);
int prnsrv_abort(int argc, char **argv);

// Busy while a module's asynchronous read runs; only "Abort" is served.
std::atomic<bool> &busy();

// The server's callbacks.
void prn_init(int argc, char **argv);
int16_t prn_func(int argc, char **argv, int pargc, char **pargv);
void prn_close_pid(int32_t pid);
// The client table (64 process ids).
inline constexpr int NCLIENTS = 64;
const int32_t *clients();

// ---- the PA module for the PR2 printer (pn_pr2*.cpp) ---------------------

extern const PrinterModule pr2_module;
int PR2_Initialize();
int PR2_InitPrinter();
int PA_Pr2OS2Pars(const char *file);

// ---- the AP and TE modules of the driver libraries (pn_app.cpp, pn_tep.cpp)

extern const PrinterModule app_module;
extern const PrinterModule tep_module;
int APP_InitPrinter();
int TEP_Initialize();
int AP_Tp27OS2Pars(const char *file);
int TE_Tp32DosPars(const char *file);
// The OCR read's parameter sets: document, layout, print and OCR set of the
// form loaded last on the document station.
int USR_OcrSetup();

// Test seams: everything the server keeps, back to its start state.
void PRN_Reset();

}  // namespace veq::prnsrv
