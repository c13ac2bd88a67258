/*
 * Builds the device list the player chooses from and turns a remembered device name into a device
 * to open. Names are matched by equality alone, so the choice survives the library renumbering its
 * devices.
 */
#include "audio/audio_devices.h"

#include <set>

std::vector<std::string> vesk_output_device_choices(const std::vector<vesk_output_device> &devices,
                                                    int default_index)
{
  // The default device's name goes into `listed` first, so the loop below skips it. Devices with
  // empty names are skipped, and so are repeated names. For example, {0 "Speakers", 1 "Headset", 2
  // "Speakers"} with default 0 gives {"", "Headset"}.
  std::vector<std::string> choices{""};
  std::set<std::string> listed;
  for (const vesk_output_device &d : devices)
    if (d.index == default_index)
      listed.insert(d.name);
  for (const vesk_output_device &d : devices)
    if (!d.name.empty() && listed.insert(d.name).second)
      choices.push_back(d.name);
  return choices;
}

vesk_device_pick vesk_pick_output_device(const std::vector<vesk_output_device> &devices,
                                         const std::string &wanted)
{
  vesk_device_pick pick;
  // An empty choice means the default device: index -1 and missing false.
  if (wanted.empty())
    return pick;
  // The first of equal names, as the choices list them.
  for (const vesk_output_device &d : devices)
    if (d.name == wanted) {
      pick.index = d.index;
      return pick;
    }
  pick.missing = true;
  return pick;
}

std::string vesk_device_fallback_line(const std::string &wanted, const std::string &why)
{
  if (why.empty())
    return "The sound device \"" + wanted + "\" is not present; sounds play on the default device.";
  return "The sound device \"" + wanted + "\" could not be opened (" + why + "); sounds play on the default device.";
}
