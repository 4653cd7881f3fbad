// Drawing a mesh with fixed-function GL (see mesh.h).
#include <GL/gl.h>

#include "brevra/mesh/mesh.h"

namespace brevra {
namespace {
constexpr GLint kClampToEdge = 0x812F;  // GL 1.2's GL_CLAMP_TO_EDGE (1.1's headers lack it)
}  // namespace

void MeshDraw(const Mesh& M) {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  for (const MeshPart& part : M.Parts) {
    if (part.Indices.empty() || part.Vertices.empty()) continue;
    const MeshVertex* v = part.Vertices.data();
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), v->Position);
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), v->Normal);
    glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), v->TexCoord);
    GLint wrap[2] = {GL_REPEAT, GL_REPEAT};
    if (part.Texture != 0) {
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
    if (part.DoubleSided) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }
    if (part.AlphaCutoff >= 0) {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GREATER, part.AlphaCutoff);
    } else {
      glDisable(GL_ALPHA_TEST);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(part.Indices.size()), GL_UNSIGNED_INT,
                   part.Indices.data());
    if (part.Texture != 0 && part.ClampTexture) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap[0]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap[1]);
    }
  }
  glPopClientAttrib();
  glPopAttrib();
}

}  // namespace brevra
