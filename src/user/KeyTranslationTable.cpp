#include "user/KeyTranslationTable.h"

#include <iostream>

KeyTranslationTable::KeyTranslationTable() {
  table_ = {
      {32, {32}},                                            // space
      {39, {39, 34, 1069, -3, -35}},                         // apostrophe
      {42, {42, 0xFFAA}},                                    // asterisk
      {43, {43}},                                            // plus sign
      {45, {45, 95, 45, 0xFFAD}},                            // minus
      {46, {46, 0x1000007, 0xFF9F}},                         // full stop
      {47, {47, 0xFFAF}},                                    // slash
      {48, {48, 41, 48, 0x1000006, 0xFF9E}},                 // digit 0
      {49, {49, 33, 49, 0x1000011, 0xFF9C, 0xFF57}},         // digit 1
      {50, {50, 64, 50, 0x1000015, 0xFF99, 0xFF54}},         // digit 2
      {51, {51, 35, 51, 0x1000017, 0xFF9B, 0xFF56}},         // digit 3
      {52, {52, 36, 52, 0x1000012, 0xFF96, 0xFF51}},         // digit 4
      {53, {53, 37, 53, 0x100000b, 0xFF9D, 0xFF0B}},         // digit 5
      {54, {54, 94, 54, 0x1000014, 0xFF98, 0xFF53}},         // digit 6
      {55, {55, 38, 55, 0x1000010, 0xFF95, 0xFF50}},         // digit 7
      {56, {56, 42, 56, 0x1000013, 0xFF97, 0xFF52}},         // digit 8
      {57, {57, 40, 57, 0x1000016, 0xFF55, 0xFF9A}},         // digit 9
      {59, {59, 59, 1046, -58, -26}},                        // semicolon
      {60, {60, 1041, -31, -63}},                            // less-than sign
      {61, {61, 43}},                                        // equals sign
      {62, {62, 1070, -2, -34}},                             // greater-than sign
      {63, {63, 46}},                                        // question mark
      {65, {65, 97, 1734, 1766, 1060, 1092, -44, -12}},      // letter A
      {66, {66, 1048, -24, -56, 98}},                        // letter B
      {67, {67, 1057, -15, -47, 99}},                        // letter C
      {68, {68, 100, 1751, 1783, 1042, 1074, -62, -30}},     // letter D
      {69, {69, 101, 1749, 1781, 1059, 1091, -45, -13}},     // letter E
      {70, {70, 1040, -32, -64, 102}},                       // letter F
      {71, {71, 1055, -49, -17, 103}},                       // letter G
      {72, {72, 1056, -16, -48, 104}},                       // letter H
      {73, {73, 1064, -8, -40, 105}},                        // letter I
      {74, {74, 1054, -50, -18, 106}},                       // letter J
      {75, {75, 1051, -21, -53, 107}},                       // letter K
      {76, {76, 1044, -60, -28, 108}},                       // letter L
      {77, {77, 1068, -4, -36, 109}},                        // letter M
      {78, {78, 1058, -14, -46, 110}},                       // letter N
      {79, {79, 1065, -7, -39, 111}},                        // letter O
      {80, {80, 1047, -25, -57, 112}},                       // letter P
      {81, {81, 1049, -55, -23, 113}},                       // letter Q
      {82, {82, 1050, -54, -22, 114}},                       // letter R
      {83, {83, 115, 1753, 1785, 1067, 1099, -37, -5}},      // letter S
      {84, {84, 1045, -27, -59, 116}},                       // letter T
      {85, {85, 1043, -29, -61, 117}},                       // letter U
      {86, {86, 1052, -20, -52, 118}},                       // letter V
      {87, {87, 119, 1731, 1763, 1062, 1094, -42, -10}},     // letter W
      {88, {88, 1063, -9, -41, 120}},                        // letter X
      {89, {89, 1053, -51, -19, 121}},                       // letter Y
      {90, {90, 122, 1745, 1777, 1071, 1103, 26, -1, -33}},  // letter Z
      {91, {91, 123, 1061, -43, -11}},                       // left bracket
      {92, {92, 124, 47}},                                   // backslash
      {93, {93, 125, 1066, -6, -38}},                        // right bracket
      {96, {96, 126, 1025, -88, -72}},                       // grave accent
      {0xFF13, {0xFF13, 0x1000008}},                         // Pause
      {0xFF14, {0xFF14, 0x1000026}},                         // Scroll Lock
      {0xFF1B, {0xFF1B, 0x1000000}},                         // Escape
      {0xFFBE, {0xFFBE, 0x1000030}},                         // F1
      {0xFFBF, {0xFFBF, 0x1000031}},                         // F2
      {0xFFC0, {0xFFC0, 0x1000032}},                         // F3
      {0xFFC1, {0xFFC1, 0x1000033}},                         // F4
      {0xFFC2, {0xFFC2, 0x1000034}},                         // F5
      {0xFFC3, {0xFFC3, 0x1000035}},                         // F6
      {0xFFC4, {0xFFC4, 0x1000036}},                         // F7
      {0xFFC5, {0xFFC5, 0x1000037}},                         // F8
      {0xFFC6, {0xFFC6, 0x1000038}},                         // F9
      {0xFFC7, {0xFFC7, 0x1000039}},                         // F10
      {0xFFC8, {0xFFC8, 0x100003a}},                         // F11
      {0xFFC9, {0xFFC9, 0x100003b}},                         // F12
      {0xFFE1, {0xFFE1, 0x1000020}},                         // left Shift
      {0xFFE3, {0xFFE3, 0x1000021}},                         // left Control
      {0x1000003, {0x1000003, 0xFF08}},                      // Backspace
      {0x1000004, {0x1000004, 0x1000005, 0xFF0D, 0xFF8D}},   // Return
      {0x1000006, {0x1000006, 0xFF63}},                      // Insert
      {0x1000007, {0x1000007, 0xFFFF}},                      // Delete
      {0x1000010, {0x1000010, 0xFF50}},                      // Home
      {0x1000011, {0x1000011, 0xFF57}},                      // End
      {0x1000012, {0x1000012, 0xFF51}},                      // Left
      {0x1000013, {0x1000013, 0xFF52}},                      // Up
      {0x1000014, {0x1000014, 0xFF53}},                      // Right
      {0x1000015, {0x1000015, 0xFF54}},                      // Down
      {0x1000016, {0x1000016, 0xFF55}},                      // Page Up
      {0x1000017, {0x1000017, 0xFF56}},                      // Page Down
      {0x1000022, {0x1000022, 0xFFEB, 0xFFEC}},              // Meta
      {0x1000023, {0x1000023, 0xFFE9}},                      // Alt
      {0x1000025, {0x1000025, 255}},                         // Num Lock
      {0x1000055, {0x1000055, 0xFF67}},                      // Menu
  };
  // The map walks in ascending order, so the first insertion of a code is its smallest key.
  for (const auto& [canonical, codes] : table_)
    for (int code : codes) lookup_.emplace(code, canonical);
}

int KeyTranslationTable::Translate(int code) const {
  const auto it = lookup_.find(code);
  if (it != lookup_.end()) return it->second;
  std::cout << "keycode = " << code << "not find in translation table." << std::endl;
  return code;
}
