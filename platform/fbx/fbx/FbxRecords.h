// The records of an FBX file, read in one pass into one tree: binary files of 6.x and 7.x (32-bit
// record offsets before 7500, 64-bit from 7500, zlib-packed arrays) and ASCII files (7.x with
// "*N { a: ... }" arrays, 6.x with plain comma lists running over several lines). Every record
// has a name, properties and nested records. Strings and arrays point into the file's bytes,
// which the tree keeps; an array is decoded only when asked for, so a large vertex array is not
// held twice. Hostile files end the reading with a one-line reason: records nested too deeply,
// counts larger than the bytes left can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One property of a record. Its type is the binary file's own code: 'C' (bool), 'B' (byte),
// 'Y' (int16), 'I' (int32), 'L' (int64), 'F' (float), 'D' (double), 'S' (string), 'R' (raw
// bytes); arrays 'b', 'c' (bytes), 'i', 'l', 'f', 'd'. An ASCII file's values get 'L' (a whole
// number), 'D' (another number), 'S' (a quoted text) or 'W' (an unquoted word such as T or
// 1.#INF), and its arrays (a "*N { a: ... }" list, or a 6.x list longer than kListFrom values)
// 'a': the values as the text holds them, separated by commas. A binary record of more than
// kListFrom number scalars of one type (6.x writes its lists so) holds one 's' property instead:
// the run as stored, each value its type code and bytes, the type in element.
struct FbxProperty {
  char type = 0;
  uint8_t encoding = 0;  // of a binary array: 0 raw, 1 zlib-packed
  char element = 0;      // of an 's' run: the scalars' own type
  uint64_t count = 0;    // of an array: its elements
  const char* data = nullptr;
  uint64_t size = 0;  // the bytes at data: a string's or word's text, an array's stored bytes or text
  int64_t integer = 0;
  double real = 0;  // a number scalar's value (both fields hold it)

  bool IsArray() const;
  bool IsNumber() const;  // a number scalar
  std::string_view Text() const { return std::string_view(data, size); }

  // The elements of an array (or the one value of a number scalar), converted; false (out
  // empty) when a packed array is broken or an ASCII value is not a number.
  bool Values(std::vector<double>& out) const;
  bool Values(std::vector<float>& out) const;
  bool Values(std::vector<int32_t>& out) const;
  bool Values(std::vector<int64_t>& out) const;
  // The values of an ASCII list as its text holds them (quotes taken off), for the 6.x lists
  // that mix numbers and letters (keys of animation curves).
  bool Words(std::vector<std::string_view>& out) const;
};

class FbxRecords;

// A record of the tree: a cheap handle, valid as long as its FbxRecords. A null record (the
// answer of a failed look-up) has no name, properties or children.
class FbxRecord {
 public:
  FbxRecord() = default;
  FbxRecord(const FbxRecords* file, uint32_t index) : file_(file), index_(index) {}

  explicit operator bool() const { return file_ != nullptr; }
  std::string_view Name() const;
  std::size_t PropertyCount() const;
  // The i-th property; a property of type 0 past the last.
  const FbxProperty& Property(std::size_t i) const;
  const FbxProperty* begin() const;
  const FbxProperty* end() const { return begin() + PropertyCount(); }

  FbxRecord FirstChild() const;
  FbxRecord Next() const;    // the next record of the same parent
  FbxRecord Parent() const;  // null for the root
  // The first child of that name (null when none).
  FbxRecord Child(std::string_view name) const;
  bool operator!=(const FbxRecord& o) const { return file_ != o.file_ || index_ != o.index_; }
  bool operator==(const FbxRecord& o) const { return !(*this != o); }

  // Every property's numbers, arrays expanded, in order: the same answer for a 7.x array and for
  // a 6.x list that stayed short. False when a property is not a number or an array is broken.
  bool Numbers(std::vector<double>& out) const;

  // The children, for range-for loops.
  class Children;
  Children children() const;

 private:
  friend class FbxRecords;
  const FbxRecords* file_ = nullptr;
  uint32_t index_ = 0;
};

class FbxRecord::Children {
 public:
  class Iterator {
   public:
    explicit Iterator(FbxRecord r) : r_(r) {}
    FbxRecord operator*() const { return r_; }
    Iterator& operator++() {
      r_ = r_.Next();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return r_ != o.r_; }

   private:
    FbxRecord r_;
  };
  explicit Children(FbxRecord first) : first_(first) {}
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(FbxRecord()); }

 private:
  FbxRecord first_;
};

inline FbxRecord::Children FbxRecord::children() const { return Children(FirstChild()); }

class FbxRecords {
 public:
  // A 6.x ASCII list longer than this many values becomes one 'a' array property.
  static constexpr std::size_t kListFrom = 32;

  // Reads data, which the tree keeps. Empty when the file's records were read, else why not (one
  // line). Data that does not start as a binary file is read as ASCII.
  std::string Read(std::string data);

  const std::string& Data() const { return data_; }
  bool IsBinary() const { return binary_; }
  // The version the file declares (7400 for FBX 7.4): the binary header's, or an ASCII file's
  // FBXHeaderExtension/FBXVersion (else its "; FBX 6.1.0 project file" line); 0 when unknown.
  unsigned Version() const { return version_; }

  // The nameless record holding the top-level records.
  FbxRecord Root() const { return FbxRecord(this, 0); }
  // The top-level record of that name (null when none), e.g. "Objects".
  FbxRecord Top(std::string_view name) const { return Root().Child(name); }

  std::size_t RecordCount() const { return nodes_.size(); }

  // The file written again without the records drop() answers true for, and their children
  // (FbxRecordsWrite.cpp): a binary file's records framed anew, an ASCII file's bytes with those
  // records blanked out (every other byte where it was). For a tree as read: records made or
  // changed in code are left out or written as the file has them. unpackArrays: a binary file's
  // packed arrays are written unpacked (the same values; a reader then spends nothing on them),
  // but for one that does not unpack, which stays as it was.
  std::string Without(const std::function<bool(const FbxRecord&)>& drop, bool unpackArrays = false) const;
  // A span of the file's bytes, [first, second).
  using Range = std::pair<std::size_t, std::size_t>;
  // What Without blanks in an ASCII file: the bytes of the records with braces drop() answers
  // true for, in the file's order; none for a binary file.
  std::vector<Range> TextRanges(const std::function<bool(const FbxRecord&)>& drop) const;

  // Building records in code (FbxRecordsBuild.cpp), for readers that turn one layout into another.
  // Texts and arrays made here are kept by the tree. A record moved or removed keeps its
  // children.
  FbxRecord AddRecord(FbxRecord parent, std::string name);
  void AddProperty(FbxRecord record, const FbxProperty& p);
  static FbxProperty Integer(int64_t v, char type = 'L');
  static FbxProperty Real(double v);
  FbxProperty Text(std::string text);                // 'S'
  FbxProperty Array(const std::vector<double>& v);   // a raw 'd' array
  FbxProperty Array(const std::vector<int32_t>& v);  // 'i'
  FbxProperty Array(const std::vector<int64_t>& v);  // 'l'
  // record becomes the last child of parent (not when parent is record or below it).
  void Move(FbxRecord record, FbxRecord parent);
  // record leaves its parent's children.
  void Remove(FbxRecord record);

 private:
  friend class FbxRecord;
  static constexpr uint32_t kNone = UINT32_MAX;
  // Records in the order the file holds them; each knows its properties (a run of properties_)
  // and its first child and next sibling.
  struct Node {
    std::string_view name;
    uint32_t firstProperty = 0, propertyCount = 0;
    uint32_t firstChild = kNone, nextSibling = kNone, lastChild = kNone, parent = kNone;
    // In the file's bytes: a binary record's properties' end and its own end, an ASCII record's
    // closing brace's end (0 without braces). 0 for a record made in code.
    uint64_t propertiesEnd = 0, end = 0;
  };

  // A new record, the last child of parent; its properties are the ones added next.
  uint32_t Add(uint32_t parent, std::string_view name);
  std::string ReadBinary();  // FbxRecordsBinary.cpp
  std::string ReadText();    // FbxRecordsText.cpp
  std::string ReadArray(std::size_t from, uint64_t declared, std::size_t& pos);
  void FindTextVersion();
  std::string_view Keep(std::string bytes);
  void Link(uint32_t index, uint32_t parent);
  void WriteBinary(uint32_t node, const std::function<bool(const FbxRecord&)>& drop, bool unpackArrays,
                   std::string& out) const;
  void WriteProperties(const Node& node, bool unpackArrays, std::string& out) const;

  std::vector<Node> nodes_;
  std::vector<FbxProperty> properties_;
  std::string data_;
  std::deque<std::string> kept_;
  uint64_t footer_ = 0;  // a binary file's bytes after its top-level records  // a deque does not move its strings
  bool binary_ = false;
  unsigned version_ = 0;
};
