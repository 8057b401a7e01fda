// A world for the particle tests: the sprite world's drivers over a headless
// EGL view (real Mesa GLES 1.1) and sprite manager, with the particle pool on
// top. withSystems() adds the entities, the Lua state and the audio driver
// (over a bank that also holds the splash sound) and the "ParticleSystem"
// type. The pool goes first at tear-down: its sprites hold sprite data.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <string>
#include <vector>

#include "components/particle_manager.h"
#include "components/particle_system_component.h"
#include "sprite_fixture.h"

class ParticleWorld : public SpriteWorld {
 protected:
  void TearDown() override {
    Vesk::ParticleManager::shutdown();
    SpriteWorld::TearDown();
  }

  // The drivers, the sprite manager and the pool.
  void startPool() {
    start();
    if (HasFatalFailure()) return;
    printed([] { Vesk::ParticleManager::initialise(); });
    pool = Vesk::ParticleManager::getSingleton();
  }

  // startPool's parts with the entity world of withEntities and the splash
  // sound in a bank of its own.
  void withSystems() {
    root.write("bundle/sounds/Other.bank", "");
    banks.add(root.pathOf("bundle/sounds/Other.bank"),
              FMOD::Studio::bankOf("other", {FMOD::Studio::eventNamed("event:/other/fx/waterWalking", 500)}));
    withEntities();
    if (HasFatalFailure()) return;
    printed([] { Vesk::ParticleManager::initialise(); });
    pool = Vesk::ParticleManager::getSingleton();
    Vesk::registerComponentParticleSystem(entities->getComponentFactory());
  }

  // An entity at the position with a "ParticleSystem" loaded from the XML.
  Vesk::Entity* systemEntity(const std::string& xml, const Vesk::Vector3& position = {}) {
    Vesk::Entity* entity = entities->createEntity(nullptr);
    entity->setPosition(position, false);
    TiXmlDocument document;
    document.Parse(xml.c_str());
    auto component = entities->createComponent("ParticleSystem");
    if (const TiXmlElement* element = document.RootElement()) component->load(*element);
    entity->addComponent(std::move(component));
    return entity;
  }

  // The indices of the living records, in order.
  std::vector<std::size_t> living() const {
    std::vector<std::size_t> indices;
    const auto& records = pool->getRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].bAlive && !pool->isFree(records[i])) indices.push_back(i);
    }
    return indices;
  }
  std::size_t indexOf(const Vesk::Particle* particle) const {
    return static_cast<std::size_t>(particle - pool->getRecords().data());
  }

  // One update of the pool by the step.
  void step(float seconds) {
    Vesk::Event record;
    record.data1 = Vesk::floatToWord(seconds);
    events->emitGlobalEvent("onUpdate", &record);
  }

  Vesk::ParticleManager* pool = nullptr;
};
