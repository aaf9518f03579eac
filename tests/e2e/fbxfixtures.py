"""Small FBX models for the tests, made fresh: hand-written Collada and OBJ files converted with
Assimp's own command line (`assimp export`), plus the PNG textures they name.

Assimp's binary FBX writer leaves out the null records that close every nested record list, so
its own reader (and every other) refuses the files; `reframe` writes them back in. ASCII FBX
("fbxa") reads as written.

Run as a program, it writes every fixture into the folder given as its argument.
"""
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def assimp_missing():
    """The missing outside tool's name, or None."""
    return None if shutil.which("assimp") else "assimp (Debian package assimp-utils)"


def write_png(path, width, height, pixel):
    """An 8-bit RGB PNG; pixel(x, y) gives (r, g, b), y counted from the top row."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# The textured quad's picture: red top left, green top right, blue bottom left, yellow bottom right.
QUADRANTS = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (255, 255, 0)}


def quadrant_png(path, size=64):
    write_png(path, size, size, lambda x, y: QUADRANTS[(2 * x // size, 2 * y // size)])


def _record_head(version):
    return struct.Struct("<QQQ" if version >= 7500 else "<III")


def reframe(data, version=None):
    """Binary FBX as Assimp's writer leaves it, with the null records put back and every record's
    end offset moved to match. Every object (a record inside "Objects") keeps a nested list, even an
    empty one, as readers expect of objects (an animation layer has no children). version: the
    version to declare instead, its record heads as wide as that version's."""
    if not data.startswith(b"Kaydara FBX Binary  \0"):
        raise ValueError("not a binary FBX file")
    old_version = struct.unpack_from("<I", data, 23)[0]
    head = _record_head(old_version)
    out_head = _record_head(version or old_version)
    null = b"\0" * (out_head.size + 1)

    def parse(pos, end, in_objects=False):
        records = []
        while pos < end:
            rec_end, count, length = head.unpack_from(data, pos)
            if rec_end == 0:
                break
            name_len = data[pos + head.size]
            body = pos + head.size + 1 + name_len
            name = data[pos + head.size + 1:body]
            records.append((count, length, name, data[body:body + length],
                            parse(body + length, rec_end, name == b"Objects"), in_objects))
            pos = rec_end
        return records

    def emit(records, offset):
        out = b""
        for count, length, name, props, children, is_object in records:
            start = offset + len(out)
            inner_start = start + out_head.size + 1 + len(name) + length
            inner = emit(children, inner_start) + null if children or is_object else b""
            rec_end = inner_start + len(inner)
            out += out_head.pack(rec_end, count, length) + bytes([len(name)]) + name + props + inner
        return out

    top = parse(27, len(data))
    return data[:23] + struct.pack("<I", version or old_version) + emit(top, 27) + null


def export(source, target, binary):
    """Converts source with `assimp export` into target (binary or ASCII FBX)."""
    subprocess.run(["assimp", "export", source, target, "-ffbx" if binary else "-ffbxa"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    if binary:
        with open(target, "rb") as f:
            fixed = reframe(f.read())
        with open(target, "wb") as f:
            f.write(fixed)


def convert(text, suffix, target, binary=False, extra=None):
    """Writes text as a temporary source file (with extra files beside it) and exports it."""
    work = tempfile.mkdtemp(prefix="dravik-fbxsrc-")
    try:
        source = os.path.join(work, "model" + suffix)
        with open(source, "w") as f:
            f.write(text)
        for name, content in (extra or {}).items():
            with open(os.path.join(work, name), "w") as f:
                f.write(content)
        export(source, target, binary)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def set_ascii_property(path, name, value):
    """Sets a numeric property ("P:" line) of an ASCII FBX file everywhere it appears."""
    with open(path) as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith('P: "%s",' % name):
            fields = stripped.split(",")
            fields[-1] = " " + str(value)
            lines[i] = line[:len(line) - len(stripped)] + ",".join(fields)
    with open(path, "w") as f:
        f.write("\n".join(lines))


def set_version(path, version):
    """Makes an FBX file (binary or ASCII) declare another FBX version, e.g. 5000 for FBX 5.0."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"Kaydara FBX Binary  \0"):
        data = reframe(data, version)
        # The header extension says it again.
        at = data.index(b"\x0aFBXVersionI") + 12
        data = data[:at] + struct.pack("<i", version) + data[at + 4:]
    else:
        text = data.decode()
        text = re.sub(r"FBXVersion: \d+", "FBXVersion: %d" % version, text)
        text = re.sub(r"^; FBX [\d.]+ project file", "; FBX %d.%d.0 project file" % (version // 1000, version // 100 % 10),
                      text)
        data = text.encode()
    with open(path, "wb") as f:
        f.write(data)


def _floats(values):
    return " ".join("%g" % v for v in values)


def _source(ident, values, params):
    count = len(values) // len(params)
    names = "".join('<param name="%s" type="float"/>' % p for p in params)
    return ('<source id="%s"><float_array id="%s-a" count="%d">%s</float_array><technique_common>'
            '<accessor source="#%s-a" count="%d" stride="%d">%s</accessor></technique_common></source>'
            % (ident, ident, len(values), _floats(values), ident, count, len(params), names))


def _collada(body, up="Y_UP"):
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">'
            '<asset><unit name="meter" meter="1"/><up_axis>%s</up_axis></asset>%s'
            '<scene><instance_visual_scene url="#scene"/></scene></COLLADA>\n' % (up, body))


def _quad_geometry(ident, size, colours=True):
    """A square of side size in its own x-y plane facing +z: two UV sets (the second one the
    first turned half round) and per-vertex colours."""
    s = size
    inputs = ('<input semantic="VERTEX" source="#%s-v" offset="0"/><input semantic="NORMAL" source="#%s-n" '
              'offset="0"/><input semantic="TEXCOORD" source="#%s-t0" offset="0" set="0"/><input semantic="TEXCOORD" '
              'source="#%s-t1" offset="0" set="1"/>' % (ident, ident, ident, ident))
    sources = (_source(ident + "-p", [0, 0, 0, s, 0, 0, s, s, 0, 0, s, 0], "XYZ") +
               _source(ident + "-n", [0, 0, 1] * 4, "XYZ") +
               _source(ident + "-t0", [0, 0, 1, 0, 1, 1, 0, 1], "ST") +
               _source(ident + "-t1", [1, 1, 0, 1, 0, 0, 1, 0], "ST"))
    if colours:
        sources += _source(ident + "-c", [1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1], "RGBA")
        inputs += '<input semantic="COLOR" source="#%s-c" offset="0" set="0"/>' % ident
    return ('<geometry id="%s" name="%s"><mesh>%s<vertices id="%s-v"><input semantic="POSITION" source="#%s-p"/>'
            '</vertices><triangles material="m" count="2">%s<p>0 1 2 0 2 3</p></triangles></mesh></geometry>'
            % (ident, ident, sources, ident, ident, inputs))


def _instance(geometry, material):
    return ('<instance_geometry url="#%s"><bind_material><technique_common><instance_material symbol="m" '
            'target="#%s"><bind_vertex_input semantic="UV0" input_semantic="TEXCOORD" input_set="0"/>'
            '</instance_material></technique_common></bind_material></instance_geometry>' % (geometry, material))


QUAD_MATERIAL = {"emission": (0.1, 0.2, 0.3), "ambient": (0.4, 0.5, 0.6), "specular": (0.7, 0.8, 0.9),
                 "shininess": 20.0}


def quad_dae(texture, colours=True, size=2, names=("Model", "Inner")):
    """"Model" holding "Inner" (moved by 10, 20, 30) holding a textured quad, 2 x 2 unless size
    says otherwise; names: the two nodes' names instead."""
    m = QUAD_MATERIAL
    effect = ('<library_images><image id="img" name="img"><init_from>%s</init_from></image></library_images>'
              '<library_effects><effect id="fx"><profile_COMMON>'
              '<newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>'
              '<newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>'
              '<technique sid="common"><phong>'
              '<emission><color>%s 1</color></emission><ambient><color>%s 1</color></ambient>'
              '<diffuse><texture texture="samp" texcoord="UV0"/></diffuse>'
              '<specular><color>%s 1</color></specular><shininess><float>%g</float></shininess>'
              '</phong></technique></profile_COMMON></effect></library_effects>'
              '<library_materials><material id="mat" name="QuadMat"><instance_effect url="#fx"/></material>'
              '</library_materials>' % (texture, _floats(m["emission"]), _floats(m["ambient"]),
                                        _floats(m["specular"]), m["shininess"]))
    scene = ('<library_visual_scenes><visual_scene id="scene"><node id="%s" name="%s">'
             '<node id="%s" name="%s"><translate>10 20 30</translate>%s</node>'
             '</node></visual_scene></library_visual_scenes>'
             % (names[0], names[0], names[1], names[1], _instance("quad", "mat")))
    return _collada(effect + "<library_geometries>%s</library_geometries>" % _quad_geometry("quad", size, colours) +
                    scene)


def make_quad(folder, name="quad.fbx", binary=False, texture=None, settings=None, embed=False, colours=True,
              packed=None, **shape):
    """The textured quad model, with its picture "tex.png" beside it; returns the model's path.
    texture: the picture's name as the model gives it (e.g. a Windows path, or "" for none);
    settings: global or material properties to change (e.g. {"UnitScaleFactor": 100}); embed: the
    picture inside the file, under a name no file has unless texture names one; packed: the bytes
    put inside the file instead of the picture's; shape: quad_dae's size and names."""
    target = os.path.join(folder, name)
    os.makedirs(folder, exist_ok=True)
    quadrant_png(os.path.join(folder, "tex.png"))
    ascii_path = target + ".txt.fbx" if binary else target
    convert(quad_dae("tex.png", colours, **shape), ".dae", ascii_path)
    with open(ascii_path) as f:
        text = f.read()
    # Assimp's writer keeps the emissive colour only as the legacy "Emissive" vector.
    emissive = _floats(QUAD_MATERIAL["emission"]).replace(" ", ", ")
    text = text.replace('P: "Emissive", "Vector3D"', 'P: "EmissiveColor", "Color", "", "A", %s\n\t\t\t'
                        'P: "Emissive", "Vector3D"' % emissive, 1)
    if embed:
        if packed is None:
            with open(os.path.join(folder, "tex.png"), "rb") as f:
                packed = f.read()
        text = text.replace('\t\tRelativeFilename: "tex.png"\n\t}\n\tTexture',
                            '\t\tRelativeFilename: "tex.png"\n\t\tContent: "%s"\n\t}\n\tTexture'
                            % base64.b64encode(packed).decode(), 1)
        texture = "packed.png" if texture is None else texture
    if texture is not None:
        text = text.replace('"tex.png"', '"%s"' % texture)
    with open(ascii_path, "w") as f:
        f.write(text)
    for key, value in (settings or {}).items():
        set_ascii_property(ascii_path, key, value)
    if binary:
        export(ascii_path, target, True)
        os.remove(ascii_path)
    return target


def _matrix(rows):
    return " ".join("%g" % v for row in rows for v in row)


def _translate(x, y, z):
    return [[1, 0, 0, x], [0, 1, 0, y], [0, 0, 1, z], [0, 0, 0, 1]]


# The skinned strip: two bones one unit apart along y; the animation turns the first bone a
# quarter turn about z over SKIN_SECONDS, which swings the second bone from (0, 1, 0) to (-1, 0, 0).
SKIN_ANIMATION = "Wave"
SKIN_SECONDS = 2.0
SKIN_BONES = ("Bone1", "Bone2")
_TURNED = [[0, -1, 0, 0], [1, 0, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]


def _strip(ident, bones, mesh_node, material=None):
    """A strip skinned to two bones: (library_geometries, library_controllers, nodes) parts.
    Six vertices in rows at y = 0, 1, 2: the first row on the first bone, the last on the second,
    the middle one half each."""
    positions = [0, 0, 0, 0.2, 0, 0, 0, 1, 0, 0.2, 1, 0, 0, 2, 0, 0.2, 2, 0]
    rows = [[(0, 0)], [(0, 1), (1, 1)], [(1, 0)]]  # (joint, weight index) per vertex row
    vcount, v = [], []
    for row in rows:
        for _ in range(2):
            vcount.append(len(row))
            for joint, weight in row:
                v += [joint, weight]
    geometry = ('<geometry id="%s" name="%s"><mesh>%s%s<vertices id="%s-v"><input semantic="POSITION" '
                'source="#%s-p"/></vertices><triangles%s count="4"><input semantic="VERTEX" source="#%s-v" '
                'offset="0"/><input semantic="NORMAL" source="#%s-n" offset="0"/>'
                '<p>0 1 3 0 3 2 2 3 5 2 5 4</p></triangles></mesh></geometry>'
                % (ident, ident, _source(ident + "-p", positions, "XYZ"), _source(ident + "-n", [0, 0, 1] * 6, "XYZ"),
                   ident, ident, ' material="m"' if material else "", ident, ident))
    controller = ('<controller id="%s-skin"><skin source="#%s"><bind_shape_matrix>%s</bind_shape_matrix>'
                  '<source id="%s-j"><Name_array id="%s-j-a" count="2">%s %s</Name_array><technique_common>'
                  '<accessor source="#%s-j-a" count="2" stride="1"><param name="JOINT" type="name"/></accessor>'
                  '</technique_common></source>'
                  '<source id="%s-b"><float_array id="%s-b-a" count="32">%s %s</float_array><technique_common>'
                  '<accessor source="#%s-b-a" count="2" stride="16"><param name="TRANSFORM" type="float4x4"/>'
                  '</accessor></technique_common></source>%s'
                  '<joints><input semantic="JOINT" source="#%s-j"/><input semantic="INV_BIND_MATRIX" '
                  'source="#%s-b"/></joints><vertex_weights count="6"><input semantic="JOINT" source="#%s-j" '
                  'offset="0"/><input semantic="WEIGHT" source="#%s-w" offset="1"/><vcount>%s</vcount>'
                  '<v>%s</v></vertex_weights></skin></controller>'
                  % (ident, ident, _matrix(_translate(0, 0, 0)), ident, ident, bones[0], bones[1], ident, ident, ident,
                     _matrix(_translate(0, 0, 0)), _matrix(_translate(0, -1, 0)), ident,
                     _source(ident + "-w", [1, 0.5], ["WEIGHT"]), ident, ident, ident, ident,
                     " ".join(map(str, vcount)), " ".join(map(str, v))))
    nodes = ('<node id="%s" name="%s" sid="%s" type="JOINT"><matrix sid="transform">%s</matrix>'
             '<node id="%s" name="%s" sid="%s" type="JOINT"><matrix sid="transform">%s</matrix></node></node>'
             '<node id="%s" name="%s"><instance_controller url="#%s-skin"><skeleton>#%s</skeleton>%s'
             '</instance_controller></node>'
             % (bones[0], bones[0], bones[0], _matrix(_translate(0, 0, 0)), bones[1], bones[1], bones[1],
                _matrix(_translate(0, 1, 0)), mesh_node, mesh_node, ident, bones[0],
                '<bind_material><technique_common><instance_material symbol="m" target="#%s"/></technique_common>'
                '</bind_material>' % material if material else ""))
    return geometry, controller, nodes


# The strip's material: a plain colour, so that a strip drawn without it shows.
SKIN_COLOUR = (1, 0, 0)
SKIN_MATERIAL = ('<library_effects><effect id="skin-fx"><profile_COMMON><technique sid="common"><phong>'
                 '<diffuse><color>%s 1</color></diffuse></phong></technique></profile_COMMON></effect>'
                 '</library_effects><library_materials><material id="skin-mat" name="SkinMat">'
                 '<instance_effect url="#skin-fx"/></material></library_materials>' % _floats(SKIN_COLOUR))


def skinned_dae(animation=SKIN_ANIMATION, seconds=SKIN_SECONDS):
    """"Character" holding the bones "Bone1" > "Bone2" and the skinned strip "Strip" in red."""
    geometry, controller, nodes = _strip("strip", SKIN_BONES, "Strip", "skin-mat")
    # Assimp's FBX writer reads Collada key times in milliseconds: the times are written in
    # thousandths so that the FBX take lasts the seconds meant.
    anim = ('<library_animations><animation id="%s" name="%s">%s'
            '<source id="anim-m"><float_array id="anim-m-a" count="32">%s %s</float_array><technique_common>'
            '<accessor source="#anim-m-a" count="2" stride="16"><param name="TRANSFORM" type="float4x4"/>'
            '</accessor></technique_common></source>'
            '<source id="anim-i"><Name_array id="anim-i-a" count="2">LINEAR LINEAR</Name_array>'
            '<technique_common><accessor source="#anim-i-a" count="2" stride="1"><param name="INTERPOLATION" '
            'type="name"/></accessor></technique_common></source>'
            '<sampler id="anim-s"><input semantic="INPUT" source="#anim-t"/><input semantic="OUTPUT" '
            'source="#anim-m"/><input semantic="INTERPOLATION" source="#anim-i"/></sampler>'
            '<channel source="#anim-s" target="%s/transform"/></animation></library_animations>'
            % (animation, animation, _source("anim-t", [0, seconds / 1000.0], ["TIME"]),
               _matrix(_translate(0, 0, 0)), _matrix(_TURNED), SKIN_BONES[0]))
    return _collada(SKIN_MATERIAL + '<library_geometries>%s</library_geometries><library_controllers>%s'
                    '</library_controllers>%s<library_visual_scenes><visual_scene id="scene">'
                    '<node id="Character" name="Character">%s</node></visual_scene></library_visual_scenes>'
                    % (geometry, controller, anim, nodes))


# FBX time: 46186158000 ticks a second.
KTIME_SECOND = 46186158000


def set_binary_time(path, name, seconds):
    """Sets a time property ("P" record of kind KTime) of a binary FBX file everywhere it appears."""
    with open(path, "rb") as f:
        data = f.read()
    key = struct.pack("<I", len(name)) + name.encode() + b"S\x05\0\0\0KTimeS\x04\0\0\0TimeS\0\0\0\0L"
    at = data.find(key)
    while at >= 0:
        at += len(key)
        data = data[:at] + struct.pack("<q", int(seconds * KTIME_SECOND)) + data[at + 8:]
        at = data.find(key, at)
    with open(path, "wb") as f:
        f.write(data)


def make_skinned(folder, binary=False, name="skinned.fbx", take_seconds=None, take_start=None):
    """The skinned character; take_seconds: where the take ends on the timeline, after its last
    key, as Maya and MotionBuilder write it; take_start: where it starts (its keys stay at 0 and
    SKIN_SECONDS)."""
    target = os.path.join(folder, name)
    # Assimp's binary writer loses the take of an FBX source: binary files come from the Collada.
    convert(skinned_dae(), ".dae", target, binary)
    times = {"LocalStop": take_seconds, "ReferenceStop": take_seconds, "LocalStart": take_start,
             "ReferenceStart": take_start}
    for key, seconds in times.items():
        if seconds is None:
            continue
        if binary:
            set_binary_time(target, key, seconds)
        else:
            set_ascii_property(target, key, int(seconds * KTIME_SECOND))
    return target


# The hand cursor: the first hand holds the fingertip 3 units from it along the file's up axis
# (which the headset code turns to point forward) and a finger skinned to two finger bones; the
# second hand holds a plain square.
HAND_NAMES = ("__Hand1__AIR_", "PALEZ_AIR", "__Hand2__AIR_")
FINGER_BONES = ("ValveBiped_Bip01_L_Finger4", "ValveBiped_Bip01_L_Finger41")


def hands_dae():
    geometry, controller, nodes = _strip("finger", FINGER_BONES, "FingerSkin")
    scene = ('<library_visual_scenes><visual_scene id="scene">'
             '<node id="__Hand1__AIR_" name="__Hand1__AIR_"><node id="PALEZ_AIR" name="PALEZ_AIR"><translate>0 3 0</translate>'
             '</node>%s</node><node id="__Hand2__AIR_" name="__Hand2__AIR_">%s</node>'
             '</visual_scene></library_visual_scenes>' % (nodes, _instance("palm", "palm-mat")))
    material = ('<library_effects><effect id="palm-fx"><profile_COMMON><technique sid="common"><phong><diffuse>'
                '<color>1 0.8 0.6 1</color></diffuse></phong></technique></profile_COMMON></effect></library_effects>'
                '<library_materials><material id="palm-mat" name="Palm"><instance_effect url="#palm-fx"/>'
                '</material></library_materials>')
    return _collada(material + '<library_geometries>%s%s</library_geometries><library_controllers>%s'
                    '</library_controllers>%s' % (geometry, _quad_geometry("palm", 1, colours=False), controller,
                                                  scene))


# A node name with double quotes, as the FBX writers keep it: escaped in ASCII files, as it is
# in binary ones.
QUOTED = 'Say "hi"'


def make_quoted(folder, binary=False, name="quoted.fbx"):
    """The quad model with its inner node named QUOTED."""
    target = os.path.join(folder, name)
    quadrant_png(os.path.join(folder, "tex.png"))
    if binary:
        escaped = QUOTED.replace('"', "&quot;")
        dae = quad_dae("tex.png").replace('id="Inner" name="Inner"', 'id="%s" name="%s"' % (escaped, escaped))
        convert(dae, ".dae", target, True)
        return target
    convert(quad_dae("tex.png"), ".dae", target)
    with open(target) as f:
        text = f.read().replace('"Model::Inner"', '"Model::%s"' % QUOTED.replace('"', "&quot;"))
    with open(target, "w") as f:
        f.write(text)
    return target


def make_hands(folder, binary=True, name="HandCursor.fbx"):
    target = os.path.join(folder, name)
    convert(hands_dae(), ".dae", target, binary)
    return target


def grid_obj(triangles):
    """A flat grid of about the given number of triangles, as OBJ text."""
    side = max(1, int((triangles / 2) ** 0.5))
    lines = ["o Grid"]
    for y in range(side + 1):
        for x in range(side + 1):
            lines.append("v %d %d %g" % (x, y, ((x * 7 + y * 13) % 5) * 0.1))
    lines.append("vn 0 0 1")
    for y in range(side):
        for x in range(side):
            a = y * (side + 1) + x + 1
            b, c, d = a + 1, a + side + 2, a + side + 1
            lines.append("f %d//1 %d//1 %d//1" % (a, b, c))
            lines.append("f %d//1 %d//1 %d//1" % (a, c, d))
    return "\n".join(lines) + "\n"


def make_grid(folder, triangles, name="grid.fbx"):
    target = os.path.join(folder, name)
    convert(grid_obj(triangles), ".obj", target, binary=True)
    return target


def main(folder):
    os.makedirs(folder, exist_ok=True)
    make_quad(folder)
    make_quad(folder, "quad-binary.fbx", binary=True)
    make_quad(folder, "quad-metres.fbx", settings={"UnitScaleFactor": 100})
    make_quad(folder, "quad-inches.fbx", settings={"UnitScaleFactor": 2.54})
    make_quad(folder, "quad-zup.fbx", settings={"UpAxis": 2, "FrontAxis": 1, "FrontAxisSign": -1})
    make_quad(folder, "quad-xup.fbx", settings={"UpAxis": 0, "FrontAxisSign": -1, "CoordAxis": 1})
    make_quad(folder, "quad-ydown.fbx", settings={"UpAxisSign": -1, "FrontAxisSign": -1})
    make_quad(folder, "quad-zdown.fbx", settings={"UpAxis": 2, "UpAxisSign": -1, "FrontAxis": 1})
    make_quad(folder, "quad-xdown.fbx", settings={"UpAxis": 0, "UpAxisSign": -1, "CoordAxis": 1})
    make_quad(folder, "quad-left.fbx", settings={"FrontAxisSign": -1})
    make_quad(folder, "quad-unnamed-map.fbx", texture="")
    make_quad(folder, "quad-broken-packed.fbx", embed=True, texture="tex.png", packed=b"\x89PNG broken")
    for version in (5000, 7000):
        set_version(make_quad(folder, "quad-fbx%d.fbx" % version), version)
        set_version(make_quad(folder, "quad-fbx%d-binary.fbx" % version, binary=True), version)
    make_quoted(folder)
    make_quoted(folder, binary=True, name="quoted-binary.fbx")
    make_quad(folder, "quad-glass.fbx", settings={"Opacity": 0.5})
    os.makedirs(os.path.join(folder, "windows", "textures"), exist_ok=True)
    make_quad(os.path.join(folder, "windows"), "quad.fbx", binary=True, texture="Textures\\TEX.PNG")
    shutil.move(os.path.join(folder, "windows", "tex.png"), os.path.join(folder, "windows", "textures", "tex.png"))
    make_quad(folder, "quad-artist.fbx", texture="D:\\Artist\\Work\\tex.png")
    make_quad(folder, "quad-missing.fbx", texture="nowhere.png")
    make_quad(folder, "quad-packed.fbx", binary=True, embed=True)
    make_skinned(folder)
    make_skinned(folder, binary=True, name="skinned-binary.fbx")
    make_skinned(folder, name="skinned-long.fbx", take_seconds=4 * SKIN_SECONDS)
    make_skinned(folder, name="skinned-late.fbx", take_seconds=4.0, take_start=1.0)
    make_skinned(folder, binary=True, name="skinned-late-binary.fbx", take_seconds=4.0, take_start=1.0)
    make_hands(folder)


if __name__ == "__main__":
    main(sys.argv[1])
