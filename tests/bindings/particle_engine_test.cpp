// The engine's particle calls as scripts make them: the kind constants of
// "Vesk", the two forms of createParticleSystem in their overload order, the
// cursor form, and the particles the pool then holds.
#include <cstddef>
#include <string>

#include "components/particle_manager.h"
#include "engine_api_fixture.h"

namespace {

// Creates particles through the Engine's script calls and then reads the pool in C++ to see what
// they left there. living turns the pool into text, one line per particle, which the rows compare
// with fixed strings; livingCount counts those lines. The pool is shared by the rows of a test, so
// it has to be cleared before a row whose particles are compared.
class ParticleEngineScripts : public EngineApiTest {
 protected:
  // The living particles' positions as "x y z" lines, in record order.
  static std::string living() {
    std::string text;
    const Vesk::ParticleManager* pool = Vesk::ParticleManager::getSingleton();
    for (const Vesk::Particle& record : pool->getRecords()) {
      // The flag alone does not decide: a record the pool lists as free is skipped even if it is
      // still marked alive.
      if (!record.bAlive || pool->isFree(record)) continue;
      // The casts below drop fractions, so positions that differ by less than one unit can read
      // the same.
      const Vesk::Vector3& p = record.vPosition;
      text += std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)) + " " +
              std::to_string(static_cast<int>(p.z)) + "\n";
    }
    return text;
  }
  static std::size_t livingCount() {
    std::size_t count = 0;
    for (char c : living()) count += c == '\n' ? 1 : 0;
    return count;
  }
};

TEST_F(ParticleEngineScripts, TheKindsAreConstantsOfVesk) {
  // The last constant is one past the final kind; the next test passes it as a kind that creates
  // nothing.
  EXPECT_EQ(eval("Vesk.PARTICLE_SPLASH, Vesk.PARTICLE_LEAVES, Vesk.PARTICLE_SWORDSPARK, Vesk.PARTICLE_NUM_TYPES"),
            "0, 1, 2, 3");
}

TEST_F(ParticleEngineScripts, BothFormsAndTheCursorMakeParticleSystems) {
  // Set before the rows run, since the cursor form takes x and y from here. Its particles get z
  // -2, not the 0 given here.
  input.positions[0] = Vesk::Vector3(30.0f, 40.0f, 0.0f);
  struct Row {
    const char* code;
    const char* particles;
  };
  const Row rows[] = {
      {"E:createParticleSystem(Vesk.PARTICLE_SWORDSPARK, Vesk.Vector3(1, 2, 3))", "1 2 3\n1 2 3\n1 2 3\n1 2 3\n"},
      {"E:createParticleSystem(2.9, 10, 20, 0)", "10 20 0\n10 20 0\n10 20 0\n10 20 0\n"},  // the kind truncated
      {"E:createParticleSystem('2', '4', 5, 6)", "4 5 6\n4 5 6\n4 5 6\n4 5 6\n"},         // numeric strings
      {"E:createParticleSystemAtCursor(2)", "30 40 -2\n30 40 -2\n30 40 -2\n30 40 -2\n"},
      {"E:createParticleSystem(Vesk.PARTICLE_NUM_TYPES, 0, 0, 0)", ""},
  };
  for (const Row& row : rows) {
    // Without this, particles from the row before would appear in this row's text.
    Vesk::ParticleManager::getSingleton()->clear();
    EXPECT_EQ(evalQuietly(row.code), "") << row.code;
    EXPECT_EQ(living(), row.particles) << row.code;
  }
  Vesk::ParticleManager::getSingleton()->clear();
  EXPECT_EQ(evalQuietly("E:createParticleSystem(Vesk.PARTICLE_LEAVES, Vesk.Vector3(0, 0, 0))"), "");
  // Leaves come eight at a time, against four for sword sparks.
  EXPECT_EQ(livingCount(), 8u);
}

TEST_F(ParticleEngineScripts, UnmatchedCallsRaiseTheFirstFormsError) {
  // Too few arguments, a nil vector, and one argument too many for either form.
  const char* calls[] = {"E:createParticleSystem(1)", "E:createParticleSystem(1, 2, 3)",
                         "E:createParticleSystem(1, nil)", "E:createParticleSystem(1, Vesk.Vector3(), 5)",
                         "E:createParticleSystem(1, 2, 3, 4, 5)"};
  for (const char* call : calls) {
    const std::string error = eval(call);
    EXPECT_EQ(error.substr(0, error.find('\n')), "error: error in function 'createParticleSystem'.") << call;
  }
  // A refused call must not have created particles before it raised.
  EXPECT_EQ(livingCount(), 0u);
  const std::string error = eval("Vesk.Engine.createParticleSystemAtCursor(nil, 1)");
  EXPECT_EQ(error, "error: invalid 'self' in function 'createParticleSystemAtCursor'");
}

}  // namespace
