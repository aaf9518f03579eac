// Small sound files made at test time: WAV files and Ogg Vorbis of a sine tone.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace SoundFiles {

inline void WriteWav(const std::string& path, int channels, int rate, int frames) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(frames * channels * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (int i = 0; i < frames * channels; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))));
}

// A WAV file of the encoding tag (1 PCM, 3 float, others as given) holding the sample bytes
// data as they stand, in the plain or the extensible form.
inline std::string WavBytes(uint16_t tag, int bits, int channels, int rate, const std::string& data,
                            bool extensible = false) {
  std::string out;
  auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  out.append("RIFF");
  u32(0);  // filled in below
  out.append("WAVE");
  // A chunk the reader must step over, with an odd size and its pad byte.
  out.append("LIST");
  u32(3);
  out.append("abc");
  out.push_back('\0');
  out.append("fmt ");
  u32(extensible ? 40 : 16);
  u16(extensible ? 0xFFFE : tag);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * block);
  u16(block);
  u16(static_cast<uint16_t>(bits));
  if (extensible) {
    u16(22);
    u16(static_cast<uint16_t>(bits));
    u32((1u << channels) - 1);
    u16(tag);
    out.append("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  out.append("data");
  u32(static_cast<uint32_t>(data.size()));
  out.append(data);
  if (data.size() & 1) out.push_back('\0');
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  std::memcpy(&out[4], &riff, 4);
  return out;
}

// An Ogg Vorbis file of a 440 Hz tone; frames 0 gives a stream with headers and no samples.
// Channel c carries the tone at level(c) (0.3 in every channel when not given). A page per
// packet gives a short stream several audio pages, as long ones have: the decoder takes the
// stream's total from the last page only when there are several.
inline std::string OggBytes(int channels, int rate, int frames, const std::vector<float>& levels = {},
                            bool pagePerPacket = false) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) std::abort();
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
  std::string bytes;
  ogg_page og;
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  while (ogg_stream_flush(&os, &og)) {
    bytes.append(reinterpret_cast<char*>(og.header), og.header_len);
    bytes.append(reinterpret_cast<char*>(og.body), og.body_len);
  }
  const int chunk = 1024;
  for (int done = 0;; done += chunk) {
    const int n = std::max(0, std::min(chunk, frames - done));
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
          buf[c][i] = (levels.empty() ? 0.3f : levels[static_cast<size_t>(c)]) *
                      std::sin(2 * 3.14159265 * 440 * (done + i) / rate);
    }
    vorbis_analysis_wrote(&vd, n);
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (pagePerPacket ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
          bytes.append(reinterpret_cast<char*>(og.header), og.header_len);
          bytes.append(reinterpret_cast<char*>(og.body), og.body_len);
        }
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&os, &og)) {
    bytes.append(reinterpret_cast<char*>(og.header), og.header_len);
    bytes.append(reinterpret_cast<char*>(og.body), og.body_len);
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return bytes;
}

// Writes value into bytes at offset, little-endian, width bytes wide.
inline void PutLe(std::string& bytes, size_t offset, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Makes the checksum of the Ogg page at page (size bytes long) good again after a change.
inline void FixPageChecksum(std::string& bytes, size_t page, size_t size) {
  PutLe(bytes, page + 22, 0, 4);
  uint32_t crc = 0;
  for (size_t i = page; i < page + size; ++i) {
    crc ^= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  PutLe(bytes, page + 22, crc, 4);
}

// The stream's last page made to claim another total of samples per channel (its granule
// position), with the page checksum made good again, so that the decoder accepts the claim.
inline std::string ClaimingFrames(std::string bytes, int64_t frames) {
  const size_t page = bytes.rfind("OggS");
  if (page == std::string::npos) std::abort();
  PutLe(bytes, page + 6, static_cast<uint64_t>(frames), 8);
  FixPageChecksum(bytes, page, bytes.size() - page);
  return bytes;
}

// A stream of OggBytes as a link of a chained file: every page given another serial number,
// and the identification header made to claim the sample rate rate.
inline std::string AsLink(std::string bytes, uint32_t serial, uint32_t rate) {
  for (size_t page = 0; page + 27 <= bytes.size();) {
    const size_t segments = static_cast<unsigned char>(bytes[page + 26]);
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(bytes[page + 27 + i]);
    PutLe(bytes, page + 14, serial, 4);
    // The first page holds the identification header alone: its rate is at byte 12.
    if (page == 0) PutLe(bytes, page + 27 + segments + 12, rate, 4);
    FixPageChecksum(bytes, page, size);
    page += size;
  }
  return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace SoundFiles
