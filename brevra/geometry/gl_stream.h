// The funnel through which the library's drawing code sends the GL commands that shape geometry.
//
// Each function calls the OpenGL entry point of the same name, unchanged, and then, only while a
// listener is installed, hands the listener the same command as a small record. With no listener
// (the normal case) the cost is one predictable branch per command. The mesh capture
// (brevra/mesh) installs a listener to record what the generators put into display lists, so the
// exported triangles come from the very calls that fill the lists.
//
// The commands that decide what triangles are drawn, where and how they are cut out or culled
// are told to the listener: lists, primitives and their attributes, the matrix stack, the bound
// texture, capability switches, the alpha test, two-sided lighting and the attribute stack. The
// other commands the generators send (list and texture names, culling and blending modes, the
// depth mask, lights, the point size) pass through here too, untold, so that:
//
// Recording only (RecordOnly true, set by the mesh capture's MeshRecordStart): nothing reaches
// OpenGL at all and no context is needed; list and texture names are handed out by counters
// here, from 1, as a fresh context would. The generators can then be recorded in a process that
// has no GL driver.
#pragma once

#include <GL/gl.h>  // Required for: the entry points forwarded to

#include <cstdint>

#include "brevra/export.h"

namespace BREVRA_API brevra {
namespace gl {

enum class Op : std::uint8_t {
  NewList,      // e0 list
  EndList,      //
  CallList,     // e0 list
  Begin,        // e0 mode
  End,          //
  Vertex,       // v[0..2]
  Normal,       // v[0..2]
  TexCoord,     // v[0..1]
  PushMatrix,   //
  PopMatrix,    //
  Translate,    // v[0..2]
  Rotate,       // v[0] angle in degrees, v[1..3] axis
  Scale,        // v[0..2]
  BindTexture,  // e0 target, e1 texture name
  Enable,       // e0 capability
  Disable,      // e0 capability
  AlphaFunc,    // e0 function, v[0] reference
  LightModel,   // e0 parameter, e1 value
  PushAttrib,   // e0 mask
  PopAttrib,    //
};

struct Command {
  Op op;
  std::uint32_t e0 = 0;
  std::uint32_t e1 = 0;
  float v[4] = {0, 0, 0, 0};
};

using Listener = void (*)(const Command& command);

// The installed listener; null: commands go to GL only. Defined here (one variable for the whole
// program), so a module that draws through the funnel needs no object of another module.
inline Listener CommandListener = nullptr;

// True while recording only: no command reaches GL. Defined here like the listener.
inline bool RecordOnly = false;
// The names handed out while recording only: the last list and texture name given.
inline GLuint RecordedLists = 0;
inline GLuint RecordedTextures = 0;

inline void Tell(Op op, std::uint32_t e0 = 0, std::uint32_t e1 = 0, float v0 = 0, float v1 = 0,
                 float v2 = 0, float v3 = 0) {
  if (CommandListener != nullptr) [[unlikely]] {
    CommandListener(Command{op, e0, e1, {v0, v1, v2, v3}});
  }
}

// ---- names ----
// `range` consecutive new list names; the first is returned.
inline GLuint GenLists(GLsizei range) {
  if (RecordOnly) {
    const GLuint first = RecordedLists + 1;
    RecordedLists += static_cast<GLuint>(range);
    return first;
  }
  return glGenLists(range);
}
inline void GenTextures(GLsizei n, GLuint* textures) {
  if (RecordOnly) {
    for (GLsizei i = 0; i < n; ++i) textures[i] = ++RecordedTextures;
    return;
  }
  glGenTextures(n, textures);
}

// ---- untold state: forwarded unless recording only ----
inline void CullFace(GLenum mode) {
  if (!RecordOnly) glCullFace(mode);
}
inline void FrontFace(GLenum mode) {
  if (!RecordOnly) glFrontFace(mode);
}
inline void DepthMask(GLboolean flag) {
  if (!RecordOnly) glDepthMask(flag);
}
inline void BlendFunc(GLenum source, GLenum destination) {
  if (!RecordOnly) glBlendFunc(source, destination);
}
inline void Lightfv(GLenum light, GLenum pname, const GLfloat* params) {
  if (!RecordOnly) glLightfv(light, pname, params);
}
inline void PointSize(GLfloat size) {
  if (!RecordOnly) glPointSize(size);
}

// ---- lists ----
inline void NewList(GLuint list, GLenum mode) {
  if (!RecordOnly) glNewList(list, mode);
  Tell(Op::NewList, list, mode);
}
inline void EndList() {
  if (!RecordOnly) glEndList();
  Tell(Op::EndList);
}
inline void CallList(GLuint list) {
  if (!RecordOnly) glCallList(list);
  Tell(Op::CallList, list);
}

// ---- primitives ----
inline void Begin(GLenum mode) {
  if (!RecordOnly) glBegin(mode);
  Tell(Op::Begin, mode);
}
inline void End() {
  if (!RecordOnly) glEnd();
  Tell(Op::End);
}
inline void Vertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!RecordOnly) glVertex3f(x, y, z);
  Tell(Op::Vertex, 0, 0, x, y, z);
}
inline void Normal3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!RecordOnly) glNormal3f(x, y, z);
  Tell(Op::Normal, 0, 0, x, y, z);
}
inline void TexCoord2f(GLfloat s, GLfloat t) {
  if (!RecordOnly) glTexCoord2f(s, t);
  Tell(Op::TexCoord, 0, 0, s, t);
}

// ---- matrix stack ----
inline void PushMatrix() {
  if (!RecordOnly) glPushMatrix();
  Tell(Op::PushMatrix);
}
inline void PopMatrix() {
  if (!RecordOnly) glPopMatrix();
  Tell(Op::PopMatrix);
}
inline void Translatef(GLfloat x, GLfloat y, GLfloat z) {
  if (!RecordOnly) glTranslatef(x, y, z);
  Tell(Op::Translate, 0, 0, x, y, z);
}
inline void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  if (!RecordOnly) glRotatef(angle, x, y, z);
  Tell(Op::Rotate, 0, 0, angle, x, y, z);
}
inline void Scalef(GLfloat x, GLfloat y, GLfloat z) {
  if (!RecordOnly) glScalef(x, y, z);
  Tell(Op::Scale, 0, 0, x, y, z);
}

// ---- state ----
inline void BindTexture(GLenum target, GLuint texture) {
  if (!RecordOnly) glBindTexture(target, texture);
  Tell(Op::BindTexture, target, texture);
}
inline void Enable(GLenum cap) {
  if (!RecordOnly) glEnable(cap);
  Tell(Op::Enable, cap);
}
inline void Disable(GLenum cap) {
  if (!RecordOnly) glDisable(cap);
  Tell(Op::Disable, cap);
}
inline void AlphaFunc(GLenum func, GLclampf ref) {
  if (!RecordOnly) glAlphaFunc(func, ref);
  Tell(Op::AlphaFunc, func, 0, ref);
}
inline void LightModeli(GLenum pname, GLint param) {
  if (!RecordOnly) glLightModeli(pname, param);
  Tell(Op::LightModel, pname, static_cast<std::uint32_t>(param));
}
inline void PushAttrib(GLbitfield mask) {
  if (!RecordOnly) glPushAttrib(mask);
  Tell(Op::PushAttrib, mask);
}
inline void PopAttrib() {
  if (!RecordOnly) glPopAttrib();
  Tell(Op::PopAttrib);
}

}  // namespace gl
}  // namespace brevra
