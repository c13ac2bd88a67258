/*
 * Converts a rectangle of a bitmap's straight RGBA pixels into a cairo ARGB32 surface and paints
 * it. vesk_bitmap_area_surface clips the area to the bitmap, premultiplies each pixel and packs it
 * into a native-endian word. vesk_paint_bitmap_area puts that surface at the area's own position
 * in the context, paints it and destroys it once the paint is done.
 */
#include "gfx/paint_surface.h"

#include <cstdint>
#include <cstring>

#include <wx/rawbmp.h>

cairo_surface_t *vesk_bitmap_area_surface(vesk_bitmap &bitmap, const wxRect &area, wxRect *cut_out)
{
  if (!bitmap.IsOk())
    return nullptr;
  wxAlphaPixelData data(bitmap);
  if (!data)
    return nullptr;
  const wxRect cut = area.Intersect(wxRect(0, 0, data.GetWidth(), data.GetHeight()));
  if (cut.IsEmpty())
    return nullptr;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cut.GetWidth(), cut.GetHeight());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  unsigned char *to_base = cairo_image_surface_get_data(surface);
  // Cairo may pad its rows, so rows are stepped by its stride rather than by width times 4.
  const int to_stride = cairo_image_surface_get_stride(surface);
  const unsigned char *from_base = reinterpret_cast<const unsigned char *>(data.GetPixels().m_ptr);
  const int from_stride = data.GetRowStride();
  constexpr int R = wxAlphaPixelFormat::RED;
  constexpr int G = wxAlphaPixelFormat::GREEN;
  constexpr int B = wxAlphaPixelFormat::BLUE;
  constexpr int A = wxAlphaPixelFormat::ALPHA;
  for (int y = 0; y < cut.GetHeight(); ++y) {
    const unsigned char *from =
        from_base + (ptrdiff_t)(cut.GetTop() + y) * from_stride + (ptrdiff_t)cut.GetLeft() * 4;
    unsigned char *to = to_base + (ptrdiff_t)y * to_stride;
    for (int x = 0; x < cut.GetWidth(); ++x, from += 4, to += 4) {
      uint32_t r = from[R], g = from[G], b = from[B];
      const uint32_t a = from[A];
      // Panels are opaque almost everywhere; other pixels are premultiplied
      // with the rounding cairo itself uses.
      if (a != 255) {
        // With r = 200 and a = 128, this gives (25600 + 127) / 255 = 100.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      const uint32_t word = (a << 24) | (r << 16) | (g << 8) | b;
      // Copying the word keeps the machine's byte order, which is the order ARGB32 expects.
      std::memcpy(to, &word, 4);
    }
  }
  // Cairo must be told that its pixel data was written directly before the surface is used.
  cairo_surface_mark_dirty(surface);
  if (cut_out)
    *cut_out = cut;
  return surface;
}

bool vesk_paint_bitmap_area(cairo_t *cr, vesk_bitmap &bitmap, const wxRect &area)
{
  if (!cr)
    return false;
  wxRect cut;
  cairo_surface_t *source = vesk_bitmap_area_surface(bitmap, area, &cut);
  if (!source)
    return false;
  cairo_save(cr);
  cairo_set_source_surface(cr, source, cut.GetLeft(), cut.GetTop());
  // Nearest filtering keeps each pixel exact instead of blending it with its neighbours.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(source);
  return true;
}
