// The panel's pixels as the screen takes them: the same words the toolkit's
// own conversion makes, only inside the painted rectangle, a new surface for
// a new size, and a paint that shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <gdk/gdk.h>
#include <wx/rawbmp.h>

#include "gfx/paint_surface.h"
#include "pixels.h"

namespace {

uint32_t word_at(cairo_surface_t *s, int x, int y)
{
  cairo_surface_flush(s);
  uint32_t w;
  std::memcpy(&w, cairo_image_surface_get_data(s) + (ptrdiff_t)y * cairo_image_surface_get_stride(s) + x * 4, 4);
  return w;
}

// A 7 x 5 bitmap of distinct colours whose alpha runs through opaque,
// partial and clear values.
vesk_bitmap patterned_bitmap()
{
  vesk_bitmap b(7, 5);
  wxAlphaPixelData data(b);
  wxAlphaPixelData::Iterator row(data);
  for (int y = 0; y < 5; ++y, row.OffsetY(data, 1)) {
    wxAlphaPixelData::Iterator p = row;
    for (int x = 0; x < 7; ++x, ++p) {
      p.Red() = (unsigned char)(37 * x + 11 * y);
      p.Green() = (unsigned char)(255 - 29 * x);
      p.Blue() = (unsigned char)(200 + 13 * y);
      static const unsigned char alphas[] = {255, 254, 128, 1, 0, 255, 77};
      p.Alpha() = alphas[(x + y) % 7];
    }
  }
  return b;
}

} // namespace

TEST(PaintSurface, ConvertsLikeTheToolkitInsideTheAreaOnly)
{
  REQUIRE_DISPLAY();
  vesk_bitmap b = patterned_bitmap();

  // What the toolkit's own bitmap drawing gives for the whole bitmap.
  cairo_surface_t *expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 7, 5);
  cairo_t *cr = cairo_create(expected);
  gdk_cairo_set_source_pixbuf(cr, b.GetPixbuf(), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);

  vesk_paint_surface s;
  ASSERT_TRUE(s.update(b, wxRect(1, 1, 4, 3)));
  ASSERT_NE(s.surface(), nullptr);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 3;
      EXPECT_EQ(word_at(s.surface(), x, y), inside ? word_at(expected, x, y) : 0u) << x << "," << y;
    }

  // An area reaching past the bitmap is cut to it; the rest comes in.
  EXPECT_TRUE(s.update(b, wxRect(-3, -3, 100, 100)));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(word_at(s.surface(), x, y), word_at(expected, x, y)) << x << "," << y;
  cairo_surface_destroy(expected);
}

TEST(PaintSurface, FollowsTheBitmapsSizeAndPaintsAtTheOrigin)
{
  REQUIRE_DISPLAY();
  vesk_paint_surface s;
  vesk_bitmap small(4, 3);
  small.Clear(vesk_RED);
  ASSERT_TRUE(s.update(small, wxRect(0, 0, 4, 3)));

  vesk_bitmap wide(9, 2);
  wide.Clear(vesk_GREEN);
  ASSERT_TRUE(s.update(wide, wxRect(0, 0, 9, 2)));
  EXPECT_EQ(cairo_image_surface_get_width(s.surface()), 9);
  EXPECT_EQ(cairo_image_surface_get_height(s.surface()), 2);

  // Painted over blue, the opaque green covers exactly its own 9 x 2 pixels.
  cairo_surface_t *screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 12, 4);
  cairo_t *cr = cairo_create(screen);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  s.paint(cr);
  cairo_destroy(cr);
  EXPECT_EQ(word_at(screen, 0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(word_at(screen, 8, 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(word_at(screen, 9, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(word_at(screen, 0, 2) & 0xFFFFFF, 0x0000FFu);
  cairo_surface_destroy(screen);

  s.release();
  EXPECT_EQ(s.surface(), nullptr);
  s.paint(nullptr); // nothing to paint, no context: no harm
}
