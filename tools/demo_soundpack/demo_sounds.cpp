#include "demo_sounds.h"

#include <cmath>
#include <cstdint>

namespace {

const double RATE = 44100.0;
const double PI = 3.14159265358979323846;

// A fixed noise source, so every build makes the same files.
class noise {
public:
  explicit noise(uint32_t seed) : state(seed) {}
  double next()
  {
    state = state * 1664525u + 1013904223u;
    return (double)(state >> 8) / 8388608.0 - 1.0;
  }

private:
  uint32_t state;
};

struct partial {
  double frequency, amplitude, decay; // decay: seconds to fall to 1/e
};

// A sum of exponentially decaying sines starting at `start` seconds, with a
// 2 ms attack so that nothing clicks.
void add_partials(std::vector<double> &out, double start, const std::vector<partial> &partials, double detune = 1.0)
{
  size_t first = (size_t)(start * RATE);
  for (size_t i = first; i < out.size(); ++i) {
    double t = (double)(i - first) / RATE;
    double attack = t < 0.002 ? t / 0.002 : 1.0;
    double v = 0;
    for (const partial &p : partials)
      v += p.amplitude * std::exp(-t / p.decay) * std::sin(2 * PI * p.frequency * detune * t);
    out[i] += attack * v;
  }
}

// Noise through a one-pole low-pass (coefficient 0-1, lower is darker)
// under an attack / exponential decay envelope.
void add_noise_burst(std::vector<double> &out, double start, double amplitude, double decay, double lowpass,
                     uint32_t seed, bool highpass = false)
{
  noise n(seed);
  double low = 0;
  size_t first = (size_t)(start * RATE);
  for (size_t i = first; i < out.size(); ++i) {
    double t = (double)(i - first) / RATE;
    if (t > decay * 8)
      break;
    double x = n.next();
    low += lowpass * (x - low);
    double shaped = highpass ? x - low : low;
    double attack = t < 0.002 ? t / 0.002 : 1.0;
    out[i] += amplitude * attack * std::exp(-t / decay) * shaped;
  }
}

std::vector<double> silence(double seconds) { return std::vector<double>((size_t)(seconds * RATE), 0.0); }

// Scales so that the loudest sample is `peak` and fades the last
// `tail_seconds` out.
void finish(std::vector<double> &v, double peak, double tail_seconds = 0.02)
{
  double top = 0;
  for (double x : v)
    top = std::fmax(top, std::fabs(x));
  double gain = top > 0 ? peak / top : 0;
  size_t tail = (size_t)(tail_seconds * RATE);
  for (size_t i = 0; i < v.size(); ++i) {
    double fade = i + tail >= v.size() ? (double)(v.size() - i) / (double)tail : 1.0;
    v[i] *= gain * fade;
  }
}

// The same for a stereo pair, with one gain for both channels.
void finish_stereo(std::vector<double> &left, std::vector<double> &right, double peak)
{
  std::vector<double> both = left;
  both.insert(both.end(), right.begin(), right.end());
  double top = 0;
  for (double x : both)
    top = std::fmax(top, std::fabs(x));
  double gain = top > 0 ? peak / top : 0;
  size_t tail = (size_t)(0.02 * RATE);
  for (std::vector<double> *v : {&left, &right})
    for (size_t i = 0; i < v->size(); ++i) {
      double fade = i + tail >= v->size() ? (double)(v->size() - i) / (double)tail : 1.0;
      (*v)[i] *= gain * fade;
    }
}

std::vector<float> mono(const std::vector<double> &v)
{
  return std::vector<float>(v.begin(), v.end());
}

std::vector<float> stereo(const std::vector<double> &left, const std::vector<double> &right)
{
  std::vector<float> out(left.size() * 2);
  for (size_t i = 0; i < left.size(); ++i) {
    out[2 * i] = (float)left[i];
    out[2 * i + 1] = (float)(i < right.size() ? right[i] : 0.0);
  }
  return out;
}

// A large bronze bell: hum, prime, minor third, fifth, nominal and a few
// higher partials, each ringing out at its own rate, and the clang of the
// clapper.
demo_sound bell()
{
  std::vector<double> v = silence(3.0);
  add_partials(v, 0, {{110, 0.30, 1.9},
                      {220, 0.35, 1.4},
                      {264, 0.22, 1.0},
                      {330, 0.12, 0.8},
                      {440, 0.20, 0.7},
                      {553, 0.08, 0.4},
                      {662, 0.06, 0.3},
                      {925, 0.04, 0.2}});
  add_noise_burst(v, 0, 0.25, 0.012, 0.5, 7);
  finish(v, 0.45, 0.8);
  return {"demo/bell", 1, mono(v)};
}

// Three steps on packed earth, alternating feet: a low thump and a scuff of
// dark noise each.
demo_sound footsteps()
{
  std::vector<double> left = silence(0.95), right = silence(0.95);
  for (int step = 0; step < 3; ++step) {
    double at = 0.05 + 0.3 * step;
    std::vector<double> one = silence(0.95);
    add_partials(one, at, {{72, 0.5, 0.025}, {140, 0.15, 0.015}});
    add_noise_burst(one, at + 0.004, 0.9, 0.03, 0.12, 100u + (uint32_t)step);
    double pan_left = step % 2 ? 0.55 : 0.85, pan_right = step % 2 ? 0.85 : 0.55;
    for (size_t i = 0; i < one.size(); ++i) {
      left[i] += pan_left * one[i];
      right[i] += pan_right * one[i];
    }
  }
  finish_stereo(left, right, 0.45);
  return {"demo/footsteps", 2, stereo(left, right)};
}

// A wooden door: the hinge creaks (stick-slip pulses exciting two wooden
// resonances, faster and slower as the door swings), then it shuts with a
// dull thud.
demo_sound door()
{
  std::vector<double> creak = silence(1.4), thud = silence(1.4);
  double phase = 0;
  for (size_t i = 0; i < (size_t)(0.9 * RATE); ++i) {
    double t = (double)i / RATE;
    double rate = 48 + 22 * std::sin(2 * PI * 1.3 * t) + 8 * std::sin(2 * PI * 5.1 * t);
    phase += rate / RATE;
    if (phase >= 1) {
      phase -= 1;
      double swell = std::sin(PI * t / 0.9);
      add_partials(creak, t, {{880 + 60 * std::sin(2 * PI * 0.7 * t), 0.5 * swell, 0.004},
                              {1460, 0.3 * swell, 0.003}});
    }
  }
  add_partials(thud, 1.0, {{55, 0.9, 0.09}, {110, 0.3, 0.05}});
  add_noise_burst(thud, 1.0, 0.8, 0.04, 0.08, 21);
  std::vector<double> left(creak.size()), right(creak.size());
  for (size_t i = 0; i < creak.size(); ++i) {
    left[i] = 0.9 * creak[i] + thud[i];
    right[i] = 0.6 * creak[i] + thud[i];
  }
  finish_stereo(left, right, 0.45);
  return {"demo/door", 2, stereo(left, right)};
}

// Steel on steel: a sharp bright impact and inharmonic ringing partials,
// slightly detuned between the ears for a metallic shimmer.
demo_sound sword_hit()
{
  std::vector<partial> ring = {{1870, 0.30, 0.35}, {2430, 0.25, 0.30}, {3310, 0.20, 0.25},
                               {4580, 0.15, 0.18}, {5920, 0.10, 0.12}, {7110, 0.08, 0.08}};
  std::vector<double> left = silence(0.8), right = silence(0.8);
  add_partials(left, 0.0, ring, 1.0);
  add_partials(right, 0.0, ring, 1.004);
  add_noise_burst(left, 0.0, 0.9, 0.008, 0.3, 31, true);
  add_noise_burst(right, 0.0, 0.9, 0.008, 0.3, 32, true);
  finish_stereo(left, right, 0.45);
  return {"demo/sword_hit", 2, stereo(left, right)};
}

// A coin dropped on a counter: two bright pings, the second a little higher.
demo_sound coin()
{
  std::vector<double> v = silence(0.5);
  add_partials(v, 0.0, {{2093, 0.5, 0.12}, {2637, 0.25, 0.09}, {5400, 0.1, 0.04}});
  add_partials(v, 0.09, {{2349, 0.4, 0.14}, {2960, 0.2, 0.1}, {6100, 0.08, 0.03}});
  add_noise_burst(v, 0.0, 0.15, 0.003, 0.6, 41, true);
  finish(v, 0.4);
  return {"demo/coin", 1, mono(v)};
}

} // namespace

std::vector<demo_sound> make_demo_sounds() { return {bell(), footsteps(), door(), sword_hit(), coin()}; }
