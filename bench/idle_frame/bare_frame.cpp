// The yardstick of the idle benchmark (bench/idle_vs_frame.sh): a bare
// toolkit frame of the client's size with one 20 ms timer whose handler does
// nothing, so that its CPU use is what the toolkit itself costs with the
// client's heartbeat.
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/wx.h>

namespace {

class bare_frame : public wxFrame {
public:
  bare_frame() : wxFrame(nullptr, wxID_ANY, "Bare frame", wxDefaultPosition, wxSize(984, 728)), timer_(this)
  {
    Bind(wxEVT_TIMER, [](wxTimerEvent &) {});
    timer_.Start(20);
  }

private:
  wxTimer timer_;
};

class bare_app : public wxApp {
public:
  bool OnInit() override
  {
    (new bare_frame)->Show();
    return true;
  }
};

} // namespace

wxIMPLEMENT_APP(bare_app);
