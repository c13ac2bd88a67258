// A panel's pixels in the form the screen takes them.
//
// A panel draws into its bitmap, whose pixels are straight (not
// premultiplied) RGBA bytes. The toolkit paints with cairo, which takes
// premultiplied native-endian ARGB words. The toolkit's own bitmap drawing
// converts the whole bitmap into a new cairo surface on every paint. This
// surface is made once per size and keeps the converted pixels between
// paints, so a paint converts only the rectangle it shows.
#ifndef OMBRITH_GFX_PAINT_SURFACE_H
#define OMBRITH_GFX_PAINT_SURFACE_H

#include <cairo.h>
#include <wx/gdicmn.h>

#include "gfx/bitmap.h"

class vesk_paint_surface {
public:
  vesk_paint_surface() = default;
  vesk_paint_surface(const vesk_paint_surface &) = delete;
  vesk_paint_surface &operator=(const vesk_paint_surface &) = delete;
  ~vesk_paint_surface() { release(); }

  // Copies the bitmap's pixels inside `area` (cut to the bitmap) into the
  // surface, which is made anew when the bitmap's size changed. False when
  // the bitmap grants no access to its pixels or cairo could not make the
  // surface; the surface is then left as it was.
  bool update(vesk_bitmap &bitmap, const wxRect &area);
  // Paints the surface with its top-left corner at (0, 0), within the
  // context's clip. Nothing without a surface.
  void paint(cairo_t *cr) const;
  // Frees the surface; the next update makes it again.
  void release();

  cairo_surface_t *surface() const { return surface_; }

private:
  cairo_surface_t *surface_ = nullptr;
};

#endif
