// export-through-gl: the demo's bush exported the way it was done before the plants could grow
// without GL, for bench-export to compare whole processes with: an OpenGL context without a
// window (EGL and Mesa's llvmpipe), the pictures uploaded into the demo's texture slots, the
// plant compiled into real display lists under a mesh capture, the pictures read back from GL,
// and the same .glb written.
//
//   export-through-gl OUT.glb      (run in the folder of the demo's pictures)
#include <GL/gl.h>

#include <cfenv>
#include <cstdio>
#include <map>
#include <vector>

#include "brevra/geometry/render.h"
#include "brevra/mesh/mesh.h"
#include "brevra/plants/plant.h"
#include "brevra/textures/textures.h"
#include "brevra/window/offscreen.h"
#include "demo/scene.h"
#include "tools/png_write.h"

namespace {

// A texture as uploaded, first row at the top of the picture, as PNG.
std::vector<std::uint8_t> TexturePng(std::uint32_t texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  if (width <= 0 || height <= 0) return {};
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return brevra::tools::EncodePngRGBA(rgba.data(), width, height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: export-through-gl OUT.glb\n");
    return 2;
  }
  fedisableexcept(FE_ALL_EXCEPT);
  const std::uint32_t gl = brevra::CreateOffscreenGL(1, 1);
  if (gl == 0) {
    std::fprintf(stderr, "export-through-gl: %s\n", brevra::OffscreenGLError());
    return 1;
  }
  brevra::SetGLRefractive();
  brevra::OpenGL_Texture();
  const std::uint32_t bark = brevra::TextureID2[1], leaves = brevra::TextureTGA2[0].TexID;
  brevra::MeshCaptureStart();
  const std::uint32_t tree =
      brevra::CompilePlant(brevra::FindPlantPreset("demo")->Plant, 0, {bark, leaves});
  brevra::MeshCaptureStop();
  brevra::Mesh mesh;
  brevra::MeshMatrix scale = brevra::MeshIdentity;
  scale[0] = scale[5] = scale[10] = 5;
  brevra::MeshAddList(mesh, tree, scale);
  brevra::MeshCaptureClear();
  mesh.Name = "demo-seed0";
  for (brevra::MeshPart& part : mesh.Parts) {
    const bool leaf = part.AlphaCutoff >= 0;
    part.Name = leaf ? "leaves" : "bark";
    part.ImageName = leaf ? "acacia" : "corteccia02";
    part.ImagePng = TexturePng(leaf ? leaves : bark);
  }
  const bool written = brevra::MeshWriteGLB(argv[1], mesh);
  brevra::DeleteOffscreenGL(gl);
  if (!written) std::fprintf(stderr, "export-through-gl: %s\n", brevra::MeshLastError.c_str());
  return written ? 0 : 1;
}
