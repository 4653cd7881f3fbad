// Triangle meshes taken from what the library's display lists draw, and their files.
//
// A capture records the GL commands that the generators (and any code that draws through the
// library's command funnel, brevra/geometry/gl_stream.h) send while display lists are compiled,
// so a mesh is made from the very calls that fill the lists: there is no second copy of any
// generator. Replaying a recorded list walks its primitives (points and lines are skipped),
// its matrix stack and its nested list calls, and keeps every triangle that is drawn, with its
// normal and texture coordinate, grouped by the texture bound, the face culling and the alpha
// test in force when it is drawn.
//
// Limits: only lists compiled while a capture runs can be replayed; commands that do not pass
// through the funnel (a client's own glVertex3f, say) are not seen. Texture matrices, colours
// and lighting are not part of a mesh. One thread, like the rest of the library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "brevra/export.h"

namespace BREVRA_API brevra {

// A parameterless callback, as the plant generators take.
using BrvProcedure = void (*)();

struct MeshVertex {
  float Position[3];
  float Normal[3];  // unit length
  float TexCoord[2];
};

// The triangles drawn with one material: one texture, one culling, one alpha test.
struct MeshPart {
  std::uint32_t Texture = 0;  // GL texture name bound when drawn (0: none)
  bool DoubleSided = false;   // drawn with face culling off
  float AlphaCutoff = -1;     // the alpha test's reference when it was on; -1: no alpha test
  bool ClampTexture = false;  // texture coordinates clamped to the picture's edge, not repeated
  std::vector<MeshVertex> Vertices;
  std::vector<std::uint32_t> Indices;  // three per triangle, counter-clockwise in front
  // Wind data, three values per vertex, or empty: the bend weight (0 at the trunk's foot, 1 at
  // the tips), the branch's phase in [0, 1) and the leaf flutter weight (0 at a leaf's stem, 1 at
  // its rim). Written to glTF as TEXCOORD_1 = (bend, phase) and TEXCOORD_2 = (flutter, 0).
  std::vector<float> Wind;

  // Filled by the caller before writing (the capture leaves them empty).
  std::string Name;                    // material name; "" writes "material<N>"
  std::string ImageName;               // file stem of the picture, e.g. "acacia" (letters,
                                       // digits, '.', '_', '-': it names a file and a URI)
  std::vector<std::uint8_t> ImagePng;  // the picture as a PNG file; empty: untextured
};

struct Mesh {
  std::vector<MeshPart> Parts;
  std::string Name;  // what the files call the object (glTF node and mesh); "" writes "mesh"
};

// A column-major 4 x 4 matrix, as glMultMatrixf takes it.
using MeshMatrix = std::array<float, 16>;
inline constexpr MeshMatrix MeshIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// ---- capture ----
// Starts recording: every list compiled from now on is kept (a list compiled again replaces
// its record), and commands sent outside a list are kept for MeshAddCall. Forgets any earlier
// records. Drawing still goes to GL exactly as without a capture.
void MeshCaptureStart();
// Starts recording only: as MeshCaptureStart, but nothing is sent to OpenGL, so no context is
// needed (nor a GL driver); list and texture names are handed out by the recorder, from 1. A
// replay of these records starts from GL's default state as the commands sent outside lists
// changed it (SetGLRefractive's culling, say), since there is no context to ask.
void MeshRecordStart();
// Stops recording (and recording only); the records stay until the next MeshCaptureStart,
// MeshRecordStart or MeshCaptureClear.
void MeshCaptureStop();
// Forgets every record and stops recording.
void MeshCaptureClear();
// True when `List` was compiled while a capture ran.
bool MeshCaptured(std::uint32_t List);

// ---- replay ----
// Appends to `Out` what `List` draws when called with `Matrix` as the modelview matrix. The
// culling, alpha test, bound texture, normal and texture coordinate in force start as the
// current GL context has them now (GL's defaults without one). False when the list, or a list
// it calls, was not recorded (what was recorded is still appended).
bool MeshAddList(Mesh& Out, std::uint32_t List, const MeshMatrix& Matrix = MeshIdentity);
// Runs `Draw` under a capture (it may draw in immediate mode and call recorded lists), then
// appends what it drew, as MeshAddList does. The records made before the call are kept.
bool MeshAddCall(Mesh& Out, BrvProcedure Draw, const MeshMatrix& Matrix = MeshIdentity);

// Number of triangles in all parts.
std::size_t MeshTriangleCount(const Mesh& M);

// ---- drawing ----
// Draws `M` in the current GL context with the fixed-function pipeline, part by part: its texture
// name bound (0: texturing off for the part), face culling off and both sides lit (the back with
// the normal turned round) for a two-sided part, culling on for the others, the alpha test
// (GL_GREATER, the part's cutoff) for an alpha-tested one; positions, normals and texture
// coordinates from vertex arrays. The GL state is left as it was (client arrays, texture binding,
// culling, the alpha test, texturing).
void MeshDraw(const Mesh& M);

// ---- files ----
// A mesh's files (with their side files: buffer, pictures, material library) land all or
// none: each is written to a temporary beside its target and moved into place once all are
// complete, so a failure changes nothing and leaves no partial file. The writers write to the
// file the caller named: an existing regular file is replaced keeping its mode, a new one gets
// the mode the umask leaves of 0666, a symbolic link is followed and its target replaced; a
// path naming anything else (a folder, a named pipe, a device) is refused. Folders are not
// made. Same mesh, same bytes. On failure MeshLastError says what went wrong and why.
//
// GLB: one binary glTF 2.0 file, pictures inside.
bool MeshWriteGLB(const std::string& Path, const Mesh& M);
// glTF: JSON, with "<stem>.bin" and "<ImageName>.png" beside it.
bool MeshWriteGLTF(const std::string& Path, const Mesh& M);
// OBJ: with "<stem>.mtl" and "<ImageName>.png" beside it.
bool MeshWriteOBJ(const std::string& Path, const Mesh& M);

// ---- several meshes in one glTF file ----
// Each mesh a node of its own, named after it; pictures and materials alike are written once.
enum class MeshLayout {
  // Children of one root node named after the group. Unity's model importer makes a
  // level-of-detail group of children named "<name>_LOD0", "<name>_LOD1", ...
  Siblings,
  // Levels of detail (the MSFT_lod extension): the first mesh's node, alone in the scene,
  // names the other meshes' nodes as its lower levels, best first, and its extras carry
  // "MSFT_screencoverage": for each level the share of the screen's height down to which it is
  // drawn, falling (and one more, below which nothing is drawn, where given). Readers without
  // the extension show the first level.
  LevelsOfDetail,
};

struct MeshGroup {
  std::string Name;  // the root node's name (Siblings); "" writes "group"
  std::vector<Mesh> Meshes;
  MeshLayout Layout = MeshLayout::Siblings;
  std::vector<float> ScreenCoverage;  // LevelsOfDetail: one per mesh (or none, or one more)
};

// As the writers above, for a group; false, with MeshLastError, for a group with no meshes or
// screen coverages that do not fall within 0 to 1.
bool MeshWriteGLB(const std::string& Path, const MeshGroup& G);
bool MeshWriteGLTF(const std::string& Path, const MeshGroup& G);

// Text of the last writer failure ("" after a success).
extern std::string MeshLastError;

}  // namespace brevra
