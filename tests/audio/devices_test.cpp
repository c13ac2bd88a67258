// Choosing the output device by name without a sound card: the list the
// player chooses from, which device a choice opens, and the line that says
// when the chosen one is passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_devices.h"

namespace {

// As the ALSA host API lists them on a typical machine; index 3 is the
// default and "hdmi" appears twice (two cards).
const std::vector<vesk_output_device> devices{
    {0, "HDA Intel PCH: ALC892 Analog (hw:0,0)"},
    {1, "hdmi"},
    {2, "USB headset"},
    {3, "default"},
    {5, "hdmi"},
    {6, "pulse"},
};

} // namespace

TEST(OutputDevices, TheDefaultComesFirstAndEveryOtherNameOnce)
{
  EXPECT_EQ(vesk_output_device_choices(devices, 3),
            (std::vector<std::string>{"", "HDA Intel PCH: ALC892 Analog (hw:0,0)", "hdmi", "USB headset", "pulse"}));
  // Without a default device every device is listed after the default entry.
  EXPECT_EQ(vesk_output_device_choices(devices, -1),
            (std::vector<std::string>{"", "HDA Intel PCH: ALC892 Analog (hw:0,0)", "hdmi", "USB headset", "default",
                                      "pulse"}));
  // Nothing present: the default entry alone.
  EXPECT_EQ(vesk_output_device_choices({}, -1), (std::vector<std::string>{""}));
}

TEST(OutputDevices, AChoiceOpensTheDeviceOfThatNameOrGivesWayToTheDefault)
{
  struct pick_case {
    const char *wanted;
    int index;
    bool missing;
  };
  const pick_case cases[] = {
      {"", -1, false},            // the default device
      {"USB headset", 2, false},  // by name, whatever its number
      {"hdmi", 1, false},         // the first of equal names
      {"usb headset", -1, true},  // names are exact
      {"Unplugged DAC", -1, true} // gone since it was chosen
  };
  for (const pick_case &c : cases) {
    SCOPED_TRACE(c.wanted);
    const vesk_device_pick pick = vesk_pick_output_device(devices, c.wanted);
    EXPECT_EQ(pick.index, c.index);
    EXPECT_EQ(pick.missing, c.missing);
  }
  EXPECT_TRUE(vesk_pick_output_device({}, "USB headset").missing);
}

TEST(OutputDevices, OneLineSaysTheChosenDeviceIsPassedOver)
{
  EXPECT_EQ(vesk_device_fallback_line("USB headset", ""),
            "The sound device \"USB headset\" is not present; sounds play on the default device.");
  EXPECT_EQ(vesk_device_fallback_line("USB headset", "Device unavailable"),
            "The sound device \"USB headset\" could not be opened (Device unavailable); sounds play on the default "
            "device.");
}
