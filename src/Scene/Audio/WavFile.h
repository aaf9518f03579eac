// RIFF WAVE files of linear PCM (8, 16, 24 or 32 bits) or 32-bit IEEE float, plain or in the
// extensible form, read into the sample forms OpenAL buffers take: 8-bit and 16-bit as they
// are, the wider ones as 32-bit float where the device plays float, else as 16-bit. Every other
// file is left to ALUT, which reads what it knows and gives its reason for the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class WavFile {
 public:
  enum class Sample { U8, S16, S24, S32, F32 };

  // What the format chunk says and where the data chunk is.
  struct Header {
    Sample sample = Sample::S16;
    int channels = 0;
    int32_t rate = 0;
    uint64_t dataOffset = 0;
    // The bytes the data chunk really holds in the file, which may be fewer than it claims.
    uint64_t dataBytes = 0;
  };

  // The header of a file of one of the forms above, or nothing (not such a file).
  static std::optional<Header> Open(const std::string& path);
  // The form a file's samples are given to OpenAL in: U8, S16 or F32.
  static Sample PlayedAs(Sample sample, bool floatPlayable);
  // Whole frames of the data chunk in the played form, at most maxBytes of them.
  static std::vector<char> Samples(const std::string& path, const Header& header, Sample played, size_t maxBytes);
  // One block of whole frames converted from the file's form to the played one, appended to out.
  static void Convert(const char* in, size_t samples, Sample from, Sample to, std::vector<char>& out);
  static size_t Bytes(Sample sample);
};
