// The FBX reader's own PNG decoder against the scene graph's PNG reader: every picture it decodes
// is the reader's image of the same bytes (size, formats, layout, every byte), and every picture it
// does not take (other kinds, damaged ones) is left to the reader. Pictures made here exercise each
// row filter, split and out-of-place streams, and damage of each length and checksum; the public
// pictures of the fixtures and of Assimp's test models are compared as they are.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <osgDB/Registry>
#include <sstream>
#include <string>
#include <vector>

#include "fbx/FbxPng.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

osg::ref_ptr<osg::Image> Ours(const std::string& bytes) {
  return FbxPng::Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

osg::ref_ptr<osg::Image> Theirs(const std::string& bytes) {
  osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension("png");
  if (!reader) return nullptr;
  std::istringstream in(bytes);
  osgDB::ReaderWriter::ReadResult r = reader->readImage(in);
  return r.validImage() ? r.getImage() : nullptr;
}

// Why two images differ (empty when they are the same image).
std::string Difference(const osg::Image& a, const osg::Image& b) {
  if (a.s() != b.s() || a.t() != b.t() || a.r() != b.r()) return "sizes differ";
  if (a.getPixelFormat() != b.getPixelFormat() || a.getInternalTextureFormat() != b.getInternalTextureFormat() ||
      a.getDataType() != b.getDataType())
    return "formats differ";
  if (a.getPacking() != b.getPacking() || a.getRowLength() != b.getRowLength() || a.getOrigin() != b.getOrigin() ||
      a.getAllocationMode() != b.getAllocationMode())
    return "layouts differ";
  if (a.getTotalSizeInBytes() != b.getTotalSizeInBytes()) return "byte counts differ";
  for (int y = 0; y < a.t(); ++y)
    if (std::memcmp(a.data(0, y), b.data(0, y), a.getRowSizeInBytes()) != 0)
      return "row " + std::to_string(y) + " differs";
  return std::string();
}

void Big(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

std::string Chunk(const std::string& type, const std::string& body) {
  std::string out;
  Big(out, static_cast<uint32_t>(body.size()));
  const std::string named = type + body;
  out += named;
  Big(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(named.data()), named.size())));
  return out;
}

std::string Header(uint32_t width, uint32_t height, int depth, int colour, int interlace = 0) {
  std::string body;
  Big(body, width);
  Big(body, height);
  body += static_cast<char>(depth);
  body += static_cast<char>(colour);
  body += std::string(2, '\0');
  body += static_cast<char>(interlace);
  return Chunk("IHDR", body);
}

// A picture as a PNG writer lays it out.
struct Png {
  uint32_t width = 5, height = 4;
  int colour = 2;  // 2 RGB, 6 RGBA, 0 grey, 3 palette
  int depth = 8;
  int interlace = 0;
  std::vector<int> filters{0, 1, 2, 3, 4};  // of each row in turn
  std::size_t pieces = 1;                   // IDAT chunks the stream is cut into
  std::string before, between, after;       // chunks before the stream, between its pieces, before IEND

  std::size_t Pixel() const { return colour == 6 ? 4 : colour == 2 ? 3 : 1; }

  // Rows of made-up pixels, each filtered as filters says (the row above unfiltered).
  std::string Rows() const {
    const std::size_t bytes = width * Pixel() * (depth / 8);
    std::vector<std::vector<unsigned char>> raw(height, std::vector<unsigned char>(bytes));
    for (uint32_t y = 0; y < height; ++y)
      for (std::size_t i = 0; i < bytes; ++i)
        raw[y][i] = static_cast<unsigned char>((y * 37 + i * 11 + i * i * y) & 0xff);
    std::string out;
    const std::size_t step = Pixel() * (depth / 8);
    for (uint32_t y = 0; y < height; ++y) {
      const int f = filters[y % filters.size()];
      out += static_cast<char>(f);
      for (std::size_t i = 0; i < bytes; ++i) {
        const int left = i >= step ? raw[y][i - step] : 0, up = y > 0 ? raw[y - 1][i] : 0;
        const int corner = y > 0 && i >= step ? raw[y - 1][i - step] : 0;
        int predicted = 0;
        if (f == 1) predicted = left;
        if (f == 2) predicted = up;
        if (f == 3) predicted = (left + up) / 2;
        if (f == 4) {
          const int p = left + up - corner, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - corner);
          predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
        }
        out += static_cast<char>((raw[y][i] - predicted) & 0xff);
      }
    }
    return out;
  }

  std::string Stream() const {
    const std::string rows = Rows();
    uLongf size = compressBound(rows.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 6);
    out.resize(size);
    return out;
  }

  std::string Bytes(const std::string& stream) const {
    std::string out = "\x89PNG\r\n\x1a\n" + Header(width, height, depth, colour, interlace) + before;
    if (colour == 3) out += Chunk("PLTE", std::string(3 * 256, '\x40'));
    const std::size_t piece = (stream.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      if (at > 0) out += between;
      out += Chunk("IDAT", stream.substr(at, piece));
    }
    return out + after + Chunk("IEND", "");
  }
  std::string Bytes() const { return Bytes(Stream()); }
};

class FbxPngDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!osgDB::Registry::instance()->getReaderWriterForExtension("png"))
      GTEST_SKIP() << "needs the scene graph's PNG reader (openscenegraph)";
  }
};

// Pictures it takes: the reader's image, whatever the filters and however the stream is cut.
TEST_F(FbxPngDecode, TakenPicturesAreTheReadersImages) {
  struct Case {
    const char* what;
    Png png;
  };
  Png rgba;
  rgba.colour = 6;
  Png wide;
  wide.width = 301;
  wide.height = 17;
  wide.colour = 6;
  Png split;
  split.pieces = 4;
  Png oneByOne;
  oneByOne.width = oneByOne.height = 1;
  oneByOne.filters = {4};
  Png firstRowsUp;  // up and Paeth on the first row read a row of zeros
  firstRowsUp.filters = {2};
  Png paethFirst;
  paethFirst.filters = {4, 3};
  Png chunks;
  chunks.before = Chunk("gAMA", std::string("\x00\x00\xb1\x8f", 4)) + Chunk("tEXt", std::string("Title\0box", 9)) +
                  Chunk("pHYs", std::string(9, '\x01'));
  chunks.after = Chunk("tIME", std::string(7, '\x02'));
  const Case cases[] = {{"RGB, every filter", Png()},
                        {"RGBA, every filter", rgba},
                        {"301 pixels wide", wide},
                        {"stream in four chunks", split},
                        {"one pixel", oneByOne},
                        {"up on the first row", firstRowsUp},
                        {"Paeth on the first row", paethFirst},
                        {"plain gamma, text and other chunks", chunks}};
  for (const Case& c : cases) {
    const std::string bytes = c.png.Bytes();
    osg::ref_ptr<osg::Image> ours = Ours(bytes), theirs = Theirs(bytes);
    ASSERT_TRUE(theirs) << c.what;
    ASSERT_TRUE(ours) << c.what << ": not decoded";
    EXPECT_EQ(Difference(*ours, *theirs), "") << c.what;
  }
}

// Pictures it leaves to the reader: other kinds, pixels the reader changes, and every damage.
TEST_F(FbxPngDecode, OtherAndDamagedPicturesAreLeftToTheReader) {
  std::vector<std::pair<std::string, std::string>> cases;
  const std::pair<const char*, std::function<void(Png&)>> kinds[] = {
      {"grey", [](Png& p) { p.colour = 0; }},
      {"palette", [](Png& p) { p.colour = 3; }},
      {"16 bits a sample", [](Png& p) { p.depth = 16; }},
      {"interlaced", [](Png& p) { p.interlace = 1; }},
      {"a transparency colour", [](Png& p) { p.before = Chunk("tRNS", std::string(6, '\0')); }},
      {"a gamma of 1.0", [](Png& p) { p.before = Chunk("gAMA", std::string("\x00\x01\x86\xa0", 4)); }},
      {"a suggested palette (a critical chunk)", [](Png& p) { p.before = Chunk("PLTE", std::string(6, '\0')); }},
      {"a chunk between the stream's pieces",
       [](Png& p) {
         p.pieces = 2;
         p.between = Chunk("tEXt", std::string("a\0b", 3));
       }},
      {"a filter type PNG does not have", [](Png& p) { p.filters = {5}; }},
  };
  for (const auto& [what, change] : kinds) {
    Png p;
    change(p);
    cases.emplace_back(what, p.Bytes());
  }

  const Png good;
  const std::string stream = good.Stream();
  cases.emplace_back("more stream than pixels", good.Bytes(stream + std::string(3, '\0')));
  Png shorter = good;
  shorter.height = 3;
  cases.emplace_back("fewer pixels than the header claims", Png(good).Bytes(shorter.Stream()));
  std::string badAdler = stream;
  badAdler.back() ^= 1;
  cases.emplace_back("a wrong stream checksum", good.Bytes(badAdler));
  const std::string whole = good.Bytes();
  std::string badCrc = whole;
  badCrc[whole.find("IDAT") + 6] ^= 0x10;  // a data byte: the chunk's checksum no longer holds
  cases.emplace_back("a wrong chunk checksum", badCrc);
  std::string longer = whole;
  longer[whole.find("IDAT") - 1] += 1;  // the chunk claims a byte more than it holds
  cases.emplace_back("a chunk length a byte longer than its data", longer);
  cases.emplace_back("no end chunk", whole.substr(0, whole.size() - 12));
  for (std::size_t cut = 0; cut < whole.size(); cut += 7)
    cases.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
  std::string badName = whole;
  badName[whole.find("IDAT")] = '1';
  cases.emplace_back("a chunk name not of letters", badName);
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(Ours(bytes)) << what;
  // A picture wider than the reader takes is refused before anything is allocated for it.
  std::string huge = "\x89PNG\r\n\x1a\n" + Header(2000000, 1, 8, 2) + Chunk("IDAT", stream) + Chunk("IEND", "");
  EXPECT_FALSE(Ours(huge));
  std::string vast = "\x89PNG\r\n\x1a\n" + Header(1000000, 1000000, 8, 6) + Chunk("IDAT", stream) + Chunk("IEND", "");
  EXPECT_FALSE(Ours(vast));
}

// The public pictures, as their writers made them: whatever it takes is the reader's image, and it
// takes most of them (the common kinds are what it is for).
TEST_F(FbxPngDecode, PublicPicturesAreTheReadersImages) {
  std::vector<fs::path> files;
  for (const fs::path& folder :
       {fs::path(DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx"), fs::path("/usr/share/assimp/models")})
    if (fs::exists(folder))
      for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".png") files.push_back(entry.path());
  if (files.empty()) GTEST_SKIP() << "needs the shared fixtures or the Debian package assimp-testmodels";
  std::size_t taken = 0;
  for (const fs::path& file : files) {
    const std::string bytes = Slurp(file);
    osg::ref_ptr<osg::Image> ours = Ours(bytes);
    if (!ours) continue;
    ++taken;
    osg::ref_ptr<osg::Image> theirs = Theirs(bytes);
    ASSERT_TRUE(theirs) << file << ": decoded, but the reader refuses it";
    EXPECT_EQ(Difference(*ours, *theirs), "") << file;
  }
  EXPECT_GE(taken * 2, files.size()) << "taken " << taken << " of " << files.size();
}

}  // namespace
