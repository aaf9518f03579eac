#include "Scene/IsolatedModelReader.h"

#include <cstring>
#include <iostream>
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/Registry>
#include <sstream>

#include "base/Fatal.h"

namespace {

// The library's binary format, in which a model comes back from the copy; its images travel
// inside it, so that this process reads no file the copy read.
const char* const kBinaryExtension = "osgb";
const char* const kBinaryOptions = "WriteImageHint=IncludeData";

// A request to the copy: whether a node is wanted, the file, the options' text and their
// database folders, each field as its length and its bytes.
void PutField(std::string& to, const std::string& field) {
  const uint64_t size = field.size();
  to.append(reinterpret_cast<const char*>(&size), sizeof size);
  to += field;
}

bool TakeField(const std::string& from, size_t& at, std::string& field) {
  uint64_t size = 0;
  if (from.size() - at < sizeof size) return false;
  std::memcpy(&size, from.data() + at, sizeof size);
  at += sizeof size;
  if (from.size() - at < size) return false;
  field.assign(from, at, size);
  at += size;
  return true;
}

std::string Request(const std::string& filename, const osgDB::Options* options, bool asNode) {
  std::string request(1, asNode ? 'N' : 'O');
  PutField(request, filename);
  PutField(request, options ? options->getOptionString() : std::string());
  if (options)
    for (const std::string& folder : options->getDatabasePathList()) PutField(request, folder);
  return request;
}

// In the copy: the model read as the registry reads it, written in the binary form.
bool ReadAndWriteBinary(const std::string& filename, const osgDB::Options* options, bool asNode, std::string& bytes) {
  osgDB::Registry* registry = osgDB::Registry::instance();
  // Inside the copy already: the model's own references are read here, plainly.
  registry->setReadFileCallback(nullptr);
  osgDB::ReaderWriter::ReadResult read = asNode ? registry->readNodeImplementation(filename, options)
                                                : registry->readObjectImplementation(filename, options);
  if (!read.getObject()) {
    if (!read.message().empty()) std::cerr << filename << ": " << read.message() << std::endl;
    return false;
  }
  osgDB::ReaderWriter* binary = registry->getReaderWriterForExtension(kBinaryExtension);
  if (!binary) return false;
  osg::ref_ptr<osgDB::Options> writeOptions = new osgDB::Options(kBinaryOptions);
  std::ostringstream out;
  const osgDB::ReaderWriter::WriteResult written =
      read.getNode() ? binary->writeNode(*read.getNode(), out, writeOptions.get())
                     : binary->writeObject(*read.getObject(), out, writeOptions.get());
  if (!written.success()) return false;
  bytes = out.str();
  return true;
}

bool Serve(const std::string& request, std::string& bytes) {
  if (request.empty()) return false;
  size_t at = 1;
  std::string filename, optionText, folder;
  if (!TakeField(request, at, filename) || !TakeField(request, at, optionText)) return false;
  osg::ref_ptr<osgDB::Options> options = new osgDB::Options(optionText);
  while (at < request.size() && TakeField(request, at, folder)) options->getDatabasePathList().push_back(folder);
  return ReadAndWriteBinary(filename, options.get(), request[0] == 'N', bytes);
}

// The readers' libraries, loaded here once rather than by every copy: the text readers' plugin,
// the old format's class readers (through a read of nothing) and the binary format's (through
// a write of an empty group), which each loads at its first use.
void LoadReaders() {
  static const bool loaded = [] {
    osgDB::Registry* registry = osgDB::Registry::instance();
    if (osgDB::ReaderWriter* old = registry->getReaderWriterForExtension("osg")) {
      std::istringstream nothing;
      old->readNode(nothing);
    }
    if (osgDB::ReaderWriter* binary = registry->getReaderWriterForExtension(kBinaryExtension)) {
      std::ostringstream out;
      osg::ref_ptr<osg::Group> empty = new osg::Group;
      binary->writeNode(*empty, out);
    }
    return true;
  }();
  (void)loaded;
}

}  // namespace

// A legitimate model reads in well under this time and memory, and says little doing it; a
// broken one that reads on and on says so with an error line for every element it cannot read.
Platform::ChildLimits IsolatedModelReader::Limits() {
  Platform::ChildLimits limits;
  limits.seconds = 60.0;
  limits.memoryBytes = 2ull << 30;
  limits.outputBytes = 1u << 20;
  limits.shownOutputBytes = 16u << 10;
  return limits;
}

IsolatedModelReader::IsolatedModelReader(const Platform::ChildLimits& limits) : server_(Serve, limits) {}

bool IsolatedModelReader::ReadsInChild(const std::string& filename) {
  const std::string ext = osgDB::getLowerCaseFileExtension(filename);
  return ext == "osg" || ext == "osgt";
}

osgDB::ReaderWriter::ReadResult IsolatedModelReader::Read(const std::string& filename, const osgDB::Options* options,
                                                          bool asNode) {
  using ReadResult = osgDB::ReaderWriter::ReadResult;
  const std::string found = osgDB::findDataFile(filename, options);
  if (found.empty()) return ReadResult(ReadResult::FILE_NOT_FOUND);
  osgDB::ReaderWriter* binary = osgDB::Registry::instance()->getReaderWriterForExtension(kBinaryExtension);
  if (!binary) return ReadResult(ReadResult::ERROR_IN_READING_FILE);
  LoadReaders();
  const Platform::ChildResult child = server_.Call(Request(filename, options, asNode));
  if (child.end == Platform::ChildEnd::Refused) return ReadResult(ReadResult::FILE_NOT_HANDLED);
  if (child.end != Platform::ChildEnd::Done) {
    Warn(filename, ": its reader ", Platform::DescribeChildEnd(child, server_.Limits()), "; the model is left out");
    return ReadResult(ReadResult::ERROR_IN_READING_FILE);
  }
  // The model's own references are looked up beside it, as its reader would.
  osg::ref_ptr<osgDB::Options> local =
      options ? static_cast<osgDB::Options*>(options->clone(osg::CopyOp::SHALLOW_COPY)) : new osgDB::Options;
  local->getDatabasePathList().push_front(osgDB::getFilePath(found));
  std::istringstream in(child.bytes);
  return asNode ? binary->readNode(in, local.get()) : binary->readObject(in, local.get());
}
