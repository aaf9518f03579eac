/*
 * Parses a RIFF WAVE header and reads its data chunk into the sample form OpenAL is given. Open
 * walks the chunks once and keeps the first format and data chunks, checking the format through
 * ReadFormat. Samples reads the data in fixed blocks of whole frames and hands each block to
 * Convert. Convert copies bytes when the forms match and otherwise converts each sample to float
 * or 16-bit. Multi-byte fields are assembled byte by byte as little-endian, so host byte order
 * does not affect parsing.
 */
#include "Scene/Audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "base/Fatal.h"

namespace {

// Format tags as stored in the first two bytes of the format chunk.
constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;
// Body sizes of the plain and extensible format chunks; no format body is read beyond the
// extensible size.
constexpr size_t kPlainFormatBytes = 16;
constexpr size_t kExtensibleFormatBytes = 40;
// The extensible form names its encoding by a GUID: the plain tag, then these bytes.
constexpr char kGuidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
// The tail's length without the literal's terminating zero.
constexpr size_t kGuidTailBytes = sizeof(kGuidTail) - 1;
// Frames per read block; the block buffer holds this many frames in the file's own form.
constexpr size_t kFramesPerBlock = 16384;

// Reads through unsigned char so high bytes are not sign-extended before shifting.
uint32_t U32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

uint16_t U16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// Float is accepted only at 32 bits and PCM only at 8, 16, 24 or 32 bits; every other tag or width
// gives nothing.
std::optional<WavFile::Sample> SampleOf(uint16_t tag, uint16_t bits) {
  if (tag == kFloat) return bits == 32 ? std::optional(WavFile::Sample::F32) : std::nullopt;
  if (tag != kPcm) return std::nullopt;
  switch (bits) {
    case 8:
      return WavFile::Sample::U8;
    case 16:
      return WavFile::Sample::S16;
    case 24:
      return WavFile::Sample::S24;
    case 32:
      return WavFile::Sample::S32;
    default:
      return std::nullopt;
  }
}

// The format chunk's fields, or nothing when it names no form of ours.
bool ReadFormat(const std::string& fmt, WavFile::Header& header) {
  // A body shorter than the plain form cannot hold the fields read below.
  if (fmt.size() < kPlainFormatBytes) return false;
  uint16_t tag = U16(&fmt[0]);
  if (tag == kExtensible) {
    // The extensible form needs its full 40-byte body and a matching tail at offset 26. The real
    // tag is then read from offset 24.
    if (fmt.size() < kExtensibleFormatBytes || fmt.compare(26, kGuidTailBytes, kGuidTail, kGuidTailBytes) != 0)
      return false;
    tag = U16(&fmt[24]);
  }
  const uint16_t channels = U16(&fmt[2]);
  const uint32_t rate = U32(&fmt[4]);
  const uint16_t blockAlign = U16(&fmt[12]);
  const std::optional<WavFile::Sample> sample = SampleOf(tag, U16(&fmt[14]));
  // The rate must fit int32_t because Header::rate is signed.
  if (!sample || channels == 0 || rate == 0 || rate > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    return false;
  // The block alignment must be exactly one frame, for example 6 for 24-bit stereo, so padded
  // sample layouts are refused.
  if (blockAlign != channels * WavFile::Bytes(*sample)) return false;
  header.sample = *sample;
  header.channels = channels;
  header.rate = static_cast<int32_t>(rate);
  return true;
}

// Shifting left by 8 puts the 24-bit sign bit at bit 31, and the shift back down on the signed
// value carries it, so bytes FF FF FF give -1.
int32_t Signed24(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  const uint32_t v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16;
  return static_cast<int32_t>(v << 8) >> 8;
}

// A float sample as OpenAL should hear it: within full scale, never NaN.
float Clean(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f); }

// Integer forms scale to [-1, 1): 24-bit by 2^23 and 32-bit by 2^31. The default reads the four
// bytes as a float and passes them through Clean.
float AsFloat(const char* p, WavFile::Sample from) {
  switch (from) {
    case WavFile::Sample::S24:
      return static_cast<float>(Signed24(p)) / 8388608.0f;
    case WavFile::Sample::S32:
      return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
    default: {
      const uint32_t bits = U32(p);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      return Clean(v);
    }
  }
}

int16_t AsS16(const char* p, WavFile::Sample from) {
  switch (from) {
    case WavFile::Sample::S24:
      return static_cast<int16_t>(Signed24(p) >> 8);
    case WavFile::Sample::S32:
      return static_cast<int16_t>(static_cast<int32_t>(U32(p)) >> 16);
    default:
      return static_cast<int16_t>(std::lrint(AsFloat(p, from) * 32767.0f));
  }
}

// Appends the raw bytes of v in host byte order.
template <typename T>
void Append(std::vector<char>& out, T v) {
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(&out[at], &v, sizeof v);
}

}  // namespace

// The default covers both S32 and F32.
size_t WavFile::Bytes(Sample sample) {
  switch (sample) {
    case Sample::U8:
      return 1;
    case Sample::S16:
      return 2;
    case Sample::S24:
      return 3;
    default:
      return 4;
  }
}

// 8-bit and 16-bit data pass through. Wider integer and float data become F32 where float plays,
// else S16.
WavFile::Sample WavFile::PlayedAs(Sample sample, bool floatPlayable) {
  if (sample == Sample::U8 || sample == Sample::S16) return sample;
  return floatPlayable ? Sample::F32 : Sample::S16;
}

std::optional<WavFile::Header> WavFile::Open(const std::string& path) {
  // Opening at the end lets tellg report the file size, which bounds every chunk below.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const uint64_t fileBytes = static_cast<uint64_t>(in.tellg());
  in.seekg(0);
  char riff[12];
  if (!in.read(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  Header header;
  bool haveFormat = false, haveData = false;
  // The walk starts after the 12-byte RIFF header; the size that header declares is not used.
  uint64_t at = sizeof riff;
  char chunk[8];
  // Each step moves past one chunk, so the walk ends at the end of the file.
  while (!(haveFormat && haveData) && at + sizeof chunk <= fileBytes) {
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(chunk, sizeof chunk)) break;
    const uint64_t body = at + sizeof chunk;
    // A claimed size past the end is cut to what the file holds, so dataBytes can be shorter than
    // claimed and the walk still ends.
    const uint64_t size = std::min<uint64_t>(U32(chunk + 4), fileBytes - body);
    // Later duplicates of either chunk are skipped.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      // At most 40 bytes of the format body are read; the rest is passed over by the advance
      // below.
      std::string fmt(static_cast<size_t>(std::min<uint64_t>(size, kExtensibleFormatBytes)), '\0');
      // A format chunk that cannot be read or is not supported fails the whole open.
      if (!in.read(&fmt[0], static_cast<std::streamsize>(fmt.size())) || !ReadFormat(fmt, header)) return std::nullopt;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      // Only the data's place and length are kept here; Samples reads it later.
      header.dataOffset = body;
      header.dataBytes = size;
      haveData = true;
    }
    // Chunk bodies are padded to even length, so a 7-byte chunk at offset 12 moves the walk to 12
    // + 8 + 7 + 1 = 28.
    at = body + size + (size & 1);
  }
  // A file needs both chunks.
  if (!haveFormat || !haveData) return std::nullopt;
  return header;
}

std::vector<char> WavFile::Samples(const std::string& path, const Header& header, Sample played, size_t maxBytes) {
  const size_t frameBytes = static_cast<size_t>(header.channels) * Bytes(header.sample);
  // Read and played frame sizes differ when converting: 24-bit stereo is 6 bytes read but 8 bytes
  // played as float.
  const size_t playedFrameBytes = static_cast<size_t>(header.channels) * Bytes(played);
  // A data chunk that ends inside a frame plays its whole frames.
  uint64_t frames = header.dataBytes / frameBytes;
  // The cap is counted in played bytes. For example, 64 MiB of 8-byte float stereo frames keeps at
  // most 8,388,608 frames.
  if (frames > maxBytes / playedFrameBytes) {
    // maxBytes >> 20 reports the cap in whole MiB.
    Warn("WAV sound is larger than ", (maxBytes >> 20), " MiB, the rest is dropped: ", path);
    frames = maxBytes / playedFrameBytes;
  }
  std::vector<char> out;
  out.reserve(static_cast<size_t>(frames) * playedFrameBytes);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(header.dataOffset));
  // The block holds whole frames of the file's form, so a conversion never splits a frame.
  std::vector<char> block(kFramesPerBlock * frameBytes);
  for (uint64_t done = 0; done < frames;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kFramesPerBlock, frames - done));
    in.read(block.data(), static_cast<std::streamsize>(n * frameBytes));
    // A short read converts only the whole frames it got and then stops, dropping any trailing
    // partial frame.
    const size_t got = static_cast<size_t>(in.gcount()) / frameBytes;
    Convert(block.data(), got * static_cast<size_t>(header.channels), header.sample, played, out);
    if (got < n) break;
    done += n;
  }
  return out;
}

// samples counts single channel values, not frames.
void WavFile::Convert(const char* in, size_t samples, Sample from, Sample to, std::vector<char>& out) {
  const size_t width = Bytes(from);
  // Same forms copy raw bytes, except F32, which still goes through AsFloat so NaN and
  // out-of-range values are cleaned.
  if (from == to && from != Sample::F32) {
    out.insert(out.end(), in, in + samples * width);
    return;
  }
  for (size_t i = 0; i < samples; ++i, in += width) {
    if (to == Sample::F32)
      Append(out, AsFloat(in, from));
    else
      Append(out, AsS16(in, from));
  }
}
