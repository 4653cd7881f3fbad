// Mesh capture: records the command funnel's commands per display list and replays them into
// triangles (see mesh.h).
//
// Replay follows what fixed-function GL does with the same commands: positions through the
// modelview matrix, normals through its inverse transpose (then made unit length, as the demo's
// GL_NORMALIZE does), primitives split into triangles with GL's vertex order, so the front face
// stays counter-clockwise. A zero normal (the centre of a leaf disc) becomes the unit normal of
// the triangle's plane; triangles with two equal corners or no area are dropped, since they
// draw nothing.
#include <GL/gl.h>  // Required for: the current state a replay starts from

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "brevra/geometry/gl_stream.h"
#include "brevra/mesh/capture_hook.h"
#include "brevra/mesh/mesh.h"

namespace brevra {
namespace {

using Commands = std::vector<gl::Command>;

// ---------------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------------
std::map<std::uint32_t, Commands> g_lists;  // recorded lists by GL name
Commands g_immediate;                       // commands sent outside a list
Commands* g_target = &g_immediate;          // where the next command goes
// The records were made recording only: there is no GL state to start a replay from, so it
// starts from GL's defaults as the commands sent outside lists changed them.
bool g_recordedOnly = false;

void Record(const gl::Command& c) {
  if (c.op == gl::Op::NewList) {
    Commands& list = g_lists[c.e0];
    list.clear();
    g_target = &list;
    return;
  }
  if (c.op == gl::Op::EndList) {
    g_target = &g_immediate;
    return;
  }
  g_target->push_back(c);
}

// ---------------------------------------------------------------------------------------------
// Replay
// ---------------------------------------------------------------------------------------------
using Mat = std::array<double, 16>;  // column-major

Mat Multiply(const Mat& a, const Mat& b) {
  Mat r{};
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  }
  return r;
}

Mat Translation(double x, double y, double z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

Mat Scaling(double x, double y, double z) {
  return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
}

// glRotatef's matrix: `angle` degrees about the axis (x, y, z), normalised first.
Mat Rotation(double angle, double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len == 0) return Scaling(1, 1, 1);
  x /= len, y /= len, z /= len;
  // Quarter turns exactly: there cos and sin give the residue of pi's rounding (6e-17 or so),
  // which the C libraries compute differently (Windows' x87 fcos gives 6.1230e-17, glibc
  // 6.1232e-17), and the files would differ from one system to the other in those digits.
  double c = 0, s = 0;
  const double quarters = angle / 90.0;
  if (quarters == std::floor(quarters) && std::fabs(quarters) < 1e15) {
    const int k = static_cast<int>(std::fmod(quarters, 4.0) + 4) % 4;
    c = k == 0 ? 1 : k == 2 ? -1 : 0;
    s = k == 1 ? 1 : k == 3 ? -1 : 0;
  } else {
    const double a = angle * 3.14159265358979323846 / 180.0;
    c = std::cos(a);
    s = std::sin(a);
  }
  const double t = 1 - c;
  return {t * x * x + c,
          t * x * y + s * z,
          t * x * z - s * y,
          0,
          t * x * y - s * z,
          t * y * y + c,
          t * y * z + s * x,
          0,
          t * x * z + s * y,
          t * y * z - s * x,
          t * z * z + c,
          0,
          0,
          0,
          0,
          1};
}

struct Vec3 {
  double x, y, z;
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The state a replay tracks: what decides a triangle's place and material.
struct State {
  std::array<float, 3> normal{0, 0, 1};
  std::array<float, 2> tex{0, 0};
  std::uint32_t texture = 0;
  bool cull = false;
  bool alphaTest = false;
  float alphaRef = 0;
  bool twoSide = false;
};

struct Corner {
  Vec3 pos;
  Vec3 normal;  // transformed, not yet unit; zero stays zero
  std::array<float, 2> tex;
  std::array<float, 3> wind;  // from the replay's wind hook (zero without one)
};

constexpr int kMaxNesting = 64;  // GL's smallest allowed list nesting limit

// A part's vertices by their 32 bytes (equal bits, one vertex): an open-addressing table of
// indices into the part's vertex list, grown to stay at most half full.
static_assert(sizeof(MeshVertex) == 32);

class VertexTable {
 public:
  // The index of `v` (with its three wind values in `windOf`, when the part carries them) in
  // `vertices`, appended there first when it is new.
  std::uint32_t Index(const MeshVertex& v, const float* wind, std::vector<MeshVertex>& vertices,
                      std::vector<float>* windOf) {
    if (slots_.empty() || (vertices.size() + 1) * 2 > slots_.size()) Grow(vertices);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(v) & mask;; i = (i + 1) & mask) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) {
        vertices.push_back(v);
        if (windOf != nullptr) windOf->insert(windOf->end(), wind, wind + 3);
        slots_[i] = static_cast<std::uint32_t>(vertices.size());
        return slots_[i] - 1;
      }
      if (std::memcmp(&vertices[slot - 1], &v, sizeof v) == 0 &&
          (windOf == nullptr ||
           std::memcmp(windOf->data() + std::size_t{slot - 1} * 3, wind, 3 * sizeof(float)) == 0)) {
        return slot - 1;
      }
    }
  }

 private:
  std::vector<std::uint32_t> slots_;  // index + 1 into the vertex list, 0: empty

  // Four independent products of the vertex's 8-byte words, mixed at the end (no chain of
  // dependent multiplications per word).
  static std::size_t Hash(const MeshVertex& v) {
    std::uint64_t w[4];
    std::memcpy(w, &v, sizeof w);
    const std::uint64_t a = w[0] * 0x9E3779B97F4A7C15ull, b = w[1] * 0xBF58476D1CE4E5B9ull;
    const std::uint64_t c = w[2] * 0x94D049BB133111EBull, d = w[3] * 0xD6E8FEB86659FD93ull;
    std::uint64_t h = a ^ std::rotl(b, 17) ^ std::rotl(c, 31) ^ std::rotl(d, 47);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }

  // Twice the room (at least 64 slots), every vertex the list holds put in again: a part that
  // held vertices before a replay finds them too.
  void Grow(const std::vector<MeshVertex>& vertices) {
    std::size_t size = slots_.empty() ? 64 : slots_.size() * 2;
    while (size < (vertices.size() + 1) * 2) size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      std::size_t i = Hash(vertices[k]) & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = static_cast<std::uint32_t>(k + 1);
    }
  }
};

class Replay {
 public:
  Replay(Mesh& out, const MeshMatrix& m, detail::ReplayWind wind = nullptr, void* user = nullptr)
      : out_(out), wind_(wind), windUser_(user) {
    for (int i = 0; i < 16; ++i) matrix_[i] = m[i];
    if (g_recordedOnly) {
      RecordedState();
    } else {
      ReadCurrentState();
    }
  }

  bool complete = true;

  void Run(const Commands& commands, int depth) {
    for (const gl::Command& c : commands) Step(c, depth);
  }

  void RunList(std::uint32_t list, int depth) {
    if (depth >= kMaxNesting) return;  // GL ignores calls past the nesting limit
    const auto it = g_lists.find(list);
    if (it == g_lists.end()) {
      complete = false;
      return;
    }
    if (wind_ != nullptr) {
      MeshMatrix m;
      for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(matrix_[i]);
      listPath_.push_back(list);
      listMatrices_.push_back(m);
      listCalls_.push_back(++calls_);
    }
    Run(it->second, depth + 1);
    if (wind_ != nullptr) {
      listPath_.pop_back();
      listMatrices_.pop_back();
      listCalls_.pop_back();
    }
  }

 private:
  Mesh& out_;
  detail::ReplayWind wind_;
  void* windUser_;
  std::vector<std::uint32_t> listPath_;  // with a wind hook: the lists being replayed
  std::vector<MeshMatrix> listMatrices_;
  std::vector<std::uint64_t> listCalls_;
  std::uint64_t calls_ = 0;
  Mat matrix_{};
  std::array<double, 9> normal_{};
  bool normalReady_ = false;
  std::vector<Mat> stack_;
  std::vector<std::pair<std::uint32_t, State>> attribs_;
  State s_;
  bool inPrimitive_ = false;
  std::uint32_t mode_ = 0;
  State primitiveState_;
  std::vector<Corner> corners_;
  // Vertex lookup per part: a vertex's bits -> its index.
  std::vector<VertexTable> lookup_;

  void ReadCurrentState() {
    GLfloat normal[4] = {0, 0, 1, 0}, tex[4] = {0, 0, 0, 1}, ref = 0;
    GLint texture = 0;
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex);
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    s_.normal = {normal[0], normal[1], normal[2]};
    s_.tex = {tex[0], tex[1]};
    s_.alphaRef = ref;
    s_.texture = static_cast<std::uint32_t>(texture);
    s_.cull = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    s_.alphaTest = glIsEnabled(GL_ALPHA_TEST) == GL_TRUE;
    GLint twoSide = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    s_.twoSide = twoSide != 0;
  }

  // GL's defaults as the state commands recorded outside lists left them.
  void RecordedState() {
    s_ = State{};
    for (const gl::Command& c : g_immediate) {
      switch (c.op) {
        case gl::Op::Normal:
        case gl::Op::TexCoord:
        case gl::Op::BindTexture:
        case gl::Op::Enable:
        case gl::Op::Disable:
        case gl::Op::AlphaFunc:
        case gl::Op::LightModel:
          Step(c, 0);
          break;
        default:
          break;
      }
    }
  }

  void Switch(std::uint32_t cap, bool on) {
    if (cap == GL_CULL_FACE) s_.cull = on;
    if (cap == GL_ALPHA_TEST) s_.alphaTest = on;
  }

  void PopAttrib() {
    if (attribs_.empty()) return;
    const auto [mask, saved] = attribs_.back();
    attribs_.pop_back();
    if (mask & (GL_ENABLE_BIT | GL_POLYGON_BIT)) s_.cull = saved.cull;
    if (mask & (GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT)) s_.alphaTest = saved.alphaTest;
    if (mask & GL_COLOR_BUFFER_BIT) s_.alphaRef = saved.alphaRef;
    if (mask & GL_LIGHTING_BIT) s_.twoSide = saved.twoSide;
    if (mask & GL_CURRENT_BIT) {
      s_.normal = saved.normal;
      s_.tex = saved.tex;
    }
    if (mask & GL_TEXTURE_BIT) s_.texture = saved.texture;
  }

  void Step(const gl::Command& c, int depth) {
    using gl::Op;
    switch (c.op) {
      case Op::NewList:
      case Op::EndList:
        break;
      case Op::CallList:
        RunList(c.e0, depth);
        break;
      case Op::Begin:
        inPrimitive_ = true;
        mode_ = c.e0;
        primitiveState_ = s_;
        corners_.clear();
        break;
      case Op::End:
        if (inPrimitive_) Emit();
        inPrimitive_ = false;
        break;
      case Op::Vertex:
        if (inPrimitive_) AddCorner(c.v);
        break;
      case Op::Normal:
        s_.normal = {c.v[0], c.v[1], c.v[2]};
        break;
      case Op::TexCoord:
        s_.tex = {c.v[0], c.v[1]};
        break;
      case Op::PushMatrix:
        stack_.push_back(matrix_);
        break;
      case Op::PopMatrix:
        if (!stack_.empty()) {
          matrix_ = stack_.back();
          normalReady_ = false;
          stack_.pop_back();
        }
        break;
      case Op::Translate:
        matrix_ = Multiply(matrix_, Translation(c.v[0], c.v[1], c.v[2]));
        normalReady_ = false;
        break;
      case Op::Rotate:
        matrix_ = Multiply(matrix_, Rotation(c.v[0], c.v[1], c.v[2], c.v[3]));
        normalReady_ = false;
        break;
      case Op::Scale:
        matrix_ = Multiply(matrix_, Scaling(c.v[0], c.v[1], c.v[2]));
        normalReady_ = false;
        break;
      case Op::BindTexture:
        if (c.e0 == GL_TEXTURE_2D) s_.texture = c.e1;
        break;
      case Op::Enable:
      case Op::Disable:
        Switch(c.e0, c.op == Op::Enable);
        break;
      case Op::AlphaFunc:
        s_.alphaRef = c.v[0];
        break;
      case Op::LightModel:
        if (c.e0 == GL_LIGHT_MODEL_TWO_SIDE) s_.twoSide = c.e1 != 0;
        break;
      case Op::PushAttrib:
        attribs_.emplace_back(c.e0, s_);
        break;
      case Op::PopAttrib:
        PopAttrib();
        break;
    }
  }

  // The normal matrix of the current modelview matrix: the cofactor matrix of its upper 3 x 3
  // (the inverse transpose up to 1 / det), with the determinant's sign. Worked out once per
  // matrix, not per vertex.
  const std::array<double, 9>& NormalMatrix() {
    if (!normalReady_) {
      const Mat& m = matrix_;
      const double a = m[0], b = m[4], cc = m[8];
      const double d = m[1], e = m[5], f = m[9];
      const double g = m[2], h = m[6], i = m[10];
      const double det = a * (e * i - f * h) - b * (d * i - f * g) + cc * (d * h - e * g);
      const double sign = det < 0 ? -1 : 1;
      normal_ = {sign * (e * i - f * h),  sign * (f * g - d * i),  sign * (d * h - e * g),
                 sign * (cc * h - b * i), sign * (a * i - cc * g), sign * (b * g - a * h),
                 sign * (b * f - cc * e), sign * (cc * d - a * f), sign * (a * e - b * d)};
      normalReady_ = true;
    }
    return normal_;
  }

  void AddCorner(const float* v) {
    const Mat& m = matrix_;
    const double x = v[0], y = v[1], z = v[2];
    const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
    const double iw = w != 0 ? 1 / w : 1;
    const Vec3 pos = {(m[0] * x + m[4] * y + m[8] * z + m[12]) * iw,
                      (m[1] * x + m[5] * y + m[9] * z + m[13]) * iw,
                      (m[2] * x + m[6] * y + m[10] * z + m[14]) * iw};
    const std::array<double, 9>& k = NormalMatrix();
    const double nx = s_.normal[0], ny = s_.normal[1], nz = s_.normal[2];
    const Vec3 n = {k[0] * nx + k[1] * ny + k[2] * nz, k[3] * nx + k[4] * ny + k[5] * nz,
                    k[6] * nx + k[7] * ny + k[8] * nz};
    std::array<float, 3> wind{0, 0, 0};
    if (wind_ != nullptr) {
      const detail::ReplayVertex info{listPath_.data(),
                                      listMatrices_.data(),
                                      listCalls_.data(),
                                      listPath_.size(),
                                      {v[0], v[1], v[2]}};
      wind_(info, wind.data(), windUser_);
    }
    corners_.push_back({pos, n, s_.tex, wind});
  }

  // A corner made ready once for the triangles that share it: its position as floats (before
  // -0 becomes +0: the test for degenerate triangles compares these), and the vertex it gives
  // when it has a normal of its own, with its index in the primitive's part once known. A corner
  // without a normal takes each triangle's own, so its vertex is made per triangle.
  struct Prepared {
    float pos[3];
    MeshVertex vertex;
    bool ownNormal;
    std::uint32_t index;
    const float* wind;
  };
  static constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;
  static constexpr std::size_t kNoPart = ~std::size_t{0};
  std::vector<Prepared> prepared_;
  std::size_t part_ = kNoPart;  // the primitive's part, made at its first drawn triangle

  static void FoldZeros(MeshVertex& v) {  // -0 and +0 are one vertex
    for (float& f : v.Normal) f += 0.0f;
    for (float& f : v.Position) f += 0.0f;
    for (float& f : v.TexCoord) f += 0.0f;
  }

  void Prepare() {
    if (prepared_.size() < corners_.size()) prepared_.resize(corners_.size());  // kept: no refill
    for (std::size_t i = 0; i < corners_.size(); ++i) {
      const Corner& c = corners_[i];
      Prepared& p = prepared_[i];
      p.pos[0] = static_cast<float>(c.pos.x);
      p.pos[1] = static_cast<float>(c.pos.y);
      p.pos[2] = static_cast<float>(c.pos.z);
      p.index = kNoIndex;
      p.wind = c.wind.data();
      const double len = Length(c.normal);
      p.ownNormal = len > 1e-12;
      MeshVertex& v = p.vertex;
      v = MeshVertex{};
      std::memcpy(v.Position, p.pos, sizeof p.pos);
      if (p.ownNormal) {
        v.Normal[0] = static_cast<float>(c.normal.x / len);
        v.Normal[1] = static_cast<float>(c.normal.y / len);
        v.Normal[2] = static_cast<float>(c.normal.z / len);
      }
      v.TexCoord[0] = c.tex[0];
      v.TexCoord[1] = c.tex[1];
      FoldZeros(v);
    }
    part_ = kNoPart;
  }

  void Emit() {
    const std::size_t n = corners_.size();
    Prepare();
    auto tri = [&](std::size_t i, std::size_t j, std::size_t k) { Triangle(i, j, k); };
    switch (mode_) {
      case GL_TRIANGLES:
        for (std::size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
        break;
      case GL_TRIANGLE_STRIP:
        for (std::size_t i = 0; i + 2 < n; ++i) {
          if (i % 2 == 0) {
            tri(i, i + 1, i + 2);
          } else {
            tri(i + 1, i, i + 2);
          }
        }
        break;
      case GL_TRIANGLE_FAN:
      case GL_POLYGON:
        for (std::size_t i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
        break;
      case GL_QUADS:
        for (std::size_t i = 0; i + 3 < n; i += 4) {
          tri(i, i + 1, i + 2);
          tri(i, i + 2, i + 3);
        }
        break;
      case GL_QUAD_STRIP:
        for (std::size_t i = 0; i + 3 < n; i += 2) {
          tri(i, i + 1, i + 3);
          tri(i, i + 3, i + 2);
        }
        break;
      default:  // points and lines have no area
        break;
    }
  }

  std::size_t PartFor(const State& st) {
    const bool doubleSided = !st.cull;
    const float cutoff = st.alphaTest ? st.alphaRef : -1.0f;
    for (std::size_t p = 0; p < out_.Parts.size(); ++p) {
      const MeshPart& part = out_.Parts[p];
      if (part.Texture == st.texture && part.DoubleSided == doubleSided &&
          part.AlphaCutoff == cutoff) {
        return p;
      }
    }
    MeshPart part;
    part.Texture = st.texture;
    part.DoubleSided = doubleSided;
    part.AlphaCutoff = cutoff;
    out_.Parts.push_back(std::move(part));
    return out_.Parts.size() - 1;
  }

  std::uint32_t Index(std::size_t p, const MeshVertex& v, const float* wind) {
    if (lookup_.size() < out_.Parts.size()) lookup_.resize(out_.Parts.size());
    MeshPart& part = out_.Parts[p];
    return lookup_[p].Index(v, wind, part.Vertices, wind_ != nullptr ? &part.Wind : nullptr);
  }

  void Triangle(std::size_t i, std::size_t j, std::size_t k) {
    Prepared* corners[3] = {&prepared_[i], &prepared_[j], &prepared_[k]};
    if (std::memcmp(corners[0]->pos, corners[1]->pos, sizeof corners[0]->pos) == 0 ||
        std::memcmp(corners[1]->pos, corners[2]->pos, sizeof corners[0]->pos) == 0 ||
        std::memcmp(corners[0]->pos, corners[2]->pos, sizeof corners[0]->pos) == 0) {
      return;
    }
    const Vec3 face =
        Cross(Sub(corners_[j].pos, corners_[i].pos), Sub(corners_[k].pos, corners_[i].pos));
    const double faceSquared = face.x * face.x + face.y * face.y + face.z * face.z;
    if (!(faceSquared > 0)) return;  // no area

    if (part_ == kNoPart) part_ = PartFor(primitiveState_);
    std::vector<std::uint32_t>& indices = out_.Parts[part_].Indices;
    double faceLength = -1;
    for (Prepared* c : corners) {
      if (c->ownNormal) {
        if (c->index == kNoIndex) c->index = Index(part_, c->vertex, c->wind);
        indices.push_back(c->index);
        continue;
      }
      if (faceLength < 0) faceLength = std::sqrt(faceSquared);
      MeshVertex v = c->vertex;
      v.Normal[0] = static_cast<float>(face.x / faceLength) + 0.0f;
      v.Normal[1] = static_cast<float>(face.y / faceLength) + 0.0f;
      v.Normal[2] = static_cast<float>(face.z / faceLength) + 0.0f;
      indices.push_back(Index(part_, v, c->wind));
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------------------------
void MeshCaptureStart() {
  MeshCaptureClear();
  gl::CommandListener = Record;
}

void MeshRecordStart() {
  MeshCaptureStart();
  g_recordedOnly = true;
  gl::RecordOnly = true;
  gl::RecordedLists = 0;
  gl::RecordedTextures = 0;
}

void MeshCaptureStop() {
  gl::CommandListener = nullptr;
  gl::RecordOnly = false;
  g_target = &g_immediate;
}

void MeshCaptureClear() {
  MeshCaptureStop();
  g_lists.clear();
  g_immediate.clear();
  g_recordedOnly = false;
}

bool MeshCaptured(std::uint32_t List) { return g_lists.contains(List); }

bool MeshAddList(Mesh& Out, std::uint32_t List, const MeshMatrix& Matrix) {
  Replay replay(Out, Matrix);
  replay.RunList(List, 0);
  return replay.complete;
}

namespace detail {
bool MeshAddListWithWind(Mesh& out, std::uint32_t list, const MeshMatrix& matrix, ReplayWind hook,
                         void* user) {
  // Parts that held vertices without wind values get zeros, so the values stay one per vertex.
  for (MeshPart& part : out.Parts) part.Wind.resize(part.Vertices.size() * 3, 0.0f);
  Replay replay(out, matrix, hook, user);
  replay.RunList(list, 0);
  for (MeshPart& part : out.Parts) part.Wind.resize(part.Vertices.size() * 3, 0.0f);
  return replay.complete;
}
}  // namespace detail

bool MeshAddCall(Mesh& Out, BrvProcedure Draw, const MeshMatrix& Matrix) {
  Replay replay(Out, Matrix);  // the state in force before the call
  const gl::Listener before = gl::CommandListener;
  Commands saved = std::move(g_immediate);
  g_immediate.clear();
  g_target = &g_immediate;
  gl::CommandListener = Record;
  if (Draw != nullptr) Draw();
  gl::CommandListener = before;
  const Commands drawn = std::move(g_immediate);
  g_immediate = std::move(saved);
  g_target = &g_immediate;
  replay.Run(drawn, 0);
  return replay.complete;
}

std::size_t MeshTriangleCount(const Mesh& M) {
  std::size_t n = 0;
  for (const MeshPart& part : M.Parts) n += part.Indices.size() / 3;
  return n;
}

}  // namespace brevra
