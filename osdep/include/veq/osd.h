// Operating-system layer (veqosdp2): the one place that wraps the platform's
// files, processes, modules, signals, profiles, character sets and
// installation directories for the rest of the system.
//
// Two calling styles. Exports named `osd` + a word (osdveqappl, osdtmpfile)
// take the common-library context first; programs reach them through the
// binding library's context-free forms (veq/bind_osd.h). All other exports
// (osd_file_open, osd_lib_load, ...) take no context. Nothing here logs.
//
// Paths. Every path handed to this library is a path of the system: '\' and
// '/' both separate, a leading drive letter "X:" stands for the directory
// named by VEQ_DRIVE_X (the file-system root when unset), and a name that is
// missing as spelled is looked for without regard to case. osd_path_map
// does that mapping; every file access of the library goes through it.
//
// Windows, messages, bitmaps, icons, regions and window timers are declared
// in veq/osd_win.h (they need the window manager's types).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "veq/api.h"
#include "veq/com.h"

extern "C" {

// --- package state, installation directories, platform (osd_pack, osd_dirs)

// Makes the package state of the osd slot; the first context that gets one
// becomes the library's default context. 0, or 51 without memory.
VEQ_API int osdAlloc(COM_DLL *ctx);
VEQ_API void osdFree(COM_DLL *ctx);

// Installation directories, read once per context (environment through
// comgenv, else a default) and kept for the context's life:
//   osdveqroot  VEQROOT    the directory above the running program's bin/
//   osdveqappl  VEQAPPL    <root>/appl
//   osddbdir    VEQ_DBDIR  <root>/dbdir (one trailing separator removed)
//   osdtmpdir   TMP        "."
//   osdusrdir   TMP        "."
// Null when the context has no osd state.
VEQ_API const char *osdveqappl(COM_DLL *ctx);
VEQ_API const char *osdveqroot(COM_DLL *ctx);
VEQ_API const char *osdtmpdir(COM_DLL *ctx);
VEQ_API const char *osdusrdir(COM_DLL *ctx);
VEQ_API const char *osddbdir(COM_DLL *ctx);
// "<appl>\OBJBASE", "<root>\OBJBASE", and the name-service base (as
// osdobjbase), cleaned ('/' to '\', "\.\" and "\..\" folded). Null when buf
// of n bytes is too small; buf is then unchanged.
VEQ_API char *osdobjbase(COM_DLL *ctx, char *buf, int n);
VEQ_API char *osdsysbase(COM_DLL *ctx, char *buf, int n);
VEQ_API char *osdtnsfile(COM_DLL *ctx, char *buf, int n);
// "<root>\SERVERS\RADAZE;<appl>\SERVERS\RADAZE", the root from ctx, the
// application directory from the default context.
VEQ_API char *osdradaze(COM_DLL *ctx, char *buf, int n);
// "<dir>\<name>", name = pattern formatted with the process id (at most 49
// characters, e.g. "osd%d.ini"), dir the temporary or user directory. A
// pattern with any conversion but one integer conversion gives null.
// Callers that create such a file must create it exclusively (O_EXCL).
VEQ_API char *osdtmpfile(COM_DLL *ctx, char *buf, int n, const char *pattern);
VEQ_API char *osdusrfile(COM_DLL *ctx, char *buf, int n, const char *pattern);
// "p2": replaces "$$" in library names.
VEQ_API const char *osd_platform(void);
VEQ_API int osd_platform_currentType(void);

// --- path mapping (osd_path) -----------------------------------------------

// Maps a path of the system to a path of this machine into out (n bytes).
// Returns out, or null when path is null or the result does not fit.
VEQ_API char *osd_path_map(const char *path, char *out, int n);

// --- profile files (osd_prof, osd_gprf, osd_wprf) ---------------------------

// Cached editor: one file held in memory per process, names compared without
// regard to case. Changes reach the file on a flush (section, name and value
// all null), on a switch to another file, or at process exit. The file is
// replaced as a whole: written beside it and renamed over it.
VEQ_API int osd_prof_GetPrivateProfileStr(const char *section, const char *name,
                                          const char *deflt, char *buf, int size,
                                          const char *file);
VEQ_API int osd_prof_GetPrivateProfileInt(const char *section, const char *name,
                                          int deflt, const char *file);
VEQ_API int osd_prof_WritePrivateProfileStr(const char *section, const char *name,
                                            const char *value, const char *file);
// Plain reader: 0 found, 93 found but cut, 95 no file, section or value.
VEQ_API int osd_GetProfileString(const char *file, const char *section, const char *name,
                                 char *buf, int size);
// Plain writer: 0 done, 95 the file is missing or unreadable, 51 the new copy
// could not be written or put in place (the profile is then unchanged).
VEQ_API int osd_WriteProfileString(const char *file, const char *section, const char *name,
                                   const char *value);

// --- files, directories, drives (osd_file, osd_disk) ----------------------

// Access codes: 1 write only, 2 read and write, 4 read only (others fail).
// Permission codes of created files: 1 write, 2 read and write, 4 read
// only, others none (the umask applies). Text opens turn CR-LF into LF on
// reading and LF into CR-LF on writing. Descriptors: -1 on failure, errno set.
VEQ_API int osd_file_open(const char *path, int access);
VEQ_API int osd_file_openAppend(const char *path, int access);
VEQ_API int osd_file_openCreate(const char *path, int perm);
VEQ_API int osd_file_openCreateNoExist(const char *path, int perm);
VEQ_API int osd_file_openTruncate(const char *path, int perm);  // never creates
VEQ_API int osd_file_openText(const char *path, int access);
VEQ_API int osd_file_openAppendText(const char *path, int access);
VEQ_API int osd_file_openCreateText(const char *path, int perm);
VEQ_API int osd_file_openCreateNoExistText(const char *path, int perm);
VEQ_API int osd_file_openTruncateText(const char *path, int perm);  // creates anew
VEQ_API int osd_hfile_openRead(const char *path);
VEQ_API int osd_hfile_openCreate(const char *path);
VEQ_API int osd_hfile_openAppend(const char *path);
// Every open above, and this one on a path of this machine (not mapped)
// with open(2) flags, never waits in the open (a FIFO without its other end)
// and refuses, with EINVAL, to open a device or socket for reading: a file
// that a request names could otherwise hold a server without end. A FIFO
// opened for reading stays non-blocking (a read with nothing there fails at
// once with EAGAIN). Writes (and opens that create or truncate) may go to a
// device, or to a FIFO that has a reader. Callers that read whole files
// check for a regular file themselves.
VEQ_API int osd_file_openNoWait(const char *local, int flags, int mode);

VEQ_API int osd_file_close(int fd);
VEQ_API int osd_hfile_close(int fd);
VEQ_API int osd_file_read(int fd, void *buf, unsigned len);
VEQ_API int osd_hfile_read(int fd, void *buf, unsigned len);
VEQ_API int osd_file_write(int fd, const void *buf, unsigned len);
VEQ_API int osd_hfile_write(int fd, const void *buf, unsigned len);
// origin 0 start, 1 current, 2 end.
VEQ_API long osd_file_lseek(int fd, long offset, int origin);
VEQ_API int osd_file_dup(int fd);
VEQ_API int osd_file_fstat(int fd, struct stat *st);

VEQ_API int osd_file_stat(const char *path, struct stat *st);
VEQ_API int osd_file_remove(const char *path);
// mode 0 exists, 1 executable, 2 writable, 4 readable, 6 both.
VEQ_API int osd_file_access(const char *path, int mode);
VEQ_API int osd_file_chmod(const char *path, int mode);
VEQ_API int osd_file_umask(int mask);
VEQ_API char *osd_file_getcwd(char *buf, int size);
// 0 or the error number.
VEQ_API int osd_file_mkdir(const char *path);
VEQ_API int osd_file_rmdir(const char *path);
VEQ_API int osd_file_chdir(const char *path);
// Drive number 1 = A .. 26 = Z: 0 when the drive exists (VEQ_DRIVE_<letter>
// names a directory; C is the file-system root when unset), else 1.
VEQ_API int osd_disk_getCurrent(int drive);

// Work memory of the general heap (not of a context).
VEQ_API void *osd_hfile_mem(size_t size);
VEQ_API void *osd_hfile_remem(void *block, size_t size);
VEQ_API void osd_hfile_memFree(void *block);

// --- processes, threads, modules, signals (osd_proc, osd_lib, osd_sign) ---

typedef void *OSD_HMODULE;
typedef void (*OSD_SIGFN)(int32_t signo);
// A signal registration, owned by the library.
struct OSD_SIGNAL {
  OSD_SIGFN fn;   // called on the reading thread (registrations without window)
  int32_t tid;    // thread id of the reading thread
  void *queue;    // the process's queue
  uint32_t hwnd;  // window that gets the numbers, or 0
  uint32_t msg;   // message posted for numbers other than 1-6, 10 and 15
};

VEQ_API int32_t osd_process_getId(void);
[[noreturn]] VEQ_API void osd_process_exit(int code);
VEQ_API int osd_thread_suspend(int32_t tid);

// Loads a library by name or path: a bare name ("veqged$$", "VEQBAMP2.DLL")
// loads lib<lower-case name>.so along VEQ_LIBPATH (default <root>/lib), then
// the system's search path; "$$" at the end of the name or before its '.'
// becomes the platform code; a bare name loses its extension. Null on failure.
VEQ_API OSD_HMODULE osd_lib_load(const char *name);
// The export of that name (else with a leading underscore), or null.
VEQ_API void *osd_lib_getFunc(OSD_HMODULE mod, const char *name);
// 0 or an error code.
VEQ_API int osd_lib_free(OSD_HMODULE mod);

// The resource file of a library, read as data: the library is never loaded
// and none of its code runs, so a library named by outside data (a dialog
// box, a picture name) is safe to ask. `library` is a module name as
// osd_lib_load takes it ("mods", "MODS.DLL", "veqged$$"); its resource file
// is the loader's file name with ".res" for ".so" ("libmods.res"), looked
// for along VEQ_EXTPATH of ctx (';'-separated; null ctx: the library's
// default context), then in the directories of VEQ_LIBPATH where the loader
// looks for the library. A name with '/', '\', a drive or ".." is refused.
// The layout of the file is in osd_res.cpp. Null when the name is refused,
// no file is found or the file is malformed.
struct OSD_RESFILE;
VEQ_API OSD_RESFILE *osd_res_open(COM_DLL *ctx, const char *library);
// The path of the file osd_res_open would read, into buf of size bytes,
// without reading it; buf, or null when the name is refused, no file is
// found or the path does not fit.
VEQ_API char *osd_res_find(COM_DLL *ctx, const char *library, char *buf, int size);
VEQ_API void osd_res_close(OSD_RESFILE *res);
// The path of the file that was read.
VEQ_API const char *osd_res_path(const OSD_RESFILE *res);
// The bytes of resource (type, id) and their number in *length (may be
// null); null when the file has no such resource. Valid until the close.
VEQ_API const void *osd_res_data(const OSD_RESFILE *res, uint16_t type, uint16_t id,
                                 uint32_t *length);

// Signals: a 32-bit number sent to another process's queue
// "\QUEUES\SIGNAL_<pid>". Registration creates the own queue and a reading
// thread. With a window (hwnd not 0) the numbers 1 to 6, 10 and 15 post
// WM_CLOSE to it and every other number posts `msg` with the number as mp1
// and 0 as mp2, so the program handles them on the window's thread; without
// a window the reading thread calls fn (if any) with each number. The queue
// also carries the window messages other processes post to this process's
// windows. Null on failure, also when the queue exists already. Once
// registered, SIGTERM and SIGINT arrive as the numbers 15 and 2.
VEQ_API OSD_SIGNAL *osd_signal_register(OSD_SIGFN fn, uint32_t hwnd, uint32_t msg);
// Ends the reading thread, removes the queue, frees reg; returns null. Not
// to be called from the callback.
VEQ_API OSD_SIGNAL *osd_signal_unregister(OSD_SIGNAL *reg);
// 0 when the number was written to the target's queue, -1 when the target
// has no queue or the write failed.
VEQ_API int osd_signal(int32_t pid, int32_t signo);

// --- network names and printer queues (osd_net) ----------------------------

// The workstation's node (host) name, user, LAN group and logon domain, each
// in a static buffer made once per process (node and domain at most 15
// characters, user and group 20), without trailing blanks. A name the
// system does not give is an empty text, on every call.
VEQ_API const char *osd_net_getNodeName(void);
VEQ_API const char *osd_net_getUserName(void);
VEQ_API const char *osd_net_getGroupName(void);
VEQ_API const char *osd_net_getDomainName(void);
// Print queues of the spooler (CUPS). A printer text is the queue's
// description, ';' and its driver, cut to size bytes with the last byte NUL.
// getDefault: the default queue's text; getOne: the text of the first queue
// whose description equals the given one. Both leave buf unchanged when no
// queue matches and return 0, or -1 when there is no queue at all.
VEQ_API int osd_prnt_getDefault(char *buf, int size);
VEQ_API int osd_prnt_getOne(const char *description, char *buf, int size);
// The descriptions of all queues, each followed by a NUL; the first
// min(total, size) bytes are placed and their number returned. No server or
// no queue is an empty list: 0.
VEQ_API int osd_prnt_getAll(char *buf, int size);

// --- characters, strings, time, small services (osd_char, osd_str, ...) ---

// Code pages 437 and 850 convert to and from ISO 8859-1 ("ANSI") with fixed
// tables; codes below 128 never change. The process code page is 850.
// Other code pages go through the window manager's code-page translation
// (veq/pm_cp.h) to and from 850.
VEQ_API unsigned char osd_char_pcToAnsi(unsigned char c);
VEQ_API unsigned char osd_char_ansiToPc(unsigned char c);
// Convert src with its NUL into dst (may be src); codepage 0 = the
// process's. 1, or 0 for a null src or dst.
VEQ_API int osd_char_pcStringToAnsi(const char *src, char *dst, int codepage);
VEQ_API int osd_char_ansiStringToPc(const char *src, char *dst, int codepage);
// Terminal input: *flag = 1, *out = osd_char_pcToAnsi(c); returns *out.
VEQ_API unsigned char osd_char_vthPcToAnsi(unsigned char *out, unsigned char c, int *flag);
// Terminal output mapping by type (2, 3 special sets, others normal); *key
// gets the key byte (255 a plain character). Returns *key, or *out when key
// is null.
VEQ_API unsigned char osd_char_vthAnsiToPc(unsigned char *out, unsigned char *key,
                                           unsigned char c, int type, int *flag);
VEQ_API void osd_char_stringToUpper(char *s);  // does nothing
VEQ_API void osd_char_stringToLower(char *s);  // does nothing

VEQ_API char *osd_str_strlwr(char *s);
VEQ_API char *osd_str_strupr(char *s);
VEQ_API char *osd_str_strset(char *s, int c);
VEQ_API char *osd_str_strnset(char *s, int c, size_t n);
VEQ_API int osd_str_stricmp(const char *a, const char *b);
VEQ_API int osd_str_strnicmp(const char *a, const char *b, size_t n);
VEQ_API char *osd_str_strdup(const char *s);  // free() it
VEQ_API char *osd_str_itoa(int value, char *buf, int radix);
VEQ_API char *osd_str_ltoa(int32_t value, char *buf, int radix);
// Radix 10 (with sign) or 16 (no sign); other radixes give 0.
VEQ_API int osd_str_atoi(const char *text, int radix);

// Milliseconds since local midnight, to the hundredth of a second.
VEQ_API int32_t osd_clkticks(void);
// Broken-down local time of now (one record shared by the process).
VEQ_API struct tm *osd_time_getlocal(void);
VEQ_API void osd_sound_beep(void);
VEQ_API void osd_key_reset(void);  // does nothing
VEQ_API void osd_key_set(void);    // does nothing
VEQ_API int osd_key_isSet(int key);  // always 0

}  // extern "C"
