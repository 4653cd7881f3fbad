"""Blender's view of the files fogliame-export writes, run inside Blender (headless):

    blender -b --factory-startup --python-exit-code 1 --python blender_check.py -- \
        --file F --triangles N [--file F --triangles N ...] [--render F.glb --mask M.pgm]

For each file (.glb, .gltf, .obj), imported by Blender's own importer: the same number of
triangles; every material's picture connected to its base colour. For glTF files also what the
format can say: the leaves alpha-clipped at 0.1 and two-sided, the bark culled (an OBJ's
material library cannot express either, and Blender reads its alpha map as blending). With
--render, the file is drawn from the demo's camera (the view the snapshot shows) with a
transparent background, and its silhouette must agree with the mask on at least 97 % of the
pixels. Prints "ok"/"FAIL" lines; any failure ends Blender with exit code 1.
"""
import math
import sys

import numpy

if not hasattr(numpy, "bool"):  # Blender 3.4's glTF importer uses the alias newer numpy dropped
    numpy.bool = bool

import bpy  # noqa: E402
from mathutils import Matrix  # noqa: E402

FAILURES = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what, flush=True)
    if not cond:
        FAILURES.append(what)


def args():
    argv = sys.argv[sys.argv.index("--") + 1:]
    files, render, mask = [], None, None
    i = 0
    while i < len(argv):
        if argv[i] == "--file":
            files.append([argv[i + 1], None])
        elif argv[i] == "--triangles":
            files[-1][1] = int(argv[i + 1])
        elif argv[i] == "--render":
            render = argv[i + 1]
        elif argv[i] == "--mask":
            mask = argv[i + 1]
        i += 2
    return files, render, mask


def load(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    if path.endswith(".obj"):
        bpy.ops.import_scene.obj(filepath=path)
    else:
        bpy.ops.import_scene.gltf(filepath=path)
    return [o for o in bpy.data.objects if o.type == "MESH"]


def pictures_connected(material):
    """The image texture whose colour feeds the shader's base colour, or None."""
    if not material.use_nodes:
        return None
    for node in material.node_tree.nodes:
        if node.type != "BSDF_PRINCIPLED":
            continue
        base = node.inputs["Base Color"]
        if base.is_linked and base.links[0].from_node.type == "TEX_IMAGE":
            image = base.links[0].from_node.image
            if image is not None and image.size[0] > 0:
                return image
    return None


def check_file(path, triangles):
    meshes = load(path)
    faces = sum(len(m.data.polygons) for m in meshes)
    check(faces == triangles and all(len(p.vertices) == 3 for m in meshes for p in m.data.polygons),
          f"{path}: Blender imports {faces} triangles, {triangles} written")
    materials = {m.name.split(".")[0]: m for m in bpy.data.materials}
    check(sorted(materials) in (["bark", "leaves"], ["bark", "floor", "leaves"]),
          f"{path}: the materials are bark and leaves ({sorted(materials)})")
    for name, material in materials.items():
        image = pictures_connected(material)
        check(image is not None, f"{path}: {name}'s picture is connected "
              f"({image.name if image else 'none'})")
    if path.endswith(".obj"):
        return
    leaves, bark = materials.get("leaves"), materials.get("bark")
    if leaves:
        check(leaves.blend_method == "CLIP" and abs(leaves.alpha_threshold - 0.1) < 1e-6 and
              not leaves.use_backface_culling,
              f"{path}: the leaves are alpha-clipped at 0.1 and two-sided "
              f"({leaves.blend_method} {leaves.alpha_threshold:.3f}, "
              f"culled {leaves.use_backface_culling})")
    if bark:
        check(bark.use_backface_culling and bark.blend_method == "OPAQUE",
              f"{path}: the bark is opaque and culled")


def demo_camera(width, height):
    """The demo's first frame as a Blender camera: gluPerspective(45, w/h) and the view
    translate(0, -2, -30) rotate(35 about x), in glTF's y-up axes turned into Blender's z-up."""
    view = Matrix.Translation((0, -2, -30)) @ Matrix.Rotation(math.radians(35), 4, "X")
    gl_to_blender = Matrix(((1, 0, 0, 0), (0, 0, -1, 0), (0, 1, 0, 0), (0, 0, 0, 1)))
    data = bpy.data.cameras.new("demo")
    data.sensor_fit = "VERTICAL"
    data.angle_y = math.radians(45)
    data.clip_start, data.clip_end = 0.1, 100
    camera = bpy.data.objects.new("demo", data)
    camera.matrix_world = gl_to_blender @ view.inverted()
    bpy.context.scene.collection.objects.link(camera)
    bpy.context.scene.camera = camera
    render = bpy.context.scene.render
    render.resolution_x, render.resolution_y, render.resolution_percentage = width, height, 100


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P5" and depth == b"255"
    return int(width), int(height), pixels


def check_render(path, mask_path):
    width, height, expected = read_pgm(mask_path)
    load(path)
    demo_camera(width, height)
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "FLAT"
    scene.display.shading.color_type = "TEXTURE"  # the alpha clip cuts out the leaves
    scene.render.film_transparent = True
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGBA"
    out = mask_path + ".blender.png"
    scene.render.filepath = out
    bpy.ops.render.render(write_still=True)
    image = bpy.data.images.load(out)
    alpha = numpy.array(image.pixels[:]).reshape(height, width, 4)[::-1, :, 3]  # top row first
    drawn = (alpha > 0.5).flatten()
    want = numpy.frombuffer(expected, dtype=numpy.uint8) > 0
    agree = float(numpy.mean(drawn == want))
    both, either = int(numpy.sum(drawn & want)), int(numpy.sum(drawn | want))
    print(f"bush pixels: snapshot {int(want.sum())}, Blender {int(drawn.sum())}; agree on "
          f"{100 * agree:.2f} % of pixels; overlap {both / max(either, 1):.3f}", flush=True)
    check(agree >= 0.97, f"{path}: Blender's render agrees with the snapshot's silhouette "
          f"({100 * agree:.2f} % of pixels, at least 97 %)")


def main():
    files, render, mask = args()
    for path, triangles in files:
        check_file(path, triangles)
    if render:
        check_render(render, mask)
    if FAILURES:
        print(f"{len(FAILURES)} check(s) failed", flush=True)
        sys.exit(1)


main()
