// The engine's component types in the factory's fixed order, for the game
// state to register when it is entered (the game's own types follow them).
#pragma once

#include "world/component_factory.h"

namespace Vesk {

// Registers, in order: "Sprite", "EventListener", "Camera", "Follow",
// "VanishPoint", "RenderPrimitives", "NodeWalker", "RotationFollower",
// "RangeListener", "Text", "TextBox", "TextField", "Editable",
// "ParticleSystem", "Moon", "GroupController", "FollowAlpha", "FollowScale",
// "FollowColour", "Draggable", "SoundEmitter", "ScaleNear", "Spinnable",
// "FadeNear", "GenericData", "RubListener", "TraceListener", "ShakeListener":
// the 28 engine types.
void registerEngineComponentTypes(ComponentFactoryTable& table);

}  // namespace Vesk
