#include "gfx/paint_surface.h"

#include <cstdint>
#include <cstring>

#include <wx/rawbmp.h>

bool vesk_paint_surface::update(vesk_bitmap &bitmap, const wxRect &area)
{
  if (!bitmap.IsOk())
    return false;
  wxAlphaPixelData data(bitmap);
  if (!data)
    return false;
  const int width = data.GetWidth();
  const int height = data.GetHeight();
  if (surface_ && (cairo_image_surface_get_width(surface_) != width ||
                   cairo_image_surface_get_height(surface_) != height))
    release();
  if (!surface_) {
    cairo_surface_t *made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(made);
      return false;
    }
    surface_ = made;
  }
  const wxRect cut = area.Intersect(wxRect(0, 0, width, height));
  if (cut.IsEmpty())
    return true;

  cairo_surface_flush(surface_);
  unsigned char *to_base = cairo_image_surface_get_data(surface_);
  const int to_stride = cairo_image_surface_get_stride(surface_);
  const unsigned char *from_base = reinterpret_cast<const unsigned char *>(data.GetPixels().m_ptr);
  const int from_stride = data.GetRowStride();
  constexpr int R = wxAlphaPixelFormat::RED;
  constexpr int G = wxAlphaPixelFormat::GREEN;
  constexpr int B = wxAlphaPixelFormat::BLUE;
  constexpr int A = wxAlphaPixelFormat::ALPHA;
  for (int y = cut.GetTop(); y <= cut.GetBottom(); ++y) {
    const unsigned char *from = from_base + (ptrdiff_t)y * from_stride + (ptrdiff_t)cut.GetLeft() * 4;
    unsigned char *to = to_base + (ptrdiff_t)y * to_stride + (ptrdiff_t)cut.GetLeft() * 4;
    for (int x = 0; x < cut.GetWidth(); ++x, from += 4, to += 4) {
      uint32_t r = from[R], g = from[G], b = from[B];
      const uint32_t a = from[A];
      // Panels are opaque almost everywhere; other pixels are premultiplied
      // with the rounding cairo itself uses.
      if (a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      const uint32_t word = (a << 24) | (r << 16) | (g << 8) | b;
      std::memcpy(to, &word, 4);
    }
  }
  cairo_surface_mark_dirty_rectangle(surface_, cut.GetLeft(), cut.GetTop(), cut.GetWidth(), cut.GetHeight());
  return true;
}

void vesk_paint_surface::paint(cairo_t *cr) const
{
  if (!surface_ || !cr)
    return;
  cairo_save(cr);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void vesk_paint_surface::release()
{
  if (surface_)
    cairo_surface_destroy(surface_);
  surface_ = nullptr;
}
