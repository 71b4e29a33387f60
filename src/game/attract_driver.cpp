/*
 * Runs a feedback loop for each demo car: attract_step compares the car record in guest memory
 * with the recording at the current half-frame time, and drive_control turns the difference into
 * the control word for the guest's car step. snapshot_course_data has to run first, because a swap
 * with an empty store raises a fatal error. Car 1's recording lies inside the swapped range, so
 * frames are read before the race data goes in or after it has come out. The store, the gains and
 * the log are shared by both cars.
 */
#include "game/attract_driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "machine/fatal.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The car routines the driver runs, called through the registry.
constexpr uint32_t kCarStep = 0x06006C4C;
constexpr uint32_t kCarSection = 0x06007EAC;
constexpr uint32_t kCarHeading = 0x06007CF8;
constexpr uint32_t kCarReset = 0x0600609C;
constexpr uint32_t kHandlingSetUp = 0x060090FC;
constexpr uint32_t kCarsCollide = 0x0600C628;
constexpr uint32_t kLoadArchive = 0x0600F354;
constexpr uint32_t kRaceArchiveNames = 0x06004780;  // u32 x course: the race archive's name
constexpr uint32_t kStartTable = 0x002996D0;
constexpr uint32_t kCarReplayFrame = 0x508;  // u32: the car's next recorded frame
constexpr uint32_t kEngineFactor = 0x060AA174;
constexpr uint32_t kMirrored = 0x060AA82E;
constexpr uint32_t kShotSteps = kDirector + CameraDirector::kElapsed;
constexpr uint32_t kCurrentShot = kDirector + CameraDirector::kCurrent;

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kFixed = 65536.0;
constexpr double kSteerRange = 0.839996337890625;  // the car's full steering angle, radians
constexpr int32_t kHalfTurn = 205887, kTurn = 411775;  // 16.16 radians
constexpr int32_t kShiftRpm = 0x17A20000, kMaxRpm = 0x225FFFFF;

orv::Machine& machine() { return orv::Machine::instance(); }
int32_t s32_at(uint32_t address) { return int32_t(machine().read32(address)); }
double fixed_at(uint32_t address) { return s32_at(address) / kFixed; }

// The race data of one course, kept for the process.
struct CourseStore {
  int16_t course = 0;
  // Empty until the first snapshot, then exactly kCourseDataBytes long. While a CourseDataIn
  // lives, these bytes are the demo's data and the race data is in guest RAM.
  std::vector<uint8_t> bytes;
};
CourseStore& store() {
  static CourseStore s;
  return s;
}

struct LogFile {
  // Set at the first attempt even if no file opens, so that a second fopen cannot truncate a log
  // already begun.
  bool tried = false;
  std::unique_ptr<FILE, int (*)(FILE*)> file{nullptr, std::fclose};
};
LogFile& log_file() {
  static LogFile l;
  return l;
}

struct GainsCache {
  bool read = false;
  AttractGains gains;
};
GainsCache& gains_cache() {
  static GainsCache g;
  return g;
}

const AttractGains& gains() {
  GainsCache& g = gains_cache();
  if (!g.read) {
    g.gains = parse_attract_gains();
    g.read = true;
  }
  return g.gains;
}

double wrap_angle(double a) {
  while (a > std::numbers::pi) a -= kTwoPi;
  while (a < -std::numbers::pi) a += kTwoPi;
  return a;
}

uint32_t frames_base(uint32_t car) { return car == kPlayerCar1 ? kAttractCar1Frames : kAttractCar2Frames; }

// Index of the frame the car's replay pointer stands at, within its own recording: a pointer three
// frames past the base gives 3.
uint32_t frame_index(uint32_t car) {
  return (machine().read32(car + kCarReplayFrame) - frames_base(car)) / kRecordedFrameBytes;
}

AttractSample read_frame(uint32_t f) {
  orv::Machine& m = machine();
  AttractSample s;
  s.x = fixed_at(f + 12);
  s.y = fixed_at(f + 16);
  s.z = fixed_at(f + 20);
  s.yaw = fixed_at(f + 4);
  s.steer = fixed_at(f + 24);
  s.speed = fixed_at(f + 72);
  // The recorded velocities have 12 fraction bits; the shift brings them to 16.16, so 0x1000
  // becomes 0x10000, which reads as 1.0.
  s.vx = int32_t(uint32_t(orv::sext16(m.read16(f + 76))) << 4) / kFixed;
  s.vz = int32_t(uint32_t(orv::sext16(m.read16(f + 78))) << 4) / kFixed;
  return s;
}

// The store in guest RAM for its scope, swapped out again on every exit.
class CourseDataIn {
 public:
  // Scopes must not be nested: the swap is an exchange, so an inner one would put the demo's data
  // back while the outer one still needs the race data.
  CourseDataIn() { swap_course_data(); }
  ~CourseDataIn() { swap_course_data(); }
  CourseDataIn(const CourseDataIn&) = delete;
  CourseDataIn& operator=(const CourseDataIn&) = delete;
};

void find_section(uint32_t car) {
  const CourseDataIn in;
  call_guest(kCarSection, car);
}

// The angular rate between two recorded angles, taken the short way round.
uint32_t angle_rate(int32_t from, int32_t to) {
  // From 200000 to -200000 the difference is -400000, below minus half a turn, so a whole turn is
  // added: 11775. The result is stored times 16 (188400 here), which drive_control undoes with its
  // factor 0.0625.
  int32_t d = int32_t(uint32_t(to) - uint32_t(from));
  if (d > kHalfTurn) d -= kTurn;
  else if (d < -kHalfTurn) d += kTurn;
  return uint32_t(d) << 4;
}

int32_t fixed_product(int32_t a, int32_t b) { return int32_t(uint32_t(uint64_t(int64_t(a) * b >> 16))); }

// The highest gear whose engine speed at the recorded speed reaches the shift point.
void set_gear(uint32_t car, uint32_t f) {
  orv::Machine& m = machine();
  const uint32_t ratios = m.read32(car + CarRecord::kGearRatios);
  const int32_t q = fixed_product(s32_at(f + 72), s32_at(kEngineFactor));
  int32_t gear = 4, rpm = 0;
  // When no gear reaches the shift point, the loop ends at 0 with first gear's engine speed in
  // rpm; the maximum below then makes the gear 1, so the two still belong together.
  for (; gear >= 1; --gear) {
    const int32_t p = fixed_product(s32_at(ratios + 4 + 4 * uint32_t(gear)), s32_at(car + CarRecord::kRatioScale));
    rpm = fixed_product(p, q);
    if (rpm >= kShiftRpm) break;
  }
  gear = std::max(gear, 1);
  const int32_t r = std::clamp(rpm, 0, kMaxRpm);
  m.write16(car + CarRecord::kGear, uint32_t(gear));
  m.write32(car + CarRecord::kRpm, uint32_t(r));
  m.write32(car + CarRecord::kTargetRpm, uint32_t(r));
  m.write32(car + CarRecord::kClutch, 0);
  m.write32(car + CarRecord::kGearHold, 15);
  m.write32(car + CarRecord::kShiftTimer, 0);
}

struct StepNote {
  int32_t frame = 0;
  uint32_t half = 0;
  int32_t shot = 0;
  bool snapped = false;
  double along = 0, lateral = 0, heading_error = 0;
  double t = 0;
  uint32_t control = 0;
};

void write_words_line(FILE* f, uint32_t car) {
  const char* words = std::getenv("KELVARN_ATTRACT_WORDS");
  if (words == nullptr) return;
  std::fputc('#', f);
  const std::string_view list(words);
  size_t at = 0;
  // The end of the list counts as a comma. An empty or unreadable item is skipped; offsets are
  // plain hex such as 1c, since a 0x prefix would read as offset 0.
  while (at <= list.size()) {
    const size_t comma = std::min(list.find(',', at), list.size());
    unsigned long offset = 0;
    const auto item = list.substr(at, comma - at);
    if (std::from_chars(item.data(), item.data() + item.size(), offset, 16).ec == std::errc())
      std::fprintf(f, " %lx=%x", offset, unsigned(machine().read32(car + uint32_t(offset))));
    at = comma + 1;
  }
  std::fputc('\n', f);
}

void write_log_line(uint32_t car, const StepNote& n) {
  LogFile& l = log_file();
  if (!l.tried) {
    l.tried = true;
    const char* path = std::getenv("KELVARN_ATTRACT_LOG");
    if (path != nullptr && *path != '\0') {
      l.file.reset(std::fopen(path, "w"));
      if (l.file)
        std::fputs("field\tcourse\tcar\tframe\tsub\tshot\tsnap\tdist\talong\tlateral\tdy\tdyaw\tv\tvrec\tsteer\tpedal\t"
                   "wall\tground\tshown\n",
                   l.file.get());
    }
  }
  if (!l.file) return;
  orv::Machine& m = machine();
  // Samples the recording again, so the demo's data must be back in guest RAM. The distance is
  // taken after the car has moved, while along and lateral date from before the step.
  const AttractSample r = attract_sample(car, n.t);
  const double dist = std::hypot(fixed_at(car + CarRecord::kX) - r.x, fixed_at(car + CarRecord::kZ) - r.z);
  const uint32_t shown_bit = car == kPlayerCar1 ? 1 : 2;
  const bool shown = (m.read8(m.read32(kCurrentShot) + CourseCamera::kFlags) & shown_bit) != 0;
  std::fprintf(l.file.get(),
               "%llu\t%d\t%d\t%d\t%d\t%d\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%d\t%d\t%d\t%d\t%d\t%d\t%x\t%x\t%x\t%x\n",
               static_cast<unsigned long long>(m.field), orv::sext16(m.read16(kCourseNumber)), car == kPlayerCar1 ? 0 : 1,
               n.frame, int(n.half), n.shot, n.snapped ? 1 : 0, dist, n.along, n.lateral,
               fixed_at(car + CarRecord::kY) - r.y, n.heading_error, fixed_at(car + CarRecord::kSpeed), r.speed,
               int(n.control >> 8 & 0xFF), int(n.control & 7), s32_at(car + CarRecord::kWallDepth),
               orv::sext8(m.read8(car + CarRecord::kContact)), shown ? 1 : 0, orv::sext16(m.read16(car + CarRecord::kGear)),
               unsigned(m.read32(car + CarRecord::kRpm)), unsigned(m.read32(car + CarRecord::kThrottle)),
               unsigned(m.read32(car + CarRecord::kBrake)), unsigned(m.read32(car + CarRecord::kShiftTimer)));
  write_words_line(l.file.get(), car);
}

// The control word that steers the car onto its recording at time t (the drive step).
uint32_t drive_control(uint32_t car, double t, const AttractSample& r, double dx, double dz, StepNote& note) {
  orv::Machine& m = machine();
  const AttractGains& g = gains();
  const double n = std::hypot(r.vx, r.vz);
  // Unit vector of the direction of travel. At a recorded speed of 0.05 or less the velocity gives
  // no dependable direction, so the recorded yaw does; yaw 0 points along +z.
  double hx = -std::sin(r.yaw), hz = std::cos(r.yaw);
  if (n > 0.05) {
    hx = r.vx / n;
    hz = r.vz / n;
  }
  // With the path along +z, a car 2 units further on and 1 unit towards +x has along 2 and lateral
  // -1.
  const double along = hx * dx + hz * dz;
  const double lateral = hx * dz - hz * dx;
  const AttractSample ahead = attract_sample(car, t + g.lead);
  const double e = wrap_angle(ahead.yaw - fixed_at(car + CarRecord::kYaw));
  const double vx = fixed_at(car + CarRecord::kVx), vz = fixed_at(car + CarRecord::kVz);
  const double u = hx * vx + hz * vz;
  const double turn = wrap_angle(attract_sample(car, t + 0.5).yaw - attract_sample(car, t - 0.5).yaw);
  const double w = s32_at(car + CarRecord::kYawRate) * 0.0625 / kFixed;
  // Sideways speed error and offset, both signed like lateral. The cap keeps a car far off its
  // line from drowning the heading and turn-rate terms.
  const double s1 = std::clamp(((vx - r.vx) * -hz + (vz - r.vz) * hx) * g.lateral_rate + lateral * g.lateral,
                               -g.lateral_cap, g.lateral_cap);
  // The recorded wheel angle ahead is the base and the errors correct it. The sign flips because
  // the car's steering runs opposite to its wheel angle, as in apply_attract_frame. Without
  // errors, 0.42 radians give -0.5, half of full lock.
  const double s = std::clamp(-((turn - w) * g.rate + e * g.heading + ahead.steer - s1) / kSteerRange, -1.0, 1.0);
  const double range = fixed_at(car + CarRecord::kAnalogueSteering);
  // A range of 0 leaves the steering centred. With range 1.0, -0.5 becomes k = -64: byte 63, or
  // 190 when mirrored. The clamp catches the ends, such as -2 for k = 128 mirrored.
  const double k = range > 0 ? std::round(s * 128 / range) : 0;
  const double byte = m.read8(kMirrored) != 0 ? 126 - k : k + 127;
  const auto steering = uint32_t(std::clamp(byte, 0.0, 255.0));
  // A car 5 units ahead of its recording aims 0.2 lower with the default gain. Between the target
  // and the brake margin neither pedal is pressed, so the car coasts.
  const double target = attract_sample(car, t + g.speed_lead).speed - along * g.along;
  bool accelerate = u < target;
  bool brake = u > target + g.brake;
  // At full lock s is 1 or -1, so the product is the heading error with a sign, negative while the
  // steering works to reduce it. If more than slide_yaw is left, the car gets power and no brake.
  if (g.slide != 0 && std::fabs(s) >= 1 && e * s < -g.slide_yaw) {
    accelerate = true;
    brake = false;
  }
  note.along = along;
  note.lateral = lateral;
  note.heading_error = e;
  return steering << 8 | 8 | (brake ? 2 : 0) | (accelerate ? 1 : 0);
}

}  // namespace

AttractGains parse_attract_gains() {
  AttractGains g;
  const char* text = std::getenv("KELVARN_ATTRACT_GAINS");
  if (text == nullptr) return g;
  const struct {
    std::string_view key;
    double AttractGains::*member;
  } keys[] = {
      {"lead", &AttractGains::lead},          {"heading", &AttractGains::heading},
      {"rate", &AttractGains::rate},          {"lateral", &AttractGains::lateral},
      {"lateral_rate", &AttractGains::lateral_rate}, {"lateral_cap", &AttractGains::lateral_cap},
      {"along", &AttractGains::along},        {"speed_lead", &AttractGains::speed_lead},
      {"brake", &AttractGains::brake},        {"cut", &AttractGains::cut},
      {"slide", &AttractGains::slide},        {"slide_yaw", &AttractGains::slide_yaw},
  };
  const char* end = text + std::strlen(text);
  const char* at = text;
  for (;;) {
    const char* equals = std::find(at, end, '=');
    if (equals == end) break;
    const std::string_view key(at, size_t(equals - at));
    double value = 0.0;
    const auto read = std::from_chars(equals + 1, end, value);
    // An unreadable value sets its gain to 0, and the scan goes on right behind the equals sign,
    // so the leftover text joins the next key. Unknown keys are passed over; of two items with the
    // same key the later wins.
    at = read.ec == std::errc() ? read.ptr : equals + 1;
    if (read.ec != std::errc()) value = 0.0;
    for (const auto& k : keys)
      if (k.key == key) g.*k.member = value;
    if (read.ec == std::errc() && at != end && *at == ',') ++at;
  }
  return g;
}

void snapshot_course_data() {
  orv::Machine& m = machine();
  const auto course = int16_t(m.read16(kCourseNumber));
  // The copy below is taken straight after this load, before anything else can be put into the
  // same RAM.
  call_guest(kLoadArchive, m.read32(kRaceArchiveNames + 4 * uint32_t(int32_t(course))));
  const uint8_t* ram = m.host_pointer(kCourseDataStart, kCourseDataBytes);
  if (ram == nullptr) orv::raise_fatal("attract driver: low work RAM is not mapped");
  store().bytes.assign(ram, ram + kCourseDataBytes);
  store().course = course;
}

bool attract_active() {
  const CourseStore& s = store();
  return half_stepping() && !s.bytes.empty() && int16_t(machine().read16(kCourseNumber)) == s.course;
}

void swap_course_data() {
  CourseStore& s = store();
  uint8_t* ram = machine().host_pointer(kCourseDataStart, kCourseDataBytes);
  if (ram == nullptr || s.bytes.size() != kCourseDataBytes) orv::raise_fatal("attract driver: no course data to swap");
  // In blocks through a small buffer: three block copies each, which the library does in wide
  // moves, where a byte-wise exchange of two unrelated pointers would not be vectorised.
  uint8_t* kept = s.bytes.data();
  // The range is exactly 80 buffers; another buffer size has to divide kCourseDataBytes too. What
  // the guest writes into the race data while it is in returns to the store with the second swap.
  uint8_t buffer[4096];
  for (uint32_t at = 0; at < kCourseDataBytes; at += sizeof buffer) {
    std::memcpy(buffer, ram + at, sizeof buffer);
    std::memcpy(ram + at, kept + at, sizeof buffer);
    std::memcpy(kept + at, buffer, sizeof buffer);
  }
}

AttractSample attract_sample(uint32_t car, double t) {
  const double i = std::floor(t);
  const double f = t - i;
  const auto frame = [car](double index) {
    // Held at frame 0 below, so t = -0.5 mixes frame 0 with itself. No upper bound is applied.
    const uint32_t n = index < 0 ? 0 : uint32_t(index);
    return read_frame(frames_base(car) + kRecordedFrameBytes * n);
  };
  const AttractSample a = frame(i);
  if (f == 0) return a;
  const AttractSample b = frame(i + 1);
  const auto mix = [f](double p, double q) { return p + (q - p) * f; };
  AttractSample s;
  s.x = mix(a.x, b.x);
  s.y = mix(a.y, b.y);
  s.z = mix(a.z, b.z);
  // Half way from 3.0 to -3.1 is about 3.09 this way; a plain mean would give -0.05 and point the
  // car backwards.
  s.yaw = wrap_angle(a.yaw + wrap_angle(b.yaw - a.yaw) * f);
  s.steer = mix(a.steer, b.steer);
  s.speed = mix(a.speed, b.speed);
  s.vx = mix(a.vx, b.vx);
  s.vz = mix(a.vz, b.vz);
  return s;
}

void copy_recorded_frame(uint32_t car, uint32_t f) {
  orv::Machine& m = machine();
  for (uint32_t k = 0; k < 24; k += 4) m.write32(car + CarRecord::kPitch + k, m.read32(f + k));
  m.write32(car + CarRecord::kWheelAngle, m.read32(f + 24));
  m.write32(car + CarRecord::kWheelSpin, m.read32(f + 28));
  for (uint32_t k = 0; k < 36; k += 4) m.write32(car + CarRecord::kCompression + k, m.read32(f + 32 + k));
  m.write16(car + CarRecord::kWheelKinds, m.read32(f + 68) & 0xFFFF);
  // The recorded speed goes to this copy alone here; apply_attract_frame sets kSpeed as well.
  m.write32(car + CarRecord::kSpeedCopy, m.read32(f + 72));
  m.write32(car + CarRecord::kVx, uint32_t(orv::sext16(m.read16(f + 76))) << 4);
  m.write32(car + CarRecord::kVz, uint32_t(orv::sext16(m.read16(f + 78))) << 4);
}

void apply_attract_frame(uint32_t car, int32_t i) {
  orv::Machine& m = machine();
  const uint32_t f = frames_base(car) + kRecordedFrameBytes * uint32_t(std::max(i, 0));
  const uint32_t next = f + kRecordedFrameBytes;
  copy_recorded_frame(car, f);
  m.write32(car + CarRecord::kSpeed, m.read32(f + 72));
  // Vertical speed and turn rates are differences to the next frame, so frame i + 1 is read too.
  m.write32(car + CarRecord::kVy, m.read32(next + 16) - m.read32(f + 16));
  for (uint32_t k = 0; k < 12; k += 4)
    m.write32(car + CarRecord::kPitchRate + k, angle_rate(s32_at(f + k), s32_at(next + k)));
  m.write32(car + CarRecord::kResetHeading, 0u - m.read32(car + CarRecord::kYaw));
  const int32_t wheel = s32_at(f + 24);
  m.write32(car + CarRecord::kSteeringLag, 0u - uint32_t(wheel));
  // 55050 is kSteerRange in 16.16: a wheel angle of 27525 gives -32768, half of full lock. The
  // product needs 64 bits from half a radian on.
  const int64_t steering = -int64_t(wheel) * 65536 / 55050;
  m.write32(car + CarRecord::kSteering, uint32_t(int32_t(std::clamp<int64_t>(steering, -0x10000, 0x10000))));
  for (uint32_t k = 0; k < 12; k += 4) m.write32(car + CarRecord::kPush + k, 0);
  set_gear(car, f);
}

void attract_start(uint32_t car) {
  orv::Machine& m = machine();
  if (car == kSecondCar) {
    for (uint32_t k = 0; k < 20; k += 4) m.write32(kSecondCar + CarRecord::kSteeringRates + k, m.read32(kPlayerCar1 + CarRecord::kSteeringRates + k));
    for (uint32_t k = 0; k < 208; k += 4) m.write32(kPlayer2Handling + k, m.read32(kPlayer1Handling + k));
  }
  call_guest(kCarReset, car, kStartTable);
  call_guest(kHandlingSetUp, car);
  m.write8(car + CarRecord::kPlace, car == kPlayerCar1 ? 1 : 2);
  m.write16(car + CarRecord::kMoving, 1);
  // Places the car one frame before its replay pointer, or on frame 0 if the pointer is still at
  // the start. It comes before find_section, which would otherwise work from the old position.
  apply_attract_frame(car, int32_t(frame_index(car)) - 1);
  find_section(car);
  call_guest(kCarHeading, car);
}

void attract_step(uint32_t car) {
  orv::Machine& m = machine();
  const AttractGains& g = gains();
  StepNote note;
  note.frame = int32_t(frame_index(car));
  note.half = second_half();
  note.t = note.frame + 0.5 * note.half;
  const AttractSample r = attract_sample(car, note.t);
  const double dx = fixed_at(car + CarRecord::kX) - r.x, dz = fixed_at(car + CarRecord::kZ) - r.z;
  note.shot = s32_at(kShotSteps);
  // A jump is allowed only in the first steps of a shot, and only in the first half, when t is a
  // whole frame that can be applied as it stands. Height does not count, and no car step follows.
  if (note.half == 0 && note.shot <= 1 && std::hypot(dx, dz) > g.cut) {
    note.snapped = true;
    apply_attract_frame(car, note.frame);
    find_section(car);
  } else {
    note.control = drive_control(car, note.t, r, dx, dz, note);
    m.write16(car + CarRecord::kPad, note.control);
    // Swapped in only now, since drive_control reads the recording; the scope ends before the log
    // samples it again.
    const CourseDataIn in;
    call_guest(kCarStep, car);
    call_guest(kCarSection, car);
  }
  call_guest(kCarHeading, car);
  // Tied to the second car so that it runs once for the pair, not once per car.
  if (car == kSecondCar) call_guest(kCarsCollide);
  write_log_line(car, note);
}

void reset_attract_driver() {
  // Must not happen inside a CourseDataIn scope, whose closing swap would find the store empty and
  // raise a fatal error.
  store() = CourseStore{};
  log_file().file.reset();
  log_file().tried = false;
  gains_cache() = GainsCache{};
}

}  // namespace kelvarn::game
