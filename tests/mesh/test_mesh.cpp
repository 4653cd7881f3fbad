// The mesh capture and writers on real OpenGL: primitives into triangles, matrices and nested
// lists, materials from binds and switches, the unit-normal and degenerate-triangle rules,
// unrecorded lists, an unchanged GL stream, and the files (GLB read back, OBJ, failures).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "brevra/geometry/gl_stream.h"
#include "brevra/geometry/random.h"
#include "brevra/geometry/render.h"
#include "brevra/geometry/vertex.h"
#include "brevra/mesh/mesh.h"
#include "brevra/plants/foliage_volume.h"
#include "brevra/plants/fractal_tree.h"
#include "tests/support/gl_context.h"
#include "tests/support/glrecord.h"
#include "tests/support/temp_dir.h"

namespace brevra {
namespace {

namespace fs = std::filesystem;
using test::GLTest;

// Fixture on a GL context: after every test the capture's records are cleared, so lists recorded
// by one test are not available to the next.
class MeshTest : public GLTest {
 protected:
  void TearDown() override { MeshCaptureClear(); }

  // Compiles `draw` into a new list while a capture runs (earlier records are kept).
  static GLuint Compile(void (*draw)()) {
    // Only NewList, the body and EndList go through the gl:: wrappers; the list name comes
    // straight from GL, so a list made without a running capture still exists in GL but is
    // reported as unrecorded by MeshCaptured.
    const GLuint list = glGenLists(1);
    gl::NewList(list, GL_COMPILE);
    draw();
    gl::EndList();
    return list;
  }
};

// Area of triangle t of a part: half the length of the cross product of its two edges from the
// first corner. With normalZ set, it also receives the cross product's z, which is positive when
// the corners run counter-clockwise seen from +z. Example: (0,0,0), (1,0,0), (0,1,0) gives u =
// (1,0,0), v = (0,1,0), n = (0,0,1), so area 0.5 and normalZ 1.
double Area(const MeshPart& part, std::size_t t, double* normalZ = nullptr) {
  const float* a = part.Vertices[part.Indices[t * 3]].Position;
  const float* b = part.Vertices[part.Indices[t * 3 + 1]].Position;
  const float* c = part.Vertices[part.Indices[t * 3 + 2]].Position;
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  if (normalZ) *normalZ = nz;
  return std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
}

// ---------------------------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------------------------
struct ModeCase {
  const char* name;
  GLenum mode;
  std::vector<std::array<float, 2>> points;  // in the z = 0 plane, counter-clockwise
  // Number of triangles expected after conversion; area is their summed area.
  std::size_t triangles;
  double area;
};

TEST_F(MeshTest, EveryPrimitiveBecomesCounterClockwiseTriangles) {
  // Worked counts: the 7 triangle points make 2 triangles and the lone (5,5) is dropped; 5 strip
  // points make 3 half-unit triangles (1.5); the pentagon's shoelace area is 6 / 2 = 3 in 3
  // triangles; the quads' trailing three points are dropped, leaving one unit quad; the quad
  // strip's two quads cover 1 + 2 = 3 in 4 triangles; points and lines give none.
  const std::vector<ModeCase> cases = {
      {"triangles", GL_TRIANGLES, {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {3, 0}, {2, 1}, {5, 5}}, 2, 1},
      {"strip", GL_TRIANGLE_STRIP, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}, 3, 1.5},
      {"fan", GL_TRIANGLE_FAN, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, 1},
      {"polygon", GL_POLYGON, {{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 1}}, 3, 3},
      {"quads", GL_QUADS, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {3, 0}, {3, 2}}, 2, 1},
      {"quad strip", GL_QUAD_STRIP, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 3}, {1, 3}}, 4, 3},
      {"points", GL_POINTS, {{0, 0}, {1, 0}, {0, 1}}, 0, 0},
      {"lines", GL_LINE_LOOP, {{0, 0}, {1, 0}, {0, 1}}, 0, 0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture per case, so each list is recorded on its own.
    MeshCaptureStart();
    const GLuint list = glGenLists(1);
    gl::NewList(list, GL_COMPILE);
    // Set before Begin, so every vertex of the primitive carries the +z normal.
    gl::Normal3f(0, 0, 1);
    gl::Begin(c.mode);
    for (const auto& p : c.points) gl::Vertex3f(p[0], p[1], 0);
    gl::End();
    gl::EndList();
    MeshCaptureStop();

    Mesh mesh;
    // True here because the list was compiled while the capture ran.
    EXPECT_TRUE(MeshAddList(mesh, list));
    ASSERT_EQ(MeshTriangleCount(mesh), c.triangles);
    double area = 0;
    for (const MeshPart& part : mesh.Parts) {
      for (std::size_t t = 0; t < part.Indices.size() / 3; ++t) {
        double nz = 0;
        area += Area(part, t, &nz);
        // Every input runs counter-clockwise, so each output triangle must too; for strips this
        // means every second triangle's corners are reordered rather than taken in stream order.
        EXPECT_GT(nz, 0) << "triangle " << t << " turned clockwise";
      }
    }
    EXPECT_NEAR(area, c.area, 1e-6);
    // Frees the list before the next case makes its own.
    glDeleteLists(list, 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Matrices, nested lists, state
// ---------------------------------------------------------------------------------------------
void UnitTriangle() {
  // Normal and texture coordinate are set once and, as GL current state, apply to all three
  // vertices.
  gl::Begin(GL_TRIANGLES);
  gl::Normal3f(1, 0, 0);
  gl::TexCoord2f(0.25f, 0.75f);
  gl::Vertex3f(0, 0, 0);
  gl::Vertex3f(1, 0, 0);
  gl::Vertex3f(0, 1, 0);
  gl::End();
}

// Global because Compile takes a plain function pointer, so MovedTwice can only reach the list
// name through it.
GLuint g_triangle = 0;

// Calls the triangle twice: once under translate, rotate and scale, once after PopMatrix under the
// caller's matrix alone.
void MovedTwice() {
  gl::PushMatrix();
  gl::Translatef(1, 2, 3);
  gl::Rotatef(90, 0, 0, 1);  // x -> y, y -> -x
  gl::Scalef(2, 2, 2);
  gl::CallList(g_triangle);
  gl::PopMatrix();
  gl::CallList(g_triangle);
}

TEST_F(MeshTest, MatricesAndNestedListsPlaceTheTriangles) {
  MeshCaptureStart();
  g_triangle = Compile(UnitTriangle);
  const GLuint outer = Compile(MovedTwice);
  MeshCaptureStop();

  MeshMatrix lift = MeshIdentity;
  lift[13] = 10;  // translate y by 10, column-major
  Mesh mesh;
  // Trace of (1,0,0) in the moved copy: scale gives (2,0,0), the rotation (0,2,0), the translation
  // (1,4,3), and lift (1,14,3). The plain copy only gets lift, so (0,0,0) becomes (0,10,0).
  ASSERT_TRUE(MeshAddList(mesh, outer, lift));
  ASSERT_EQ(mesh.Parts.size(), 1u);
  const MeshPart& part = mesh.Parts[0];
  ASSERT_EQ(part.Indices.size(), 6u);
  auto at = [&](std::size_t i) { return part.Vertices[part.Indices[i]]; };
  // Moved copy: (0,0,0) -> (1,12,3); (1,0,0) -> (1,14,3); (0,1,0) -> (-1,12,3).
  const float expected[6][3] = {{1, 12, 3}, {1, 14, 3}, {-1, 12, 3},
                                {0, 10, 0}, {1, 10, 0}, {0, 11, 0}};
  for (std::size_t i = 0; i < 6; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at(i).Position[k], expected[i][k], 1e-5) << i;
    EXPECT_FLOAT_EQ(at(i).TexCoord[0], 0.25f);
    EXPECT_FLOAT_EQ(at(i).TexCoord[1], 0.75f);
  }
  // The normal (1,0,0) turns with the rotation and stays unit length despite the scale.
  EXPECT_NEAR(at(0).Normal[0], 0, 1e-6);
  // Scaling by 2 would give a normal of length 2, so a value of 1 shows the normal is renormalised
  // after the matrix.
  EXPECT_NEAR(at(0).Normal[1], 1, 1e-6);
  EXPECT_FLOAT_EQ(at(3).Normal[0], 1);
  // The nested list was recorded on its own, not only through the outer one.
  EXPECT_TRUE(MeshCaptured(g_triangle));
}

// Three triangles in three states, each moved up by 1 in z so they never coincide.
// PushAttrib(GL_ENABLE_BIT) saves enable flags but not the texture binding, which is why the third
// triangle keeps texture 7 while getting culling back.
void Materials() {
  gl::BindTexture(GL_TEXTURE_2D, 5);
  gl::Enable(GL_CULL_FACE);
  UnitTriangle();  // bark-like: texture 5, culled, no alpha test
  gl::PushAttrib(GL_ENABLE_BIT);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_ALPHA_TEST);
  gl::AlphaFunc(GL_GREATER, 0.4f);
  gl::AlphaFunc(GL_GREATER, 0.1f);  // the last reference before drawing counts
  gl::BindTexture(GL_TEXTURE_2D, 7);
  gl::Translatef(0, 0, 1);
  UnitTriangle();   // leaf-like: texture 7, two-sided, cut at 0.1
  gl::PopAttrib();  // culling back on, alpha test off; the texture stays 7
  gl::Translatef(0, 0, 1);
  UnitTriangle();
}

TEST_F(MeshTest, PartsFollowTextureCullingAndAlphaTest) {
  // Raw GL calls, outside the capture, so the context starts with culling and alpha test off.
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  MeshCaptureStart();
  const GLuint list = Compile(Materials);
  MeshCaptureStop();
  Mesh mesh;
  ASSERT_TRUE(MeshAddList(mesh, list));
  ASSERT_EQ(mesh.Parts.size(), 3u);
  EXPECT_EQ(mesh.Parts[0].Texture, 5u);
  EXPECT_FALSE(mesh.Parts[0].DoubleSided);
  // -1 stands for no alpha test in these expectations; the cutoff is only set on the part drawn
  // with GL_ALPHA_TEST enabled.
  EXPECT_EQ(mesh.Parts[0].AlphaCutoff, -1);
  EXPECT_EQ(mesh.Parts[1].Texture, 7u);
  EXPECT_TRUE(mesh.Parts[1].DoubleSided);
  EXPECT_FLOAT_EQ(mesh.Parts[1].AlphaCutoff, 0.1f);
  EXPECT_EQ(mesh.Parts[2].Texture, 7u);
  EXPECT_FALSE(mesh.Parts[2].DoubleSided);
  EXPECT_EQ(mesh.Parts[2].AlphaCutoff, -1);
  // Drawing it again with the same state adds to the same parts.
  ASSERT_TRUE(MeshAddList(mesh, list));
  EXPECT_EQ(mesh.Parts.size(), 3u);
  EXPECT_EQ(MeshTriangleCount(mesh), 6u);
  // Two draws of one triangle give 6 indices but only 3 vertices in part 0, so identical vertices
  // are found and reused.
  EXPECT_EQ(mesh.Parts[0].Vertices.size(), 3u) << "equal vertices are shared";
}

// A leaf-like disc: a quad strip whose centre has a zero normal; its first quad and its last
// are degenerate (two corners at one point).
void Disc() {
  // A 90° turn about x maps y to z and z to -y, so the disc's +z front becomes -y.
  gl::Rotatef(90, 1, 0, 0);  // into the x-z plane: its front (+z) turns to -y
  gl::Begin(GL_QUAD_STRIP);
  // Five (centre, rim) pairs, 10 vertices, make a 4-quad strip; each quad has the centre at two of
  // its corners.
  for (int i = 0; i <= 4; ++i) {
    const double a = i * 3.14159265358979 / 2;
    gl::Normal3f(0, 0, 0);
    gl::Vertex3f(0, 0, 0);
    // Rim normals have length 0.85, so the unit-length check below also shows they get normalised.
    gl::Normal3f(static_cast<float>(0.85 * std::cos(a)), static_cast<float>(0.85 * std::sin(a)), 0);
    gl::Vertex3f(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0);
  }
  gl::End();
}

TEST_F(MeshTest, ZeroNormalsBecomeThePlaneNormalAndEmptyTrianglesGo) {
  MeshCaptureStart();
  const GLuint list = Compile(Disc);
  MeshCaptureStop();
  Mesh mesh;
  ASSERT_TRUE(MeshAddList(mesh, list));
  // Four quads, each one real triangle (centre, rim, next rim) and one with the centre twice.
  ASSERT_EQ(MeshTriangleCount(mesh), 4u);
  for (const MeshVertex& v : mesh.Parts[0].Vertices) {
    const double len = std::hypot(v.Normal[0], v.Normal[1], v.Normal[2]);
    EXPECT_NEAR(len, 1, 1e-6);
    // The centre is the only vertex with x = 0 and z = 0 after the turn; a rim point such as a =
    // π/2 lands at (0,0,1).
    if (v.Position[0] == 0 && v.Position[2] == 0) {
      EXPECT_NEAR(v.Normal[1], -1, 1e-6) << "the centre takes the disc's (front) normal";
    } else {
      EXPECT_NEAR(v.Normal[1], 0, 1e-6) << "the rim keeps its own, in the plane";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// What is and is not recorded
// ---------------------------------------------------------------------------------------------
GLuint g_before = 0;
// Calls a list that was compiled before any capture, then draws one recorded triangle.
void CallsTheEarlierList() {
  gl::CallList(g_before);
  UnitTriangle();
}

TEST_F(MeshTest, ListsCompiledWithoutACaptureAreReported) {
  g_before = Compile(UnitTriangle);  // no capture running
  EXPECT_FALSE(MeshCaptured(g_before));
  MeshCaptureStart();
  const GLuint list = Compile(CallsTheEarlierList);
  MeshCaptureStop();
  Mesh mesh;
  // An unrecorded list yields false and adds nothing.
  EXPECT_FALSE(MeshAddList(mesh, g_before));
  EXPECT_EQ(MeshTriangleCount(mesh), 0u);
  // The outer list was recorded, but its call of g_before can't be resolved, so the result is
  // false while its own triangle is still added.
  EXPECT_FALSE(MeshAddList(mesh, list)) << "a call of an unrecorded list";
  EXPECT_EQ(MeshTriangleCount(mesh), 1u) << "what was recorded still comes out";
}

void SphereCall() { Sfera(0, 0, 0, 2, 8, 6, 1); }

TEST_F(MeshTest, ImmediateDrawingIsCapturedByCall) {
  Mesh mesh;
  // MeshAddCall records whatever the function draws immediately, with no display list involved.
  ASSERT_TRUE(MeshAddCall(mesh, SphereCall));
  // 6 strips of 8 quads. At the +z pole the ring's corners are one point, so the 8 triangles
  // with two corners there go; at the -z pole the float angle stops short of pi and the
  // corners stay apart (slivers that GL draws too).
  EXPECT_EQ(MeshTriangleCount(mesh), 6u * 16 - 8);
  for (const MeshVertex& v : mesh.Parts[0].Vertices) {
    EXPECT_NEAR(std::hypot(v.Position[0], v.Position[1], v.Position[2]), 2, 1e-5);
    EXPECT_NEAR(std::hypot(v.Normal[0], v.Normal[1], v.Normal[2]), 1, 1e-6);
  }
  // The listener hook is removed once the call's capture ends.
  EXPECT_EQ(gl::CommandListener, nullptr) << "the call's capture ends with it";
}

// ---------------------------------------------------------------------------------------------
// The GL stream is the same with and without a capture
// ---------------------------------------------------------------------------------------------
std::uint32_t g_clump = 0;
// Plain function for TreeAdvancedFractal3D to call; it reaches the clump's list name through
// g_clump.
void Leaves() { AddVolumeFogliage(g_clump); }

// The calls made while a small bush is compiled, list names replaced by their order of making.
std::vector<std::string> BushTrace(bool capture) {
  // Resetting the random source makes both runs build the same bush, so their traces can be
  // compared call for call.
  RandomReset();
  if (capture) MeshCaptureStart();
  test::glrec::Start();
  std::uint32_t tree = 0;
  SetVolumeFogliage(0, 0, 0, 0, 0.75f, 1, 0, 1, 5, 0.3f, 1, g_clump, false);
  TreeAdvancedFractal3D(tree, Leaves, nullptr, nullptr, 6, 1, 0.2f);
  test::glrec::Stop();
  MeshCaptureStop();
  // Deletes the whole name range from the clump to the tree, so the next run starts from the same
  // free names.
  glDeleteLists(g_clump, tree - g_clump + 1);
  std::vector<std::string> trace = test::glrec::Trace();
  for (std::string& line : trace) {
    // List names can differ between runs, so each is rewritten by its offset from the first: with
    // g_clump = 7, "glCallList(9)" becomes "glCallList(#2)".
    for (std::uint32_t list = g_clump; list <= tree; ++list) {
      for (const char* call : {"glNewList(", "glCallList("}) {
        const std::string from = call + std::to_string(list);
        // The digit check stops "glCallList(1" from matching "glCallList(12".
        if (line.starts_with(from) && !std::isdigit(line[from.size()])) {
          line =
              call + std::string("#") + std::to_string(list - g_clump) + line.substr(from.size());
        }
      }
    }
  }
  return trace;
}

TEST_F(MeshTest, CapturingLeavesTheGLStreamAsItIs) {
  const auto plain = BushTrace(false);
  const auto captured = BushTrace(true);
  // A trace of over 1000 calls shows the bush was really drawn, so equality is not trivial.
  ASSERT_GT(plain.size(), 1000u);
  // Capturing must not add, drop or reorder any GL call.
  EXPECT_EQ(plain, captured);
}

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------
Mesh TwoParts() {
  // Three parts from Materials: part 0 named, with a picture; parts 1 and 2 unnamed and without
  // one.
  Mesh mesh;
  MeshCaptureStart();
  const GLuint list = glGenLists(1);
  gl::NewList(list, GL_COMPILE);
  Materials();
  gl::EndList();
  MeshCaptureStop();
  MeshAddList(mesh, list);
  mesh.Parts[0].Name = "bark";
  mesh.Parts[0].ImageName = "pic";
  mesh.Parts[0].ImagePng = {0x89, 'P', 'N', 'G', 1, 2, 3};  // carried as given
  return mesh;
}

// Whole file as bytes; a file that can't be opened gives an empty vector.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(MeshTest, GlbHoldsItsChunksAndAccessors) {
  test::TempDir dir;
  const Mesh mesh = TwoParts();
  const fs::path path = fs::path(dir.path()) / "m.glb";
  ASSERT_TRUE(MeshWriteGLB(path.string(), mesh)) << MeshLastError;
  const auto data = ReadAll(path);
  // 28 bytes covers the 12-byte file header, the 8-byte JSON chunk header and the 8-byte binary
  // chunk header.
  ASSERT_GE(data.size(), 28u);
  std::uint32_t header[5];
  std::memcpy(header, data.data(), sizeof header);
  // header[0] is the fixed magic word, header[1] the format version, header[2] the total length,
  // header[3] the JSON chunk's length.
  EXPECT_EQ(header[0], 0x46546C67u);
  EXPECT_EQ(header[1], 2u);
  EXPECT_EQ(header[2], data.size());
  EXPECT_EQ(header[3] % 4, 0u);
  // The JSON chunk's content begins after the 12-byte file header and its own 8-byte chunk header.
  const auto doc = nlohmann::json::parse(data.begin() + 20, data.begin() + 20 + header[3]);
  ASSERT_EQ(doc["meshes"][0]["primitives"].size(), 3u);
  std::size_t indices = 0;
  for (const auto& p : doc["meshes"][0]["primitives"]) {
    indices += doc["accessors"][p["indices"].get<int>()]["count"].get<std::size_t>();
  }
  // Index counts over all primitives add up to three per triangle.
  EXPECT_EQ(indices, 3 * MeshTriangleCount(mesh));
  EXPECT_EQ(doc["materials"][0]["name"], "bark");
  // An unnamed part's material is named from its index.
  EXPECT_EQ(doc["materials"][1]["name"], "material1");
  // Part 1 has an alpha cutoff, so its material uses masked alpha.
  EXPECT_EQ(doc["materials"][1]["alphaMode"], "MASK");
  // Only part 0 has picture bytes, so there is one image.
  EXPECT_EQ(doc["images"].size(), 1u);
  EXPECT_EQ(doc["images"][0]["mimeType"], "image/png");
  // Binary payload length plus 28 header bytes plus the JSON length accounts for every byte of the
  // file.
  EXPECT_EQ(doc["buffers"][0]["byteLength"].get<std::size_t>() + 28 + header[3], data.size());
  // The object is named (unnamed: "mesh"); the sampler asks for trilinear minification.
  EXPECT_EQ(doc["nodes"][0]["name"], "mesh");
  EXPECT_EQ(doc["meshes"][0]["name"], "mesh");
  EXPECT_EQ(doc["samplers"][0]["minFilter"], 9987);  // LINEAR_MIPMAP_LINEAR
  EXPECT_EQ(doc["samplers"][0]["magFilter"], 9729);  // LINEAR
  Mesh named = mesh;
  // Quotes in the name must come back unchanged through the JSON.
  named.Name = "shrub \"7\"";
  const fs::path namedPath = fs::path(dir.path()) / "named.glb";
  ASSERT_TRUE(MeshWriteGLB(namedPath.string(), named));
  const auto namedData = ReadAll(namedPath);
  std::uint32_t namedJson = 0;
  std::memcpy(&namedJson, namedData.data() + 12, 4);
  const auto namedDoc =
      nlohmann::json::parse(namedData.begin() + 20, namedData.begin() + 20 + namedJson);
  EXPECT_EQ(namedDoc["nodes"][0]["name"], "shrub \"7\"");
  EXPECT_EQ(namedDoc["meshes"][0]["name"], "shrub \"7\"");
  // Same mesh, same bytes.
  const fs::path again = fs::path(dir.path()) / "again.glb";
  ASSERT_TRUE(MeshWriteGLB(again.string(), mesh));
  // Writing the same mesh twice must give identical bytes.
  EXPECT_EQ(ReadAll(again), data);
}

TEST_F(MeshTest, ObjAndGltfWriteTheirSideFiles) {
  test::TempDir dir;
  const Mesh mesh = TwoParts();
  const fs::path obj = fs::path(dir.path()) / "m.obj";
  ASSERT_TRUE(MeshWriteOBJ(obj.string(), mesh)) << MeshLastError;
  std::ifstream in(obj);
  std::string line;
  std::size_t faces = 0, usemtl = 0;
  while (std::getline(in, line)) {
    // One "f " line per triangle and one usemtl per part.
    faces += line.starts_with("f ");
    usemtl += line.starts_with("usemtl ");
  }
  EXPECT_EQ(faces, MeshTriangleCount(mesh));
  EXPECT_EQ(usemtl, 3u);
  // The material file takes the OBJ's stem.
  EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "m.mtl"));
  // The picture is written next to the OBJ as ImageName plus ".png", with its bytes unchanged.
  EXPECT_EQ(ReadAll(fs::path(dir.path()) / "pic.png"), mesh.Parts[0].ImagePng);

  const fs::path gltf = fs::path(dir.path()) / "g.gltf";
  ASSERT_TRUE(MeshWriteGLTF(gltf.string(), mesh)) << MeshLastError;
  const auto doc = nlohmann::json::parse(ReadAll(gltf));
  // The .gltf keeps its binary buffer in a side file named after its stem, with byteLength
  // matching that file's size.
  EXPECT_EQ(doc["buffers"][0]["uri"], "g.bin");
  EXPECT_EQ(doc["images"][0]["uri"], "pic.png");
  EXPECT_EQ(fs::file_size(fs::path(dir.path()) / "g.bin"),
            doc["buffers"][0]["byteLength"].get<std::size_t>());
}

TEST_F(MeshTest, AFailedWriteLeavesNoFile) {
  test::TempDir dir;
  const Mesh mesh = TwoParts();
  // A directory in the way of the output name makes the write fail; the second path's folder
  // doesn't exist.
  const fs::path taken = fs::path(dir.path()) / "taken.glb";
  fs::create_directory(taken);
  const std::vector<std::string> paths = {taken.string(),
                                          (fs::path(dir.path()) / "no" / "m.glb").string()};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(MeshWriteGLB(path, mesh));
    // The error text names the path that failed.
    EXPECT_NE(MeshLastError.find(path), std::string::npos) << MeshLastError;
  }
  EXPECT_FALSE(MeshWriteOBJ((fs::path(dir.path()) / "no" / "m.obj").string(), mesh));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  // No partial or temporary file is left behind by any of the failed writes.
  EXPECT_EQ(left, std::vector<std::string>{"taken.glb"});
  EXPECT_TRUE(fs::is_empty(taken));

  // A picture name that would leave the folder, or not fit a URI, is refused before writing.
  for (const char* bad : {"../up", "a/b", "with space", ".."}) {
    Mesh named = mesh;
    named.Parts[0].ImageName = bad;
    const fs::path out = fs::path(dir.path()) / "sub";
    fs::create_directories(out);
    // GLTF and OBJ would write the picture as a side file, so an unsafe name fails them before
    // anything is written.
    EXPECT_FALSE(MeshWriteGLTF((out / "m.gltf").string(), named)) << bad;
    EXPECT_FALSE(MeshWriteOBJ((out / "m.obj").string(), named)) << bad;
    EXPECT_NE(MeshLastError.find("picture name"), std::string::npos) << MeshLastError;
    EXPECT_TRUE(fs::is_empty(out)) << "nothing, not even a side file, is written";
    // A GLB embeds the picture, so the same name is accepted there.
    EXPECT_TRUE(MeshWriteGLB((out / "m.glb").string(), named)) << "inside a GLB it is a name";
    fs::remove(out / "m.glb");
  }
}

// Several meshes in one file: levels of a plant as siblings under a root (the naming Unity's
// importer groups) and as MSFT_lod levels; materials and pictures alike written once; a part
// that clamps gets a sampler of its own (and "-clamp on" in an MTL).
nlohmann::json GlbJson(const fs::path& path) {
  // The JSON chunk's length is read at offset 12 and the JSON starts at offset 20.
  const auto data = ReadAll(path);
  std::uint32_t length = 0;
  std::memcpy(&length, data.data() + 12, 4);
  return nlohmann::json::parse(data.begin() + 20, data.begin() + 20 + length);
}

// Three levels built from TwoParts; part 1 of every level shares part 0's picture name and bytes,
// so the picture can be written once.
MeshGroup Levels(MeshLayout layout) {
  MeshGroup group;
  group.Name = "bush";
  group.Layout = layout;
  for (int l = 0; l < 3; ++l) {
    Mesh level = TwoParts();
    level.Name = "bush_LOD" + std::to_string(l);
    // Clamping only on levels 1 and 2 makes a material and a sampler that level 0 doesn't have.
    if (l > 0) level.Parts[1].ClampTexture = true;  // the cards of the lower levels
    level.Parts[1].ImageName = "pic";
    level.Parts[1].ImagePng = level.Parts[0].ImagePng;
    group.Meshes.push_back(level);
  }
  // Coverage falls from level to level: 0.5, 0.25, 0.1.
  group.ScreenCoverage = {0.5f, 0.25f, 0.1f};
  return group;
}

TEST_F(MeshTest, GroupsWriteOneNodePerMesh) {
  test::TempDir dir;
  const fs::path siblings = fs::path(dir.path()) / "siblings.glb";
  ASSERT_TRUE(MeshWriteGLB(siblings.string(), Levels(MeshLayout::Siblings))) << MeshLastError;
  auto doc = GlbJson(siblings);
  // Siblings layout: the scene holds one root named after the group, with no mesh of its own, and
  // one child per level.
  EXPECT_EQ(doc["scenes"][0]["nodes"], nlohmann::json::array({0}));
  ASSERT_EQ(doc["nodes"].size(), 4u);
  EXPECT_EQ(doc["nodes"][0]["name"], "bush");
  EXPECT_EQ(doc["nodes"][0]["children"], nlohmann::json::array({1, 2, 3}));
  EXPECT_FALSE(doc["nodes"][0].contains("mesh"));
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(doc["nodes"][l + 1]["name"], "bush_LOD" + std::to_string(l));
    EXPECT_EQ(doc["nodes"][l + 1]["mesh"], l);
    EXPECT_EQ(doc["meshes"][l]["name"], "bush_LOD" + std::to_string(l));
  }
  EXPECT_FALSE(doc.contains("extensionsUsed"));
  // Three materials of level 0, the clamped one of the lower levels once more; one picture, in
  // two textures: repeated and clamped.
  EXPECT_EQ(doc["materials"].size(), 4u);
  EXPECT_EQ(doc["images"].size(), 1u);
  ASSERT_EQ(doc["textures"].size(), 2u);
  ASSERT_EQ(doc["samplers"].size(), 2u);
  EXPECT_EQ(doc["samplers"][0]["wrapS"], 10497);  // REPEAT
  EXPECT_EQ(doc["samplers"][1]["wrapS"], 33071);  // CLAMP_TO_EDGE
  EXPECT_EQ(doc["samplers"][1]["wrapT"], 33071);
  // Level 1's primitive 1 is a clamped card, so its texture must use the second (clamped) sampler
  // over the same single image.
  const auto& lower = doc["meshes"][1]["primitives"][1];
  const auto& texture = doc["textures"][doc["materials"][lower["material"].get<int>()]
                                           ["pbrMetallicRoughness"]["baseColorTexture"]["index"]
                                               .get<int>()];
  EXPECT_EQ(texture["sampler"], 1);
  EXPECT_EQ(texture["source"], 0);

  const fs::path lod = fs::path(dir.path()) / "lod.gltf";
  ASSERT_TRUE(MeshWriteGLTF(lod.string(), Levels(MeshLayout::LevelsOfDetail))) << MeshLastError;
  doc = nlohmann::json::parse(ReadAll(lod));
  EXPECT_EQ(doc["extensionsUsed"], nlohmann::json::array({"MSFT_lod"}));
  EXPECT_FALSE(doc.contains("extensionsRequired")) << "readers without it show level 0";
  EXPECT_EQ(doc["scenes"][0]["nodes"], nlohmann::json::array({0}));
  ASSERT_EQ(doc["nodes"].size(), 3u);
  // Levels-of-detail layout: node 0 carries level 0 and lists the nodes of levels 1 and 2, with
  // the coverages kept in its extras.
  EXPECT_EQ(doc["nodes"][0]["extensions"]["MSFT_lod"]["ids"], nlohmann::json::array({1, 2}));
  const auto coverage = doc["nodes"][0]["extras"]["MSFT_screencoverage"];
  ASSERT_EQ(coverage.size(), 3u);
  EXPECT_FLOAT_EQ(coverage[1].get<float>(), 0.25f);
  EXPECT_FALSE(doc["nodes"][1].contains("extensions"));
  EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "pic.png"));
  EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "lod.bin"));

  // The MTL clamps what the part clamps.
  const fs::path obj = fs::path(dir.path()) / "cards.obj";
  // Level 1's part 1 clamps, so its MTL entry gets "-clamp on" while the bark's doesn't.
  ASSERT_TRUE(MeshWriteOBJ(obj.string(), Levels(MeshLayout::Siblings).Meshes[1]));
  const auto mtl = ReadAll(fs::path(dir.path()) / "cards.mtl");
  const std::string text(mtl.begin(), mtl.end());
  EXPECT_NE(text.find("map_Kd -clamp on pic.png"), std::string::npos) << text;
  EXPECT_NE(text.find("map_Kd pic.png"), std::string::npos) << "the bark repeats";
}

TEST_F(MeshTest, GroupsTheWritersRefuse) {
  test::TempDir dir;
  const fs::path path = fs::path(dir.path()) / "g.glb";
  struct Case {
    const char* what;
    MeshGroup group;
  };
  MeshGroup rising = Levels(MeshLayout::LevelsOfDetail);
  rising.ScreenCoverage = {0.1f, 0.25f, 0.5f};
  MeshGroup tooMany = Levels(MeshLayout::LevelsOfDetail);
  tooMany.ScreenCoverage = {0.5f, 0.25f, 0.1f, 0.05f, 0.01f};
  MeshGroup outside = Levels(MeshLayout::LevelsOfDetail);
  outside.ScreenCoverage = {1.5f, 0.25f, 0.1f};
  // Each group is expected to fail with an error text containing `what`; a coverage above 1 is
  // expected to give the same message as a rising sequence.
  const Case cases[] = {{"no meshes", MeshGroup{}},
                        {"screen coverages must fall", rising},
                        {"more screen coverages than levels", tooMany},
                        {"screen coverages must fall", outside}};
  for (const Case& c : cases) {
    EXPECT_FALSE(MeshWriteGLB(path.string(), c.group)) << c.what;
    EXPECT_NE(MeshLastError.find(c.what), std::string::npos) << MeshLastError;
    // A refused group writes no file at all.
    EXPECT_FALSE(fs::exists(path));
  }
  // One more coverage than levels is where nothing is drawn.
  MeshGroup culled = Levels(MeshLayout::LevelsOfDetail);
  // Four coverages for three levels are accepted: the last is the point below which nothing is
  // drawn.
  culled.ScreenCoverage.push_back(0.01f);
  EXPECT_TRUE(MeshWriteGLB(path.string(), culled)) << MeshLastError;
}

}  // namespace
}  // namespace brevra
