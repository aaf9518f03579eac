// A binary FBX 7.4 file (32-bit record offsets, arrays stored unpacked), written record by record
// as it is built: Begin a record, add its properties, then its nested records, End it. The layout
// every FBX 7 reader reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FbxBinaryWriter {
 public:
  static constexpr unsigned kVersion = 7400;

  // expected: about how many bytes the file will have.
  explicit FbxBinaryWriter(std::size_t expected = 0);

  void Begin(std::string_view name);
  // The open record gets a nested list even without nested records: objects and property tables
  // are scopes to their readers.
  void Scope();
  void End();

  // Properties of the open record, before its nested records.
  void Int(int64_t v);  // 32-bit
  void Long(int64_t v);
  void Double(double v);
  void String(std::string_view s);
  void Raw(std::string_view bytes);
  void Ints(const std::vector<int64_t>& v);  // a 32-bit array
  void Longs(const std::vector<int64_t>& v);
  void Doubles(const std::vector<double>& v);
  void Floats(const std::vector<double>& v);

  // A record holding one array: type 'i' or 'l' of integers, 'd' or 'f' of reals.
  void ArrayRecord(std::string_view name, char type, const std::vector<int64_t>& v);
  void ArrayRecord(std::string_view name, char type, const std::vector<double>& v);

  // The whole file: the records begun are ended, the closing null record follows.
  std::string Finish();

 private:
  struct Open {
    std::size_t start, properties;
    uint32_t count = 0;
    bool nested = false, scope = false;
  };
  void Property(char type);
  void CloseProperties(Open& r);
  template <typename T, typename From>
  void Array(char type, const std::vector<From>& values);

  std::string out_;
  std::vector<Open> open_;
};
