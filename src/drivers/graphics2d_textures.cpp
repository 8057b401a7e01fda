// Texture loading: a bundle PNG decoded to 8-bit RGBA and uploaded as one GL
// texture, the first PNG row as texture row 0 (v grows down the image).
#include <GLES/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/log.h"
#include "drivers/graphics2d_driver.h"
#include "drivers/png_image.h"
#include "services/file_system.h"

namespace Vesk {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Every failure returns before a GL name is generated, so there is nothing to undo. On success the
// new texture stays bound to GL_TEXTURE_2D.
uint32_t DriverGraphics2d::loadTexture(const std::string& path) {
  DriverFileSystem* files = DriverFileSystem::getSingleton();
  if (files == nullptr) {
    log(LOG_WARNING, "Cannot load texture \"%s\": no file system\n", path.c_str());
    return kNoTexture;
  }
  int32_t size = 0;
  std::unique_ptr<uint8_t[]> bytes;
  {
    // The inner scope closes the file before decoding starts. A failed open leaves bytes null, so
    // it ends in the same check as a failed read.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(files->getResourcePath(path).c_str(), "rb"));
    if (file != nullptr) bytes = DriverFileSystem::readFile(file.get(), &size);
  }
  if (bytes == nullptr) {
    log(LOG_WARNING, "Cannot load texture \"%s\": the file cannot be read\n", path.c_str());
    return kNoTexture;
  }

  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  t_RgbaImage image;
  std::string error;
  if (!decodePngRgba(bytes.get(), static_cast<std::size_t>(size), maxSide > 0 ? static_cast<uint32_t>(maxSide) : 0,
                     image, error)) {
    log(LOG_WARNING, "Cannot load texture \"%s\": %s\n", path.c_str(), error.c_str());
    return kNoTexture;
  }

  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Only level 0 is uploaded, while GL's default minifying filter expects mipmaps; without this
  // line the texture would be incomplete and not applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Sprite frames sit at the sheet's edges: clamping keeps linear filtering
  // from blending in the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are read with no padding between them. The setting is GL state and stays in force for
  // later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  textures[id] = t_Texture{image.width, static_cast<int32_t>(image.height), id};
  return id;
}

// Ids unknown to GL or to the map, kNoTexture among them, are ignored. GL may hand a freed name
// out again, so an id kept after this can come to mean another texture.
void DriverGraphics2d::deleteTexture(uint32_t id) {
  const GLuint name = id;
  glDeleteTextures(1, &name);
  textures.erase(id);
}

// An unknown id gives 0, which registerFont passes on and buildGlyphQuad turns into zero-sized
// texture steps instead of dividing by it.
uint32_t DriverGraphics2d::getTextureWidth(uint32_t id) const {
  const auto found = textures.find(id);
  return found != textures.end() ? found->second.width : 0;
}

uint32_t DriverGraphics2d::getTextureHeight(uint32_t id) const {
  const auto found = textures.find(id);
  return found != textures.end() ? static_cast<uint32_t>(found->second.height) : 0;
}

}  // namespace Vesk
