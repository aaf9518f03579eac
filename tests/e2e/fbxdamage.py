"""Damaged FBX files, made fresh, each of a kind that once ended the player inside Assimp:
a binary record whose property list claims nearly 2^64 bytes, an ASCII model whose embedded
texture has one character outside base64, models chained one below the other through the
Connections (the records themselves nest only three deep), models linked so that their paths from
the root multiply (each below both models of the level above, or every link written twice), an
array count far beyond its bytes, two bones of one name or a cluster linked to its skin twice
(Assimp frees the bone twice) and a skin naming a vertex its mesh does not have.

Run as a program, it writes them into the folder given as its argument.
"""
import os
import re
import struct
import sys

import fbxfixtures

BINARY_HEAD = b"Kaydara FBX Binary  \0\x1a\0"


def bad_record(head=BINARY_HEAD):
    """78 bytes of 64-bit binary FBX: one record whose property length wraps the reader's pointer.
    Assimp takes any file starting "Kaydara FBX Binary" for binary, so head may vary after that."""
    record = struct.pack("<QQQB", 78, 1, (1 << 64) - 16, 1) + b"A"
    data = head + struct.pack("<I", 7500) + record
    return data + b"\0" * (78 - len(data))


def damaged_texture(folder):
    """The ASCII textured quad with its picture embedded, one character of the base64 changed."""
    path = fbxfixtures.make_quad(folder, "packed.fbx", embed=True)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    start = data.index(b'Content: "') + len(b'Content: "')
    return data[:start + 5] + b"!" + data[start + 6:]


def twin_bones(folder):
    """The ASCII skinned strip with its second bone renamed as the first."""
    path = fbxfixtures.make_skinned(folder)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data.replace(b'"Model::%s", "LimbNode"' % fbxfixtures.SKIN_BONES[1].encode(),
                        b'"Model::%s", "LimbNode"' % fbxfixtures.SKIN_BONES[0].encode())


def bad_skin_index(folder):
    """The ASCII skinned strip whose first cluster names vertex 99 of a mesh of twelve."""
    path = fbxfixtures.make_skinned(folder)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    start = data.index(b"a: ", data.index(b"Indexes:")) + 3
    return data[:start] + b"99" + data[data.index(b",", start):]


def cluster_twice(folder):
    """The ASCII skinned strip with its first cluster's link to the skin written twice."""
    path = fbxfixtures.make_skinned(folder)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    skin = re.search(rb'Deformer: (\d+), "Deformer::[^"]*", "Skin"', data).group(1)
    line = re.search(rb'\tC: "OO", \d+, %s\n' % skin, data).group(0)
    return data.replace(line, line + line, 1)


def looped_behind_a_take(folder):
    """The ASCII skinned strip whose character hangs below its own bone, behind a "{" inside its
    first curve's key times: a check counting that brace sees no Connections at the top, while
    Assimp is given the file without its takes."""
    path = fbxfixtures.make_skinned(folder)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    character = re.search(rb'Model: (\d+), "Model::Character"', data).group(1)
    link = re.search(rb'\tC: "OO", (\d+), %s\n' % character, data)
    data = data.replace(link.group(0), link.group(0) + b'\tC: "OO", %s, %s\n' % (character, link.group(1)), 1)
    times = data.index(b"a: ", data.index(b"KeyTime:", data.index(b"AnimationCurve: "))) + 3
    return data[:times] + b"{" + data[times:]


def chained_models(count):
    """ASCII FBX of count empty models, each the child of the one before, the first under the root."""
    out = ["; FBX 7.4.0 project file", "FBXHeaderExtension:  {", "\tFBXHeaderVersion: 1003",
           "\tFBXVersion: 7400", "}", "Objects:  {"]
    for k in range(count):
        out.append('\tModel: %d, "Model::Link%d", "Null" {\n\t\tVersion: 232\n\t}' % (1000 + k, k))
    out += ["}", "Connections:  {"]
    for k in range(count):
        out.append('\tC: "OO",%d,%d' % (1000 + k, 999 + k if k else 0))
    out.append("}")
    return ("\n".join(out) + "\n").encode()


def _models_file(models, links):
    """ASCII FBX of empty Null models (id, name) and object links (child, parent)."""
    out = ["; FBX 7.4.0 project file", "FBXHeaderExtension:  {", "\tFBXHeaderVersion: 1003",
           "\tFBXVersion: 7400", "}", "Objects:  {"]
    out += ['\tModel: %d, "Model::%s", "Null" {\n\t}' % m for m in models]
    out += ["}", "Connections:  {"] + ['\tC: "OO",%d,%d' % l for l in links] + ["}"]
    return ("\n".join(out) + "\n").encode()


def lattice_models(levels=22):
    """Two models per level, each below both models of the level above: no loop, levels deep,
    about 4 KB, and 2^(levels + 1) paths from the root that Assimp would each make a node of."""
    models, links = [], []
    for level in range(levels):
        for k in range(2):
            models.append((1000 + 2 * level + k, "L%d_%d" % (level, k)))
            if level == 0:
                links.append((1000 + k, 0))
            else:
                links += [(1000 + 2 * level + k, 1000 + 2 * (level - 1) + p) for p in range(2)]
    return _models_file(models, links)


def doubled_links(count=30):
    """A chain of count models whose every link line is written twice."""
    models = [(1000 + k, "D%d" % k) for k in range(count)]
    links = []
    for k in range(count):
        links += [(1000 + k, 999 + k if k else 0)] * 2
    return _models_file(models, links)


def huge_array_count():
    """An ASCII mesh whose vertex array claims four billion values and holds three."""
    return (b"; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nObjects:  {\n"
            b'\tGeometry: 1, "Geometry::g", "Mesh" {\n\t\tVertices: *4000000000 {\n\t\t\ta: 0,0,0\n\t\t}\n\t}\n}\n')


def main(folder):
    os.makedirs(folder, exist_ok=True)
    files = {"bad-record.fbx": bad_record(), "damaged-texture.fbx": damaged_texture(folder),
             "chained.fbx": chained_models(10000), "lattice.fbx": lattice_models(),
             "doubled-links.fbx": doubled_links(), "huge-array-count.fbx": huge_array_count()}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
