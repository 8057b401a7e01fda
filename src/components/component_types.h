// The engine's component types in the factory's fixed order, for the game
// state to register when it is entered (the game's own types follow them).
#pragma once

#include "engine/component_factory.h"

namespace Vesk {

// Registers, in order: "Sprite", "EventListener", "Camera", "VanishPoint",
// "RenderPrimitives", "RangeListener", "Text", "TextBox", "TextField",
// "Editable", "ParticleSystem", "GroupController", "FollowAlpha",
// "FollowScale", "FollowColour", "Draggable", "SoundEmitter", "ScaleNear",
// "Spinnable", "FadeNear", "GenericData", "RubListener", "TraceListener",
// "ShakeListener".
void registerEngineComponentTypes(ComponentFactoryTable& table);

}  // namespace Vesk
