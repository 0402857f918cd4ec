// The printing and PDF libraries of veqprn (CUPS, cairo), loaded on the
// first printer call, not at start: veqosdp2 links veqprn for its printer
// queues, so every program of the system links it, and few of them print.
// The modules include the outside headers through this one; the macros
// below route each call through the library's first-use pointer
// (veq/kernel/lazy.h). A function newly called from veqprn is added here, or
// the build reports it as an unresolved name of libveqprn.so.
#pragma once

#include <cairo-pdf.h>
#include <cairo-tee.h>
#include <cairo.h>
#include <cups/cups.h>
#include <cups/pwg.h>

#include "veq/kernel/lazy.h"

inline kn_lazy_lib prn_cairo_lib{"libcairo.so.2"};
inline kn_lazy_lib prn_cups_lib{"libcups.so.2"};

// cairo
#define cairo_image_surface_create KN_LAZY(prn_cairo_lib, cairo_image_surface_create)
#define cairo_pdf_surface_create_for_stream KN_LAZY(prn_cairo_lib, cairo_pdf_surface_create_for_stream)
#define cairo_recording_surface_create KN_LAZY(prn_cairo_lib, cairo_recording_surface_create)
#define cairo_surface_create_observer KN_LAZY(prn_cairo_lib, cairo_surface_create_observer)
#define cairo_surface_destroy KN_LAZY(prn_cairo_lib, cairo_surface_destroy)
#define cairo_surface_finish KN_LAZY(prn_cairo_lib, cairo_surface_finish)
#define cairo_surface_observer_add_fill_callback KN_LAZY(prn_cairo_lib, cairo_surface_observer_add_fill_callback)
#define cairo_surface_observer_add_glyphs_callback KN_LAZY(prn_cairo_lib, cairo_surface_observer_add_glyphs_callback)
#define cairo_surface_observer_add_mask_callback KN_LAZY(prn_cairo_lib, cairo_surface_observer_add_mask_callback)
#define cairo_surface_observer_add_paint_callback KN_LAZY(prn_cairo_lib, cairo_surface_observer_add_paint_callback)
#define cairo_surface_observer_add_stroke_callback KN_LAZY(prn_cairo_lib, cairo_surface_observer_add_stroke_callback)
#define cairo_surface_set_device_scale KN_LAZY(prn_cairo_lib, cairo_surface_set_device_scale)
#define cairo_surface_show_page KN_LAZY(prn_cairo_lib, cairo_surface_show_page)
#define cairo_surface_status KN_LAZY(prn_cairo_lib, cairo_surface_status)
#define cairo_tee_surface_add KN_LAZY(prn_cairo_lib, cairo_tee_surface_add)
#define cairo_tee_surface_create KN_LAZY(prn_cairo_lib, cairo_tee_surface_create)

// CUPS
#define cupsAddOption KN_LAZY(prn_cups_lib, cupsAddOption)
#define cupsCancelJob2 KN_LAZY(prn_cups_lib, cupsCancelJob2)
#define cupsCopyDestInfo KN_LAZY(prn_cups_lib, cupsCopyDestInfo)
#define cupsCreateJob KN_LAZY(prn_cups_lib, cupsCreateJob)
#define cupsFindDestDefault KN_LAZY(prn_cups_lib, cupsFindDestDefault)
#define cupsFinishDocument KN_LAZY(prn_cups_lib, cupsFinishDocument)
#define cupsFreeDestInfo KN_LAZY(prn_cups_lib, cupsFreeDestInfo)
#define cupsFreeDests KN_LAZY(prn_cups_lib, cupsFreeDests)
#define cupsFreeOptions KN_LAZY(prn_cups_lib, cupsFreeOptions)
#define cupsGetDest KN_LAZY(prn_cups_lib, cupsGetDest)
#define cupsGetDestMediaByIndex KN_LAZY(prn_cups_lib, cupsGetDestMediaByIndex)
#define cupsGetDestMediaCount KN_LAZY(prn_cups_lib, cupsGetDestMediaCount)
#define cupsGetDestMediaDefault KN_LAZY(prn_cups_lib, cupsGetDestMediaDefault)
#define cupsGetDests2 KN_LAZY(prn_cups_lib, cupsGetDests2)
#define cupsGetOption KN_LAZY(prn_cups_lib, cupsGetOption)
#define cupsStartDocument KN_LAZY(prn_cups_lib, cupsStartDocument)
#define cupsWriteRequestData KN_LAZY(prn_cups_lib, cupsWriteRequestData)
#define ippGetString KN_LAZY(prn_cups_lib, ippGetString)
#define pwgMediaForLegacy KN_LAZY(prn_cups_lib, pwgMediaForLegacy)
#define pwgMediaForPPD KN_LAZY(prn_cups_lib, pwgMediaForPPD)
#define pwgMediaForPWG KN_LAZY(prn_cups_lib, pwgMediaForPWG)
