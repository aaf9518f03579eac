// The key list of an FBX 6 take channel ("Key: time, value, mode[, mode data], ...") as the
// arrays of an FBX 7 animation curve: key times, values, and one attribute (interpolation and
// tangent flags, slopes and weights) per key, as FBX 7 files store them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Fbx6Keys {
 public:
  // One item of the list: a number, or a letter (a mode; a bare word in ASCII files, a character
  // property in binary ones).
  struct Item {
    double number = 0;
    char letter = 0;  // 0 for a number
  };

  struct Curve {
    std::vector<int64_t> times;  // FBX time units (46186158000 a second)
    std::vector<double> values;
    std::vector<int64_t> flags;  // KeyAttrFlags
    std::vector<double> data;    // KeyAttrDataFloat: four per key
  };

  // keyVersion: the channel's "KeyVer" (0 when it has none); fileVersion the file's. Empty when
  // the list reads, else why not.
  static std::string Read(const std::vector<Item>& items, std::size_t count, int keyVersion, unsigned fileVersion,
                          Curve& curve);
};
