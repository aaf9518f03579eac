// The two loaders of a sound object's buffer: WAV files of linear PCM or float through our own
// reader and every other name through ALUT, Ogg Vorbis decoded completely through vorbisfile,
// so that nothing is decoded while the sound plays.
#include <AL/alut.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "Scene/Audio/BaseSoundObject.h"
#include "Scene/Audio/VorbisLinks.h"
#include "Scene/Audio/WavFile.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"

namespace {

const char* const kFile = "src\\Scene\\Audio\\BaseSoundObject";
constexpr int32_t kCode = 4;

size_t OggRead(void* destination, size_t size, size_t count, void* source) {
  auto* in = static_cast<std::ifstream*>(source);
  in->read(static_cast<char*>(destination), static_cast<std::streamsize>(size * count));
  return static_cast<size_t>(in->gcount());
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto* in = static_cast<std::ifstream*>(source);
  in->clear();
  std::ios_base::seekdir dir;
  switch (whence) {
    case SEEK_SET:
      dir = std::ios_base::beg;
      break;
    case SEEK_CUR:
      dir = std::ios_base::cur;
      break;
    case SEEK_END:
      dir = std::ios_base::end;
      break;
    default:
      return -1;
  }
  in->seekg(static_cast<std::streamoff>(offset), dir);
  return in->fail() ? -1 : 0;
}

// The decoded sound of one file is never larger than this, whatever its header claims.
constexpr size_t kMaxDecodedSoundBytes = size_t{256} << 20;
const char* const kTooLarge = "Ogg stream decodes to more than ";
// A stream whose reads fail this many times in a row is given up.
constexpr int kOggErrorsInARow = 32;

// The loader closes the stream itself.
int OggClose(void*) { return 0; }

long OggTell(void* source) {
  auto* in = static_cast<std::ifstream*>(source);
  return static_cast<int32_t>(static_cast<std::streamoff>(in->tellg()));
}

const char* OpenFailureText(int result) {
  switch (result) {
    case OV_EREAD:
      return "OV_EREAD = A read from media returned an error ";
    case OV_EFAULT:
      return "OV_EFAULT = Internal logic fault; indicates a bug or heap/stack corruption ";
    case OV_ENOTVORBIS:
      return "OV_ENOTVORBIS = Bitstream is not Vorbis data ";
    case OV_EBADHEADER:
      return "OV_EBADHEADER = Invalid Vorbis bitstream header ";
    case OV_EVERSION:
      return "OV_EVERSION = Vorbis version mismatch ";
    default:
      return " ??? ";
  }
}

// The length of a sound is that of the data its buffer holds, whatever the file claims.
double BufferLength(ALuint buffer) {
  ALint size = 0, frequency = 0, channels = 0, bits = 0;
  alGetBufferi(buffer, AL_SIZE, &size);
  alGetBufferi(buffer, AL_FREQUENCY, &frequency);
  alGetBufferi(buffer, AL_CHANNELS, &channels);
  alGetBufferi(buffer, AL_BITS, &bits);
  const double bytesPerSecond = static_cast<double>(frequency) * channels * bits / 8.0;
  return bytesPerSecond > 0 ? size / bytesPerSecond : 0.0;
}

// The OpenAL format for samples of a played form and a channel count, or 0 when the device
// has none.
ALenum PlayedFormat(WavFile::Sample sample, int channels) {
  if (sample == WavFile::Sample::U8 && channels <= 2) return channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
  if (sample == WavFile::Sample::S16 && channels <= 2) return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  std::string name;
  if (channels <= 2) {
    name = channels == 1 ? "AL_FORMAT_MONO_FLOAT32" : "AL_FORMAT_STEREO_FLOAT32";
  } else {
    // By channel count: the layouts OpenAL's multichannel formats have.
    static const char* const kLayouts[] = {nullptr, nullptr, nullptr, nullptr, "QUAD",
                                           nullptr, "51CHN", "61CHN", "71CHN"};
    if (channels > 8 || !kLayouts[channels] || !alIsExtensionPresent("AL_EXT_MCFORMATS")) return 0;
    const char* width = sample == WavFile::Sample::U8 ? "8" : sample == WavFile::Sample::S16 ? "16" : "32";
    name = std::string("AL_FORMAT_") + kLayouts[channels] + width;
  }
  const ALenum format = alGetEnumValue(name.c_str());
  alGetError();
  return format == -1 ? 0 : format;
}

// A buffer with the sound of a WAV file of linear PCM or float samples, or 0 when the file is
// of another kind (ALUT reads those, or says why it cannot).
ALuint PcmWavBuffer(const std::string& fileName) {
  const std::optional<WavFile::Header> header = WavFile::Open(fileName);
  if (!header) return 0;
  const WavFile::Sample played = WavFile::PlayedAs(header->sample, alIsExtensionPresent("AL_EXT_FLOAT32"));
  const ALenum format = PlayedFormat(played, header->channels);
  if (format == 0) return 0;
  const std::vector<char> samples = WavFile::Samples(fileName, *header, played, kMaxDecodedSoundBytes);
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(samples.size()), header->rate);
  return buffer;
}

}  // namespace

bool BaseSoundObject::LoadWavFile(const std::string& fileName) {
  buffer_ = PcmWavBuffer(fileName);
  if (buffer_ != 0) {
    if (!CheckALError()) throw ErrorClass(kFile, 617, "BaseSoundObject::LoadWavFile()", "CheckALError", kCode);
    length_ = BufferLength(buffer_);
    return true;
  }
  alutGetError();
  buffer_ = alutCreateBufferFromFile(fileName.c_str());
  if (buffer_ == AL_NONE) {
    const char* text = alutGetErrorString(alutGetError());
    throw ErrorClass(kFile, 609, "BaseSoundObject::LoadWavFile",
                     std::string("alutCreateBufferFromFile error: ") + (text ? text : "") + " (" + fileName + ")",
                     kCode);
  }
  length_ = BufferLength(buffer_);
  if (!CheckALError()) throw ErrorClass(kFile, 617, "BaseSoundObject::LoadWavFile()", "CheckALError", kCode);
  return true;
}

bool BaseSoundObject::LoadOggFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  decoder_ = std::make_unique<OggVorbis_File>();
  const ov_callbacks callbacks = {OggRead, OggSeek, OggClose, OggTell};
  const int opened = ov_open_callbacks(&in, decoder_.get(), nullptr, 0, callbacks);
  if (opened < 0) {
    std::cout << OpenFailureText(opened) << std::endl;
    // A failed open leaves nothing for ov_clear to release.
    decoder_.reset();
    throw ErrorClass(kFile, 680, "BaseSoundObject::LoadOggFile", "its not OGG file error: " + fileName, kCode);
  }
  // Whatever happens below, the decoder goes with the load.
  struct Closer {
    std::unique_ptr<OggVorbis_File>& decoder;
    ~Closer() {
      ov_clear(decoder.get());
      decoder.reset();
    }
  } closer{decoder_};

  // After opening a chained file, vorbisfile stands past the first link, whose sound would be
  // lost: decoding starts again from the stream's first sample.
  if (ov_seekable(decoder_.get()) && ov_streams(decoder_.get()) > 1) ov_pcm_seek(decoder_.get(), 0);
  alGenBuffers(1, &buffer_);
  if (!CheckALError()) throw ErrorClass(kFile, 711, "BaseSoundObject::LoadOggFile()", "CheckALError", kCode);
  FillOggBuffer(fileName);
  if (!CheckALError()) throw ErrorClass(kFile, 718, "BaseSoundObject::LoadOggFile()", "CheckALError", kCode);
  length_ = BufferLength(buffer_);
  return true;
}

void BaseSoundObject::FillOggBuffer(const std::string& fileName) {
  frequency_ = 0;  // no form yet: the first link that is kept gives it
  std::vector<int16_t> sound;
  // The header's total is only a hint: a small file may claim any length. The decoding
  // itself grows the buffer and stops at the cap.
  const ogg_int64_t claimed = ov_pcm_total(decoder_.get(), -1);
  if (claimed > 0) {
    const double hint = static_cast<double>(claimed) * 2;
    sound.reserve(static_cast<size_t>(std::min(hint, static_cast<double>(kMaxDecodedSoundBytes / 2))));
  }
  constexpr size_t kChunk = 64 * 1024;
  char chunk[kChunk];
  std::vector<char> link;  // the decoded bytes of the link being read, in its own form
  size_t decoded = 0;
  int section = 0, linkSection = -1;
  bool kept = false;
  // A damaged section reads as a negative result and is skipped; the end of the stream reads 0.
  // A stream that keeps failing is given up, keeping what was decoded.
  int errorsInARow = 0;
  for (;;) {
    const long got = ov_read(decoder_.get(), chunk, static_cast<int>(kChunk), 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) {
      if (++errorsInARow >= kOggErrorsInARow) {
        Warn("Ogg stream keeps failing, only its first ", decoded, " bytes are kept: ", fileName);
        break;
      }
      continue;
    }
    errorsInARow = 0;
    if (section != linkSection) {
      if (!AppendLink(link, linkSection, sound, fileName)) break;
      linkSection = section;
      kept = BeginLink(section, fileName);
    }
    if (!kept) continue;
    if (decoded + static_cast<size_t>(got) > kMaxDecodedSoundBytes) {
      Warn(kTooLarge, (kMaxDecodedSoundBytes >> 20), " MiB, the rest is dropped: ", fileName);
      break;
    }
    decoded += static_cast<size_t>(got);
    link.insert(link.end(), chunk, chunk + got);
  }
  AppendLink(link, linkSection, sound, fileName);
  if (sound.empty()) return;
  alBufferData(buffer_, format_, sound.data(), static_cast<ALsizei>(sound.size() * sizeof(int16_t)),
               static_cast<ALsizei>(frequency_));
}

bool BaseSoundObject::BeginLink(int section, const std::string& fileName) {
  const vorbis_info* info = ov_info(decoder_.get(), section);
  if (!info || info->channels < 1) return false;
  // A header may claim any rate, and bringing a link of 1 Hz to the sound's rate would make a
  // few kilobytes of it gigabytes.
  if (!VorbisLinks::RateIsSane(info->rate)) {
    Warn("Ogg link ", section, " claims ", info->rate, " Hz, outside ", VorbisLinks::kMinRate, " to ",
         VorbisLinks::kMaxRate, " Hz, left out: ", fileName);
    return false;
  }
  if (frequency_ == 0) {
    // The buffer takes this link's form: mono stays mono, anything else becomes stereo.
    frequency_ = static_cast<int32_t>(info->rate);
    format_ = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  }
  return true;
}

bool BaseSoundObject::AppendLink(std::vector<char>& link, int section, std::vector<int16_t>& sound,
                                 const std::string& fileName) {
  const vorbis_info* info = link.empty() ? nullptr : ov_info(decoder_.get(), section);
  bool room = true;
  if (info && info->channels > 0) {
    // Whole frames only. The samples of ov_read are 16-bit in the machine's byte order, which
    // is what the cast reads. A later link of another rate or channel count would otherwise
    // play at the first link's rate and layout (off pitch, or garbled).
    const int outChannels = format_ == AL_FORMAT_MONO16 ? 1 : 2;
    const size_t frames = link.size() / (static_cast<size_t>(info->channels) * 2);
    const size_t roomFrames = (kMaxDecodedSoundBytes / sizeof(int16_t) - sound.size()) / outChannels;
    const std::vector<int16_t> part =
        VorbisLinks::ToForm(reinterpret_cast<const int16_t*>(link.data()), frames, info->channels, info->rate,
                            outChannels, frequency_, roomFrames);
    sound.insert(sound.end(), part.begin(), part.end());
    if (part.size() == roomFrames * outChannels) {
      Warn(kTooLarge, (kMaxDecodedSoundBytes >> 20), " MiB, the rest is dropped: ", fileName);
      room = false;
    }
  }
  link.clear();
  return room;
}
