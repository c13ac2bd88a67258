// A panel's pixels handed to the painter: the same words the toolkit's own
// conversion makes, only for the painted rectangle, painted in its place.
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

TEST(PaintSurface, ConvertsLikeTheToolkitForTheAreaCutToTheBitmap)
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

  struct area_case {
    wxRect area, cut;
  } cases[] = {
      {wxRect(1, 1, 4, 3), wxRect(1, 1, 4, 3)},
      {wxRect(-3, -3, 100, 100), wxRect(0, 0, 7, 5)},
      {wxRect(5, 4, 9, 9), wxRect(5, 4, 2, 1)},
  };
  for (const area_case &c : cases) {
    wxRect cut;
    cairo_surface_t *s = vesk_bitmap_area_surface(b, c.area, &cut);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cut, c.cut);
    EXPECT_EQ(cairo_image_surface_get_width(s), cut.GetWidth());
    EXPECT_EQ(cairo_image_surface_get_height(s), cut.GetHeight());
    for (int y = 0; y < cut.GetHeight(); ++y)
      for (int x = 0; x < cut.GetWidth(); ++x)
        EXPECT_EQ(word_at(s, x, y), word_at(expected, cut.GetLeft() + x, cut.GetTop() + y))
            << cut.GetLeft() + x << "," << cut.GetTop() + y;
    cairo_surface_destroy(s);
  }
  // An area off the bitmap gives nothing.
  EXPECT_EQ(vesk_bitmap_area_surface(b, wxRect(7, 0, 3, 3), nullptr), nullptr);
  cairo_surface_destroy(expected);
}

TEST(PaintSurface, PaintsTheAreaInItsPlaceAndNothingElse)
{
  REQUIRE_DISPLAY();
  vesk_bitmap green(9, 2);
  green.Clear(vesk_GREEN);
  cairo_surface_t *screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 12, 4);
  cairo_t *cr = cairo_create(screen);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  EXPECT_TRUE(vesk_paint_bitmap_area(cr, green, wxRect(2, 1, 20, 20)));
  EXPECT_FALSE(vesk_paint_bitmap_area(cr, green, wxRect(9, 0, 2, 2)));
  EXPECT_FALSE(vesk_paint_bitmap_area(nullptr, green, wxRect(0, 0, 9, 2)));
  cairo_destroy(cr);
  // Over blue, the opaque green covers exactly columns 2-8 of row 1.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x <= 8 && y == 1;
      EXPECT_EQ(word_at(screen, x, y) & 0xFFFFFF, inside ? 0x00FF00u : 0x0000FFu) << x << "," << y;
    }
  cairo_surface_destroy(screen);
}
