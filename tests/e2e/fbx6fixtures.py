"""Small FBX 6.1 files for the tests, written here as FBX 6 writers lay them out: the mesh inside
its Model, links by name in Connections, the picture as a Video object below a Texture, the take
in the Takes section. The same records are written as ASCII or binary (6.x binary lists are many
scalar properties, the key modes character properties).

Run as a program, it writes every fixture into the folder given as its argument.
"""
import os
import struct
import sys

import fbxfixtures


class Letter(str):
    """A bare letter of a key list (ASCII: unquoted; binary: a 'C' property)."""


class Long(int):
    """A 64-bit integer (a time)."""


def rec(name, *values, children=None):
    return (name, list(values), children)


def _ascii_value(v):
    if isinstance(v, Letter):
        return str(v)
    if isinstance(v, str):
        return '"%s"' % v
    if isinstance(v, bytes):
        raise ValueError("raw bytes have no ASCII form here")
    if isinstance(v, float):
        return repr(v)
    return str(v)


def _ascii(records, depth=0):
    out = []
    tab = "\t" * depth
    for name, values, children in records:
        line = tab + name + ": " + ",".join(_ascii_value(v) for v in values)
        if children is not None:
            line += " {\n" + _ascii(children, depth + 1) + tab + "}"
        out.append(line + "\n")
    return "".join(out)


def _binary_value(v):
    if isinstance(v, Letter):
        return b"C" + v.encode()
    if isinstance(v, Long):
        return b"L" + struct.pack("<q", v)
    if isinstance(v, bool) or isinstance(v, int):
        return b"I" + struct.pack("<i", int(v))
    if isinstance(v, float):
        return b"D" + struct.pack("<d", v)
    if isinstance(v, str):
        v = v.encode()
        return b"S" + struct.pack("<I", len(v)) + v
    return b"R" + struct.pack("<I", len(v)) + v


def _binary_name(v):
    """ "Model::Name" as binary files write it: "Name\\0\\1Model"."""
    if isinstance(v, str) and not isinstance(v, Letter) and "::" in v:
        cls, name = v.split("::", 1)
        return name + "\0\1" + cls
    return v


def _binary(records, offset):
    out = b""
    for name, values, children in records:
        start = offset + len(out)
        props = b"".join(_binary_value(_binary_name(v)) for v in values)
        body = name.encode()
        head_size = 13 + len(body)
        nested = b""
        if children is not None:
            nested = _binary(children, start + head_size + len(props)) + b"\0" * 13
        end = start + head_size + len(props) + len(nested)
        out += struct.pack("<IIIB", end, len(values), len(props), len(body)) + body + props + nested
    return out


def write(path, records, binary, version=6100):
    if binary:
        data = b"Kaydara FBX Binary  \0\x1a\0" + struct.pack("<I", version)
        data += _binary(records, len(data)) + b"\0" * 13
    else:
        data = ("; FBX %d.%d.0 project file\n" % (version // 1000, version // 100 % 10) + _ascii(records)).encode()
    with open(path, "wb") as f:
        f.write(data)
    return path


def header(version=6100):
    return rec("FBXHeaderExtension", children=[rec("FBXHeaderVersion", 1003), rec("FBXVersion", version),
                                               rec("Creator", "dravik tests")])


def properties(*props):
    return rec("Properties60", children=[rec("Property", *p) for p in props])


def node_properties(translation=(0.0, 0.0, 0.0), rotation=(0.0, 0.0, 0.0), scaling=(1.0, 1.0, 1.0)):
    return properties(("RotationOrder", "enum", "", 0), ("RotationActive", "bool", "", 1),
                      ("Lcl Translation", "Lcl Translation", "A+", *translation),
                      ("Lcl Rotation", "Lcl Rotation", "A+", *rotation),
                      ("Lcl Scaling", "Lcl Scaling", "A+", *scaling))


def _layer(*elements):
    return rec("Layer", 0, children=[rec("Version", 100)] + [
        rec("LayerElement", children=[rec("Type", e), rec("TypedIndex", 0)]) for e in elements])


def quad_model(name, size, translation):
    """A Mesh model holding a square of side size in its x-y plane, facing +z, UVs 0..1."""
    s = float(size)
    return rec("Model", "Model::" + name, "Mesh", children=[
        rec("Version", 232), node_properties(translation),
        rec("Vertices", 0.0, 0.0, 0.0, s, 0.0, 0.0, s, s, 0.0, 0.0, s, 0.0),
        rec("PolygonVertexIndex", 0, 1, 2, -4),
        rec("GeometryVersion", 124),
        rec("LayerElementNormal", 0, children=[
            rec("Version", 101), rec("Name", ""), rec("MappingInformationType", "ByPolygonVertex"),
            rec("ReferenceInformationType", "Direct"), rec("Normals", *([0.0, 0.0, 1.0] * 4))]),
        rec("LayerElementUV", 0, children=[
            rec("Version", 101), rec("Name", "map1"), rec("MappingInformationType", "ByPolygonVertex"),
            rec("ReferenceInformationType", "IndexToDirect"), rec("UV", 0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 0.0, 1.0),
            rec("UVIndex", 0, 1, 2, 3)]),
        rec("LayerElementMaterial", 0, children=[
            rec("Version", 101), rec("Name", ""), rec("MappingInformationType", "AllSame"),
            rec("ReferenceInformationType", "IndexToDirect"), rec("Materials", 0)]),
        rec("LayerElementTexture", 0, children=[
            rec("Version", 101), rec("Name", ""), rec("MappingInformationType", "AllSame"),
            rec("ReferenceInformationType", "IndexToDirect"), rec("BlendMode", "Translucent"),
            rec("TextureAlpha", 1.0), rec("TextureId", 0)]),
        _layer("LayerElementNormal", "LayerElementMaterial", "LayerElementTexture", "LayerElementUV"),
        rec("NodeAttributeName", "Geometry::" + name)])


def texture_objects(picture, content=None):
    """The material, texture and video of the quad's picture (content: the picture inside)."""
    video = [rec("Type", "Clip"), properties(("Path", "charptr", "", picture)), rec("UseMTime", 0),
             rec("Filename", picture), rec("RelativeFilename", picture)]
    if content is not None:
        video.append(rec("Content", content))
    return [
        rec("Material", "Material::QuadMat", "", children=[
            rec("Version", 102), rec("ShadingModel", "lambert"), rec("MultiLayer", 0),
            properties(("ShadingModel", "KString", "", "Lambert"), ("DiffuseColor", "Color", "A", 1.0, 1.0, 1.0),
                       ("DiffuseFactor", "Number", "A", 1.0), ("AmbientColor", "Color", "A", 0.2, 0.2, 0.2))]),
        rec("Video", "Video::tex", "Clip", children=video),
        rec("Texture", "Texture::tex", "TextureVideoClip", children=[
            rec("Type", "TextureVideoClip"), rec("Version", 202), rec("TextureName", "Texture::tex"),
            properties(("UVSet", "KString", "", "map1")), rec("Media", "Video::tex"), rec("FileName", picture),
            rec("RelativeFilename", picture), rec("ModelUVTranslation", 0.0, 0.0), rec("ModelUVScaling", 1.0, 1.0),
            rec("Texture_Alpha_Source", "None"), rec("Cropping", 0, 0, 0, 0)]),
    ]


SECOND = 46186158000


def channel(axis, default, keys):
    """One axis of a take: keys as (seconds, value, mode letters and numbers...)."""
    flat = []
    for seconds, value, *mode in keys:
        flat += [Long(round(seconds * SECOND)), float(value)] + [Letter(m) if isinstance(m, str) else m for m in mode]
    return rec("Channel", axis, children=[rec("Default", float(default)), rec("KeyVer", 4005),
                                          rec("KeyCount", len(keys)), rec("Key", *flat)])


def take(name, start, stop, models):
    """models: {model name: {"T": {axis: keys}, ...}}"""
    children = [rec("FileName", name + ".tak"), rec("LocalTime", Long(start * SECOND), Long(stop * SECOND)),
                rec("ReferenceTime", Long(start * SECOND), Long(stop * SECOND))]
    for model, transforms in models.items():
        groups = [rec("Channel", kind, children=[channel(a, keys[0][1], keys) for a, keys in axes.items()])
                  for kind, axes in transforms.items()]
        children.append(rec("Model", "Model::" + model, children=[
            rec("Version", 1.1), rec("Channel", "Transform", children=groups)]))
    return rec("Take", name, children=children)


# The quad's take: Inner goes from x 10 to 30 in 2 s (linear), then holds its y of 20 until 1 s and
# jumps to 40 (constant keys).
QUAD_TAKE = {"Inner": {"T": {"X": [(0, 10, "L"), (2, 30, "L")],
                             "Y": [(0, 20, "C", "s"), (1, 40, "C", "s"), (2, 40, "L")]}}}


AXES = {"UpAxis": 1, "UpAxisSign": 1, "FrontAxis": 2, "FrontAxisSign": 1, "CoordAxis": 0, "CoordAxisSign": 1}


def make_quad(folder, name="quad61.fbx", binary=False, embed=False, link="material", size=2, version=6100,
              settings=None):
    """The textured quad of fbxfixtures.make_quad as an FBX 6.1 file: "Model" holding "Inner" at
    (10, 20, 30) with the quad, textured by "tex.png" beside it (embed: the picture inside the file,
    under a name no file has), and a take "Wave". link: how the texture hangs on: "material" (FBX
    6.1, the texture on the material's DiffuseColor) or "model" (FBX 6.0, the texture on the
    model, chosen by its layer element). settings: global settings to change (axes, UnitScaleFactor)."""
    os.makedirs(folder, exist_ok=True)
    png = os.path.join(folder, "tex.png")
    fbxfixtures.quadrant_png(png)
    content = None
    picture = "tex.png"
    if embed:
        with open(png, "rb") as f:
            content = f.read()
        picture = "packed.png"
    texture_link = (rec("Connect", "OP", "Texture::tex", "Material::QuadMat", "DiffuseColor") if link == "material"
                    else rec("Connect", "OO", "Texture::tex", "Model::Inner"))
    records = [
        header(version),
        rec("Objects", children=[
            rec("Model", "Model::Model", "Null", children=[rec("Version", 232), node_properties()]),
            quad_model("Inner", size, (10.0, 20.0, 30.0)),
            *texture_objects(picture, content),
            rec("GlobalSettings", children=[rec("Version", 1000), properties(
                *[(k, "int", "", v) for k, v in dict(AXES, **(settings or {})).items() if k in AXES],
                ("UnitScaleFactor", "double", "", float((settings or {}).get("UnitScaleFactor", 1))))])]),
        rec("Connections", children=[
            rec("Connect", "OO", "Model::Model", "Model::Scene"), rec("Connect", "OO", "Model::Inner", "Model::Model"),
            rec("Connect", "OO", "Material::QuadMat", "Model::Inner"), texture_link,
            rec("Connect", "OO", "Video::tex", "Texture::tex")]),
        rec("Takes", children=[rec("Current", "Wave"), take("Wave", 0, 2, QUAD_TAKE)]),
    ]
    return write(os.path.join(folder, name), records, binary, version)


def _scene(objects, connections, takes=(), binary=False):
    records = [header(), rec("Objects", children=list(objects)), rec("Connections", children=list(connections))]
    if takes:
        records.append(rec("Takes", children=list(takes)))
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "hostile-%d.fbx" % os.getpid())
    write(path, records, binary)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def null(name):
    return rec("Model", "Model::" + name, "Null", children=[rec("Version", 232), node_properties()])


def link(child, parent):
    return rec("Connect", "OO", child, parent)


def chained(count, binary=False):
    """count empty models, each the child of the one before (by name), the first under the scene."""
    return _scene([null("Link%d" % k) for k in range(count)],
                  [link("Model::Link%d" % k, "Model::Link%d" % (k - 1) if k else "Model::Scene") for k in range(count)],
                  binary=binary)


def looped():
    """Two models, each the other's child."""
    return _scene([null("A"), null("B")], [link("Model::A", "Model::B"), link("Model::B", "Model::A")])


def _bone(name):
    return rec("Model", "Model::" + name, "Limb", children=[rec("Version", 232), node_properties()])


def _skin(indexes, bones=("Bone1", "Bone2")):
    """The quad skinned to bones (each under the scene), the first cluster naming the vertices given."""
    identity = [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]
    objects = [quad_model("Quad", 2, (0.0, 0.0, 0.0)), *[_bone(b) for b in bones],
               rec("Deformer", "Deformer::Skin", "Skin", children=[rec("Version", 100)])]
    connections = [link("Model::Quad", "Model::Scene"), link("Deformer::Skin", "Model::Quad")]
    for k, bone in enumerate(bones):
        cluster = "SubDeformer::Cluster " + bone
        objects.append(rec("Deformer", cluster, "Cluster", children=[
            rec("Version", 100), rec("Indexes", *(indexes if k == 0 else [0, 1, 2, 3])),
            rec("Weights", *([1.0] * (len(indexes) if k == 0 else 4))), rec("Transform", *identity),
            rec("TransformLink", *identity)]))
        connections += [link(cluster, "Deformer::Skin"), link("Model::" + bone, cluster),
                        link("Model::" + bone, "Model::Scene")]
    return objects, connections


def twin_bones():
    """A skin of two bones that share a name."""
    return _scene(*_skin([0, 1, 2, 3], bones=("Bone", "Bone")))


def bad_skin_index():
    """A skin whose first cluster names vertex 99 of the quad's four."""
    return _scene(*_skin([0, 99]))


def bad_keys(count=4000000000, keys=((0, 10, "L"), (1, 20, "L"))):
    """A take whose key list holds fewer keys than its count says (or keys of unknown modes)."""
    axis = channel("X", 0, list(keys))
    axis[2][2] = rec("KeyCount", count)
    return _scene([null("Moved")], [link("Model::Moved", "Model::Scene")], [rec("Take", "Take", children=[
        rec("Model", "Model::Moved", children=[rec("Channel", "Transform", children=[
            rec("Channel", "T", children=[axis])])])])])


def make_grid(folder, triangles, name="grid61.fbx", binary=True):
    """fbxfixtures.grid_obj's grid as an FBX 6.1 file: one Mesh model "Grid" of the same vertices
    and triangles, one normal (0, 0, 1) per corner."""
    side = max(1, int((triangles / 2) ** 0.5))
    vertices, polygons = [], []
    for y in range(side + 1):
        for x in range(side + 1):
            vertices += [float(x), float(y), ((x * 7 + y * 13) % 5) * 0.1]
    for y in range(side):
        for x in range(side):
            a = y * (side + 1) + x
            b, c, d = a + 1, a + side + 2, a + side + 1
            polygons += [a, b, -c - 1, a, c, -d - 1]
    grid = rec("Model", "Model::Grid", "Mesh", children=[
        rec("Version", 232), node_properties(), rec("Vertices", *vertices), rec("PolygonVertexIndex", *polygons),
        rec("LayerElementNormal", 0, children=[
            rec("Version", 101), rec("Name", ""), rec("MappingInformationType", "ByPolygonVertex"),
            rec("ReferenceInformationType", "Direct"), rec("Normals", *([0.0, 0.0, 1.0] * len(polygons)))]),
        _layer("LayerElementNormal")])
    records = [header(), rec("Objects", children=[grid]),
               rec("Connections", children=[rec("Connect", "OO", "Model::Grid", "Model::Scene")])]
    os.makedirs(folder, exist_ok=True)
    return write(os.path.join(folder, name), records, binary)


def make_two_materials(folder, name="two-materials61.fbx", binary=False):
    """A square of two triangles, the first of material "Red", the second of "Green" (per polygon),
    with two UV sets (the second the first turned half round)."""
    os.makedirs(folder, exist_ok=True)
    model = quad_model("Square", 2, (0.0, 0.0, 0.0))
    children = model[2]
    for i, r in enumerate(children):
        if r[0] == "PolygonVertexIndex":
            children[i] = rec("PolygonVertexIndex", 0, 1, -3, 0, 2, -4)
        elif r[0] == "LayerElementNormal":
            children[i] = rec("LayerElementNormal", 0, children=[
                rec("Version", 101), rec("Name", ""), rec("MappingInformationType", "ByPolygonVertex"),
                rec("ReferenceInformationType", "Direct"), rec("Normals", *([0.0, 0.0, 1.0] * 6))])
        elif r[0] == "LayerElementUV":
            children[i] = rec("LayerElementUV", 0, children=[
                rec("Version", 101), rec("Name", "map1"), rec("MappingInformationType", "ByPolygonVertex"),
                rec("ReferenceInformationType", "IndexToDirect"), rec("UV", 0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 0.0, 1.0),
                rec("UVIndex", 0, 1, 2, 0, 2, 3)])
        elif r[0] == "LayerElementMaterial":
            children[i] = rec("LayerElementMaterial", 0, children=[
                rec("Version", 101), rec("Name", ""), rec("MappingInformationType", "ByPolygon"),
                rec("ReferenceInformationType", "IndexToDirect"), rec("Materials", 0, 1)])
    children[:] = [r for r in children if r[0] not in ("LayerElementTexture", "Layer")]
    children += [
        rec("LayerElementUV", 1, children=[
            rec("Version", 101), rec("Name", "turned"), rec("MappingInformationType", "ByPolygonVertex"),
            rec("ReferenceInformationType", "Direct"),
            rec("UV", 1.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0)]),
        _layer("LayerElementNormal", "LayerElementMaterial", "LayerElementUV"),
        rec("Layer", 1, children=[rec("Version", 100), rec("LayerElement", children=[
            rec("Type", "LayerElementUV"), rec("TypedIndex", 1)])])]

    def material(name, colour):
        return rec("Material", "Material::" + name, "", children=[
            rec("Version", 102), rec("ShadingModel", "lambert"), rec("MultiLayer", 0),
            properties(("DiffuseColor", "Color", "A", *colour), ("DiffuseFactor", "Number", "A", 1.0))])

    records = [header(), rec("Objects", children=[model, material("Red", (1.0, 0.0, 0.0)),
                                                  material("Green", (0.0, 1.0, 0.0))]),
               rec("Connections", children=[rec("Connect", "OO", "Model::Square", "Model::Scene"),
                                            rec("Connect", "OO", "Material::Red", "Model::Square"),
                                            rec("Connect", "OO", "Material::Green", "Model::Square")])]
    return write(os.path.join(folder, name), records, binary)


# Keys of every mode FBX 6 writes: cubic with the writer's slopes (user and broken) or automatic,
# weighted on both sides or one, constant to the next key or held, linear.
CURVES_TAKE = {"Mover": {
    "T": {"X": [(0, 0, "U", "s", 0.0, 40.0, "n"), (1, 10, "U", "b", 5.0, -3.0, "a", 0.2, 0.6),
                (2, 5, "U", "s", -8.0, 0.0, "r", 0.5), (3, 0, "L")],
          "Y": [(0, 1, "C", "s"), (1, 4, "C", "n"), (2, -2, "L"), (3, 6, "L")],
          # automatic tangents: the neighbours' chord, flat at the ends, peaks and troughs
          "Z": [(0, 0, "U", "a", "n"), (1, 10, "U", "a", "n"), (1.5, 15, "U", "a", "n"), (2.5, 0, "U", "a", "n"),
                (3, 3, "L")]},
    "R": {"Z": [(0, 0, "U", "s", 90.0, 90.0, "l", 0.1), (2, 180, "L")]},
    "S": {"X": [(0, 1, "L"), (3, 2, "L")]}}}


def make_curves(folder, name="curves61.fbx", binary=False):
    """A null model "Mover" with the take "Curves" of CURVES_TAKE (3 s)."""
    os.makedirs(folder, exist_ok=True)
    records = [header(), rec("Objects", children=[null("Mover")]),
               rec("Connections", children=[link("Model::Mover", "Model::Scene")]),
               rec("Takes", children=[take("Curves", 0, 3, CURVES_TAKE)])]
    return write(os.path.join(folder, name), records, binary)


def main(folder):
    make_quad(folder)
    make_quad(folder, "quad61-zup.fbx", binary=True, settings={"UpAxis": 2, "FrontAxis": 1, "FrontAxisSign": -1})
    make_quad(folder, "quad61-metres.fbx", settings={"UnitScaleFactor": 100})
    make_two_materials(folder)
    make_two_materials(folder, "two-materials61-binary.fbx", binary=True)
    make_curves(folder)
    make_curves(folder, "curves61-binary.fbx", binary=True)
    make_quad(folder, "quad61-binary.fbx", binary=True)
    make_quad(folder, "quad61-embedded.fbx", binary=True, embed=True)
    make_quad(folder, "quad60.fbx", link="model", version=6000)


if __name__ == "__main__":
    main(sys.argv[1])
