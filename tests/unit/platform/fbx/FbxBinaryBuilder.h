// A binary FBX file built record by record, for the tests of the plugin's file reading.
#pragma once

#include <cstdint>
#include <string>

namespace fbxtest {

inline std::string Little(uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

inline std::string Str(const std::string& text) { return "S" + Little(text.size(), 4) + text; }

// Of the given version: 32-bit record offsets before 7500, 64-bit from 7500.
class Binary {
 public:
  explicit Binary(uint32_t version = 7400)
      : word_(version >= 7500 ? 8 : 4), data_(std::string("Kaydara FBX Binary  \0\x1a\0", 23) + Little(version, 4)) {}

  // A record with the given raw properties; children() fills its nested list.
  template <typename Children>
  void Record(const std::string& name, int count, const std::string& props, Children children) {
    const std::size_t start = Head(name, count, props);
    children();
    data_ += std::string(3 * word_ + 1, '\0');  // the null record closing the nested list
    data_.replace(start, word_, Little(data_.size(), word_));
  }
  void Leaf(const std::string& name, int count, const std::string& props) {
    const std::size_t start = Head(name, count, props);
    data_.replace(start, word_, Little(data_.size(), word_));
  }
  std::string Finish() { return data_ + std::string(3 * word_ + 1, '\0') + "footer"; }
  std::string& Data() { return data_; }

 private:
  std::size_t Head(const std::string& name, int count, const std::string& props) {
    const std::size_t start = data_.size();
    data_ += std::string(word_, '\0') + Little(count, word_) + Little(props.size(), word_) +
             static_cast<char>(name.size()) + name + props;
    return start;
  }

  int word_;
  std::string data_;
};

}  // namespace fbxtest
