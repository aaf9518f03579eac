// A record of an FBX file being written: its name, its typed properties and its nested records.
// The reader builds these for the FBX 7 layout of an older file (Fbx6Scene) and FbxBinaryWriter
// writes them out.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

struct FbxOutValue {
  // The binary FBX property type: 'I' (32-bit), 'L' (64-bit), 'D' (double), 'S' (string),
  // 'R' (raw bytes), and the arrays 'i', 'l', 'd', 'f'.
  char type = 'I';
  int64_t integer = 0;
  double number = 0;
  std::string bytes;
  std::vector<int64_t> integers;
  std::vector<double> numbers;

  static FbxOutValue Int(int64_t v) { return Integer('I', v); }
  static FbxOutValue Long(int64_t v) { return Integer('L', v); }
  static FbxOutValue Double(double v) {
    FbxOutValue out;
    out.type = 'D';
    out.number = v;
    return out;
  }
  static FbxOutValue String(std::string s) { return Bytes('S', std::move(s)); }
  static FbxOutValue Raw(std::string s) { return Bytes('R', std::move(s)); }
  // 'i' or 'l'
  static FbxOutValue Integers(char type, std::vector<int64_t> v) {
    FbxOutValue out;
    out.type = type;
    out.integers = std::move(v);
    return out;
  }
  // 'd' or 'f'
  static FbxOutValue Numbers(char type, std::vector<double> v) {
    FbxOutValue out;
    out.type = type;
    out.numbers = std::move(v);
    return out;
  }

 private:
  static FbxOutValue Integer(char type, int64_t v) {
    FbxOutValue out;
    out.type = type;
    out.integer = v;
    return out;
  }
  static FbxOutValue Bytes(char type, std::string s) {
    FbxOutValue out;
    out.type = type;
    out.bytes = std::move(s);
    return out;
  }
};

struct FbxOutRecord {
  std::string name;
  std::vector<FbxOutValue> values;
  std::deque<FbxOutRecord> children;  // references to a child stay valid as more are added
  // Written with a nested list even when it has no children: objects and property tables are
  // scopes to their readers.
  bool scope = false;

  FbxOutRecord() = default;
  explicit FbxOutRecord(std::string n, std::vector<FbxOutValue> v = {}) : name(std::move(n)), values(std::move(v)) {}

  FbxOutRecord& Add(FbxOutRecord child) {
    children.push_back(std::move(child));
    return children.back();
  }
  FbxOutRecord& Add(std::string n, std::vector<FbxOutValue> v) { return Add(FbxOutRecord(std::move(n), std::move(v))); }
  FbxOutRecord& Scope() {
    scope = true;
    return *this;
  }
};
