#include "fbx/FbxAssimpInput.h"

#include <unordered_set>

#include "fbx/FbxEmbeddedContent.h"

namespace {

bool IsTakeObject(std::string_view kind) {
  return kind == "AnimationStack" || kind == "AnimationLayer" || kind == "AnimationCurveNode" ||
         kind == "AnimationCurve";
}

}  // namespace

std::string FbxAssimpInput::Make(const FbxRecords& file) {
  std::unordered_set<int64_t> takes;
  const FbxRecord objects = file.Top("Objects");
  bool pictures = false, geometry = false;
  for (FbxRecord o : objects.children()) {
    if (IsTakeObject(o.Name())) takes.insert(o.Property(0).integer);
    pictures = pictures || (o.Name() == "Video" && o.Child("Content"));
    geometry = geometry || o.Name() == "Geometry";
  }
  const FbxRecord connections = file.Top("Connections");
  // Without geometry, Assimp's import would be nodes the reader makes itself: it reads the global
  // settings (the axes) from a file of no objects.
  if (!geometry && objects && connections)
    return file.Without([&](const FbxRecord& r) {
      const FbxRecord parent = r.Parent();
      if (parent == file.Root()) return r.Name() == "Takes" || r.Name() == "Definitions";
      return parent == objects || parent == connections;
    });
  const bool dropsRecords = !takes.empty() || file.Top("Takes") || (pictures && file.IsBinary());
  if (!dropsRecords && !pictures) return std::string();
  // An ASCII file's pictures are blanked where they stand (Without blanks only records with
  // braces): straight from the file's bytes when no record goes.
  if (!dropsRecords) return FbxEmbeddedContent::Blank(file, file.Data());
  std::string bytes = file.Without(
      [&](const FbxRecord& r) {
        const FbxRecord parent = r.Parent();
        if (parent == file.Root()) return r.Name() == "Takes";
        if (parent == objects) return IsTakeObject(r.Name());
        if (parent == connections) return r.PropertyCount() >= 3 && takes.count(r.Property(1).integer) > 0;
        return file.IsBinary() && FbxEmbeddedContent::IsContent(r, objects);
      },
      /*unpackArrays=*/true);
  return !file.IsBinary() && pictures ? FbxEmbeddedContent::Blank(file, bytes) : bytes;
}
