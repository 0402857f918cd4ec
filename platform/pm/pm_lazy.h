// The drawing libraries of veqpm (cairo, fontconfig, FreeType), loaded when
// the process first draws, makes a window or asks for a font, not at start:
// most programs that link veqpm never draw (servers, tools). Every veqpm
// module includes the outside headers through this one; the macros below
// then route each call through the library's first-use pointer
// (veq/kernel/lazy.h). A function newly called from veqpm is added here, or
// the build reports it as an unresolved name of libveqpm.so.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "veq/kernel/lazy.h"

inline kn_lazy_lib pm_cairo_lib{"libcairo.so.2"};
inline kn_lazy_lib pm_fontconfig_lib{"libfontconfig.so.1"};
inline kn_lazy_lib pm_freetype_lib{"libfreetype.so.6"};

// cairo
#define cairo_arc KN_LAZY(pm_cairo_lib, cairo_arc)
#define cairo_arc_negative KN_LAZY(pm_cairo_lib, cairo_arc_negative)
#define cairo_clip KN_LAZY(pm_cairo_lib, cairo_clip)
#define cairo_close_path KN_LAZY(pm_cairo_lib, cairo_close_path)
#define cairo_create KN_LAZY(pm_cairo_lib, cairo_create)
#define cairo_destroy KN_LAZY(pm_cairo_lib, cairo_destroy)
#define cairo_fill KN_LAZY(pm_cairo_lib, cairo_fill)
#define cairo_font_options_create KN_LAZY(pm_cairo_lib, cairo_font_options_create)
#define cairo_font_options_set_antialias KN_LAZY(pm_cairo_lib, cairo_font_options_set_antialias)
#define cairo_font_options_set_hint_metrics KN_LAZY(pm_cairo_lib, cairo_font_options_set_hint_metrics)
#define cairo_font_options_set_hint_style KN_LAZY(pm_cairo_lib, cairo_font_options_set_hint_style)
#define cairo_font_options_set_subpixel_order KN_LAZY(pm_cairo_lib, cairo_font_options_set_subpixel_order)
#define cairo_ft_font_face_create_for_ft_face KN_LAZY(pm_cairo_lib, cairo_ft_font_face_create_for_ft_face)
#define cairo_glyph_path KN_LAZY(pm_cairo_lib, cairo_glyph_path)
#define cairo_has_current_point KN_LAZY(pm_cairo_lib, cairo_has_current_point)
#define cairo_image_surface_create KN_LAZY(pm_cairo_lib, cairo_image_surface_create)
#define cairo_image_surface_create_from_png_stream KN_LAZY(pm_cairo_lib, cairo_image_surface_create_from_png_stream)
#define cairo_image_surface_get_data KN_LAZY(pm_cairo_lib, cairo_image_surface_get_data)
#define cairo_image_surface_get_format KN_LAZY(pm_cairo_lib, cairo_image_surface_get_format)
#define cairo_image_surface_get_height KN_LAZY(pm_cairo_lib, cairo_image_surface_get_height)
#define cairo_image_surface_get_stride KN_LAZY(pm_cairo_lib, cairo_image_surface_get_stride)
#define cairo_image_surface_get_width KN_LAZY(pm_cairo_lib, cairo_image_surface_get_width)
#define cairo_line_to KN_LAZY(pm_cairo_lib, cairo_line_to)
#define cairo_matrix_init KN_LAZY(pm_cairo_lib, cairo_matrix_init)
#define cairo_move_to KN_LAZY(pm_cairo_lib, cairo_move_to)
#define cairo_new_sub_path KN_LAZY(pm_cairo_lib, cairo_new_sub_path)
#define cairo_paint KN_LAZY(pm_cairo_lib, cairo_paint)
#define cairo_rectangle KN_LAZY(pm_cairo_lib, cairo_rectangle)
#define cairo_region_contains_point KN_LAZY(pm_cairo_lib, cairo_region_contains_point)
#define cairo_region_copy KN_LAZY(pm_cairo_lib, cairo_region_copy)
#define cairo_region_create KN_LAZY(pm_cairo_lib, cairo_region_create)
#define cairo_region_create_rectangle KN_LAZY(pm_cairo_lib, cairo_region_create_rectangle)
#define cairo_region_destroy KN_LAZY(pm_cairo_lib, cairo_region_destroy)
#define cairo_region_get_extents KN_LAZY(pm_cairo_lib, cairo_region_get_extents)
#define cairo_region_get_rectangle KN_LAZY(pm_cairo_lib, cairo_region_get_rectangle)
#define cairo_region_intersect KN_LAZY(pm_cairo_lib, cairo_region_intersect)
#define cairo_region_intersect_rectangle KN_LAZY(pm_cairo_lib, cairo_region_intersect_rectangle)
#define cairo_region_is_empty KN_LAZY(pm_cairo_lib, cairo_region_is_empty)
#define cairo_region_num_rectangles KN_LAZY(pm_cairo_lib, cairo_region_num_rectangles)
#define cairo_region_subtract KN_LAZY(pm_cairo_lib, cairo_region_subtract)
#define cairo_region_translate KN_LAZY(pm_cairo_lib, cairo_region_translate)
#define cairo_region_union KN_LAZY(pm_cairo_lib, cairo_region_union)
#define cairo_region_union_rectangle KN_LAZY(pm_cairo_lib, cairo_region_union_rectangle)
#define cairo_region_xor KN_LAZY(pm_cairo_lib, cairo_region_xor)
#define cairo_restore KN_LAZY(pm_cairo_lib, cairo_restore)
#define cairo_save KN_LAZY(pm_cairo_lib, cairo_save)
#define cairo_scale KN_LAZY(pm_cairo_lib, cairo_scale)
#define cairo_set_antialias KN_LAZY(pm_cairo_lib, cairo_set_antialias)
#define cairo_set_dash KN_LAZY(pm_cairo_lib, cairo_set_dash)
#define cairo_set_fill_rule KN_LAZY(pm_cairo_lib, cairo_set_fill_rule)
#define cairo_set_font_face KN_LAZY(pm_cairo_lib, cairo_set_font_face)
#define cairo_set_font_matrix KN_LAZY(pm_cairo_lib, cairo_set_font_matrix)
#define cairo_set_font_options KN_LAZY(pm_cairo_lib, cairo_set_font_options)
#define cairo_set_line_cap KN_LAZY(pm_cairo_lib, cairo_set_line_cap)
#define cairo_set_line_join KN_LAZY(pm_cairo_lib, cairo_set_line_join)
#define cairo_set_line_width KN_LAZY(pm_cairo_lib, cairo_set_line_width)
#define cairo_set_operator KN_LAZY(pm_cairo_lib, cairo_set_operator)
#define cairo_set_source_rgb KN_LAZY(pm_cairo_lib, cairo_set_source_rgb)
#define cairo_set_source_rgba KN_LAZY(pm_cairo_lib, cairo_set_source_rgba)
#define cairo_set_source_surface KN_LAZY(pm_cairo_lib, cairo_set_source_surface)
#define cairo_show_glyphs KN_LAZY(pm_cairo_lib, cairo_show_glyphs)
#define cairo_status KN_LAZY(pm_cairo_lib, cairo_status)
#define cairo_stroke KN_LAZY(pm_cairo_lib, cairo_stroke)
#define cairo_surface_destroy KN_LAZY(pm_cairo_lib, cairo_surface_destroy)
#define cairo_surface_flush KN_LAZY(pm_cairo_lib, cairo_surface_flush)
#define cairo_surface_get_type KN_LAZY(pm_cairo_lib, cairo_surface_get_type)
#define cairo_surface_mark_dirty KN_LAZY(pm_cairo_lib, cairo_surface_mark_dirty)
#define cairo_surface_reference KN_LAZY(pm_cairo_lib, cairo_surface_reference)
#define cairo_surface_status KN_LAZY(pm_cairo_lib, cairo_surface_status)
#define cairo_surface_write_to_png KN_LAZY(pm_cairo_lib, cairo_surface_write_to_png)
#define cairo_translate KN_LAZY(pm_cairo_lib, cairo_translate)

// fontconfig
#define FcConfigSubstitute KN_LAZY(pm_fontconfig_lib, FcConfigSubstitute)
#define FcDefaultSubstitute KN_LAZY(pm_fontconfig_lib, FcDefaultSubstitute)
#define FcFontMatch KN_LAZY(pm_fontconfig_lib, FcFontMatch)
#define FcInit KN_LAZY(pm_fontconfig_lib, FcInit)
#define FcPatternAddInteger KN_LAZY(pm_fontconfig_lib, FcPatternAddInteger)
#define FcPatternAddString KN_LAZY(pm_fontconfig_lib, FcPatternAddString)
#define FcPatternCreate KN_LAZY(pm_fontconfig_lib, FcPatternCreate)
#define FcPatternDestroy KN_LAZY(pm_fontconfig_lib, FcPatternDestroy)
#define FcPatternGetInteger KN_LAZY(pm_fontconfig_lib, FcPatternGetInteger)
#define FcPatternGetString KN_LAZY(pm_fontconfig_lib, FcPatternGetString)
#define FcWeightFromOpenType KN_LAZY(pm_fontconfig_lib, FcWeightFromOpenType)

// FreeType
#define FT_Done_Face KN_LAZY(pm_freetype_lib, FT_Done_Face)
#define FT_Get_Advance KN_LAZY(pm_freetype_lib, FT_Get_Advance)
#define FT_Get_Char_Index KN_LAZY(pm_freetype_lib, FT_Get_Char_Index)
#define FT_Get_Sfnt_Table KN_LAZY(pm_freetype_lib, FT_Get_Sfnt_Table)
#define FT_Init_FreeType KN_LAZY(pm_freetype_lib, FT_Init_FreeType)
#define FT_New_Face KN_LAZY(pm_freetype_lib, FT_New_Face)
