/*
 * Writes the mesh an FBX 6 model holds in its own records as an FBX 7 Geometry object. Translate
 * opens the object through Fbx6Output and copies the vertex, polygon and edge lists as typed
 * arrays. It rewrites each layer element and layer through Element, then closes the object with a
 * version leaf. Element recurses into nested LayerElement records and picks each child's form by
 * its name: an integer leaf, a text, or a number list.
 */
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
  // Names such as "PolygonVertexIndex" or "UVIndex" match by their ending; the others must match
  // whole.
  return EndsWith(name, "Index") || name == "Materials" || name == "Smoothing" || name == "TextureId" ||
         name == "Edges" || name == "EdgeCrease" || name == "Visibility";
}

constexpr std::string_view kTexts[] = {"Name", "MappingInformationType", "ReferenceInformationType", "Type",
                                       "BlendMode"};

bool IsText(std::string_view name) {
  for (std::string_view t : kTexts)
    if (name == t) return true;
  return false;
}

// FBX 6 files name the indexed reference as FBX 7 does; older writers call it "Index".
std::string_view Reference(std::string_view text) { return text == "Index" ? "IndexToDirect" : text; }

void List(FbxRecord r, FbxBinaryWriter& out) {
  // Index lists become 'i' arrays and all other lists 'd' arrays; a list that does not read wholly
  // as numbers is written empty.
  if (IsIndexList(r.Name()))
    out.ArrayRecord(r.Name(), 'i', fbx6::Integers(r));
  else
    out.ArrayRecord(r.Name(), 'd', fbx6::Numbers(r));
}

// A layer element (normals, UVs, materials...) or a layer (the list of elements it uses); index:
// whether the record starts with its number.
void Element(FbxRecord r, FbxBinaryWriter& out, bool index) {
  out.Begin(r.Name());
  // Only the call from Translate writes the element's number; LayerElement entries nested in a
  // Layer are written without one.
  if (index) out.Int(fbx6::Integer(r, 0));
  out.Scope();
  for (FbxRecord c : r.children()) {
    const std::string_view name = c.Name();
    if (name == "LayerElement") {
      Element(c, out, false);
    } else if (name == "Version" || name == "TypedIndex") {
      out.Begin(name);
      out.Int(fbx6::Integer(c, 0));
      out.End();
    } else if (IsText(name)) {
      const std::string_view text = c.Property(0).Text();
      out.Begin(name);
      // Only ReferenceInformationType has an old "Index" renamed; other texts go over as stored.
      out.String(name == "ReferenceInformationType" ? Reference(text) : text);
      out.End();
    } else if (c.PropertyCount() > 0) {
      List(c, out);
    }
  }
  out.End();
}

}  // namespace

// A model holds a mesh when it has a Vertices child.
bool Fbx6Geometry::Holds(FbxRecord model) { return static_cast<bool>(model.Child("Vertices")); }

void Fbx6Geometry::Translate(FbxRecord model, int64_t id, Fbx6Output& out) {
  FbxBinaryWriter& w = out.Writer();
  // The geometry's name is left empty; only its class and type are written.
  out.BeginObject("Geometry", id, "", "Geometry", "Mesh");
  for (FbxRecord c : model.children()) {
    const std::string_view key = c.Name();
    // Other direct children of the model, such as its properties, are not part of the geometry and
    // are skipped.
    if (key == "Vertices" || key == "PolygonVertexIndex" || key == "Edges")
      List(c, w);
    else if (StartsWith(key, "LayerElement") || key == "Layer")
      Element(c, w, true);
  }
  // The version leaf follows the lists; End then closes the scope that BeginObject opened.
  out.Leaf("GeometryVersion", kGeometryVersion);
  w.End();
}
