#include "fbx/Fbx6Geometry.h"

#include <string_view>

#include "fbx/Fbx6Input.h"

namespace {

constexpr int kGeometryVersion = 124;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Lists of indexes (integers) rather than of coordinates.
bool IsIndexList(std::string_view name) {
  return EndsWith(name, "Index") || name == "Materials" || name == "Smoothing" || name == "TextureId" ||
         name == "Edges" || name == "EdgeCrease" || name == "Visibility";
}

const char* const kTexts[] = {"Name", "MappingInformationType", "ReferenceInformationType", "Type", "BlendMode"};

bool IsText(std::string_view name) {
  for (const char* t : kTexts)
    if (name == t) return true;
  return false;
}

// FBX 6 files name the indexed reference as FBX 7 does, older writers call it "Index".
std::string Reference(const std::string& text) { return text == "Index" ? "IndexToDirect" : text; }

FbxOutRecord List(FbxRecord r) {
  const std::string name(r.Name());
  if (IsIndexList(name)) return FbxOutRecord(name, {FbxOutValue::Integers('i', fbx6::Integers(r))});
  return FbxOutRecord(name, {FbxOutValue::Numbers('d', fbx6::Numbers(r))});
}

// A layer element (normals, UVs, materials...) or a layer (the list of elements it uses).
FbxOutRecord Element(FbxRecord r) {
  FbxOutRecord out(std::string(r.Name()), {FbxOutValue::Int(fbx6::Integer(r, 0))});
  out.Scope();
  for (FbxRecord c : r.children()) {
    const std::string name(c.Name());
    if (name == "LayerElement") {
      out.Add(Element(c)).values.clear();
    } else if (name == "Version" || name == "TypedIndex") {
      out.Add(name, {FbxOutValue::Int(fbx6::Integer(c, 0))});
    } else if (IsText(name)) {
      const std::string text = fbx6::Text(c, 0);
      out.Add(name, {FbxOutValue::String(name == "ReferenceInformationType" ? Reference(text) : text)});
    } else if (c.PropertyCount() > 0) {
      out.Add(List(c));
    }
  }
  return out;
}

}  // namespace

bool Fbx6Geometry::Holds(FbxRecord model) { return static_cast<bool>(model.Child("Vertices")); }

void Fbx6Geometry::Translate(FbxRecord model, int64_t id, const std::string& name, Fbx6Output& out) {
  FbxOutRecord& geometry = out.Object("Geometry", id, name, "Geometry", "Mesh");
  for (FbxRecord c : model.children()) {
    const std::string_view key = c.Name();
    if (key == "Vertices" || key == "PolygonVertexIndex" || key == "Edges")
      geometry.Add(List(c));
    else if (StartsWith(key, "LayerElement") || key == "Layer")
      geometry.Add(Element(c));
  }
  geometry.Add("GeometryVersion", {FbxOutValue::Int(kGeometryVersion)});
}
