// The effects of the demo soundpack, synthesised: a bell, footsteps, a door,
// a sword hit and a coin. Each is 44100 Hz float samples from -1 to 1.
#ifndef OMBRITH_DEMO_SOUNDS_H
#define OMBRITH_DEMO_SOUNDS_H

#include <string>
#include <vector>

struct demo_sound {
  std::string name;           // the sound's name in the `sound` record
  int channels;               // 1 or 2
  std::vector<float> samples; // interleaved when stereo
};

std::vector<demo_sound> make_demo_sounds();

#endif
