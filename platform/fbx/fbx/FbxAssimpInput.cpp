#include "fbx/FbxAssimpInput.h"

#include <functional>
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
  std::function<bool(const FbxRecord&)> drop;
  if (!geometry && objects && connections) {
    // Without geometry, Assimp's import would be nodes the reader makes itself: it reads the
    // global settings (the axes) from a file of no objects.
    drop = [&](const FbxRecord& r) {
      const FbxRecord parent = r.Parent();
      if (parent == file.Root()) return r.Name() == "Takes" || r.Name() == "Definitions";
      return parent == objects || parent == connections;
    };
  } else if (!takes.empty() || file.Top("Takes") || pictures) {
    drop = [&](const FbxRecord& r) {
      const FbxRecord parent = r.Parent();
      if (parent == file.Root()) return r.Name() == "Takes";
      if (parent == objects) return IsTakeObject(r.Name());
      if (parent == connections) return r.PropertyCount() >= 3 && takes.count(r.Property(1).integer) > 0;
      return file.IsBinary() && FbxEmbeddedContent::IsContent(r, objects);
    };
  } else {
    return std::string();
  }
  // An ASCII file's records go as blanks (only records with braces) and its pictures as empty
  // strings, in one pass over its bytes.
  if (!file.IsBinary()) return FbxEmbeddedContent::Blank(file, file.TextRanges(drop));
  return file.Without(drop, /*unpackArrays=*/true);
}
