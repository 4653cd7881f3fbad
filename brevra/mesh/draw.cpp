// Drawing a mesh with fixed-function GL (see mesh.h).
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brevra/mesh/draw_detail.h"
#include "brevra/mesh/mesh.h"

namespace brevra {
namespace {

// GL 1.2 and 1.3 names (Windows' headers stop at 1.1).
constexpr GLint kClampToEdge = 0x812F;  // GL_CLAMP_TO_EDGE
constexpr GLenum kCombine = 0x8570, kCombineRgb = 0x8571, kCombineAlpha = 0x8572;
constexpr GLenum kSource0Rgb = 0x8580, kSource0Alpha = 0x8588, kPrimaryColor = 0x8577;

// `colours`: one vector a part, or null for the pictures' own colours; `untextured`: every part
// drawn without its picture and alpha test.
void Draw(const Mesh& M, const std::vector<std::vector<std::uint8_t>>* colours,
          bool untextured = false) {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT |
               GL_LIGHTING_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (colours != nullptr) {
    glEnableClientState(GL_COLOR_ARRAY);
    // The vertex's colour, the picture's alpha.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kCombine);
    glTexEnvi(GL_TEXTURE_ENV, kCombineRgb, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, kSource0Rgb, kPrimaryColor);
    glTexEnvi(GL_TEXTURE_ENV, kCombineAlpha, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, kSource0Alpha, GL_TEXTURE);
  }
  for (std::size_t p = 0; p < M.Parts.size(); ++p) {
    const MeshPart& part = M.Parts[p];
    if (part.Indices.empty() || part.Vertices.empty()) continue;
    if (colours != nullptr) {
      if (p >= colours->size() || (*colours)[p].size() < part.Vertices.size() * 4) continue;
      glColorPointer(4, GL_UNSIGNED_BYTE, 0, (*colours)[p].data());
    }
    const MeshVertex* v = part.Vertices.data();
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), v->Position);
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), v->Normal);
    glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), v->TexCoord);
    GLint wrap[2] = {GL_REPEAT, GL_REPEAT};
    if (part.Texture != 0 && !untextured) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, part.Texture);
      if (part.ClampTexture) {
        // The texture's own wrap modes, put back after the part.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap[0]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kClampToEdge);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kClampToEdge);
      }
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    // A two-sided part is lit on its back with the normal turned round, as glTF's doubleSided
    // asks and as the plants' own lists light their leaves.
    if (part.DoubleSided) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, part.DoubleSided ? GL_TRUE : GL_FALSE);
    if (part.AlphaCutoff >= 0 && !untextured) {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GREATER, part.AlphaCutoff);
    } else {
      glDisable(GL_ALPHA_TEST);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(part.Indices.size()), GL_UNSIGNED_INT,
                   part.Indices.data());
    if (part.Texture != 0 && part.ClampTexture && !untextured) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap[0]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap[1]);
    }
  }
  glPopClientAttrib();
  glPopAttrib();
}

}  // namespace

void MeshDraw(const Mesh& M) { Draw(M, nullptr); }

namespace detail {
void MeshDrawColours(const Mesh& M, const std::vector<std::vector<std::uint8_t>>& Colours,
                     bool Untextured) {
  Draw(M, &Colours, Untextured);
}
}  // namespace detail

}  // namespace brevra
