// The two loaders of a sound object's buffer: WAV and every other name through ALUT, Ogg Vorbis
// decoded completely through vorbisfile, so that nothing is decoded while the sound plays.
#include <AL/alut.h>
#include <vorbis/vorbisfile.h>

#include <fstream>
#include <iostream>
#include <vector>

#include "Scene/Audio/BaseSoundObject.h"
#include "lua/ErrorClass.h"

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

}  // namespace

bool BaseSoundObject::LoadWavFile(const std::string& fileName) {
  alutGetError();
  buffer_ = alutCreateBufferFromFile(fileName.c_str());
  if (buffer_ == AL_NONE) {
    const char* text = alutGetErrorString(alutGetError());
    throw ErrorClass(kFile, 609, "BaseSoundObject::LoadWavFile",
                     std::string("alutCreateBufferFromFile error: ") + (text ? text : "") + " (" + fileName + ")",
                     kCode);
  }
  // The clock of a WAV sound runs against a fixed length, whatever the file's real duration.
  length_ = 15.0;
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

  const ogg_int64_t samples = ov_pcm_total(decoder_.get(), -1);
  const vorbis_info* info = ov_info(decoder_.get(), -1);
  length_ = ov_time_total(decoder_.get(), -1);
  frequency_ = info ? static_cast<int32_t>(info->rate) : 0;
  format_ = info && info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;

  alGenBuffers(1, &buffer_);
  if (!CheckALError()) throw ErrorClass(kFile, 711, "BaseSoundObject::LoadOggFile()", "CheckALError", kCode);
  FillOggBuffer(static_cast<int32_t>(static_cast<uint32_t>(samples) * 4u));
  if (!CheckALError()) throw ErrorClass(kFile, 718, "BaseSoundObject::LoadOggFile()", "CheckALError", kCode);
  return true;
}

void BaseSoundObject::FillOggBuffer(int32_t byteBudget) {
  if (byteBudget < 1) return;
  std::vector<char> pcm(static_cast<size_t>(byteBudget));
  size_t filled = 0;
  int section = 0;
  // A damaged section reads as a negative result and is skipped; the end of the stream reads 0.
  // Repeated errors cannot loop forever: each one moves the decoder past the damage, and a run
  // of them that makes no progress ends the decoding.
  int errorsInARow = 0;
  while (filled < pcm.size()) {
    const long got =
        ov_read(decoder_.get(), pcm.data() + filled, static_cast<int>(pcm.size() - filled), 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) {
      if (++errorsInARow > 64) break;
      continue;
    }
    errorsInARow = 0;
    filled += static_cast<size_t>(got);
  }
  if (filled > 0)
    alBufferData(buffer_, format_, pcm.data(), static_cast<ALsizei>(filled), static_cast<ALsizei>(frequency_));
}
