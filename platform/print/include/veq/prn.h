// veqprn: the print provider. Queues of the spooler, an information device
// per queue (its forms at 300 pels per inch) and queued devices (print
// jobs) whose pages are drawn through a presentation space of the window
// manager on a cairo PDF surface, or whose data goes raw to the printer.
//
// Back end, chosen by the setting VEQ_PRINT:
//   cups    (default) queues and jobs of the CUPS server (libcups); a drawn
//           job goes as PDF, a raw one as CUPS_FORMAT_RAW;
//   file    each job a new file (mode 0600) in the folder VEQ_PRINT_DIR,
//           else "print" in the private run directory:
//           "<queue>-<pid>-<n>-<random>" with ".pdf" for a drawn job, ".prn"
//           for a raw one;
//   record  one text log "<VEQ_PRINT_DIR>/print.log" of every job: its
//           start, texts with position and font, fills, lines with their
//           ends ("line x0 y0 x1 y1", one a segment), strokes, new frames,
//           raw bytes and its end, in pels.
// The file and record back ends take their queues from the file named by
// VEQ_PRINT_QUEUES (one queue a line: name;description;driver;default 0/1),
// else from the CUPS server.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/pm_types.h"

extern "C" {

// Pels per inch of every device.
inline constexpr int32_t PRN_PELS_PER_INCH = 300;

// A queue. driverData: the destination's options as "name=value" texts,
// each followed by a NUL (driverDataLen bytes); owned by the queue list.
struct PRN_QUEUE {
  char name[256];
  char description[256];  // "printer-info", else the name
  char driver[256];       // "printer-make-and-model"
  int32_t isDefault;
  char *driverData;
  int32_t driverDataLen;
};

// A form of a queue (sizes in mm, the clip rectangle left, bottom, right,
// top in mm from the sheet's lower left corner; the size in pels).
enum { PRN_FORM_CURRENT = 1, PRN_FORM_SELECTABLE = 2 };
struct PRN_FORM {
  char name[32];
  int32_t cx, cy;
  int32_t xLeftClip, yBottomClip, xRightClip, yTopClip;
  int32_t xPels, yPels;
  int32_t attributes;
};

// The back end in use: "cups", "file" or "record" (an unknown setting is
// "cups").
VEQ_API const char *prn_backend(void);

// All queues into a new list (*queues, freed with prn_freeQueues); their
// number, 0 when there is none.
VEQ_API int32_t prn_queues(PRN_QUEUE **queues);
VEQ_API void prn_freeQueues(PRN_QUEUE *queues, int32_t count);

// Information device: up to max forms of the queue, the default media
// marked current; the number written (0: none known).
VEQ_API int32_t prn_forms(const char *queue, PRN_FORM *forms, int32_t max);

// Queued device: a job on the queue, of `copies` copies, drawn on sheets of
// the form (a name of prn_forms; null or unknown: A4). The job becomes a
// drawn job at its first prn_jobPS and a raw job at its first prn_jobRaw.
// Null when the back end cannot take a job.
struct PRN_JOB;
VEQ_API PRN_JOB *prn_jobOpen(const char *queue, const char *document, int32_t copies, const char *form);
// The presentation space of a drawn job (pels, origin at the sheet's lower
// left corner); 0 for a raw job or when the sheet cannot be made.
VEQ_API PM_HPS prn_jobPS(PRN_JOB *job);
// Ends the sheet. A sheet on which nothing was drawn since the last is not
// ejected (the record says "newframe empty"); a raw job sends nothing. 0,
// -1 for a bad job.
VEQ_API int32_t prn_jobNewFrame(PRN_JOB *job);
// Bytes of a raw job. 0; -1 for a drawn job or a failed write.
VEQ_API int32_t prn_jobRaw(PRN_JOB *job, const void *data, int32_t len);
// Sends the job (a job without pages or bytes sends nothing) and frees it:
// 0, -1 when it could not be sent.
VEQ_API int32_t prn_jobEnd(PRN_JOB *job);
// Drops the job without sending anything and frees it.
VEQ_API void prn_jobCancel(PRN_JOB *job);
// Where the job's data lies until it ends (the file back end: its file);
// empty before the job is drawn or raw.
VEQ_API const char *prn_jobPath(PRN_JOB *job);

}  // extern "C"
