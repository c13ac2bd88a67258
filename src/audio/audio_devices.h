// Choosing the output device. The audio library numbers its devices anew
// every time it starts, and a device can come and go (a headset unplugged),
// so the player's choice is kept as the device's name, with "" for the
// system's default device; the decisions here are free of the library so
// that they can be tested without a sound card.
#ifndef OMBRITH_AUDIO_AUDIO_DEVICES_H
#define OMBRITH_AUDIO_AUDIO_DEVICES_H

#include <string>
#include <vector>

// An output device as the audio library lists it.
struct vesk_output_device {
  int index;        // the library's number for it, valid while it runs
  std::string name; // what the player sees and the setting keeps
};

// The names the player chooses from: "" (the default device) first, then
// every other device in the library's order, each name once. The default
// device (`default_index`, -1 when there is none) is not listed again
// under its own name.
std::vector<std::string> vesk_output_device_choices(const std::vector<vesk_output_device> &devices,
                                                    int default_index);

// Which device to open for the player's choice.
struct vesk_device_pick {
  int index = -1;       // the library's number of the device to try first; -1 = the default
  bool missing = false; // a device was named that the list does not hold
};
vesk_device_pick vesk_pick_output_device(const std::vector<vesk_output_device> &devices,
                                         const std::string &wanted);

// The one line that tells the player the chosen device is not used: `why`
// is "" when the device is not present, else why it would not open.
std::string vesk_device_fallback_line(const std::string &wanted, const std::string &why);

#endif
