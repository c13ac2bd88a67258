#include "gfx/font_settings.h"

#include <wx/fontutil.h>

#include "config/config_store.h"
#include "gfx/display_globals.h"
#include "gfx/font.h"

namespace {

// The toolkit's native description of a font, as text.
std::string describe(const wxFont *font)
{
  if (!font || !font->IsOk())
    return std::string();
  return std::string(font->GetNativeFontInfoDesc().utf8_str().data());
}

// Gives a shared font the face described by `description` at `size`; only
// the size when the toolkit does not accept the description.
void apply_one_font(vesk_font *font, const std::string &description, int size)
{
  if (!font)
    return;
  // Rendering the glyphs again is costly (a login selects a configuration,
  // and a server may send many logins): a font that already is what the
  // configuration asks for stays as it is.
  wxNativeFontInfo info;
  if (!description.empty() && info.FromString(wxString::FromUTF8(description.c_str()))) {
    wxFont described(info);
    if (described.IsOk()) {
      described.SetPointSize(size);
      if (font->GetPointSize() != size || describe(font) != describe(&described))
        font->bulk_change_font(described);
      return;
    }
  }
  if (font->GetPointSize() != size)
    font->SetPointSize(size);
}

class shared_fonts : public config_font_host {
public:
  config_fonts current() override
  {
    config_fonts f;
    f.font = describe(global_font);
    f.font_size = global_font_size;
    f.button_font = describe(global_button_small_font);
    f.button_font_size = global_button_small_font ? global_button_small_font->GetPointSize() : 7;
    return f;
  }

  void apply(const config_fonts &f) override
  {
    global_font_size = f.font_size;
    apply_one_font(global_font, f.font, f.font_size);
    apply_one_font(global_button_small_font, f.button_font, f.button_font_size);
    apply_one_font(global_button_large_font, f.button_font, f.button_font_size + 2);
  }
};

shared_fonts the_shared_fonts;

} // namespace

void vesk_connect_fonts_to_config() { MConfig::set_font_host(&the_shared_fonts); }
