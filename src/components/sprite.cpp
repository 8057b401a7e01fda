/*
 * Steps a sprite through the frames of a shared animation and draws the current one. The sprite
 * data comes from the sprite manager and is held through holdData; the animation pointer is
 * borrowed from that data, so the data has to be held as long as the animation is in use. Loading
 * or setSprite chooses both, update then moves time and frame on, and render reads the result
 * without changing it. The frame index can come from a scene file, so update and render test it
 * through getCurrentFrame first.
 */
#include "components/sprite.h"

#include <tinyxml.h>

#include <cmath>
#include <string_view>

#include "components/sprite_data.h"
#include "components/sprite_manager.h"
#include "drivers/graphics2d_driver.h"
#include "engine/lua_manager.h"
#include "engine/numeric.h"
#include "engine/xml_values.h"

namespace Vesk {

namespace {

// Most frames one update moves on. Beyond it (a huge step or speed, or frame
// durations that do not use the time up) the time left is dropped, so an
// advance always ends.
constexpr int32_t kMaxFrameSteps = 10000;

// getName returns a reference, so the answer without data has to be an object that outlives the
// call.
const std::string kNoName;

}  // namespace

Sprite::Sprite(const Sprite& other)
    : animation(other.animation),
      speed(other.speed),
      filter(other.filter),
      scale(other.scale),
      rotation(other.rotation),
      loop(other.loop),
      time(other.time),
      frame(other.frame) {
  holdData(other.data);
}

Sprite& Sprite::operator=(const Sprite& other) {
  holdData(other.data);
  animation = other.animation;
  speed = other.speed;
  filter = other.filter;
  scale = other.scale;
  rotation = other.rotation;
  time = other.time;
  frame = other.frame;
  return *this;
}

Sprite::~Sprite() {
  if (LuaManager* lua = LuaManager::getSingleton()) lua->detachObject(this);
  holdData(nullptr);
}

// The new reference is taken before the old one is released. When both are the same data, as in a
// self-assignment, its count thus never falls to zero in between.
void Sprite::holdData(SpriteData* newData) {
  if (newData != nullptr) newData->addRef();
  if (data != nullptr) data->release();
  data = newData;
}

void Sprite::load(const TiXmlElement& element) {
  if (const char* filterName = attributeText(&element, "filter")) setFilter(filterName);
  std::string state;
  bool stateGiven = false;
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string_view name = child->Value();
    if (name == "Type") {
      std::string spriteName;
      SpriteManager* sprites = SpriteManager::getSingleton();
      if (sprites != nullptr && readText(child, spriteName)) holdData(sprites->getSpriteData(spriteName));
    } else if (name == "State") {
      // An empty "State" after a filled one does not undo it.
      stateGiven = readText(child, state) || stateGiven;
    } else if (name == "Frame") {
      readText(child, frame);
    } else if (name == "Colour") {
      readColour(colour, child);
    } else if (name == "Scale") {
      readVectorOrRandom(scale, child);
    } else if (name == "Rotation") {
      readText(child, rotation);
    } else if (name == "Speed") {
      readText(child, speed);
    } else if (name == "Loop") {
      float value = 0.0f;
      if (readText(child, value)) loop = toInt32(value);
    }
  }
  // Waits until all children are read, because the name is looked up in the data that "Type"
  // brings, and "Type" may stand after "State".
  if (stateGiven && data != nullptr) animation = data->getAnimation(state);
}

void Sprite::setFilter(const std::string& name) {
  filter = SpriteData::toLowerCase(name) == "linear" ? kLinear : kNearest;
}

const SpriteFrame* Sprite::getCurrentFrame() const {
  if (animation == nullptr || frame < 0 || frame >= animation->frameCount) return nullptr;
  return &animation->frames[static_cast<std::size_t>(frame)];
}

bool Sprite::update(float seconds) {
  if (animation == nullptr) return false;
  if (getCurrentFrame() == nullptr) return true;
  // Seconds to milliseconds: a step of 0.1 at speed 2 adds 200.
  const float advanced = time + seconds * speed * 1000.0f;
  if (!std::isfinite(advanced)) return false;  // a step that is no number moves nothing
  time = advanced;
  const int32_t last = animation->frameCount - 1;
  bool ended = false;
  // With 200 ms to spend and frames of 80 ms each, frame 0 leaves 120, frame 1 leaves 40, and
  // frame 2 stays with 40 ms spent. A time equal to the duration still belongs to the frame.
  for (int32_t steps = 0; time > static_cast<float>(animation->frames[frame].duration); ++steps) {
    if (steps == kMaxFrameSteps) {
      time = 0.0f;
      break;
    }
    time = time - static_cast<float>(animation->frames[frame].duration);
    // After the last frame the index is one too high for a moment; each branch below puts it back
    // in range before the frames are read again.
    const int32_t finished = frame++;
    if (finished >= last) {
      if (loop < 0) {
        frame = 0;
      } else if (loop > 0) {
        // The count is used up by replays, so a loop of 2 plays the animation three times in all.
        --loop;
        frame = 0;
      } else {
        frame = last;
        ended = true;
      }
    }
    // Any time left would carry the loop straight past a frame of duration 0. Stopping here shows
    // it at least until the next update.
    if (animation->frames[frame].duration == 0) break;
  }
  return ended;
}

void Sprite::setAnimation(const std::string& name, bool keepTime) {
  if (data == nullptr) return;
  animation = data->getAnimation(name);
  if (animation == nullptr) {
    if (LuaManager* lua = LuaManager::getSingleton()) lua->executeString("printStack()");
    time = 0.0f;
    frame = 0;
    return;
  }
  // In a new animation of five frames, frame 3 is kept with its time, while frame 4, the last
  // index, starts again from 0.
  if (keepTime && frame < animation->frameCount - 1) return;
  time = 0.0f;
  frame = 0;
}

void Sprite::setSprite(const std::string& spriteName, const std::string& animationName, bool keepTime) {
  SpriteManager* sprites = SpriteManager::getSingleton();
  holdData(sprites != nullptr ? sprites->getSpriteData(spriteName) : nullptr);
  // setAnimation returns at once without data, so the pointer into the released data has to be
  // cleared here.
  if (data == nullptr) animation = nullptr;
  setAnimation(animationName, keepTime);
}

const std::string& Sprite::getName() const { return data != nullptr ? data->getName() : kNoName; }

// 1 gives 255 and 0.5 gives 127, which getAlpha reads back as about 0.498. Values above 1 wrap
// around instead of stopping at 255: 1.5 gives 382, stored as 126.
void Sprite::setAlpha(float value) { colour.a = toByteWrapped(value * 255.0f); }

float Sprite::getAlpha() const { return static_cast<float>(colour.a) / 255.0f; }

float Sprite::getDuration() const { return animation != nullptr ? animation->duration : 0.0f; }

void Sprite::render(const Vector3& position, const Vector3& size, const Vector3& origin) const {
  const SpriteFrame* current = data != nullptr ? getCurrentFrame() : nullptr;
  DriverGraphics2d* drawing = DriverGraphics2d::getSingleton();
  if (current == nullptr || drawing == nullptr) return;
  // The combined scale goes into the pivot only. The size is drawn as given, so a caller who wants
  // a scaled quad passes a scaled size.
  const Vector3 s = scale * animation->scale;
  drawing->setupTexturedQuadGX(data->getTexture(), colour, static_cast<int32_t>(filter));
  // The scaled distance from origin to frame offset, counted from the middle of the quad: offset
  // 10, origin 4, scale 2 and width 64 give an x of 2 * 6 + 32 = 44.
  const Vector3 pivot = Vector3(s.x * (current->offset.x - origin.x), s.y * (current->offset.y - origin.y), 1.0f) +
                        size * 0.5f;
  drawing->drawTexturedQuad(position, size, current->uvTopLeft, current->uvBottomRight, pivot, rotation);
}

}  // namespace Vesk
