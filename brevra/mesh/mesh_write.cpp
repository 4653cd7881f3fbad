// Mesh files: binary glTF (GLB), glTF with side files, and Wavefront OBJ with its MTL (see
// mesh.h).
//
// Output is a pure function of the mesh: numbers are written in their shortest form that reads
// back to the same float (std::to_chars), JSON members in a fixed order, no time stamps. glTF
// layout: one node, one mesh, one primitive per part; per part one buffer view each for
// positions, normals, texture coordinates and 32-bit indices; pictures after them (GLB) or in
// their own files. Texture coordinates keep GL's orientation: the pictures are stored with the
// first uploaded row at the top, which is where glTF puts v = 0; OBJ gets v = 1 - t.
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "brevra/mesh/file_set.h"
#include "brevra/mesh/mesh.h"

namespace brevra {

// Holds the message of the last failed write. Each public writer clears it on entry and Fail or
// Finish fills it, so it is empty after a success.
std::string MeshLastError;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Files: all of a mesh's files land together or none does (file_set.h)
// ---------------------------------------------------------------------------------------------
bool Fail(const std::string& path, const std::string& why) {
  // Returns false after recording the reason, so a caller can write `return Fail(...)` in one
  // step.
  MeshLastError = "cannot write " + path + ": " + why;
  return false;
}

// Commit lands the whole set of added files at once. On failure the set's own message replaces
// MeshLastError.
bool Finish(detail::FileSet& files) {
  if (files.Commit()) return true;
  MeshLastError = files.error();
  return false;
}

// "<dir of Path>/<name>"
std::string Beside(const std::string& path, const std::string& name) {
  // For example, "out/tree.gltf" with "tree.bin" gives "out/tree.bin". A bare "tree.gltf" has no
  // parent, so the name is returned as it is.
  const fs::path target(path);
  return target.has_parent_path() ? (target.parent_path() / name).string() : name;
}

// Gives the file name without its folder or last extension, e.g. "out/tree.gltf" gives "tree".
// This stem names the .bin and .mtl side files.
std::string Stem(const std::string& path) { return fs::path(path).stem().string(); }

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------
void Put(std::string& out, float v) {
  // std::to_chars without a format gives the shortest text that reads back to the same float, e.g.
  // 0.1f as "0.1". Any float fits in 32 characters in that form.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void Put(std::string& out, std::size_t v) { out += std::to_string(v); }

// A JSON string: the names written here are the caller's; escape what JSON needs.
void PutString(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    // The byte is compared as unsigned so UTF-8 bytes above 0x7F pass through unchanged rather
    // than counting as control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::string MaterialName(const MeshPart& part, std::size_t index) {
  // An unnamed part is named from its index in Parts, e.g. part 2 gives "material2". Skipped parts
  // still count, so these numbers can have gaps.
  return part.Name.empty() ? "material" + std::to_string(index) : part.Name;
}

// OBJ and MTL names are one token: blanks and control characters become '_'.
std::string ObjToken(std::string name) {
  for (char& c : name) {
    // The unsigned compare replaces bytes 0x00 to 0x20, space included, and leaves UTF-8 bytes
    // alone, so "Bark 1" becomes "Bark_1".
    if (static_cast<unsigned char>(c) <= ' ') c = '_';
  }
  return name;
}

// A picture is used only when it has both bytes and a name. Either one alone leaves the part
// untextured in every format.
bool Textured(const MeshPart& part) { return !part.ImagePng.empty() && !part.ImageName.empty(); }

// ---------------------------------------------------------------------------------------------
// glTF
// ---------------------------------------------------------------------------------------------
constexpr std::uint32_t kArrayBuffer = 34962;
// With the line above, these are the OpenGL enum values glTF uses as bufferView targets for vertex
// data and indices. The next two are the component types GL_FLOAT and GL_UNSIGNED_INT.
constexpr std::uint32_t kElementArrayBuffer = 34963;
constexpr std::uint32_t kFloat = 5126;
constexpr std::uint32_t kUnsignedInt = 5125;

// BuildGltf's result: the JSON text, the one binary buffer, and the pictures in texture order.
// imagePngs points into the mesh's parts, so a Gltf must not outlive its Mesh.
struct Gltf {
  std::string json;
  Bytes bin;
  std::vector<std::string> imageNames;  // distinct pictures, in first-use order
  // Parallel to imageNames: entry i is the PNG of picture i.
  std::vector<const Bytes*> imagePngs;
};

// glTF needs each float and 32-bit index block to start at a multiple of 4, and GLB needs 4-byte
// aligned chunks. Padding with zero bytes keeps both rules.
void Align4(Bytes& bin) {
  while (bin.size() % 4 != 0) bin.push_back(0);
}

template <typename T>
std::size_t Append(Bytes& bin, const T* data, std::size_t count) {
  Align4(bin);
  const std::size_t offset = bin.size();
  const auto* p = reinterpret_cast<const std::uint8_t*>(data);
  bin.insert(bin.end(), p, p + count * sizeof(T));
  return offset;
}

// Builds the JSON and the binary buffer. `embed`: pictures go into the buffer (GLB); otherwise
// they are referred to as "<ImageName>.png" and the buffer as `binUri`.
Gltf BuildGltf(const Mesh& m, bool embed, const std::string& binUri) {
  Gltf g;
  std::string views, accessors, primitives, materials;
  std::size_t viewCount = 0, accessorCount = 0, materialCount = 0;
  std::map<std::string, std::size_t> imageIndex;

  // Adds one bufferView and returns its index. A target of 0, used for pictures, leaves "target"
  // out.
  auto view = [&](std::size_t offset, std::size_t length, std::uint32_t target) {
    if (viewCount++ > 0) views += ',';
    views += "{\"buffer\":0,\"byteOffset\":";
    Put(views, offset);
    views += ",\"byteLength\":";
    Put(views, length);
    if (target != 0) {
      views += ",\"target\":";
      Put(views, std::size_t{target});
    }
    views += '}';
    return viewCount - 1;
  };
  // Adds one accessor and returns its index. `extra` is spliced in raw; for positions it carries
  // the min/max bounds.
  auto accessor = [&](std::size_t viewIndex, std::uint32_t type, std::size_t count,
                      const char* kind, const std::string& extra) {
    if (accessorCount++ > 0) accessors += ',';
    accessors += "{\"bufferView\":";
    Put(accessors, viewIndex);
    accessors += ",\"componentType\":";
    Put(accessors, std::size_t{type});
    accessors += ",\"count\":";
    Put(accessors, count);
    accessors += ",\"type\":\"";
    accessors += kind;
    accessors += '"';
    accessors += extra;
    accessors += '}';
    return accessorCount - 1;
  };

  for (std::size_t p = 0; p < m.Parts.size(); ++p) {
    const MeshPart& part = m.Parts[p];
    // Parts with no triangle or no vertex get no buffers, material or primitive. A mesh with only
    // such parts writes just the asset header.
    if (part.Indices.size() < 3 || part.Vertices.empty()) continue;
    const std::size_t nv = part.Vertices.size();
    std::vector<float> pos(nv * 3), nrm(nv * 3), tex(nv * 2);
    std::array<float, 3> lo{}, hi{};
    // The bounds start at +inf and -inf so the first vertex sets both; glTF requires min and max
    // on POSITION accessors.
    lo.fill(std::numeric_limits<float>::infinity());
    hi.fill(-std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < nv; ++i) {
      const MeshVertex& v = part.Vertices[i];
      for (int k = 0; k < 3; ++k) {
        pos[i * 3 + k] = v.Position[k];
        nrm[i * 3 + k] = v.Normal[k];
        lo[k] = std::min(lo[k], v.Position[k]);
        hi[k] = std::max(hi[k], v.Position[k]);
      }
      tex[i * 2] = v.TexCoord[0];
      tex[i * 2 + 1] = v.TexCoord[1];
    }
    std::string bounds = ",\"min\":[";
    for (int k = 0; k < 3; ++k) {
      if (k > 0) bounds += ',';
      Put(bounds, lo[k]);
    }
    bounds += "],\"max\":[";
    for (int k = 0; k < 3; ++k) {
      if (k > 0) bounds += ',';
      Put(bounds, hi[k]);
    }
    bounds += ']';

    const std::size_t aPos =
        accessor(view(Append(g.bin, pos.data(), pos.size()), pos.size() * 4, kArrayBuffer), kFloat,
                 nv, "VEC3", bounds);
    const std::size_t aNrm =
        accessor(view(Append(g.bin, nrm.data(), nrm.size()), nrm.size() * 4, kArrayBuffer), kFloat,
                 nv, "VEC3", "");
    const std::size_t aTex =
        accessor(view(Append(g.bin, tex.data(), tex.size()), tex.size() * 4, kArrayBuffer), kFloat,
                 nv, "VEC2", "");
    // Wind data: TEXCOORD_1 = (bend, phase), TEXCOORD_2 = (flutter, 0).
    const bool wind = part.Wind.size() == nv * 3;
    // Wind must hold three floats per vertex (bend, phase, flutter). With any other length the
    // part gets no TEXCOORD_1 or TEXCOORD_2.
    std::size_t aWind1 = 0, aWind2 = 0;
    if (wind) {
      std::vector<float> w1(nv * 2), w2(nv * 2, 0.0f);
      for (std::size_t i = 0; i < nv; ++i) {
        w1[i * 2] = part.Wind[i * 3];
        w1[i * 2 + 1] = part.Wind[i * 3 + 1];
        w2[i * 2] = part.Wind[i * 3 + 2];
      }
      aWind1 = accessor(view(Append(g.bin, w1.data(), w1.size()), w1.size() * 4, kArrayBuffer),
                        kFloat, nv, "VEC2", "");
      aWind2 = accessor(view(Append(g.bin, w2.data(), w2.size()), w2.size() * 4, kArrayBuffer),
                        kFloat, nv, "VEC2", "");
    }
    const std::size_t aIdx = accessor(view(Append(g.bin, part.Indices.data(), part.Indices.size()),
                                           part.Indices.size() * 4, kElementArrayBuffer),
                                      kUnsignedInt, part.Indices.size(), "SCALAR", "");

    // The material.
    if (materialCount++ > 0) materials += ',';
    materials += "{\"name\":";
    PutString(materials, MaterialName(part, p));
    materials += ",\"pbrMetallicRoughness\":{";
    if (Textured(part)) {
      // The first part to use a picture name gives it the next index. Later parts with that name
      // share the image, and their own PNG bytes are ignored.
      auto [it, added] = imageIndex.emplace(part.ImageName, g.imageNames.size());
      if (added) {
        g.imageNames.push_back(part.ImageName);
        g.imagePngs.push_back(&part.ImagePng);
      }
      materials += "\"baseColorTexture\":{\"index\":";
      Put(materials, it->second);
      materials += "},";
    }
    materials += "\"metallicFactor\":0,\"roughnessFactor\":1}";
    // A negative AlphaCutoff means opaque; zero or more turns on masking at that threshold.
    if (part.AlphaCutoff >= 0) {
      materials += ",\"alphaMode\":\"MASK\",\"alphaCutoff\":";
      Put(materials, part.AlphaCutoff);
    }
    if (part.DoubleSided) materials += ",\"doubleSided\":true";
    materials += '}';

    if (!primitives.empty()) primitives += ',';
    primitives += "{\"attributes\":{\"POSITION\":";
    Put(primitives, aPos);
    primitives += ",\"NORMAL\":";
    Put(primitives, aNrm);
    primitives += ",\"TEXCOORD_0\":";
    Put(primitives, aTex);
    if (wind) {
      primitives += ",\"TEXCOORD_1\":";
      Put(primitives, aWind1);
      primitives += ",\"TEXCOORD_2\":";
      Put(primitives, aWind2);
    }
    primitives += "},\"indices\":";
    Put(primitives, aIdx);
    primitives += ",\"material\":";
    // materialCount was already incremented for this part, so this is its own material's index,
    // keeping materials and primitives one to one.
    Put(primitives, materialCount - 1);
    // Mode 4 is glTF's TRIANGLES.
    primitives += ",\"mode\":4}";
  }

  // Pictures: one texture per picture, all with the one repeating, linear sampler.
  std::string images, textures;
  for (std::size_t i = 0; i < g.imageNames.size(); ++i) {
    if (i > 0) {
      images += ',';
      textures += ',';
    }
    images += "{\"name\":";
    PutString(images, g.imageNames[i]);
    // In GLB the PNG bytes follow all vertex data in the buffer, each in its own view. Otherwise
    // only "<name>.png" is written here, and AddPictures writes that file.
    if (embed) {
      const Bytes& png = *g.imagePngs[i];
      images += ",\"bufferView\":";
      Put(images, view(Append(g.bin, png.data(), png.size()), png.size(), 0));
      images += ",\"mimeType\":\"image/png\"";
    } else {
      images += ",\"uri\":";
      PutString(images, g.imageNames[i] + ".png");
    }
    images += '}';
    textures += "{\"sampler\":0,\"source\":";
    // Texture i uses picture i, so the index taken from imageIndex serves for both.
    Put(textures, i);
    textures += '}';
  }
  // Pads the tail so byteLength below equals the BIN chunk's length, which GLB needs to be a
  // multiple of 4.
  Align4(g.bin);

  std::string& j = g.json;
  j += "{\"asset\":{\"generator\":\"brevra mesh export\",\"version\":\"2.0\"}";
  // With no written primitive there is no scene, mesh, material or buffer; the JSON is the asset
  // object alone.
  if (!primitives.empty()) {
    // The node and its mesh carry the mesh's name: what an engine shows for the object.
    std::string name;
    PutString(name, m.Name.empty() ? std::string("mesh") : m.Name);
    j += ",\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0,\"name\":" + name + "}]";
    j += ",\"meshes\":[{\"name\":" + name + ",\"primitives\":[" + primitives + "]}]";
    j += ",\"materials\":[" + materials + "]";
    if (!g.imageNames.empty()) {
      j += ",\"textures\":[" + textures + "],\"images\":[" + images + "]";
      // Trilinear minification (LINEAR_MIPMAP_LINEAR): the engine makes the mipmaps, and the
      // leaves' cut-outs do not shimmer far away.
      j +=
          ",\"samplers\":[{\"magFilter\":9729,\"minFilter\":9987,\"wrapS\":10497,\"wrapT\":10497}]";
    }
    // These arrays come last because their entries were numbered while the loop ran.
    j += ",\"accessors\":[" + accessors + "],\"bufferViews\":[" + views + "]";
    j += ",\"buffers\":[{\"byteLength\":";
    Put(j, g.bin.size());
    // In GLB the buffer has no uri: it is the file's BIN chunk.
    if (!embed) {
      j += ",\"uri\":";
      PutString(j, binUri);
    }
    j += "}]";
  }
  j += '}';
  return g;
}

void PutU32(Bytes& out, std::uint32_t v) {
  // Writes little-endian, as GLB requires, whatever the host's byte order.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A picture's file goes beside the mesh file and its name into a URI: letters, digits, '.', '_'
// and '-' only, and not a folder's name.
bool PlainName(const std::string& name) {
  // Empty, "." and ".." are refused first, since the dots would pass the character test below.
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Runs before anything is built, so a bad name fails the write with no file added. GLB skips this
// check because its pictures stay inside the one file.
bool CheckPictureNames(const std::string& path, const Mesh& m) {
  for (const MeshPart& part : m.Parts) {
    if (Textured(part) && !PlainName(part.ImageName)) {
      return Fail(path, "picture name '" + part.ImageName + "' is not a plain file name");
    }
  }
  return true;
}

void AddPictures(detail::FileSet& files, const std::string& path, const Mesh& m) {
  // The map is keyed by name, so a shared picture is written once, from the first part that names
  // it, since emplace keeps the first.
  std::map<std::string, const Bytes*> pictures;
  for (const MeshPart& part : m.Parts) {
    if (Textured(part)) pictures.emplace(part.ImageName, &part.ImagePng);
  }
  for (const auto& [name, png] : pictures) {
    files.Add(Beside(path, name + ".png"), png->data(), png->size());
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public writers
// ---------------------------------------------------------------------------------------------
bool MeshWriteGLB(const std::string& Path, const Mesh& M) {
  MeshLastError.clear();
  Gltf g = BuildGltf(M, true, "");
  while (g.json.size() % 4 != 0) g.json += ' ';
  Bytes out;
  // The total is the 12-byte header, the 8-byte JSON chunk header plus the padded JSON, and a BIN
  // chunk with its own 8-byte header when there is binary data. For example, 200 bytes of JSON and
  // 480 of buffer give 12+8+200+8+480 = 708.
  const std::size_t total = 12 + 8 + g.json.size() + (g.bin.empty() ? 0 : 8 + g.bin.size());
  // GLB stores lengths in 32 bits, so larger output is refused before any file is added.
  if (total > std::numeric_limits<std::uint32_t>::max())
    return Fail(Path, "mesh too large for GLB");
  out.reserve(total);
  PutU32(out, 0x46546C67);  // "glTF"
  PutU32(out, 2);
  PutU32(out, static_cast<std::uint32_t>(total));
  // The chunk length includes the trailing spaces added above, which JSON readers skip as
  // whitespace.
  PutU32(out, static_cast<std::uint32_t>(g.json.size()));
  PutU32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), g.json.begin(), g.json.end());
  if (!g.bin.empty()) {
    PutU32(out, static_cast<std::uint32_t>(g.bin.size()));
    PutU32(out, 0x004E4942);  // "BIN\0"
    out.insert(out.end(), g.bin.begin(), g.bin.end());
  }
  detail::FileSet files;
  files.Add(Path, out.data(), out.size());
  return Finish(files);
}

bool MeshWriteGLTF(const std::string& Path, const Mesh& M) {
  MeshLastError.clear();
  if (!CheckPictureNames(Path, M)) return false;
  const std::string binName = Stem(Path) + ".bin";
  Gltf g = BuildGltf(M, false, binName);
  // A trailing newline is added only for the text form; GLB pads with spaces instead.
  g.json += '\n';
  // The side files first, the file that names them last.
  detail::FileSet files;
  if (!g.bin.empty()) files.Add(Beside(Path, binName), g.bin.data(), g.bin.size());
  AddPictures(files, Path, M);
  files.Add(Path, g.json);
  return Finish(files);
}

bool MeshWriteOBJ(const std::string& Path, const Mesh& M) {
  MeshLastError.clear();
  if (!CheckPictureNames(Path, M)) return false;
  const std::string mtlName = Stem(Path) + ".mtl";
  std::string mtl = "# Materials of " + fs::path(Path).filename().string() + "\n";
  std::string obj = "# Triangles written by the brevra mesh export\nmtllib " + mtlName + "\n";
  // OBJ indices are 1-based and count across the whole file. Each part's v, vt and vn lines start
  // at base, which grows by the part's vertex count; after parts of 4 and 6 vertices, the third
  // starts at 11.
  std::size_t base = 1;
  for (std::size_t p = 0; p < M.Parts.size(); ++p) {
    const MeshPart& part = M.Parts[p];
    // Parts with fewer than three indices write no material, object or lines, and their vertices
    // are not added to base.
    if (part.Indices.size() < 3) continue;
    const std::string name = ObjToken(MaterialName(part, p));
    // Each material is white diffuse so the map carries the colour. illum 1 lights it without a
    // specular term.
    mtl += "\nnewmtl " + name + "\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\n";
    if (Textured(part)) {
      mtl += "map_Kd " + part.ImageName + ".png\n";
      // For masked parts the PNG's own alpha also serves as the dissolve map.
      if (part.AlphaCutoff >= 0) mtl += "map_d " + part.ImageName + ".png\n";
    }
    obj += "o " + name + "\n";
    for (const MeshVertex& v : part.Vertices) {
      obj += "v ";
      Put(obj, v.Position[0]);
      obj += ' ';
      Put(obj, v.Position[1]);
      obj += ' ';
      Put(obj, v.Position[2]);
      obj += '\n';
    }
    for (const MeshVertex& v : part.Vertices) {
      obj += "vt ";
      Put(obj, v.TexCoord[0]);
      obj += ' ';
      // OBJ puts v = 0 at the bottom of the picture, so v is flipped; a stored 0.25 is written as
      // 0.75.
      Put(obj, 1.0f - v.TexCoord[1]);
      obj += '\n';
    }
    for (const MeshVertex& v : part.Vertices) {
      obj += "vn ";
      Put(obj, v.Normal[0]);
      obj += ' ';
      Put(obj, v.Normal[1]);
      obj += ' ';
      Put(obj, v.Normal[2]);
      obj += '\n';
    }
    obj += "usemtl " + name + "\n";
    // Faces are taken as index triples, and indices after the last full triple are dropped.
    // Positions, texture coordinates and normals share numbering, so one number fills all three
    // slots.
    for (std::size_t i = 0; i + 2 < part.Indices.size(); i += 3) {
      obj += 'f';
      for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(base + part.Indices[i + k]);
        obj += ' ' + n + '/' + n + '/' + n;
      }
      obj += '\n';
    }
    base += part.Vertices.size();
  }
  // The MTL, the pictures and the OBJ are committed as one set.
  detail::FileSet files;
  files.Add(Beside(Path, mtlName), mtl);
  AddPictures(files, Path, M);
  files.Add(Path, obj);
  return Finish(files);
}

}  // namespace brevra
