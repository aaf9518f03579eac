// The simulated headset: a headset, its controllers and their states read from a small text
// file, so that the headset mode runs and can be tested without a headset. Every submitted eye
// image is written to a log with the colour of its centre pixel.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

#include "vr/Vr.h"

namespace vr {
namespace {

// One device's state as the poll sees it, built by applying Change records in order. A default
// state is unposed at the origin with the identity quaternion, no buttons and a readable
// controller state; every device has this state before any statement reaches it.
struct DeviceState {
  bool posed = false;
  float position[3] = {0, 0, 0};
  float quat[4] = {0, 0, 0, 1};  // x, y, z, w
  uint64_t pressed = 0, touched = 0;
  ControllerAxis axis[kControllerAxisCount] = {};
  bool stateReadable = true;
};

using Frame = std::array<DeviceState, kMaxTrackedDeviceCount>;

// One statement of a frame: what it sets on one device. A frame keeps only its own statements
// (the state of every device follows from the frames before it), so a long file of frames
// costs memory in proportion to its length, not a whole headset state per frame.
struct Change {
  // Which part of DeviceState the change sets. The on and off statements become StateOn and
  // StateOff, which decide whether GetControllerState answers for the device.
  enum Kind : uint8_t { Pose, Lost, StateOn, StateOff, Buttons, Axis } kind;
  // Index into Frame, checked against 0..15 by Parser::Device before it is stored.
  uint8_t device;
  // Read only for Axis changes, and checked against kControllerAxisCount when parsed.
  uint8_t axis;
  float values[7];  // pose: position x y z, quaternion x y z w; axis: x y
  // Buttons changes replace the device's bit sets whole, so a buttons line must list every button
  // held in that frame.
  uint64_t pressed, touched;
};

// Statements of a frame are applied in file order, so a later line for the same device and field
// wins. Lost clears only posed and keeps the last position and quaternion.
void Apply(const Change& c, Frame& frame) {
  DeviceState& s = frame[c.device];
  switch (c.kind) {
    case Change::Pose:
      for (int i = 0; i < 3; ++i) s.position[i] = c.values[i];
      for (int i = 0; i < 4; ++i) s.quat[i] = c.values[3 + i];
      s.posed = true;
      break;
    case Change::Lost:
      s.posed = false;
      break;
    case Change::StateOn:
    case Change::StateOff:
      s.stateReadable = c.kind == Change::StateOn;
      break;
    case Change::Buttons:
      s.pressed = c.pressed;
      s.touched = c.touched;
      break;
    case Change::Axis:
      s.axis[c.axis].x = c.values[0];
      s.axis[c.axis].y = c.values[1];
      break;
  }
}

// Everything the file sets. Only statements kept in changes vary by frame. The rest (names, sizes,
// eyes, device classes, axis types, failures, log) hold for the whole run wherever they appear,
// and a later line overwrites an earlier one.
struct Description {
  std::string driver = "simulated";
  std::string serial = "SIM-0001";
  uint32_t width = 320, height = 240;
  float eye[2][3] = {{-0.032f, 0, 0}, {0.032f, 0, 0}};
  float tangents[2][4] = {{-1, 1, -1, 1}, {-1, 1, -1, 1}};  // left, right, bottom, top
  // Only device 0 starts as the headset. The other entries are zero, TrackedDeviceClass_Invalid,
  // so they report as not connected until a device line names them.
  ETrackedDeviceClass classes[kMaxTrackedDeviceCount] = {TrackedDeviceClass_HMD};
  // Axis types 0..3 per device and axis, read back through GetInt32TrackedDeviceProperty.
  int axisTypes[kMaxTrackedDeviceCount][kControllerAxisCount] = {};
  EVRInitError initError = VRInitError_None;
  bool systemMissing = false, compositorMissing = false, renderModelsMissing = false;
  std::string logPath;
  std::vector<Change> changes;         // every frame's statements, in order
  // Starts with 0, so statements before the first frame line belong to frame 0. Each frame line
  // appends the current size of changes: pose, frame, pose gives two changes and frameStarts {0,
  // 1}.
  std::vector<size_t> frameStarts{0};  // where each frame's statements begin in changes
  // Never 0, because frameStarts starts with one entry.
  size_t FrameCount() const { return frameStarts.size(); }
};

// Bit positions in buttonPressed set by the buttons statement. The touchpad is reported as touched
// at kTouchpadBit instead.
const struct {
  const char* name;
  int bit;
} kButtons[] = {{"menu", 1}, {"grip", 2}, {"trigger", 33}};
const int kTouchpadBit = 32;

// One line of the file: CR, LF and CRLF each end one, as editors on any system write them. False
// at the end of the file.
bool ReadLine(std::istream& in, std::string& line) {
  line.clear();
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '\n') return true;
    if (c == '\r') {
      // Consumes the LF of a CRLF so that it does not end a second, empty line.
      if (in.peek() == '\n') in.get();
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  // A last line without a line break still counts, while an empty remainder after the final break
  // ends the file. For "a\r\nb" the calls give "a", then "b", then false.
  return !line.empty();
}

// The directory part with its trailing slash: "sims/room.txt" gives "sims/". With no slash it is
// empty, so relative log names then resolve against the working directory.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads one description line into d; returns an empty text or the reason it was refused.
class Parser {
 public:
  // d is written directly as lines are read, and folder is put in front of relative log names.
  Parser(Description& d, const std::string& folder) : d_(d), folder_(folder) {}

  std::string Line(const std::string& line);

 private:
  // One statement: its word, its reader, and whether a device number follows the word (then
  // the reader gets a change for that device).
  using Reader = std::string (Parser::*)(const std::string& word, std::istream& in, Change& c);
  struct Statement {
    const char* word;
    Reader read;
    bool perDevice;
  };
  static const Statement kStatements[];

  // Appends where the next frame's changes begin. A frame with no statements repeats the previous
  // frame's state.
  std::string Frame(const std::string&, std::istream& in, Change&) {
    // Refused with anything after it, as every other statement is.
    const std::string error = End(in);
    if (error.empty()) d_.frameStarts.push_back(d_.changes.size());
    return error;
  }
  std::string Name(const std::string& word, std::istream& in, Change&) {
    std::string rest;
    // Takes the rest of the line, spaces included, so a driver or serial name may hold several
    // words. Trailing blanks are trimmed.
    std::getline(in >> std::ws, rest);
    rest.erase(rest.find_last_not_of(" \t\r") + 1);
    (word == "driver" ? d_.driver : d_.serial) = rest;
    return "";
  }
  std::string Log(const std::string&, std::istream& in, Change&) {
    std::string path;
    if (!(in >> path)) return "log needs a file name";
    // A name starting with '/' is used as it is; any other name is taken relative to the
    // description file's folder.
    d_.logPath = path[0] == '/' ? path : folder_ + path;
    return "";
  }
  std::string RenderSize(const std::string&, std::istream& in, Change&) {
    long w = 0, h = 0;
    // Each size must be 1..8192. A refused line leaves the previous size.
    if (!(in >> w >> h) || w < 1 || h < 1 || w > 8192 || h > 8192) return "render_size needs two sizes 1..8192";
    d_.width = static_cast<uint32_t>(w);
    d_.height = static_cast<uint32_t>(h);
    return End(in);
  }
  std::string Eye(const std::string& word, std::istream& in, Change&) {
    std::string side;
    in >> side;
    if (side != "left" && side != "right") return word + " needs left or right";
    const int e = side == "left" ? 0 : 1;
    if (word == "eye") {
      // Read whole before anything is kept: a refused line must leave the eye as it was.
      float offset[3];
      const std::string error = Numbers(in, offset, 3);
      if (error.empty()) std::copy(offset, offset + 3, d_.eye[e]);
      return error;
    }
    float t[4];
    const std::string error = Numbers(in, t, 4);
    if (!error.empty()) return error;
    // Strict ordering keeps r - l and top - b positive; they are the divisors in
    // GetProjectionMatrix.
    if (!(t[0] < t[1]) || !(t[2] < t[3])) return "projection needs left < right and bottom < top";
    std::memcpy(d_.tangents[e], t, sizeof t);
    return "";
  }
  std::string Fail(const std::string&, std::istream& in, Change&) {
    std::string what;
    in >> what;
    if (what == "init") {
      // A missing code means HmdNotFound. Code 0 becomes Unknown, because VRInitError_None would
      // let Init succeed.
      long code = VRInitError_Init_HmdNotFound;
      if (!(in >> code)) code = VRInitError_Init_HmdNotFound;
      d_.initError = code == 0 ? VRInitError_Unknown : static_cast<EVRInitError>(code);
    } else if (what == "system") {
      // system, compositor and render_models make GetGenericInterface refuse that one interface
      // after a successful Init.
      d_.systemMissing = true;
    } else if (what == "compositor") {
      d_.compositorMissing = true;
    } else if (what == "render_models") {
      d_.renderModelsMissing = true;
    } else {
      return "fail needs init, system, compositor or render_models";
    }
    return "";
  }
  std::string DeviceClass(const std::string&, std::istream& in, Change& c) {
    static const struct {
      const char* name;
      ETrackedDeviceClass kind;
    } kinds[] = {{"hmd", TrackedDeviceClass_HMD},
                 {"controller", TrackedDeviceClass_Controller},
                 {"tracker", TrackedDeviceClass_Tracker},
                 {"none", TrackedDeviceClass_Invalid}};
    std::string kind;
    in >> kind;
    // none makes the device disconnected and unposed in WaitGetPoses.
    for (const auto& k : kinds)
      if (kind == k.name) {
        d_.classes[c.device] = k.kind;
        return End(in);
      }
    return "device needs hmd, controller, tracker or none";
  }
  std::string AxisType(const std::string&, std::istream& in, Change& c) {
    int axis = 0, type = 0;
    // The type range 0..3 matches EVRControllerAxisType.
    if (!(in >> axis >> type) || axis < 0 || axis >= kControllerAxisCount || type < 0 || type > 3)
      return "axis_type needs an axis 0..4 and a type 0..3";
    d_.axisTypes[c.device][axis] = type;
    return End(in);
  }
  std::string Pose(const std::string&, std::istream& in, Change& c) {
    float p[3];
    // toEnd is false here because a quaternion may follow on the same line.
    std::string error = Numbers(in, p, 3, false);
    if (!error.empty()) return error;
    float q[4] = {0, 0, 0, 1};
    // Anything left after the position is read as a full quaternion; nothing left keeps the
    // identity. "pose 0 0 1.6 0" puts device 0 at (0, 1.6, 0) unrotated.
    if (in >> std::ws && !in.eof()) {
      error = Numbers(in, q, 4);
      if (!error.empty()) return error;
    }
    // The norm in double: the squares of components a float holds may not fit a float.
    const double n = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    if (!(n > 1e-6)) return "pose needs a non-zero quaternion";
    c.kind = Change::Pose;
    for (int i = 0; i < 3; ++i) c.values[i] = p[i];
    // Normalized so that the formula in WaitGetPoses, which needs a unit quaternion, gives a
    // rotation. For example, 0 0 0 2 has n = 2 and is stored as 0 0 0 1.
    for (int i = 0; i < 4; ++i) c.values[3 + i] = static_cast<float>(q[i] / n);
    return Add(c);
  }
  std::string Tracking(const std::string& word, std::istream& in, Change& c) {
    // on, off and lost share this reader, and the word picks the kind.
    c.kind = word == "lost" ? Change::Lost : word == "on" ? Change::StateOn : Change::StateOff;
    const std::string error = End(in);
    return error.empty() ? Add(c) : error;
  }
  std::string Buttons(const std::string&, std::istream& in, Change& c) {
    c.kind = Change::Buttons;
    std::string name;
    // Names accumulate. "none" or an empty list releases everything, since Line hands over a
    // zeroed change. A repeated name only sets its bit again.
    while (in >> name) {
      bool known = false;
      for (const auto& b : kButtons)
        if (name == b.name) {
          c.pressed |= uint64_t(1) << b.bit;
          known = true;
        }
      if (name == "touchpad") {
        c.touched |= uint64_t(1) << kTouchpadBit;
        known = true;
      }
      // An unknown name refuses the whole line, so no change is added.
      if (!known && name != "none") return "unknown button " + name;
    }
    return Add(c);
  }
  std::string Axis(const std::string&, std::istream& in, Change& c) {
    int axis = 0;
    float xy[2];
    if (!(in >> axis) || axis < 0 || axis >= kControllerAxisCount) return "axis needs an axis 0..4";
    const std::string error = Numbers(in, xy, 2);
    if (!error.empty()) return error;
    c.kind = Change::Axis;
    c.axis = static_cast<uint8_t>(axis);
    c.values[0] = xy[0];
    c.values[1] = xy[1];
    return Add(c);
  }

  std::string Add(const Change& c) {
    d_.changes.push_back(c);
    return "";
  }
  // Accepts 0..15, from kMaxTrackedDeviceCount. A negative number or a non-number is refused.
  static bool Device(std::istream& in, uint32_t& device) {
    long n = -1;
    if (!(in >> n) || n < 0 || n >= static_cast<long>(kMaxTrackedDeviceCount)) return false;
    device = static_cast<uint32_t>(n);
    return true;
  }
  // On failure out may already be partly written, so callers read into locals and copy only after
  // success.
  static std::string Numbers(std::istream& in, float* out, int count, bool toEnd = true) {
    for (int i = 0; i < count; ++i) {
      double v = 0;
      // Every value is kept as a float: one finite as a double only (1e39) is refused too.
      if (!(in >> v) || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return "needs " + std::to_string(count) + " numbers";
      out[i] = static_cast<float>(v);
    }
    return toEnd ? End(in) : "";
  }
  // Refuses any leftover word, so extra arguments are reported instead of being dropped without a
  // word.
  static std::string End(std::istream& in) {
    std::string extra;
    return (in >> extra) ? "unexpected " + extra : "";
  }
  Description& d_;
  std::string folder_;
};

// Searched in order by Line. driver and serial, eye and projection, and lost, off and on each
// share one reader, which tells them apart by the word.
const Parser::Statement Parser::kStatements[] = {
    {"frame", &Parser::Frame, false},
    {"driver", &Parser::Name, false},
    {"serial", &Parser::Name, false},
    {"log", &Parser::Log, false},
    {"render_size", &Parser::RenderSize, false},
    {"eye", &Parser::Eye, false},
    {"projection", &Parser::Eye, false},
    {"fail", &Parser::Fail, false},
    {"device", &Parser::DeviceClass, true},
    {"axis_type", &Parser::AxisType, true},
    {"pose", &Parser::Pose, true},
    {"lost", &Parser::Tracking, true},
    {"off", &Parser::Tracking, true},
    {"on", &Parser::Tracking, true},
    {"buttons", &Parser::Buttons, true},
    {"axis", &Parser::Axis, true},
};

std::string Parser::Line(const std::string& line) {
  // "#" starts a comment anywhere on the line.
  std::istringstream in(line.substr(0, line.find('#')));
  // The classic locale makes numbers use a dot as the decimal point, whatever the process's global
  // locale is.
  in.imbue(std::locale::classic());
  std::string word;
  // Blank lines and lines holding only a comment are accepted without a message.
  if (!(in >> word)) return "";
  for (const Statement& s : kStatements) {
    if (word != s.word) continue;
    // Zeroed so that pressed, touched and values start empty for each statement.
    Change c = {};
    if (s.perDevice) {
      uint32_t device = 0;
      if (!Device(in, device)) return word + " needs a device number 0..15";
      c.device = static_cast<uint8_t>(device);
    }
    return (this->*s.read)(word, in, c);
  }
  return "unknown statement " + word;
}

// One object serves all three interfaces. GetGenericInterface casts this to the matching base, so
// callers get the right subobject. The per-frame state is derived from the poll count.
class SimulatedRuntime : public Runtime, public IVRSystem, public IVRCompositor, public IVRRenderModels {
 public:
  explicit SimulatedRuntime(Description d) : d_(std::move(d)) {}

  // Runtime
  bool IsHmdPresent() override { return d_.initError == VRInitError_None; }
  uint32_t Init(EVRInitError* error, EVRApplicationType) override {
    if (error) *error = d_.initError;
    // A failed init leaves started_ false, so every interface request is refused.
    if (d_.initError != VRInitError_None) return 0;
    started_ = true;
    polls_ = 0;
    if (!d_.logPath.empty()) {
      log_.close();
      // Truncated on every Init, so each session's log starts empty. If the file can't be opened,
      // only a warning is printed and Log then writes nothing.
      log_.open(d_.logPath, std::ios::trunc);
      if (!log_) std::cout << "Warning: headset simulation log " << d_.logPath << " cannot be written" << std::endl;
    }
    Log("init");
    return 1;
  }
  bool IsInterfaceVersionValid(const char* version) override {
    return started_ && version && !d_.systemMissing && std::strcmp(version, IVRSystem_Version) == 0;
  }
  void* GetGenericInterface(const char* version, EVRInitError* error) override {
    void* found = nullptr;
    if (started_ && version) {
      // The versions differ, so at most one of these matches. A missing interface or an unknown
      // version leaves found null and reports InterfaceNotFound.
      if (!d_.systemMissing && std::strcmp(version, IVRSystem_Version) == 0) found = static_cast<IVRSystem*>(this);
      if (!d_.compositorMissing && std::strcmp(version, IVRCompositor_Version) == 0)
        found = static_cast<IVRCompositor*>(this);
      if (!d_.renderModelsMissing && std::strcmp(version, IVRRenderModels_Version) == 0)
        found = static_cast<IVRRenderModels*>(this);
    }
    if (error) *error = found ? VRInitError_None : VRInitError_Init_InterfaceNotFound;
    return found;
  }
  void Shutdown() override {
    // Without a started session nothing is logged.
    if (!started_) return;
    Log("shutdown");
    log_.close();
    started_ = false;
  }

  // IVRSystem
  void GetRecommendedRenderTargetSize(uint32_t* width, uint32_t* height) override {
    if (width) *width = d_.width;
    if (height) *height = d_.height;
  }
  // An off-centre perspective built from the eye's tangents, mapping -n to -1 and -f to 1 in
  // depth. With the default tangents -1 1 -1 1, m[0][0] and m[1][1] are 1 and the centre terms are
  // 0; n 0.1 and f 100 give m[2][2] = -100.1/99.9.
  HmdMatrix44 GetProjectionMatrix(EVREye eye, float n, float f) override {
    const float* t = d_.tangents[eye == Eye_Left ? 0 : 1];
    const float l = t[0], r = t[1], b = t[2], top = t[3];
    HmdMatrix44 m = {};
    m.m[0][0] = 2 / (r - l);
    m.m[0][2] = (r + l) / (r - l);
    m.m[1][1] = 2 / (top - b);
    m.m[1][2] = (top + b) / (top - b);
    m.m[2][2] = -(f + n) / (f - n);
    m.m[2][3] = -2 * f * n / (f - n);
    m.m[3][2] = -1;
    return m;
  }
  HmdMatrix34 GetEyeToHeadTransform(EVREye eye) override {
    const float* e = d_.eye[eye == Eye_Left ? 0 : 1];
    // A pure translation by the eye's offset; the eyes are never rotated.
    HmdMatrix34 m = {{{1, 0, 0, e[0]}, {0, 1, 0, e[1]}, {0, 0, 1, e[2]}}};
    return m;
  }
  ETrackedDeviceClass GetTrackedDeviceClass(uint32_t device) override {
    return device < kMaxTrackedDeviceCount ? d_.classes[device] : TrackedDeviceClass_Invalid;
  }
  uint32_t GetStringTrackedDeviceProperty(uint32_t device, ETrackedDeviceProperty prop, char* buffer,
                                          uint32_t size) override {
    const std::string* text = nullptr;
    // Only device 0 has names. Any other device or property answers 0, and blanks the buffer when
    // one is given.
    if (device == 0 && prop == Prop_TrackingSystemName_String) text = &d_.driver;
    if (device == 0 && prop == Prop_SerialNumber_String) text = &d_.serial;
    if (!text) {
      if (buffer && size) buffer[0] = 0;
      return 0;
    }
    // The needed size counts the terminating zero. If the buffer is too small, nothing is copied
    // and the caller learns the size: "simulated" needs 10.
    const uint32_t needed = static_cast<uint32_t>(text->size() + 1);
    if (buffer && size >= needed) std::memcpy(buffer, text->c_str(), needed);
    return needed;
  }
  int32_t GetInt32TrackedDeviceProperty(uint32_t device, ETrackedDeviceProperty prop) override {
    // Axis properties are consecutive from Prop_Axis0Type_Int32, so 3004 reads axis 2. Anything
    // outside the five axes yields 0.
    const int axis = static_cast<int>(prop) - Prop_Axis0Type_Int32;
    if (device >= kMaxTrackedDeviceCount || axis < 0 || axis >= kControllerAxisCount) return 0;
    return d_.axisTypes[device][axis];
  }
  bool GetControllerState(uint32_t device, VRControllerState* state, uint32_t stateSize) override {
    if (device >= kMaxTrackedDeviceCount || !state || stateSize < sizeof(VRControllerState)) return false;
    const DeviceState& s = Current()[device];
    // Only controllers answer, and an off statement makes even a controller fail until an on
    // statement.
    if (d_.classes[device] != TrackedDeviceClass_Controller || !s.stateReadable) return false;
    // The packet number is the poll count, so it changes once per WaitGetPoses.
    state->packetNum = polls_;
    state->buttonPressed = s.pressed;
    state->buttonTouched = s.touched;
    for (int i = 0; i < kControllerAxisCount; ++i) state->axis[i] = s.axis[i];
    return true;
  }

  // IVRCompositor
  void SetTrackingSpace(ETrackingUniverseOrigin origin) override { origin_ = origin; }
  // Each call advances one frame without waiting. The n-th call after Init shows frame n-1, and
  // once the frames run out the last one repeats.
  EVRCompositorError WaitGetPoses(TrackedDevicePose* poses, uint32_t count, TrackedDevicePose*, uint32_t) override {
    ++polls_;
    Log("poses " + std::to_string(polls_) + " frame " + std::to_string(FrameIndex()) +
        (origin_ == TrackingUniverseSeated ? " seated" : " standing"));
    const Frame& frame = Current();
    for (uint32_t i = 0; poses && i < count && i < kMaxTrackedDeviceCount; ++i) {
      const DeviceState& s = frame[i];
      TrackedDevicePose& p = poses[i];
      // A device of invalid class is neither connected nor validly posed, even if pose lines name
      // it.
      p.poseIsValid = s.posed && d_.classes[i] != TrackedDeviceClass_Invalid;
      p.deviceIsConnected = d_.classes[i] != TrackedDeviceClass_Invalid;
      const float x = s.quat[0], y = s.quat[1], z = s.quat[2], w = s.quat[3];
      // The rotation matrix of the unit quaternion; the identity quaternion gives the identity
      // matrix. The position fills the last column, the translation column of HmdMatrix34.
      const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) p.deviceToAbsoluteTracking.m[row][col] = r[row][col];
        p.deviceToAbsoluteTracking.m[row][3] = s.position[row];
      }
    }
    return VRCompositorError_None;
  }
  EVRCompositorError Submit(EVREye eye, const Texture* texture) override {
    const char* side = eye == Eye_Left ? "left" : "right";
    // Missing textures, non-GL textures and zero names are refused and logged.
    if (!texture || texture->type != TextureType_OpenGL || texture->handle == 0) {
      Log(std::string("submit ") + side + " " + std::to_string(polls_) + " invalid");
      return VRCompositorError_InvalidTexture;
    }
    // The pixel readback happens only when a log is open, which spares the GPU work otherwise.
    if (log_.is_open())
      Log(std::string("submit ") + side + " " + std::to_string(polls_) + " " + CentreColour(*texture));
    return VRCompositorError_None;
  }

 private:
  // The frame for the latest poll, clamped to the last frame. With 3 frames, polls 0 and 1 give
  // frame 0, poll 2 gives frame 1, and poll 5 gives frame 2.
  size_t FrameIndex() const {
    const size_t k = polls_ == 0 ? 0 : polls_ - 1;
    return k < d_.FrameCount() ? k : d_.FrameCount() - 1;
  }
  // The state of the frame the last poll reached, built forward from the frame before (or
  // again from the first frame after a restart).
  const Frame& Current() {
    const size_t target = FrameIndex();
    // Rebuilt from frame 0 when nothing has been built yet or the poll count went back, as after
    // Init resets polls_.
    if (!builtAny_ || target < built_) {
      current_ = Frame();
      built_ = 0;
      ApplyFrame(0);
      builtAny_ = true;
    }
    while (built_ < target) ApplyFrame(++built_);
    return current_;
  }
  void ApplyFrame(size_t k) {
    // A frame's changes run to the next frame's start, or to the end of changes for the last
    // frame.
    const size_t end = k + 1 < d_.FrameCount() ? d_.frameStarts[k + 1] : d_.changes.size();
    for (size_t i = d_.frameStarts[k]; i < end; ++i) Apply(d_.changes[i], current_);
  }
  void Log(const std::string& line) {
    if (log_.is_open()) log_ << line << std::endl;
  }
  // The colour of the texture's centre pixel as "r g b a" (0..255), read on the current context.
  static std::string CentreColour(const Texture& texture) {
    GLint previous = 0;
    // The previous binding and pack settings are saved and restored, so the caller's GL state is
    // left as it was.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture.handle));
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::string text = "no-image";
    if (w > 0 && h > 0) {
      std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
      GLint alignment = 4, rowLength = 0;
      glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
      glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
      // Alignment 1 and row length 0 keep the rows packed at w*4 bytes, which matches the buffer
      // size.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      glPixelStorei(GL_PACK_ALIGNMENT, alignment);
      glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
      // The centre pixel, rounded down: a 320 by 240 texture reads row 120, column 160, starting
      // at byte (120*320+160)*4.
      const unsigned char* c = &pixels[(static_cast<size_t>(h / 2) * w + w / 2) * 4];
      text =
          std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " + std::to_string(c[3]);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return text;
  }

  Description d_;
  Frame current_;
  // Index of the last frame applied to current_; it has meaning only once builtAny_ is true.
  size_t built_ = 0;
  bool builtAny_ = false;
  bool started_ = false;
  // WaitGetPoses calls since Init. It picks the frame and numbers the log lines.
  uint32_t polls_ = 0;
  // Appears only in the poses log line; the poses are the same for either origin.
  ETrackingUniverseOrigin origin_ = TrackingUniverseStanding;
  std::ofstream log_;
};

}  // namespace

// Every line is parsed even after errors. Refused lines are printed with their number and skipped,
// and a runtime is still returned. Only an unreadable file yields null.
std::unique_ptr<Runtime> MakeSimulatedRuntime(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    std::cout << "Warning: headset simulation file " << path << " cannot be read; no headset" << std::endl;
    return nullptr;
  }
  Description d;
  Parser parser(d, FolderOf(path));
  std::string line;
  for (int number = 1; ReadLine(file, line); ++number) {
    // A file saved by Windows Notepad starts with a UTF-8 byte-order mark.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    const std::string error = parser.Line(line);
    if (!error.empty())
      std::cout << "Warning: headset simulation " << path << " line " << number << ": " << error << " (ignored)"
                << std::endl;
  }
  std::cout << "Simulated headset from " << path << ": " << d.FrameCount() << " frame(s)" << std::endl;
  return std::unique_ptr<Runtime>(new SimulatedRuntime(std::move(d)));
}

}  // namespace vr
