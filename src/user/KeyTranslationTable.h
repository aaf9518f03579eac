// Folds every code a key can arrive under (key symbol, Qt code, either case, Cyrillic letter in
// Unicode, X11 Cyrillic key symbol, Windows-1251 byte as a signed char) into one canonical code.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

class KeyTranslationTable {
 public:
  KeyTranslationTable();

  // The smallest canonical key whose list holds code; a code no list holds is printed and
  // passes through unchanged.
  int Translate(int code) const;

  const std::map<int, std::vector<int>>& Entries() const { return table_; }

 private:
  std::map<int, std::vector<int>> table_;
  // code -> the smallest canonical key listing it (the same answer as walking the table).
  std::unordered_map<int, int> lookup_;
};
