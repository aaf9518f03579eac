// xAPI statements: built by the script, written to a file or posted to a record store.
#pragma once

class TinCanClass {
 public:
  TinCanClass();
};
