// Writes the small skinned character of the skin-animation tests to the path given.
#include <iostream>

#include "SkinFixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_skin_fixture OUT.osgt" << std::endl;
    return 2;
  }
  return skinfixture::WriteCharacter(argv[1]) ? 0 : 1;
}
