// The three standard descriptors of a program started with some of them closed.
#pragma once

namespace Platform {

// Opens the null device on each of descriptors 0, 1 and 2 that is closed. Otherwise the next
// file or socket the process opens takes that number (the X connection as descriptor 1), and
// every line printed goes into it. Must run first in main, before anything opens a descriptor.
void OpenNullOnClosedStandardStreams();

}  // namespace Platform
