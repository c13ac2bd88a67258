// A panel's pixels handed to the toolkit's painter.
//
// A panel draws into its bitmap, whose pixels are straight (not
// premultiplied) RGBA bytes. The toolkit paints with cairo, which takes
// premultiplied native-endian ARGB words. The toolkit's own bitmap drawing
// converts the whole bitmap on every paint; these convert only the
// rectangle a paint shows, into a surface that lives for that paint.
#ifndef OMBRITH_GFX_PAINT_SURFACE_H
#define OMBRITH_GFX_PAINT_SURFACE_H

#include <cairo.h>
#include <wx/gdicmn.h>

#include "gfx/bitmap.h"

// A new surface of the size of `area` cut to the bitmap, holding the
// bitmap's pixels from there; the caller destroys it. Null when the area
// lies outside the bitmap, the bitmap grants no access to its pixels or
// cairo could not make the surface. `*cut` receives the area as cut.
cairo_surface_t *vesk_bitmap_area_surface(vesk_bitmap &bitmap, const wxRect &area, wxRect *cut);

// Paints the bitmap's pixels inside `area` at the same place in `cr`
// (within the context's clip). False when nothing could be painted.
bool vesk_paint_bitmap_area(cairo_t *cr, vesk_bitmap &bitmap, const wxRect &area);

#endif
