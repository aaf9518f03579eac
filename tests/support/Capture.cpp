/*
 * Points descriptors 1 and 2 at temporary files around a call, then restores them and reads the
 * files back. C++ streams and C stdio are flushed before and after, so each byte lands on the side
 * it was written to.
 */
#include "Capture.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "Files.h"

namespace testsupport {

namespace {

void FlushAll() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

// Runs fn with each of fds on a temporary file of its own; returns what each received.
template <size_t N>
void Capture(const int (&fds)[N], std::string (&texts)[N], const std::function<void()>& fn) {
  // Flushing first keeps output written before the call out of the capture.
  FlushAll();
  FILE* files[N];
  int saved[N];
  for (size_t i = 0; i < N; ++i) {
    files[i] = std::tmpfile();
    saved[i] = dup(fds[i]);
    // With no temporary file the descriptor is left as it was, and its text stays empty.
    if (files[i]) dup2(fileno(files[i]), fds[i]);
  }
  fn();
  // Flushing again before restoring pushes what fn left buffered into the temporary file.
  FlushAll();
  for (size_t i = 0; i < N; ++i) {
    dup2(saved[i], fds[i]);
    close(saved[i]);
    if (!files[i]) continue;
    texts[i] = ReadFrom(files[i]);
    std::fclose(files[i]);
  }
}

}  // namespace

std::string CaptureStdout(const std::function<void()>& fn) {
  const int fds[1] = {1};
  std::string texts[1];
  Capture(fds, texts, fn);
  return texts[0];
}

std::pair<std::string, std::string> CaptureOutput(const std::function<void()>& fn) {
  const int fds[2] = {1, 2};
  std::string texts[2];
  Capture(fds, texts, fn);
  return {texts[0], texts[1]};
}

void StdoutToStderr() {
  FlushAll();
  dup2(2, 1);
}

}  // namespace testsupport
